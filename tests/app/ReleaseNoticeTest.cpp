/*
 * Checks how a build time is made from date and time text, and how a notice page holding an
 * "LV:[seconds]" marker is turned into a status, a question, a message and trace lines. One group
 * of tests feeds page bodies through a scripted client, which allows odd splits and exact lengths.
 * The other runs a real HTTP client against a local sandbox server for timing, faults and
 * cancelling. Both go through CheckRelease, which compares the page's stamp with the build's. The
 * service address is shared state, so the sandbox fixture replaces it before a test and puts it
 * back afterwards. Expected times hold only in Korean local time.
 */
#include "app/ReleaseNotice.h"

#include "Sandbox.h"
#include "app/BuildStamp.h"
#include "service/ServiceAddresses.h"
#include "support/QStringPrinter.h"
#include "support/ScriptedHttpClient.h"
#include "support/SeoulTimeZone.h"

#include <gmock/gmock.h>

#include <chrono>
#include <limits>

namespace {

using ReleaseNotice::BuildTime;
using ReleaseNotice::CheckRelease;
using ReleaseNotice::CheckResult;
using ReleaseNotice::Outcome;

// Expected when the notice stamp equals the build time to the second.
const QString kLatest = QStringLiteral("대기중 (최신버전)");
// Expected when the notice stamp is older than the build, which includes a stamp that reads as 0.
const QString kTestVersion = QStringLiteral("대기중 (테스트버전)");
// Compared character for character, so the uneven "\r\n\n" is part of the expectation.
const QString kQuestion =
    QStringLiteral("새로운 버전이 릴리즈 되었습니다.\r\n\n다운로드 페이지를 여시겠습니까?");
// Expected only when no answer arrives at all; a page that breaks off or is cancelled leaves the
// message empty.
const QString kCheckNetwork = QStringLiteral("네트워크 연결을 확인하세요");

// 2017-03-06 11:20:02 in Korea, the sandbox's own notice stamp.
constexpr int64_t kStamp = 1488766802;

TEST(BuildTime, ReadsTheStampAsLocalTime) {
    // Has to exist before the first conversion: the expected seconds assume local time nine hours
    // ahead of UTC, or ten in the 1988 row.
    const SeoulTimeZone seoul;
    struct Case {
        const char* date;
        const char* time;
        int64_t seconds;
    };
    // One row per month name, since a single wrong entry in a month lookup would shift only that
    // month. The lookup is case-sensitive and an unknown name is no error: "mar" gives the same
    // result as "Xyz", 6 December 2016, which is 90 days before kStamp.
    const Case cases[] = {
        {"Mar  6 2017", "11:20:02", kStamp},
        {"Jan 15 2017", "23:59:59", 1484492399},
        {"Feb 15 2017", "23:59:59", 1487170799},
        {"Mar 15 2017", "23:59:59", 1489589999},
        {"Apr 15 2017", "23:59:59", 1492268399},
        {"May 15 2017", "23:59:59", 1494860399},
        {"Jun 15 2017", "23:59:59", 1497538799},
        {"Jul 15 2017", "23:59:59", 1500130799},
        {"Aug 15 2017", "23:59:59", 1502809199},
        {"Sep 15 2017", "23:59:59", 1505487599},
        {"Oct 15 2017", "23:59:59", 1508079599},
        {"Nov 15 2017", "23:59:59", 1510757999},
        {"Dec 15 2017", "23:59:59", 1513349999},
        // Month 0 is the December before.
        {"Xyz  6 2017", "11:20:02", 1480990802},
        {"mar  6 2017", "11:20:02", 1480990802},
        // Korea kept summer time in 1988: an hour earlier than standard time would make it.
        {"Jul  1 1988", "12:00:00", 583725600},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildTime(QString::fromUtf8(c.date), QString::fromUtf8(c.time)), c.seconds)
            << c.date << " " << c.time;
    }
}

