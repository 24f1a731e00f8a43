#pragma once

#include <QString>

// Percent-encodes (UTF-8) a text that enters an address as a path segment or a query value,
// so that a name holding "/", "?", "#", "&" or a blank stays one value and cannot change
// the request. Only letters, digits and "-._~" stay as they are.
QString PercentEncoded(const QString& text);
