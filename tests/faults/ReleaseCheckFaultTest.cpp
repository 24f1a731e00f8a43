#include "app/ReleaseNotice.h"

#include "Sandbox.h"
#include "faults/FaultSupport.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "support/QStringPrinter.h"

#include <QElapsedTimer>

#include <gmock/gmock.h>

namespace {

using ReleaseNotice::CheckRelease;
using ReleaseNotice::CheckResult;
using ReleaseNotice::Outcome;

// The build stamp the checks compare with: the sandbox's own notice stamp.
const int64_t kBuildTime = SandboxOptions().noticeStamp;

constexpr const char* kLatest = "대기중 (최신버전)";
constexpr const char* kCheckNetwork = "네트워크 연결을 확인하세요";

struct Row {
    const char* fault;
    // The status text and the message box of the check (empty: none). No fault makes a
    // newer release of this build's own.
    const char* status;
    const char* message;
    int boundMs;
};

class ReleaseCheckFaultTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(sandbox_.Start(), 0) << sandbox_.Error();
        ServiceAddresses::Configure(sandbox_.Root());
    }
    void TearDown() override { ServiceAddresses::Configure({}); }

    Sandbox sandbox_;
    // The program's own time-outs for the check: it runs while the window starts.
    CurlHttpClient curl_{ReleaseNotice::kTimeouts};
    Faults::RefusingClient http_{curl_};
};

// The notice is read whatever its status; only a page with the stamp counts. No server that
// cannot be reached or says nothing holds the check beyond its own 3 s and 5 s time-outs,
// and only those are network trouble worth a message.
TEST_F(ReleaseCheckFaultTest, EveryFaultEndsInTheStatusAMessageOrNoNotice) {
    const Row rows[] = {
        {"", kLatest, "", 10000},
        {"status:100", "", kCheckNetwork, 10000},
        {"status:302", kLatest, "", 10000},
        {"status:404", kLatest, "", 10000},
        {"status:503", kLatest, "", 10000},
        {"nok", "", "", 10000},
        {"nok:200", "", "", 10000},
        {"inactive", "", "", 10000},
        {"inactive:200", "", "", 10000},
        {"malformed", "", "", 10000},
        {"html", "", "", 10000},
        {"empty", "", "", 10000},
        {"oversized", "", "", 10000},
        {"notobject", "", "", 10000},
        {"wrongtypes", kLatest, "", 10000},
        {"deep", "", "", 10000},
        {"endless", "", "", 10000},
        {Faults::kStall, "", "", 10000},
        {"drop", "", "", 10000},
        {"silent", "", kCheckNetwork, 10000},
        {Faults::kRefused, "", kCheckNetwork, 10000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        sandbox_.ClearFaults();
        http_.Clear();
        if (*row.fault != '\0') {
            ASSERT_TRUE(Faults::Inject(sandbox_, http_, "/notice", row.fault));
        }
        const CancelFlag cancel{0};
        QElapsedTimer timer;
        timer.start();
        const CheckResult result = CheckRelease(http_, kBuildTime, &cancel);
        const qint64 took = timer.elapsed();
        EXPECT_LT(took, row.boundMs);
        EXPECT_EQ(result.outcome, Outcome::NoNotice);
        EXPECT_EQ(result.statusText, QString::fromUtf8(row.status));
        EXPECT_EQ(result.messageText, QString::fromUtf8(row.message));
        EXPECT_TRUE(result.questionText.isEmpty());
    }
}

}  // namespace
