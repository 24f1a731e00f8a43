#pragma once

#include "service/CurlHttpClient.h"
#include "service/HttpClient.h"

#include <QString>

#include <chrono>
#include <cstdint>

// The start-up check for a newer release: the maker's notice page names the time stamp of the
// latest release ("LV:[<seconds since 1970>]"), which is compared with this build's own.
namespace ReleaseNotice {

// The check runs while the window starts and must never hold it up: a notice server that
// does not answer is given up after 3 s, and the whole check ends within 5 s whatever the
// server does.
inline constexpr CurlHttpClient::Timeouts kTimeouts{.connect = std::chrono::seconds(3),
                                                    .stall = std::chrono::seconds(3),
                                                    .transfer = std::chrono::seconds(5)};

// A notice is a few hundred bytes, a whole web page holding it a few hundred KB; a longer body
// is not read on and the check ends without a notice.
inline constexpr int64_t kLongestNoticeBytes = 1024 * 1024;

// The two trace lines of a comparison go to this logging category, off unless enabled
// (QT_LOGGING_RULES="lumenrook.release.debug=true").
inline constexpr char kTraceCategory[] = "lumenrook.release";

enum class Outcome { NoNotice, NewerRelease };

// What the window shows for a check, on its own thread, once the check has ended.
struct CheckResult {
    Outcome outcome = Outcome::NoNotice;
    QString statusText;   // the window's new status text; empty leaves it as it is
    QString messageText;  // a message box with an OK button; empty for none
    // With NewerRelease: the question asked with Yes and No; Yes opens the release page.
    QString questionText;
    // "LV TIME : ..." and "CP TIME : ..." with their "\r\n"; empty when nothing was compared.
    QString releaseTrace;
    QString buildTrace;
};

// A build stamp as the compiler writes it ("Mar  6 2017", "11:20:02") read as local time, the
// platform deciding on daylight saving, in seconds since 1970-01-01 00:00:00 UTC. An unknown
// month name counts as month 0, the December before.
int64_t BuildTime(const QString& date, const QString& time);

// Downloads the notice page and compares its release stamp with buildTime. Blocks for as long
// as the client lets the request take: run it off the user interface thread. A set cancel
// ends it without a message; cancel may be null. The trace lines are also logged.
CheckResult CheckRelease(HttpClient& client, int64_t buildTime, const CancelFlag* cancel);

// The program's own check: this build's stamp, a client with kTimeouts.
CheckResult CheckRelease(const CancelFlag* cancel);

}  // namespace ReleaseNotice
