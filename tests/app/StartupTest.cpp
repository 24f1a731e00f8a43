/*
 * Runs the main window against a local sandbox server and checks the release notice at start-up,
 * its timing against a running search, and the settings dialog from first input to restart. Before
 * each test, init points the service addresses at the sandbox, installs handlers that record
 * message boxes, questions and opened pages, and then builds a window in a fresh home folder;
 * cleanup takes this down, window first. Answers arrive through the event loop, so the tests wait
 * for titles, messages or control states instead of reading them straight after the call.
 */
#include "app/CLumenrookDlg.h"

#include "Sandbox.h"
#include "app/BuildStamp.h"
#include "app/MainWindowTemplate.h"
#include "app/ReleaseNotice.h"
#include "config/CConfigDlg.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"
#include "service/ServiceAddresses.h"
#include "settings/SettingsFile.h"
#include "support/TempHome.h"
#include "support/WidgetTestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace MainWindowTemplate;

// What the main window does at start-up and with its settings dialog, against the sandbox.
class StartupTest : public QObject {
    Q_OBJECT

private:
    Sandbox sandbox_;
    std::unique_ptr<TempHome> home_;
    std::unique_ptr<CLumenrookDlg> dialog_;
    QStringList messages_;
    QStringList questions_;
    QStringList opened_;
    QStringList shownDuringWork_;  // titles and messages shown while the busy flag was up
    // Read by the question handler when the question comes, so a test may set it after init has
    // installed the handler.
    bool answer_ = false;

    void NewWindow() {
        dialog_ = std::make_unique<CLumenrookDlg>();
        dialog_->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
    }

    // Settings controls go by their dialog numbers: 1004 is the key, 1102 the region, 1104 the
    // realm, 1105 fetches the realm list and 1107 limits the search to one realm.
    QWidget* Setting(int id) const { return dialog_->ConfigDialog().Control(id); }
    QComboBox* SettingList(int id) const { return qobject_cast<QComboBox*>(Setting(id)); }

    void Choose(int id, const QString& text) {
        QComboBox* list = SettingList(id);
        const int index = list->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        list->setCurrentIndex(index);
        // Qt emits activated for a user's choice but not for setCurrentIndex, so it is sent by
        // hand for slots that listen to it.
        emit list->activated(index);
    }

private slots:
    void initTestCase() { QVERIFY(sandbox_.Start(0) > 0); }

    void init() {
        ServiceAddresses::Configure(sandbox_.Root());
        messages_.clear();
        questions_.clear();
        opened_.clear();
        shownDuringWork_.clear();
        SetMessageBoxHandler([this](const QString& text, MessageIcon) { messages_ << text; });
        SetQuestionHandler([this](const QString& text) {
            questions_ << text;
            return answer_;
        });
        SetShellOpenHandler([this](const QString& target) { opened_ << target; });
        // The home has to exist before the window, which starts from the settings stored there.
        home_ = std::make_unique<TempHome>();
        NewWindow();
    }

    void cleanup() {
        // The window goes first, while its home folder and the handlers it may still call are in
        // place. The handlers capture this object and are removed afterwards.
        dialog_.reset();
        home_.reset();
        SetShellOpenHandler({});
        SetQuestionHandler({});
        SetMessageBoxHandler({});
        ServiceAddresses::Configure({});
        sandbox_.ClearFaults();
    }

    void theReleaseNoticeIsComparedWithTheBuild_data() {
        QTest::addColumn<int>("offset");  // seconds from this build's own stamp
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("opens");
        QTest::newRow("same") << 0 << false << QStringLiteral("대기중 (최신버전)") << false
                              << false;
        QTest::newRow("older") << -1 << false << QStringLiteral("대기중 (테스트버전)") << false
                               << false;
        QTest::newRow("newer, yes") << 1 << true << QStringLiteral("대기중") << true << true;
        QTest::newRow("newer, no") << 1 << false << QStringLiteral("대기중") << true << false;
    }