// Notice pages the sandbox cannot serve, through a scripted client.
TEST(CheckRelease, ReadsTheStampOfTheFirstMarker) {
    const SeoulTimeZone seoul;
    const QByteArray newer = QByteArray::number(kStamp + 1);
    // The rows fall into three groups. A readable stamp is compared and traced, an unreadable one
    // counts as 0, and a page that fails or is too long leaves status, question and trace all
    // empty.
    struct Case {
        const char* what;
        ScriptedHttpClient::Answer answer;
        Outcome outcome;
        QString status;
        QString releaseTrace;
    };
    // Stamp 0 is midnight UTC, hence 09:00:00 in Korea. Being below kStamp, it yields the test
    // version text rather than an empty status.
    const QString zeroTrace = QStringLiteral("LV TIME : 1970-01-01 09:00:00 (0)\r\n");
    const QString newerTrace = QStringLiteral("LV TIME : 2017-03-06 11:20:03 (1488766803)\r\n");
    // "LV:[", ten digits and "]" make 15 bytes, so padding of the limit less 15 fills a page
    // exactly, while the limit less 14 is one byte over and voids even the complete marker at its
    // front. The trace prints only the low 32 bits of a stamp: 67768036191644399 shows as
    // 2085890799.
    const Case cases[] = {
        {"no \"]\" after the marker: 0", ScriptedHttpClient::Body("<!-- LV:[" + newer + " -->\n"),
         Outcome::NoNotice, kTestVersion, zeroTrace},
        {"a \"]\" before the marker is not its end",
         ScriptedHttpClient::Body("] LV:[" + newer + "]"), Outcome::NewerRelease, QString(),
         newerTrace},
        {"not a number: 0", ScriptedHttpClient::Body("LV:[soon]"), Outcome::NoNotice, kTestVersion,
         zeroTrace},
        {"only the first of two markers counts",
         ScriptedHttpClient::Body("LV:[" + QByteArray::number(kStamp - 1) + "]\nLV:[" + newer +
                                  "]"),
         Outcome::NoNotice, kTestVersion,
         QStringLiteral("LV TIME : 2017-03-06 11:20:01 (1488766801)\r\n")},
        // The line end inside the stamp reads as leading white space.
        {"the stamp on the next line", ScriptedHttpClient::Body("LV:[\r\n" + newer + "]"),
         Outcome::NewerRelease, QString(), newerTrace},
        {"carriage returns are dropped, inside the stamp too",
         ScriptedHttpClient::Body("LV:[14887\r66803]"), Outcome::NewerRelease, QString(),
         newerTrace},
        {"whatever status the page comes with", ScriptedHttpClient::Body("LV:[" + newer + "]", 404),
         Outcome::NewerRelease, QString(), newerTrace},
        {"split over reads",
         {true, 200, {{"LV:[14887", false}, {"66803]", false}}},
         Outcome::NewerRelease,
         QString(),
         newerTrace},
        {"a marker far into an over-long line",
         ScriptedHttpClient::Body(QByteArray(100000, 'x') + "LV:[" + newer + "]"),
         Outcome::NewerRelease, QString(), newerTrace},
        {"a page of the longest length",
         ScriptedHttpClient::Body("LV:[" + newer + "]" +
                                  QByteArray(ReleaseNotice::kLongestNoticeBytes - 15, ' ')),
         Outcome::NewerRelease, QString(), newerTrace},
        // Not read on: a body that never ends must not grow the memory.
        {"a page beyond the longest length",
         ScriptedHttpClient::Body("LV:[" + newer + "]" +
                                  QByteArray(ReleaseNotice::kLongestNoticeBytes - 14, ' ')),
         Outcome::NoNotice, QString(), QString()},
        {"a stamp beyond the years a calendar line can print",
         ScriptedHttpClient::Body("LV:[67768036191644399]"), Outcome::NewerRelease, QString(),
         QStringLiteral("LV TIME : 0000-00-00 -1:-1:-1 (2085890799)\r\n")},
        {"a reading error",
         {true, 200, {{"LV:[" + newer + "]", false}, {{}, true}}},
         Outcome::NoNotice,
         QString(),
         QString()},
    };
    for (const Case& c : cases) {
        // A new client per row keeps the list of opened addresses to that row's single request.
        ScriptedHttpClient client;
        client.Script({c.answer});
        const CheckResult result = CheckRelease(client, kStamp, nullptr);
        EXPECT_EQ(client.Opened(), QStringList{ServiceAddresses::Current().ReleaseNotice()})
            << c.what;
        EXPECT_EQ(result.outcome, c.outcome) << c.what;
        EXPECT_EQ(result.statusText, c.status) << c.what;
        // The question follows from the outcome, so the table needs no column for it: it is set
        // for a newer release and empty otherwise.
        EXPECT_EQ(result.questionText, c.outcome == Outcome::NewerRelease ? kQuestion : QString())
            << c.what;
        EXPECT_EQ(result.messageText, QString()) << c.what;
        EXPECT_EQ(result.releaseTrace, c.releaseTrace) << c.what;
    }
}

