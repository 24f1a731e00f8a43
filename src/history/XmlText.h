#pragma once

#include <QString>

namespace XmlText {

// Text and attribute content of the report's XHTML and SVG: markup escaped, and what XML 1.0
// forbids even escaped (control characters, lone surrogates, U+FFFE and U+FFFF) dropped, so a
// server's text can never make the page unreadable.
QString Escaped(const QString& text);

}  // namespace XmlText
