#pragma once

#include <QStringView>

#include <cstdint>

// The C runtime's reading of numbers out of text: leading white space, an optional sign,
// then digits up to the first other character; no digits give 0. Out-of-range values are
// clamped instead of overflowing.
int32_t LeadingInt32(QStringView text);
// The leading decimal number (digits, a point, an exponent with digits of its own) as a
// double; none, or one beyond a double's range, gives 0.
double LeadingDouble(QStringView text);
int64_t LeadingInt64(QStringView text);