// The real road: the check's own client against the sandbox's notice page.
class ReleaseSandboxTest : public testing::Test {
protected:
    // A failed start ends SetUp before the address is changed; the test body is then skipped, but
    // TearDown still runs and merely sets the saved root again.
    void SetUp() override {
        ASSERT_GT(sandbox_.Start(0), 0) << sandbox_.Error();
        ServiceAddresses::Configure(sandbox_.Root());
    }
    void TearDown() override { ServiceAddresses::Configure(savedRoot_); }

    // Uses a fixed build time equal to kStamp, so results don't depend on when the tests were
    // compiled. The flag is passed as a pointer and must outlive the call.
    CheckResult Check(const CancelFlag* cancel = nullptr) {
        return CheckRelease(
            client_, BuildTime(QStringLiteral("Mar  6 2017"), QStringLiteral("11:20:02")), cancel);
    }

    // Members are built in this order and destroyed in reverse, so the time zone is in place
    // before the others and outlasts them.
    const SeoulTimeZone seoul_;
    // Read while the fixture is constructed, before SetUp points the addresses at the sandbox;
    // reading it later would save the sandbox's own root.
    const QString savedRoot_ = ServiceAddresses::Current().ServiceRoot();
    Sandbox sandbox_{[] {
        SandboxOptions options;
        options.dataDir = Sandbox::BuiltInDataDir();
        // One byte above the limit, the smallest body that must be refused.
        options.oversizeBytes = ReleaseNotice::kLongestNoticeBytes + 1;
        return options;
    }()};
    // Takes the time-outs of the check itself, which the silent server test relies on for its
    // bound.
    CurlHttpClient client_{ReleaseNotice::kTimeouts};
};

TEST_F(ReleaseSandboxTest, StampIsComparedToTheSecond) {
    struct Case {
        int64_t stamp;
        Outcome outcome;
        QString status;
        QString question;
        QString releaseTrace;
    };
    // The last row shows that the full 64 bits are compared: the largest value prints as -1,
    // because its low 32 bits are all ones, yet it still counts as newer.
    const Case cases[] = {
        {kStamp, Outcome::NoNotice, kLatest, QString(),
         QStringLiteral("LV TIME : 2017-03-06 11:20:02 (1488766802)\r\n")},
        {kStamp + 1, Outcome::NewerRelease, QString(), kQuestion,
         QStringLiteral("LV TIME : 2017-03-06 11:20:03 (1488766803)\r\n")},
        {kStamp - 1, Outcome::NoNotice, kTestVersion, QString(),
         QStringLiteral("LV TIME : 2017-03-06 11:20:01 (1488766801)\r\n")},
        // Beyond any calendar: the parts of a time that cannot be converted.
        {std::numeric_limits<int64_t>::max(), Outcome::NewerRelease, QString(), kQuestion,
         QStringLiteral("LV TIME : 0000-00-00 -1:-1:-1 (-1)\r\n")},
    };
    for (const Case& c : cases) {
        // Must come before Check, which fetches the page anew for each row.
        sandbox_.SetNoticeStamp(c.stamp);
        const CheckResult result = Check();
        EXPECT_EQ(result.outcome, c.outcome) << c.stamp;
        EXPECT_EQ(result.statusText, c.status) << c.stamp;
        EXPECT_EQ(result.questionText, c.question) << c.stamp;
        EXPECT_EQ(result.messageText, QString()) << c.stamp;
        EXPECT_EQ(result.releaseTrace, c.releaseTrace) << c.stamp;
        EXPECT_EQ(result.buildTrace,
                  QStringLiteral("CP TIME : 2017-03-06 11:20:02 (1488766802)\r\n"));
    }
}

