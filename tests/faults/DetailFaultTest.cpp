/*
 * Runs two detail windows side by side against a sandbox server, once for each row of a fault
 * table, and checks how both end. One window meets the fault in its profile document, the other in
 * its picture, told apart by request path. Each row drops the previous faults, sets its own,
 * starts both downloads and runs the event loop until both have settled or a bound has passed.
 * Only then are the status line, the message boxes, the report and the picture compared.
 */
#include "detail/CAdvancedCharInfoDlg.h"

#include "Sandbox.h"
#include "detail/PictureDownload.h"
#include "faults/FaultSupport.h"
#include "platform/MessageBoxes.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "settings/Settings.h"
#include "support/WidgetTestMain.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <mutex>

namespace {

// The main window's side of a detail window's download, told from the download's thread.
class RecordingHost : public DetailHost {
public:
    void ShowStatus(const QString& text) override {
        std::lock_guard lock(mutex_);
        status_ = text;
    }
    void SetBusyState(bool enable, int) override {
        std::lock_guard lock(mutex_);
        // An enable of false begins a busy state and true ends one, so two windows at work give 2,
        // and 0 returns once every begin has met its end.
        busy_ += enable ? -1 : 1;
    }
    QString Status() const {
        std::lock_guard lock(mutex_);
        return status_;
    }
    // Busy states begun and not yet ended.
    int Busy() const {
        std::lock_guard lock(mutex_);
        return busy_;
    }

private:
    mutable std::mutex mutex_;
    QString status_;
    int busy_ = 0;
};

CharacterRow Member(const char* realm, const char* name) {
    CharacterRow row;
    row.locale = QStringLiteral("ko_KR");
    row.realmName = QString::fromUtf8(realm);
    row.realmSlug = row.realmName;
    row.characterName = QString::fromUtf8(name);
    return row;
}

// One window's profile document gets the fault, another window's picture: a failed report
// never asks for its picture, so each is shown on its own.
const CharacterRow kReportCharacter = Member("아즈샤라", "검은방패");
const CharacterRow kPictureCharacter = Member("헬스크림", "그림자칼날");
// Requests are matched by their percent-decoded address, so the names stand here as plain text and
// must agree with the row they belong to.
const std::string kReportPath = "/api/kr/wow/character/아즈샤라/검은방패";
const std::string kPicturePath = "/render/kr/character/hellscream/";

constexpr int kStatusLine = 1097;
constexpr int kProgressBar = 1098;

// A match anywhere in the text would satisfy hasMatch, so ^ and $ make the pattern cover the whole
// line. Times and sizes differ from run to run and are matched as digits.
const char* const kCompleted = "^다운로드 완료 \\(응답: \\d+ms\\): \\d+ Bytes, 분석완료 : \\d+ms$";
const char* const kAttempt = "^캐릭터 정보 다운로드 시도$";
const char* const kReading = "^캐릭터 정보 다운로드중 : \\d+ Bytes$";
const char* const kNotJson = "^json 분석 실패$";
const char* const kTransferFailed = "OpenURL Exception Error!";

struct Row {
    const char* fault;
    // The report window: its status line (a pattern), its message box (empty: none), and
    // whether the report was built.
    const char* statusLine;
    const char* box;
    bool reported;
    int reportBoundMs;
    // The picture window: whether the picture shows.
    bool pictured;
    int pictureBoundMs;
};

}  // namespace

class DetailFaultTest : public QObject {
    Q_OBJECT

private:
    Sandbox sandbox_;
    CurlHttpClient curl_{Faults::kClientTimeouts};
    // Keeps a reference to the client above, so it must be declared after it: built later,
    // destroyed earlier.
    Faults::RefusingClient http_{curl_};
    // The program's own picture client: its time-outs and its protocol.
    CurlHttpClient pictureCurl_{PictureDownload::kTimeouts, PictureDownload::kProtocol};
    Faults::RefusingClient pictures_{pictureCurl_};
    SettingsStore settings_;
    RecordingHost host_;
    QStringList boxes_;

    // Takes a direct child label without an object name as the sign of a built report. This holds
    // only while the window's fixed labels all carry names; an unnamed one would make every failed
    // report look built.
    static bool Reported(const CAdvancedCharInfoDlg& window) {
        for (const QLabel* label : window.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (label->objectName().isEmpty()) {
                return true;
            }
        }
        return false;
    }

private slots:
    void initTestCase() {
        QVERIFY(sandbox_.Start() > 0);
        // The refusing clients look up the service root on each request, so it may be set after
        // they were built.
        ServiceAddresses::Configure(sandbox_.Root());
        settings_.Update([](Settings& s) { s.apiKey = QStringLiteral("sandbox-key"); });
        SetMessageBoxHandler([this](const QString& text, MessageIcon) { boxes_ << text; });
    }

    void cleanupTestCase() {
        SetMessageBoxHandler({});
        ServiceAddresses::Configure({});
    }