    void theReleaseNoticeIsComparedWithTheBuild() {
        QFETCH(int, offset);
        QFETCH(bool, answer);
        QFETCH(QString, status);
        QFETCH(bool, asked);
        QFETCH(bool, opens);
        answer_ = answer;
        // The stamp is derived from the running build, so the rows hold for whatever time it was
        // compiled: offset 1 is a release one second newer, -1 one second older.
        sandbox_.SetNoticeStamp(ReleaseNotice::BuildTime(BuildStamp::Date(), BuildStamp::Time()) +
                                offset);
        dialog_->CheckReleaseAtStartup();
        // With a newer release the title stays at the plain waiting text, so the question is the
        // sign that the answer has arrived. In the other rows it is the title that changes.
        if (asked) {
            QTRY_COMPARE_WITH_TIMEOUT(questions_.size(), 1, 10000);
            QVERIFY(questions_.front().startsWith(QStringLiteral("새로운 버전이 릴리즈")));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(dialog_->windowTitle(), BuildStamp::Title(status), 10000);
        }
        QCOMPARE(dialog_->windowTitle(), BuildStamp::Title(status));
        QCOMPARE(opened_,
                 opens ? QStringList{ServiceAddresses::Current().ReleasePage()} : QStringList());
        QVERIFY(messages_.isEmpty());
    }