TEST_F(ReleaseSandboxTest, PagesWithoutAWholeMarkerLeaveTheStatus) {
    using Kind = SandboxFaultKind;
    // In contrast to an unreachable server, none of these asks the user to check the network, not
    // even a dropped connection.
    for (const Kind kind : {Kind::HtmlPage, Kind::EmptyBody, Kind::Drop, Kind::Oversized}) {
        // Clears the previous kind first, so that each pass meets only its own fault.
        sandbox_.ClearFaults();
        sandbox_.AddFault({SandboxFaultMatch::PathPart, "notice", {kind, 0, 0, 0}});
        const CheckResult result = Check();
        const int shown = static_cast<int>(kind);
        EXPECT_EQ(result.outcome, Outcome::NoNotice) << shown;
        EXPECT_EQ(result.statusText, QString()) << shown;
        EXPECT_EQ(result.messageText, QString()) << shown;
        EXPECT_EQ(result.releaseTrace, QString()) << shown;
    }
}

TEST_F(ReleaseSandboxTest, UnreachableNoticeAsksToCheckTheNetwork) {
    // Overrides the root chosen in SetUp while the sandbox keeps running; TearDown restores the
    // saved one.
    ServiceAddresses::Configure(QStringLiteral("http://127.0.0.1:1"));
    const CheckResult result = Check();
    EXPECT_EQ(result.outcome, Outcome::NoNotice);
    EXPECT_EQ(result.messageText, kCheckNetwork);
    EXPECT_EQ(result.statusText, QString());
}

TEST_F(ReleaseSandboxTest, CancelledCheckShowsNothing) {
    // Already set before the check begins. The empty message matters here: a cancelled check must
    // not be reported as a network failure.
    const CancelFlag cancel{1};
    const CheckResult result = Check(&cancel);
    EXPECT_EQ(result.outcome, Outcome::NoNotice);
    EXPECT_EQ(result.messageText, QString());
    EXPECT_EQ(result.statusText, QString());
}

// Start-up must go on whatever the notice server does.
TEST_F(ReleaseSandboxTest, SilentServerIsGivenUpInTime) {
    using Kind = SandboxFaultKind;
    struct Case {
        const char* what;
        SandboxFault fault;
        QString message;
    };
    // Both servers hang, but the message depends on how far they got: silence from the start
    // counts as no connection, silence after part of the page does not.
    const Case cases[] = {
        {"never answers", {Kind::Latency, 0, 60000, 0}, kCheckNetwork},
        {"falls silent halfway", {Kind::Stall, 0, 60000, 0}, QString()},
    };
    for (const Case& c : cases) {
        sandbox_.ClearFaults();
        sandbox_.AddFault({SandboxFaultMatch::PathPart, "notice", c.fault});
        // A steady clock, so that a change of the system time during the wait cannot distort the
        // measured span.
        const auto start = std::chrono::steady_clock::now();
        const CheckResult result = Check();
        // Generous: the check's own bound is its transfer time-out.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 4 * ReleaseNotice::kTimeouts.transfer)
            << c.what;
        EXPECT_EQ(result.outcome, Outcome::NoNotice) << c.what;
        EXPECT_EQ(result.messageText, c.message) << c.what;
    }
}

TEST_F(ReleaseSandboxTest, ProgramComparesItsOwnBuildStamp) {
    // Serves the very stamp this binary was built with, so the comparison comes out equal whenever
    // it was compiled. The one-argument CheckRelease is given no client or build time, only a null
    // cancel flag.
    sandbox_.SetNoticeStamp(BuildTime(BuildStamp::Date(), BuildStamp::Time()));
    EXPECT_EQ(CheckRelease(nullptr).statusText, kLatest);
}

}  // namespace
