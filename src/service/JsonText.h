#pragma once

#include <json/value.h>

#include <string_view>

// Parses a web API answer as the library's plain reader does: comments are skipped and text
// after the first complete value is ignored. False for anything without such a value (an
// empty text included) and for a document beyond the reader's nesting limit; the root is then
// left null. Never throws.
bool ParseJson(std::string_view text, Json::Value& root);
