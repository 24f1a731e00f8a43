/*
 * Downloads the realm list from a sandbox server once for each row of a fault table and checks
 * what the view is told. A row clears the old faults, sets its own, resets the view and starts a
 * fresh download, then pumps events until the view hears of the end or the bound passes. The view,
 * the settings and the realm lists are shared by all rows.
 */
#include "config/RealmDownload.h"

#include "Sandbox.h"
#include "config/RealmLists.h"
#include "faults/FaultSupport.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <gmock/gmock.h>

#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testing::Eq;
using testing::MatchesRegex;
using testing::StartsWith;

// Has no lock, so its methods must be called on the test's thread, while the loop below pumps
// events.
class RecordingView : public RealmDownloadView {
public:
    QStringList texts;
    QStringList boxes;
    // Empty until the download reports its end, which keeps "not ended" apart from "ended in
    // failure".
    std::optional<bool> ended;

    void ShowRealmStatus(const QString& text) override { texts << text; }
    void ShowTransferFailure(const QString& text) override { boxes << text; }
    void DownloadEnded(bool succeeded) override { ended = succeeded; }
};

// MatchesRegex must match the whole text, so no anchors are needed.
constexpr const char* kCompleted =
    "다운로드 완료 \\(응답: [0-9]+ms\\): [0-9]+ Bytes, 분석완료 : [0-9]+ms";
constexpr const char* kAttempt = "Realm 정보 다운로드 시도";
constexpr const char* kReading = "Realm 정보 다운로드중 : ";
constexpr const char* kNotJson = "json 분석 실패";
constexpr const char* kTransferFailed = "OpenURL Exception Error!";

struct Row {
    const char* fault;
    // The label's last text, and the message box shown (empty: none).
    testing::Matcher<std::string> label;
    const char* box;
    bool succeeded;
    size_t koreanRealms;
    int boundMs;
};

class RealmDownloadFaultTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(sandbox_.Start(), 0) << sandbox_.Error();
        ServiceAddresses::Configure(sandbox_.Root());
        settings_.Update([](Settings& s) { s.apiKey = QStringLiteral("sandbox-key"); });
    }
    void TearDown() override { ServiceAddresses::Configure({}); }

    Sandbox sandbox_;
    CurlHttpClient curl_{Faults::kClientTimeouts};
    Faults::RefusingClient http_{curl_};
    SettingsStore settings_;
    RealmLists lists_;
    RecordingView view_;
};

// The realm list judges the status before the body; what passes the request's checks is
// filed by the list's own reader, which files nothing it cannot read.
TEST_F(RealmDownloadFaultTest, EveryFaultEndsInTheLabelAndTheDialogIsToldTheEnd) {
    // The notobject and wrongtypes rows count as successes with 0 realms: the download completes,
    // but the reader finds nothing to file. A failed transfer is the only case with a message box.
    const Row rows[] = {
        {"", MatchesRegex(kCompleted), "", true, 18, 8000},
        {"status:100", Eq(kAttempt), kTransferFailed, false, 0, 8000},
        {"status:302", Eq("응답 : 302, 정보"), "", false, 0, 8000},
        {"status:404", Eq("응답 : 404, 요청 오류, 요청한 URL을 찾을 수 없습니다."), "", false, 0,
         8000},
        {"status:503", Eq("응답 : 503, 서버 오류, 서버 용량에 도달."), "", false, 0, 8000},
        {"nok", Eq("응답 : 404, 요청 오류, 요청한 URL을 찾을 수 없습니다."), "", false, 0, 8000},
        {"nok:200", Eq("서버로 부터 NOT OK 응답을 수신했습니다."), "", false, 0, 8000},
        {"inactive", Eq("응답 : 403, 요청 오류"), "", false, 0, 8000},
        {"inactive:200", Eq("Account Inactivate"), "", false, 0, 8000},
        {"malformed", Eq(kNotJson), "", false, 0, 8000},
        {"html", Eq(kNotJson), "", false, 0, 8000},
        {"empty", Eq(kNotJson), "", false, 0, 8000},
        {"oversized", Eq(kNotJson), "", false, 0, 8000},
        {"notobject", MatchesRegex(kCompleted), "", true, 0, 8000},
        {"wrongtypes", MatchesRegex(kCompleted), "", true, 0, 8000},
        {"deep", Eq(kNotJson), "", false, 0, 8000},
        {"endless", Eq(kNotJson), "", false, 0, 8000},
        {Faults::kStall, StartsWith(kReading), kTransferFailed, false, 0, 8000},
        {"drop", StartsWith(kReading), kTransferFailed, false, 0, 8000},
        {"silent", Eq(kAttempt), kTransferFailed, false, 0, 8000},
        {Faults::kRefused, Eq(kAttempt), kTransferFailed, false, 0, 8000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        sandbox_.ClearFaults();
        http_.Clear();
        if (*row.fault != '\0') {
            ASSERT_TRUE(Faults::Inject(sandbox_, http_, "/wow/realm/status", row.fault));
        }
        // Assigned in place before the download takes its reference, so the texts, boxes and end
        // of the last row are gone.
        view_ = RecordingView();

        QElapsedTimer timer;
        timer.start();
        RealmDownload download(http_, settings_, lists_, view_);
        ASSERT_TRUE(download.Start(QStringLiteral("ko_KR"), {QStringLiteral("ko_KR")}));
        while (!view_.ended && timer.elapsed() < row.boundMs) {
            // Lets queued calls to the view run; sleeping alone would never bring the end.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(5ms);
        }
        const qint64 took = timer.elapsed();
        // Has to stop the test here, because the value is dereferenced below.
        ASSERT_TRUE(view_.ended.has_value()) << "the download did not end";
        ASSERT_LT(took, row.boundMs);
        EXPECT_FALSE(download.Running());
        EXPECT_EQ(*view_.ended, row.succeeded);
        EXPECT_THAT(view_.texts.back().toStdString(), row.label);
        EXPECT_EQ(view_.boxes, *row.box == '\0' ? QStringList() : QStringList{row.box});
        // The lists outlive the row: the first one files 18 realms, so the 0 expected of the next
        // also shows that the old entries were dropped.
        EXPECT_EQ(lists_.EntryOf(u"ko_KR").realms.size(), row.koreanRealms);
    }
}

}  // namespace
