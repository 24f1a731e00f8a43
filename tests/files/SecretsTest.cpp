#include "app/CLumenrookDlg.h"

#include "Sandbox.h"
#include "app/MainWindowTemplate.h"
#include "app/ReleaseNotice.h"
#include "config/CConfigDlg.h"
#include "detail/CAdvancedCharInfoDlg.h"
#include "detail/CLinkedListControl.h"
#include "lists/ListColumns.h"
#include "platform/MessageBoxes.h"
#include "service/ServiceAddresses.h"
#include "settings/SettingsFile.h"
#include "support/TempHome.h"
#include "support/WidgetTestMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <memory>
#include <mutex>

using namespace MainWindowTemplate;

namespace {

// Awkward on purpose: its encoded form differs from it, and both must stay hidden.
const QString kKey = QStringLiteral("Secret/Key+7&q=1");

std::mutex traceMutex;
QStringList traces;

void RecordTrace(QtMsgType, const QMessageLogContext&, const QString& text) {
    std::lock_guard lock(traceMutex);
    traces << text;
}

}  // namespace

// The API key goes to the services and into the settings file, and nowhere a person or a log
// could read it: no title, message box, question, status text, label or trace line, whatever
// the services answer.
class SecretsTest : public QObject {
    Q_OBJECT

private:
    Sandbox sandbox_;
    std::unique_ptr<TempHome> home_;
    std::unique_ptr<CLumenrookDlg> dialog_;
    QStringList shown_;  // every text the program put before the user

    QPushButton* Button(int id) const { return qobject_cast<QPushButton*>(dialog_->Control(id)); }

    // Titles and labels of every window open now.
    void Collect() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            shown_ << window->windowTitle();
            for (const QLabel* label : window->findChildren<QLabel*>()) {
                shown_ << label->text();
            }
        }
    }

    // Once the title tells the end of the work just started and the window has taken its
    // controls back (the find button stays enabled throughout; the add button does not).
    void WaitForEnd(const QString& endStatus) {
        QTRY_VERIFY_WITH_TIMEOUT(dialog_->windowTitle().contains(endStatus) &&
                                     dialog_->Work().liveWorkers.load() == 0 &&
                                     Button(kAddToWatchButton)->isEnabled(),
                                 30000);
        Collect();
    }

    void ExpectNoKeyIn(const QStringList& texts, const char* where) {
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(kKey));
        for (const QString& text : texts) {
            QVERIFY2(!text.contains(kKey) && !text.contains(encoded),
                     qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(where), text)));
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(sandbox_.Start(0) > 0);
        ServiceAddresses::Configure(sandbox_.Root());
        QLoggingCategory::setFilterRules(QString::fromLatin1(ReleaseNotice::kTraceCategory) +
                                         QStringLiteral(".debug=true"));
        qInstallMessageHandler(RecordTrace);
    }

    void cleanupTestCase() {
        qInstallMessageHandler(nullptr);
        ServiceAddresses::Configure({});
    }

    void theKeyAppearsNowhereButInTheRequestsAndTheSettingsFile() {
        // Every kind of answer that makes the program say something.
        for (const char* rule :
             {"path:/가로나/=status:500", "path:/데스윙/=nok", "path:/불타는 군단/=inactive",
              "path:/realm/status=status:403", "path:/아즈샤라/=drop"}) {
            const std::optional<SandboxFaultRule> parsed = ParseFaultRule(rule);
            QVERIFY2(parsed, rule);
            sandbox_.AddFault(*parsed);
        }
        SetMessageBoxHandler([this](const QString& text, MessageIcon) { shown_ << text; });
        SetQuestionHandler([this](const QString& text) {
            shown_ << text;
            return false;
        });
        home_ = std::make_unique<TempHome>();
        dialog_ = std::make_unique<CLumenrookDlg>();
        dialog_->SettingsRecord().Update([](Settings& s) { s.apiKey = kKey; });
        dialog_->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
        connect(dialog_.get(), &QWidget::windowTitleChanged, this,
                [this](const QString& title) { shown_ << title; });

        // A search over every realm, its results moved to the watch list and refreshed.
        auto* name = qobject_cast<QLineEdit*>(dialog_->Control(kNameEdit));
        name->setText(QStringLiteral("서리불꽃"));
        QTest::keyClick(name, Qt::Key_Return);
        WaitForEnd(QStringLiteral("캐릭터를 찾았습니다"));
        auto* results = qobject_cast<QTableView*>(dialog_->Control(kSearchList));
        QVERIFY(results->model()->rowCount() > 0);
        results->selectAll();
        Button(kAddToWatchButton)->click();
        Button(kRefreshButton)->click();
        WaitForEnd(QStringLiteral("주시대상 정보 갱신완료"));

        // A detail window of a watched character.
        auto* watched = qobject_cast<QTableView*>(dialog_->Control(kWatchList));
        QVERIFY(watched->model()->rowCount() > 0);
        const QPoint at = watched->viewport()->mapTo(
            dialog_.get(),
            watched->visualRect(watched->model()->index(0, ListColumns::kCharacter)).center());
        QTest::mouseClick(dialog_->windowHandle(), Qt::RightButton, {}, at);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog_->DetailWindows().Windows().empty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            !dialog_->DetailWindows().Windows().back()->Control(1098)->isVisible(), 15000);
        WaitForEnd(QStringLiteral("캐릭터 상세정보 수집완료"));

        // The realm list of the settings dialog, refused by the service.
        CConfigDlg& config = dialog_->ConfigDialog();
        config.Show();
        QTest::mouseClick(config.Control(1107), Qt::LeftButton);
        QTest::mouseClick(config.Control(1105), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(config.Control(1105)->isEnabled(), 15000);
        Collect();
        config.hide();

        // The release check, with a newer release waiting.
        sandbox_.SetNoticeStamp(4102444800);
        dialog_->CheckReleaseAtStartup();
        QTRY_VERIFY_WITH_TIMEOUT(
            std::any_of(shown_.begin(), shown_.end(),
                        [](const QString& text) {
                            return text.startsWith(QStringLiteral("새로운 버전이 릴리즈"));
                        }),
            10000);
        Collect();
        dialog_.reset();

        ExpectNoKeyIn(shown_, "shown");
        {
            std::lock_guard lock(traceMutex);
            QVERIFY2(!traces.isEmpty(), "the release check wrote no trace line");
            ExpectNoKeyIn(traces, "trace");
        }
        // The settings file holds the key, for its owner's eyes only.
        const QFileInfo settings(SettingsFile::DefaultPath());
        QVERIFY(settings.exists());
        QCOMPARE(settings.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions{});
        SetMessageBoxHandler({});
        SetQuestionHandler({});
        home_.reset();
    }
};

LUMENROOK_WIDGET_TEST(SecretsTest)
#include "SecretsTest.moc"
