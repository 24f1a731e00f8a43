/*
 * Turns text into ASCII percent escapes of its UTF-8 bytes, so the Latin-1 conversion loses
 * nothing.
 */
#include "service/AddressEncoding.h"

#include <QByteArray>

QString PercentEncoded(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString PathSegment(const QString& text) {
    const bool dotsOnly = !text.isEmpty() && text.count(u'.') == text.size();
    if (!dotsOnly) {
        return PercentEncoded(text);
    }
    // Dots normally stay unescaped; listing them here turns ".." into "%2E%2E".
    return QString::fromLatin1(text.toUtf8().toPercentEncoding({}, "."));
}
