/*
 * Reads the number at the start of a text and formats numbers into text, by rules that don't
 * follow the user's locale. The readers walk the text by index, past blanks, a sign and digits,
 * and ignore whatever follows, so unusable input yields 0 rather than an error. CFormat goes the
 * other way in two passes over the same arguments, one to measure the result and one to write it.
 */
#include "platform/CRuntimeText.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

#include <locale.h>

namespace {

// printf in the C locale: the user's own (which the application object takes from the
// environment) would write a decimal comma. Asked for the length alone when buffer is null.
int FormatInC(char* buffer, size_t size, const char* format, va_list arguments) {
#ifdef _WIN32
    static const _locale_t c = _create_locale(LC_ALL, "C");
    return _vsnprintf_l(buffer, size, format, c, arguments);
#else
    // Made once, on the first call, and kept, so that later calls create no further locale object.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    // uselocale switches the calling thread alone; the previous locale must be back before
    // returning, or the thread's later output would change.
    const locale_t previous = uselocale(c);
    const int length = std::vsnprintf(buffer, size, format, arguments);
    uselocale(previous);
    return length;
#endif
}

bool IsCSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

bool IsDigit(QStringView text, qsizetype at) {
    return at < text.size() && text[at] >= u'0' && text[at] <= u'9';
}

qsizetype SkipDigits(QStringView text, qsizetype at) {
    while (IsDigit(text, at)) {
        ++at;
    }
    return at;
}

}  // namespace

int64_t LeadingInt64(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && IsCSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Accumulate toward the sign so that the most negative value needs no special case.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        if (negative) {
            value = value < (kMin + digit) / 10 ? kMin : value * 10 - digit;
        } else {
            // The test comes before the multiplication, which would overflow. At
            // 922337203685477580 a digit 7 still fits and gives the maximum exactly; a digit 8
            // lowers the bound to 922337203685477579 and clamps. Once clamped, the value stays
            // there through any further digits.
            value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
        }
    }
    return value;
}

// Clamped from the 64-bit result, so 3000000000 gives 2147483647 instead of wrapping negative.
int32_t LeadingInt32(QStringView text) {
    return static_cast<int32_t>(std::clamp<int64_t>(LeadingInt64(text),
                                                    std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

double LeadingDouble(QStringView text) {
    qsizetype at = 0;
    while (at < text.size() && IsCSpace(text[at])) {
        ++at;
    }
    const qsizetype start = at;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        ++at;
    }
    qsizetype end = SkipDigits(text, at);
    if (end < text.size() && text[end] == u'.') {
        end = SkipDigits(text, end + 1);
    }
    // An exponent counts only with digits of its own: "1e" is 1.
    if (end < text.size() && (text[end] == u'e' || text[end] == u'E')) {
        qsizetype exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == u'+' || text[exponent] == u'-')) {
            ++exponent;
        }
        // For "2e+x" the end stays before the "e", and the result is 2.
        if (IsDigit(text, exponent)) {
            end = SkipDigits(text, exponent);
        }
    }
    bool ok = false;
    const double value = text.sliced(start, end - start).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

QString CFormat(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list measure;
    // Measuring uses up an argument list, so it works on a copy and leaves the original for the
    // writing pass.
    va_copy(measure, arguments);
    const int length = FormatInC(nullptr, 0, format, measure);
    va_end(measure);
    QByteArray bytes(length > 0 ? length : 0, '\0');
    if (length > 0) {
        // The extra byte is for the terminating null, which lands in the one QByteArray keeps
        // behind its data.
        FormatInC(bytes.data(), static_cast<size_t>(length) + 1, format, arguments);
    }
    va_end(arguments);
    return QString::fromUtf8(bytes);
}
