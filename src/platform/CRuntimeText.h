#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

// The C runtime's reading of numbers out of text: leading white space, an optional sign,
// then digits up to the first other character; no digits give 0. Out-of-range values are
// clamped instead of overflowing.
int32_t LeadingInt32(QStringView text);
// The leading decimal number (digits, a point whatever the locale, an exponent with digits of
// its own) as a double; none, or one beyond a double's range, gives 0.
double LeadingDouble(QStringView text);

// The C runtime's printf on a UTF-8 format, in the C locale whatever the user's. Unlike
// QString::asprintf it rounds an exact tie of a "%.2f" and its kin as the C runtime does
// (874.625 gives 874.62).
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
QString
CFormat(const char* format, ...);
int64_t LeadingInt64(QStringView text);
