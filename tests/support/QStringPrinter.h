#pragma once

#include <QString>

#include <ostream>

// Failed expectations show page texts as text, with line ends made visible.
inline void PrintTo(const QString& text, std::ostream* out) {
    QString shown = text;
    shown.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    if (shown.size() > 200) {
        shown = shown.first(100) + QStringLiteral(" ... (%1 characters) ... ").arg(text.size()) +
                shown.last(100);
    }
    *out << '"' << shown.toStdString() << '"';
}
