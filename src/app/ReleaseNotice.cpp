#include "app/ReleaseNotice.h"

#include "app/BuildStamp.h"
#include "platform/CRuntimeText.h"
#include "platform/LocalTime.h"
#include "service/PageText.h"
#include "service/ServiceAddresses.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QStringList>
#include <QStringView>

#include <array>
#include <ctime>
#include <memory>
#include <optional>

namespace ReleaseNotice {
namespace {

Q_LOGGING_CATEGORY(traceCategory, kTraceCategory, QtWarningMsg)

const QString kCheckNetwork = QStringLiteral("네트워크 연결을 확인하세요");
const QString kLatestVersion = QStringLiteral("대기중 (최신버전)");
const QString kTestVersion = QStringLiteral("대기중 (테스트버전)");
const QString kNewerRelease =
    QStringLiteral("새로운 버전이 릴리즈 되었습니다.\r\n\n다운로드 페이지를 여시겠습니까?");
const QString kStampMarker = QStringLiteral("LV:[");
constexpr const char* kReleaseTraceFormat = "LV TIME : %04d-%02d-%02d %02d:%02d:%02d (%d)\r\n";
constexpr const char* kBuildTraceFormat = "CP TIME : %04d-%02d-%02d %02d:%02d:%02d (%d)\r\n";

constexpr std::array<QStringView, 12> kMonthNames{u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                  u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

int MonthNumber(const QString& name) {
    for (size_t i = 0; i < kMonthNames.size(); ++i) {
        if (name == kMonthNames[i]) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

int Piece(const QStringList& pieces, qsizetype index) {
    return index < pieces.size() ? LeadingInt32(pieces[index]) : 0;
}

// The whole page, or nothing when the body broke off or ran beyond kLongestNoticeBytes.
std::optional<QString> ReadNotice(HttpResponse& response) {
    return ReadPageText(response, kLongestNoticeBytes);
}

// Nothing without a marker. A marker without a "]" after it, or no number behind it, is 0.
std::optional<int64_t> ReleaseStamp(const QString& page) {
    const qsizetype marker = page.indexOf(kStampMarker);
    if (marker < 0) {
        return std::nullopt;
    }
    const qsizetype start = marker + kStampMarker.size();
    const qsizetype end = page.indexOf(u']', marker);
    return end < 0 ? 0 : LeadingInt64(QStringView(page).sliced(start, end - start));
}

// The time in local calendar parts; a time the platform cannot convert has 0 for its year,
// month and day and -1 for the rest.
QString TraceLine(const char* format, int64_t seconds) {
    const auto low32 = static_cast<int32_t>(static_cast<uint32_t>(seconds));
    const std::optional<std::tm> local = LocalCalendarTime(seconds);
    if (!local) {
        return QString::asprintf(format, 0, 0, 0, -1, -1, -1, low32);
    }
    return QString::asprintf(format, local->tm_year + 1900, local->tm_mon + 1, local->tm_mday,
                             local->tm_hour, local->tm_min, local->tm_sec, low32);
}

}  // namespace

int64_t BuildTime(const QString& date, const QString& time) {
    const QStringList datePieces = date.split(u' ', Qt::SkipEmptyParts);
    const QStringList timePieces = time.split(u':');
    std::tm local{};
    local.tm_year = Piece(datePieces, 2) - 1900;
    local.tm_mon = MonthNumber(datePieces.value(0)) - 1;
    local.tm_mday = Piece(datePieces, 1);
    local.tm_hour = Piece(timePieces, 0);
    local.tm_min = Piece(timePieces, 1);
    local.tm_sec = Piece(timePieces, 2);
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

CheckResult CheckRelease(HttpClient& client, int64_t buildTime, const CancelFlag* cancel) {
    CheckResult result;
    const std::unique_ptr<HttpResponse> response =
        client.Open(ServiceAddresses::Current().ReleaseNotice(), cancel);
    if (!response) {
        // A check abandoned on purpose, as when the window closes, is no network trouble.
        if (cancel == nullptr || *cancel == 0) {
            result.messageText = kCheckNetwork;
        }
        return result;
    }
    // The status is not looked at: only a page with the marker counts, whatever it came with.
    const std::optional<QString> page = ReadNotice(*response);
    const std::optional<int64_t> stamp = page ? ReleaseStamp(*page) : std::nullopt;
    if (!stamp) {
        return result;
    }
    if (*stamp > buildTime) {
        result.outcome = Outcome::NewerRelease;
        result.questionText = kNewerRelease;
    } else {
        result.statusText = *stamp == buildTime ? kLatestVersion : kTestVersion;
    }
    result.releaseTrace = TraceLine(kReleaseTraceFormat, *stamp);
    result.buildTrace = TraceLine(kBuildTraceFormat, buildTime);
    qCDebug(traceCategory).noquote() << QStringView(result.releaseTrace).trimmed();
    qCDebug(traceCategory).noquote() << QStringView(result.buildTrace).trimmed();
    return result;
}

CheckResult CheckRelease(const CancelFlag* cancel) {
    CurlHttpClient client(kTimeouts);
    return CheckRelease(client, BuildTime(BuildStamp::Date(), BuildStamp::Time()), cancel);
}

}  // namespace ReleaseNotice
