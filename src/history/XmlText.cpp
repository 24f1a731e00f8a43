/*
 * Copies text by UTF-16 units, replacing markup characters with entities and leaving out what XML
 * forbids.
 */
#include "history/XmlText.h"

namespace {

// Surrogates pass this range, so the caller has to test for them itself.
bool AllowedInXml(char16_t unit) {
    return unit == u'\t' || unit == u'\n' || unit == u'\r' || (unit >= 0x20 && unit < 0xFFFE);
}

}  // namespace

namespace XmlText {

QString Escaped(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar c = text[index];
        // A pair is copied whole, and the second half is skipped; a lone half reaches no branch
        // that adds it.
        if (c.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
            escaped += c;
            escaped += text[++index];
        } else if (c == u'&') {
            escaped += QStringLiteral("&amp;");
        } else if (c == u'<') {
            escaped += QStringLiteral("&lt;");
        } else if (c == u'>') {
            escaped += QStringLiteral("&gt;");
        } else if (c == u'"') {
            escaped += QStringLiteral("&quot;");
        } else if (!c.isSurrogate() && AllowedInXml(c.unicode())) {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace XmlText
