#pragma once

#include <json/value.h>

#include <string_view>

// Parses a web API answer. False for anything that is not one complete JSON value (an empty
// text included); the root is then left null.
bool ParseJson(std::string_view text, Json::Value& root);
