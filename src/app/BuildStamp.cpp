/*
 * Builds the main window's title from the compile date, the compile time and a status text; the
 * stamp changes only when this source is compiled again.
 */
#include "app/BuildStamp.h"

namespace BuildStamp {

QString Date() {
    return QStringLiteral(__DATE__);
}

QString Time() {
    return QStringLiteral(__TIME__);
}

QString Title(const QString& statusText) {
    return Title(Date(), Time(), statusText);
}

QString Title(const QString& date, const QString& time, const QString& statusText) {
    return QStringLiteral("Lumenrook 검색 (Release : ") + date + QStringLiteral("  ") + time +
           QStringLiteral(" )  -------  ") + statusText;
}

}  // namespace BuildStamp
