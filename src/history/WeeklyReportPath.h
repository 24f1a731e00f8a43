#pragma once

#include <QString>

#include <cstdint>

// Where the 주간 변화 window saves its report.
namespace WeeklyReportPath {

// DATA/report-YYYY-MM-DD.html in the data folder, dated by the local day of the moment.
QString Proposed(int64_t nowUtc);

// The path chosen, with .html added unless it names a page already: the browser opens it as
// one, and no file the program keeps (the history, the settings, the lists) is written over.
QString Chosen(const QString& path);

}  // namespace WeeklyReportPath