    // The report's status line judges the status before the body; the picture takes any body
    // and shows only what decodes. The picture client's own 5 s time-outs end a picture
    // server that stops sending or never answers.
    void everyFaultEndsInTheStatusLineOrABlankPicture() {
        // The first row is the run without a fault. A box is expected only where the transfer
        // itself fails. The status line then tells how far it got: kReading once bytes had arrived
        // (the stall and drop rows), kAttempt when none had (silent, refused).
        const Row rows[] = {
            {"", kCompleted, "", true, 8000, true, 12000},
            {"status:100", kAttempt, kTransferFailed, false, 8000, false, 12000},
            {"status:302", "^응답 : 302, 정보$", "", false, 8000, true, 12000},
            {"status:404", "^응답 : 404, 요청 오류, 요청한 URL을 찾을 수 없습니다.$", "", false,
             8000, true, 12000},
            {"status:503", "^응답 : 503, 서버 오류, 서버 용량에 도달.$", "", false, 8000, true,
             12000},
            {"nok", "^응답 : 404, 요청 오류, 요청한 URL을 찾을 수 없습니다.$", "", false, 8000,
             false, 12000},
            {"nok:200", "^서버로 부터 NOT OK 응답을 수신했습니다.$", "", false, 8000, false, 12000},
            {"inactive", "^응답 : 403, 요청 오류$", "", false, 8000, false, 12000},
            {"inactive:200", "^Account Inactivate$", "", false, 8000, false, 12000},
            // Half a picture that the server calls whole decodes, its lower half grey.
            {"malformed", kNotJson, "", false, 8000, true, 12000},
            {"html", kNotJson, "", false, 8000, false, 12000},
            {"empty", kNotJson, "", false, 8000, false, 12000},
            {"oversized", kNotJson, "", false, 8000, true, 12000},
            {"notobject", kCompleted, "", true, 8000, false, 12000},
            {"wrongtypes", kCompleted, "", true, 8000, true, 12000},
            {"deep", kNotJson, "", false, 8000, false, 12000},
            {"endless", kNotJson, "", false, 8000, false, 12000},
            {Faults::kStall, kReading, kTransferFailed, false, 8000, false, 12000},
            {"drop", kReading, kTransferFailed, false, 8000, false, 12000},
            {"silent", kAttempt, kTransferFailed, false, 8000, false, 12000},
            {Faults::kRefused, kAttempt, kTransferFailed, false, 8000, false, 12000},
        };
        for (const Row& row : rows) {
            qInfo("fault %s", row.fault);
            sandbox_.ClearFaults();
            http_.Clear();
            pictures_.Clear();
            if (*row.fault != '\0') {
                QVERIFY(Faults::Inject(sandbox_, http_, kReportPath, row.fault));
                QVERIFY(Faults::Inject(sandbox_, pictures_, kPicturePath, row.fault));
            }
            boxes_.clear();

            const CAdvancedCharInfoDlg::Services services{http_, pictures_, settings_, host_};
            auto reportWindow =
                std::make_unique<CAdvancedCharInfoDlg>(kReportCharacter, services, nullptr);
            auto pictureWindow =
                std::make_unique<CAdvancedCharInfoDlg>(kPictureCharacter, services, nullptr);
            // Must be listening before the download starts, or an early signal would be missed.
            QSignalSpy pictured(pictureWindow.get(), &CAdvancedCharInfoDlg::PictureSettled);
            reportWindow->show();
            pictureWindow->show();
            QElapsedTimer timer;
            timer.start();
            reportWindow->StartDownload();
            pictureWindow->StartDownload();

            qint64 reportTook = -1;
            qint64 pictureTook = -1;
            // Waits up to the larger bound, here max(8000, 12000) = 12000 ms. A report that ends
            // after 9000 ms is therefore still timed, and fails its own bound of 8000 below.
            while ((reportTook < 0 || pictureTook < 0) &&
                   timer.elapsed() < std::max(row.reportBoundMs, row.pictureBoundMs)) {
                QTest::qWait(10);
                // The hidden progress bar stands for the end of the report, so StartDownload must
                // have shown it before this first look.
                if (reportTook < 0 && reportWindow->Control(kProgressBar)->isHidden()) {
                    reportTook = timer.elapsed();
                }
                if (pictureTook < 0 && !pictured.isEmpty()) {
                    pictureTook = timer.elapsed();
                }
            }
            QVERIFY2(reportTook >= 0 && reportTook < row.reportBoundMs, "the report hung");
            QVERIFY2(pictureTook >= 0 && pictureTook < row.pictureBoundMs, "the picture hung");
            // The host can be told of the end a little after the windows have settled, so the
            // count is awaited, not read once.
            QTRY_COMPARE(host_.Busy(), 0);
            QCOMPARE(host_.Status(), QStringLiteral("캐릭터 상세정보 수집완료"));

            const QString statusLine =
                qobject_cast<QLabel*>(reportWindow->Control(kStatusLine))->text();
            QVERIFY2(
                QRegularExpression(QString::fromUtf8(row.statusLine)).match(statusLine).hasMatch(),
                qPrintable(statusLine));
            // Both windows' boxes land in this one list, so a second box from the picture window
            // would fail the row.
            QCOMPARE(boxes_, *row.box == '\0' ? QStringList() : QStringList{row.box});
            QCOMPARE(Reported(*reportWindow), row.reported);
            // A fault in the picture must leave that window's own report intact, on every row.
            QVERIFY(Reported(*pictureWindow));
            QCOMPARE(!pictureWindow->Picture().isNull(), row.pictured);
        }
    }
};

LUMENROOK_WIDGET_TEST(DetailFaultTest)
#include "DetailFaultTest.moc"
