/*
 * Names a report after the local day of a moment, and completes a chosen path with an extension
 * when it does not name a page yet.
 */
#include "history/WeeklyReportPath.h"

#include "platform/ProgramFolder.h"
#include "platform/ShellTargets.h"

#include <QDateTime>

namespace WeeklyReportPath {

QString Proposed(int64_t nowUtc) {
    const QString day =
        QDateTime::fromSecsSinceEpoch(nowUtc).toString(QStringLiteral("yyyy-MM-dd"));
    return ProgramFilePath(QStringLiteral("DATA"), QStringLiteral("report-%1.html").arg(day));
}

QString Chosen(const QString& path) {
    return ShellTargets::NamesPage(path) ? path : path + QStringLiteral(".html");
}

}  // namespace WeeklyReportPath