    void anUnreachableNoticeSaysSoAndStartUpGoesOn() {
        ServiceAddresses::Configure(QStringLiteral("http://127.0.0.1:1"));
        dialog_->CheckReleaseAtStartup();
        // Checked before anything is awaited: the call must return with the window usable while
        // the request is still open.
        QVERIFY(dialog_->Control(kFindButton)->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(messages_,
                                  QStringList{QStringLiteral("네트워크 연결을 확인하세요")}, 10000);
        QCOMPARE(dialog_->windowTitle(), BuildStamp::Title(QStringLiteral("대기중")));
    }

    void aNoticeThatEndsDuringASearchWaitsForItsEnd_data() {
        QTest::addColumn<int>("noticeMs");    // how long the notice page keeps its answer back
        QTest::addColumn<int>("pageMs");      // and each profile page
        QTest::addColumn<QString>("status");  // the notice's; empty for none
        QTest::addColumn<QStringList>("messages");
        // The notice answers after 300 ms while the profile pages are held back for 1500 ms, so it
        // falls inside the search.
        QTest::newRow("the latest")
            << 300 << 1500 << QStringLiteral("대기중 (최신버전)") << QStringList();
        // Given up after the client's 3 s without a byte.
        QTest::newRow("no answer") << 8000 << 5000 << QString()
                                   << QStringList{QStringLiteral("네트워크 연결을 확인하세요")};
    }

    void aNoticeThatEndsDuringASearchWaitsForItsEnd() {
        QFETCH(int, noticeMs);
        QFETCH(int, pageMs);
        QFETCH(QString, status);
        QFETCH(QStringList, messages);
        sandbox_.SetNoticeStamp(ReleaseNotice::BuildTime(BuildStamp::Date(), BuildStamp::Time()));
        sandbox_.AddFault(
            {SandboxFaultMatch::PathPart, "/notice", {SandboxFaultKind::Latency, 0, noticeMs}});
        sandbox_.AddFault(
            {SandboxFaultMatch::PathPart, "/site/", {SandboxFaultKind::Latency, 0, pageMs}});
        const WorkState& work = dialog_->Work();
        // The slot runs directly inside the title change, so the busy flag is read at that very
        // moment and not after the search has moved on.
        connect(dialog_.get(), &QWidget::windowTitleChanged, this, [this](const QString& title) {
            if (dialog_->Work().busy.load() != 0) {
                shownDuringWork_ << title;
            }
        });
        // Takes the place of the handler from init and must go on filling messages_, which is
        // compared below.
        SetMessageBoxHandler([this](const QString& text, MessageIcon) {
            messages_ << text;
            if (dialog_->Work().busy.load() != 0) {
                shownDuringWork_ << text;
            }
        });

        // The check has to start before the search, or its answer could not arrive in the middle
        // of it.
        dialog_->CheckReleaseAtStartup();
        auto* name = qobject_cast<QLineEdit*>(dialog_->Control(kNameEdit));
        name->setText(QStringLiteral("서리불꽃"));
        QTest::keyClick(name, Qt::Key_Return);
        // Wait for the flag to rise first; a wait for zero alone would be met before the search
        // had begun.
        QTRY_VERIFY(work.busy.load() != 0);
        QTRY_VERIFY_WITH_TIMEOUT(work.busy.load() == 0, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(messages_, messages, 5000);
        const QString found =
            QStringLiteral("18개의 서버에서 총 4 (110레벨 3)개의 캐릭터를 찾았습니다.");
        // A status from the notice is held until the search is over and then replaces the search
        // result in the title. A failed notice brings a message box and leaves the result
        // standing.
        QTRY_COMPARE(dialog_->windowTitle(), BuildStamp::Title(status.isEmpty() ? found : status));
        QStringList notice = messages;
        if (!status.isEmpty()) {
            notice << BuildStamp::Title(status);
        }
        // The search may change the title while it works, so the recorded list need not be empty;
        // it just must not hold the notice's own texts.
        for (const QString& shown : notice) {
            QVERIFY2(!shownDuringWork_.contains(shown), qPrintable(shown));
        }
    }

    // The settings dialog as a new user meets it: key, one realm of Europe from the downloaded
    // list, OK; the next search asks that realm only and writes the file; a restart has it back.
    void aRealmChosenInTheSettingsIsSearchedAndKept() {
        QTest::mouseClick(dialog_->Control(kSettingsButton), Qt::LeftButton);
        QVERIFY(dialog_->ConfigDialog().isVisible());
        qobject_cast<QLineEdit*>(Setting(1004))->setText(QStringLiteral("pasted-key"));
        // Ticking the one-realm box is what enables the region list, which the choices below
        // depend on.
        QTest::mouseClick(Setting(1107), Qt::LeftButton);
        QVERIFY(Setting(1102)->isEnabled());
        Choose(1102, QStringLiteral("Europe"));
        Choose(1103, QStringLiteral("en_GB"));
        // The realm list needs the key the record holds.
        QTest::mouseClick(Setting(3), Qt::LeftButton);
        QTest::mouseClick(Setting(1105), Qt::LeftButton);
        // The realm list is downloaded, so the choice has to wait until the name is there and the
        // fetch button is enabled again.
        QTRY_VERIFY_WITH_TIMEOUT(SettingList(1104)->findText(QStringLiteral("Draenor")) >= 0,
                                 10000);
        QTRY_VERIFY(Setting(1105)->isEnabled());
        Choose(1104, QStringLiteral("Draenor"));
        QTest::mouseClick(Setting(1), Qt::LeftButton);
        QVERIFY(!dialog_->ConfigDialog().isVisible());

        // Drops the realm list download from the log, so that the single request counted below can
        // be the search alone.
        sandbox_.ClearRequests();
        auto* name = qobject_cast<QLineEdit*>(dialog_->Control(kNameEdit));
        name->setText(QStringLiteral("Brightblade"));
        QTest::keyClick(name, Qt::Key_Return);
        // While the search runs the settings cannot change.
        QTRY_VERIFY(!Setting(1004)->isEnabled());
        QVERIFY(!Setting(1102)->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(dialog_->windowTitle(),
                                  BuildStamp::Title(QStringLiteral(
                                      "1개의 서버에서 총 1 (110레벨 1)개의 캐릭터를 찾았습니다.")),
                                  10000);
        QCOMPARE(sandbox_.Requests().size(), size_t{1});
        QVERIFY(sandbox_.Requests().front().path.starts_with("/api/eu/wow/character/Draenor/"));
        QTRY_VERIFY(Setting(1004)->isEnabled());
        QVERIFY(Setting(1102)->isEnabled());

        Settings written;
        QCOMPARE(SettingsFile::Load(SettingsFile::DefaultPath(), written),
                 SettingsFile::LoadResult::Loaded);
        QCOMPARE(written.apiKey, QStringLiteral("pasted-key"));
        QCOMPARE(written.region, QStringLiteral("Europe"));
        QCOMPARE(written.realm, QStringLiteral("Draenor"));
        // The test never enters a slug; it has to come with the chosen realm.
        QCOMPARE(written.slug, QStringLiteral("draenor"));
        QCOMPARE(written.only1Realm, 1);

        // The old window must be gone before the new one is built, so that the values checked
        // below can have come from the file alone.
        dialog_.reset();
        NewWindow();
        QTest::mouseClick(dialog_->Control(kSettingsButton), Qt::LeftButton);
        QCOMPARE(qobject_cast<QLineEdit*>(Setting(1004))->text(), QStringLiteral("pasted-key"));
        QCOMPARE(SettingList(1102)->currentText(), QStringLiteral("Europe"));
        QCOMPARE(SettingList(1104)->currentText(), QStringLiteral("Draenor"));
        QVERIFY(qobject_cast<QCheckBox*>(Setting(1107))->isChecked());
        QVERIFY(Setting(1102)->isEnabled());
    }
};

LUMENROOK_WIDGET_TEST(StartupTest)
#include "StartupTest.moc"
