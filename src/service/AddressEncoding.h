#pragma once

#include <QString>

// Percent-encodes (UTF-8) a text that enters an address as a query value, so that a value
// holding "&", "#" or a blank stays one value and cannot change the request. Only letters,
// digits and "-._~" stay as they are.
QString PercentEncoded(const QString& text);

// The same for a path segment, where "." and ".." would also step out of their place: the
// client collapses such segments, so a character named ".." would ask for another resource.
// A segment made of dots alone is encoded whole.
QString PathSegment(const QString& text);
