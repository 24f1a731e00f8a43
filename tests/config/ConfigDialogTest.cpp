/*
 * Clicks, types and chooses in the settings dialog, then compares its controls with the settings
 * record in memory. One sandbox and one HTTP client serve all tests, while the home folder, the
 * record and the dialog are made anew for each. A test that needs realms opens the dialog with
 * ShowWith, calls StartDownload and then WaitForDownload before it reads the outcome, because the
 * download goes on while events are processed. Message boxes are caught by a handler and kept as
 * text, so a failure can be checked like a value.
 */
#include "config/CConfigDlg.h"

#include "Sandbox.h"
#include "platform/MessageBoxes.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "settings/Settings.h"
#include "support/TempHome.h"
#include "support/WidgetTestMain.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>

// The settings dialog driven as the user drives it, with realm lists from the sandbox.
class ConfigDialogTest : public QObject {
    Q_OBJECT

private:
    Sandbox sandbox_;
    std::unique_ptr<CurlHttpClient> http_;
    std::unique_ptr<TempHome> home_;
    std::unique_ptr<SettingsStore> settings_;
    // Declared after the client and the store it is given by reference, so it is also destroyed
    // before them.
    std::unique_ptr<CConfigDlg> dialog_;
    // The dialog gets a callback that reads this, not a copy, so a test can change the answer
    // while the dialog is open.
    bool quickSearch_ = false;
    QStringList messages_;

    void Create() {
        dialog_ = std::make_unique<CConfigDlg>(
            *settings_, [this] { return quickSearch_; }, *http_, nullptr);
    }

    // Created from an empty record, as at start-up, then shown once the record holds these
    // values.
    template <typename Change>
    void ShowWith(Change change) {
        Create();
        settings_->Update(change);
        dialog_->Show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
    }

    // Controls are reached by number. As the tests use them, 1102 holds the regions, 1103 the
    // locales and 1104 the realms; button 1 takes the values and closes, 2 closes without taking
    // them, 3 takes them and stays open. A number of another control type gives null here.
    QComboBox* Combo(int id) const { return qobject_cast<QComboBox*>(dialog_->Control(id)); }
    QCheckBox* Box(int id) const { return qobject_cast<QCheckBox*>(dialog_->Control(id)); }
    QLineEdit* KeyEdit() const { return qobject_cast<QLineEdit*>(dialog_->Control(1004)); }
    QString StatusLabel() const { return qobject_cast<QLabel*>(dialog_->Control(1106))->text(); }

    void Click(int id) { QTest::mouseClick(dialog_->Control(id), Qt::LeftButton); }

    // The user picks an item of a drop-down list.
    void Choose(int id, int index) {
        // Setting the index in code does not emit activated, which Qt keeps for a choice by the
        // user, so it is emitted by hand.
        QComboBox* list = Combo(id);
        list->setCurrentIndex(index);
        emit list->activated(index);
    }

    static QStringList Items(const QComboBox* list) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i) {
            items << list->itemText(i);
        }
        return items;
    }

    // True when all four controls are in the asked state. A mixed state gives false for both true
    // and false, so !SingleRealmControlsEnabled(true) does not mean that they are disabled.
    bool SingleRealmControlsEnabled(bool enabled) const {
        for (int id : {1102, 1103, 1104, 1105}) {
            if (dialog_->Control(id)->isEnabled() != enabled) {
                return false;
            }
        }
        return true;
    }

    // Search Realm for the chosen region; the download runs on.
    void StartDownload() {
        // The controls must be off by the time the click returns, which keeps a second download
        // from being started by hand. A failed check leaves this helper, not the calling test.
        QVERIFY(SingleRealmControlsEnabled(true));
        Click(1105);
        QVERIFY(SingleRealmControlsEnabled(false));
    }

    // Until the download has told its verdict.
    void WaitForDownload() {
        // Ends on success, told by the status text, or on failure, told by a message box; without
        // the second half a failed download would use up the 30 seconds. The realm list and the
        // controls may follow a little later, so callers wait for those separately.
        QTRY_VERIFY_WITH_TIMEOUT(
            StatusLabel().contains(QStringLiteral("분석완료")) || !messages_.isEmpty(), 30000);
    }

    // OK and Apply change the record in memory only.
    bool NoFileWritten() const {
        // A DATA folder that does not exist also lists as empty and counts as nothing written.
        return QDir(home_->FilePath(QStringLiteral("DATA")))
            .entryList(QDir::Files | QDir::NoDotAndDotDot)
            .isEmpty();
    }

private slots:
    void initTestCase() {
        // The root is read after the start, once the sandbox is up. If the start fails, Qt Test
        // runs none of the tests.
        QVERIFY(sandbox_.Start(0) > 0);
        ServiceAddresses::Configure(sandbox_.Root());
        http_ = std::make_unique<CurlHttpClient>();
        SetMessageBoxHandler([this](const QString& text, MessageIcon) { messages_ << text; });
    }

    void cleanupTestCase() {
        // The handler captures this object, so it must not outlive it.
        SetMessageBoxHandler({});
        ServiceAddresses::Configure({});
    }

    void init() {
        // The sandbox outlives the single test; a fault left over from one would break the
        // downloads of the next.
        sandbox_.ClearFaults();
        messages_.clear();
        quickSearch_ = false;
        home_ = std::make_unique<TempHome>();
        settings_ = std::make_unique<SettingsStore>();
    }

    void cleanup() {
        // The dialog refers to the store, so it has to go first; the home folder goes last.
        dialog_.reset();
        settings_.reset();
        home_.reset();
    }

    void firstStartShowsKoreaWithAnEmptyRealm() {
        ShowWith([](Settings&) {});
        QCOMPARE(dialog_->windowTitle(), QStringLiteral("프로그램 설정"));
        QCOMPARE(Items(Combo(1102)), QStringList({"US", "Europe", "Korea", "Taiwan", "China"}));
        QCOMPARE(Combo(1102)->currentText(), QStringLiteral("Korea"));
        QCOMPARE(Items(Combo(1103)), QStringList({"ko_KR"}));
        QCOMPARE(Combo(1103)->currentText(), QStringLiteral("ko_KR"));
        // With no realm stored the list holds one blank item, and not even that one is selected.
        QCOMPARE(Items(Combo(1104)), QStringList({""}));
        QCOMPARE(Combo(1104)->currentIndex(), -1);
        QVERIFY(Box(1003)->isChecked());
        QVERIFY(Box(1016)->isChecked());
        QVERIFY(!Box(1017)->isChecked());
        QVERIFY(!Box(1107)->isChecked());
        QCOMPARE(Combo(1104)->view()->sizeHintForRow(0), 20);

        // Changed after the dialog is shown and still found in the record, so the callback is
        // asked at OK and not just on opening.
        quickSearch_ = true;
        Click(1);
        QVERIFY(!dialog_->isVisible());
        const Settings record = settings_->Snapshot();
        QCOMPARE(record.region, QStringLiteral("Korea"));
        QCOMPARE(record.locale, QStringLiteral("ko_KR"));
        QVERIFY(record.realm.isEmpty());
        QVERIFY(record.slug.isEmpty());
        QCOMPARE(record.quickSearch, 1);
        QCOMPARE(record.onlyMaxLevel, 1);
        QVERIFY(NoFileWritten());
    }

    void storedRegionAndLocale_data() {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("selected");
        const QStringList europe{"en_GB", "es_ES", "fr_FR", "ru_RU", "de_DE", "pt_PT", "it_IT"};
        QTest::newRow("Europe, de_DE") << "Europe"
                                       << "de_DE" << europe << "de_DE";
        // A locale that the region does not offer gives way to the first one it does: ko_KR under
        // Europe becomes en_GB. An empty locale is treated alike, so US gets en_US.
        QTest::newRow("a locale of another region") << "Europe"
                                                    << "ko_KR" << europe << "en_GB";
        QTest::newRow("no locale") << "US"
                                   << "" << QStringList{"en_US", "es_MX", "pt_BR"} << "en_US";
    }

    void storedRegionAndLocale() {
        QFETCH(QString, region);
        QFETCH(QString, locale);
        QFETCH(QStringList, offered);
        QFETCH(QString, selected);
        ShowWith([&](Settings& s) {
            s.region = region;
            s.locale = locale;
            s.realm = QStringLiteral("Blackrock");
        });
        QCOMPARE(Combo(1102)->currentText(), region);
        QCOMPARE(Items(Combo(1103)), offered);
        QCOMPARE(Combo(1103)->currentText(), selected);
        // Before a download the stored realm is the sole item, already selected.
        QCOMPARE(Items(Combo(1104)), QStringList({"Blackrock"}));
        QCOMPARE(Combo(1104)->currentIndex(), 0);
    }

    // A key pasted a moment ago lists the realms; the record takes it only with OK or Apply.
    void aTypedKeyListsTheRealmsBeforeOk() {
        ShowWith([](Settings& s) { s.only1Realm = 1; });
        KeyEdit()->setText(QStringLiteral("pasted-key"));
        StartDownload();
        WaitForDownload();
        QVERIFY(messages_.isEmpty());
        QTRY_COMPARE(Combo(1104)->count(), 18);
        // The request must carry the key from the field, while the record is still empty; closing
        // with button 2 then drops the key for good.
        QVERIFY(sandbox_.Requests().back().query.find("apikey=pasted-key") != std::string::npos);
        QVERIFY(settings_->Snapshot().apiKey.isEmpty());
        Click(2);
        QVERIFY(settings_->Snapshot().apiKey.isEmpty());
    }

    // A key pasted with the line end a web page's copy brings along: the field hides it, and
    // the settings file could not hold it, so neither the record nor the realm list takes it.
    void aPastedKeyLosesTheWhiteSpaceAroundIt() {
        ShowWith([](Settings& s) { s.only1Realm = 1; });
        QGuiApplication::clipboard()->setText(QStringLiteral(" newkey789\r\n"));
        KeyEdit()->setFocus();
        QTest::keyClick(KeyEdit(), Qt::Key_V, Qt::ControlModifier);
        // Makes sure the line end really reached the field; otherwise the checks on the trimmed
        // key would prove nothing.
        QVERIFY(KeyEdit()->text().contains(u'\n'));
        StartDownload();
        WaitForDownload();
        QVERIFY(sandbox_.Requests().back().query.ends_with("&apikey=newkey789"));
        Click(1);
        QCOMPARE(settings_->Snapshot().apiKey, QStringLiteral("newkey789"));
    }

    void aDownloadedRealmGivesItsSlugAndTheStoredOneKeepsIt() {
        ShowWith([](Settings& s) {
            s.apiKey = QStringLiteral("key");
            s.only1Realm = 1;
            s.slug = QStringLiteral("old-slug");
        });
        StartDownload();
        WaitForDownload();
        QVERIFY(QRegularExpression(QStringLiteral("^다운로드 완료 .*, 분석완료 : \\d+ms$"))
                    .match(StatusLabel())
                    .hasMatch());
        QTRY_VERIFY(SingleRealmControlsEnabled(true));
        QCOMPARE(Combo(1104)->count(), 18);
        QCOMPARE(Combo(1104)->currentIndex(), 0);

        // Item 11 is chosen because its slug is known: the realm name goes into the record
        // together with azshara, which replaces old-slug.
        Choose(1104, 11);
        QCOMPARE(Combo(1104)->currentText(), QStringLiteral("아즈샤라"));
        Click(1);
        QVERIFY(!dialog_->isVisible());
        QCOMPARE(settings_->Snapshot().realm, QStringLiteral("아즈샤라"));
        QCOMPARE(settings_->Snapshot().slug, QStringLiteral("azshara"));
        QVERIFY(NoFileWritten());

        // Shown again: the stored realm stands where the list holds it, and once more as
        // the extra item at the end, whose choice keeps the slug the record has.
        settings_->Update([](Settings& s) { s.slug = QStringLiteral("kept"); });
        dialog_->Show();
        QCOMPARE(Combo(1104)->count(), 19);
        QCOMPARE(Combo(1104)->currentIndex(), 11);
        QCOMPARE(Combo(1104)->itemText(18), QStringLiteral("아즈샤라"));
        Choose(1104, 18);
        Click(3);
        QVERIFY(dialog_->isVisible());
        QCOMPARE(settings_->Snapshot().slug, QStringLiteral("kept"));

        // A realm the list begins with is found only as the extra item.
        Choose(1104, 0);
        Click(3);
        QCOMPARE(settings_->Snapshot().realm, QStringLiteral("가로나"));
        dialog_->Show();
        // The earlier extra item has been replaced, not added to: the 18 downloaded realms take 0
        // to 17, and the stored one is at 18 again.
        QCOMPARE(Combo(1104)->currentIndex(), 18);
        QVERIFY(NoFileWritten());
    }

    void theSingleRealmBoxActsAtOnceAndCancelKeepsIt() {
        ShowWith([](Settings& s) { s.apiKey = QStringLiteral("old"); });
        // Showing the dialog does not switch these controls off by itself, so they are disabled
        // here to make the effect of the click visible.
        dialog_->EnableSingleRealmControls(false);
        KeyEdit()->setText(QStringLiteral("new"));
        Click(1107);
        // The box writes to the record on the click, without OK. The typed key waits for OK or
        // Apply, so closing with button 2 loses the key but not the box.
        QCOMPARE(settings_->Snapshot().only1Realm, 1);
        QVERIFY(SingleRealmControlsEnabled(true));
        Click(2);
        QVERIFY(!dialog_->isVisible());
        QCOMPARE(settings_->Snapshot().only1Realm, 1);
        QCOMPARE(settings_->Snapshot().apiKey, QStringLiteral("old"));

        dialog_->Show();
        Click(1107);
        QCOMPARE(settings_->Snapshot().only1Realm, 0);
        QVERIFY(SingleRealmControlsEnabled(false));
    }

    void aDownloadEndingWithTheBoxClearLeavesTheControlsDisabled() {
        ShowWith([](Settings& s) {
            s.apiKey = QStringLiteral("key");
            s.only1Realm = 1;
        });
        StartDownload();
        // The box is cleared while the download is still running. Its end normally gives the
        // controls back, but here it must respect the box; the realms are filled in all the same.
        Click(1107);
        WaitForDownload();
        QTRY_COMPARE(Combo(1104)->count(), 18);
        QVERIFY(SingleRealmControlsEnabled(false));
        Click(1107);
        QVERIFY(SingleRealmControlsEnabled(true));
    }

    void aFailedDownloadShowsTheMessageBoxAndGivesTheControlsBack() {
        // Set before the click, so that the realm request meets the fault.
        sandbox_.AddFault({SandboxFaultMatch::PathPart, "realm/status", {SandboxFaultKind::Drop}});
        ShowWith([](Settings& s) {
            s.apiKey = QStringLiteral("key");
            s.only1Realm = 1;
        });
        StartDownload();
        WaitForDownload();
        QCOMPARE(messages_, QStringList({"OpenURL Exception Error!"}));
        QTRY_VERIFY(SingleRealmControlsEnabled(true));
        // Not even the blank item of an empty realm is left after a failed download.
        QCOMPARE(Combo(1104)->count(), 0);
    }

    void enterAndEscapeDoNothing() {
        ShowWith([](Settings& s) { s.apiKey = QStringLiteral("old"); });
        KeyEdit()->setText(QStringLiteral("new"));
        // A plain QDialog closes on Escape and presses its default button on Enter. The keys are
        // tried with the focus on a text field, two buttons and a drop-down list, because each
        // handles them in its own way.
        for (int id : {1004, 1, 3, 1102}) {
            dialog_->Control(id)->setFocus();
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                QTest::keyClick(dialog_->Control(id), key);
                QVERIFY(dialog_->isVisible());
            }
        }
        QCOMPARE(settings_->Snapshot().apiKey, QStringLiteral("old"));
    }

    void applyCopiesAndStaysOpen() {
        ShowWith([](Settings&) {});
        // The line break is in the middle here, so trimming the ends would not be enough:
        // "new\nkey" has to become "newkey".
        KeyEdit()->setText(QStringLiteral("new\nkey"));
        Box(1016)->setChecked(false);
        // The region comes first because its choice refills the locales: item 1 is Europe, and
        // item 2 of its locales is fr_FR. Korea, the region at the start, offers a single locale.
        Choose(1102, 1);
        Choose(1103, 2);
        Click(3);
        QVERIFY(dialog_->isVisible());
        const Settings record = settings_->Snapshot();
        QCOMPARE(record.apiKey, QStringLiteral("newkey"));
        QCOMPARE(record.checkKeystone, 0);
        QCOMPARE(record.region, QStringLiteral("Europe"));
        QCOMPARE(record.locale, QStringLiteral("fr_FR"));
        QVERIFY(NoFileWritten());
    }

    void busyStateSwitchesItsControls() {
        ShowWith([](Settings&) {});
        dialog_->EnableControls(false);
        for (int id : {1004, 1003, 1016, 1017, 1107, 1, 3}) {
            QVERIFY2(!dialog_->Control(id)->isEnabled(), qPrintable(QString::number(id)));
        }
        // Button 2 stays usable while the program is busy, so the dialog can still be closed. The
        // single realm controls are left alone as well, since EnableSingleRealmControls switches
        // those.
        QVERIFY(dialog_->Control(2)->isEnabled());
        QVERIFY(SingleRealmControlsEnabled(true));
        dialog_->EnableControls(true);
        QVERIFY(dialog_->Control(1)->isEnabled());
    }
};

// The Q_OBJECT class is defined in this source file and not in a header, so the moc output has to
// be included after it.
LUMENROOK_WIDGET_TEST(ConfigDialogTest)
#include "ConfigDialogTest.moc"
