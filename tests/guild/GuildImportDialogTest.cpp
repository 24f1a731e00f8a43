/*
 * Drives the guild import window through a real main window: each test clicks the buttons, waits
 * for the lookup to end and then reads the status label, the member tables and the watch list. One
 * sandbox server answers for the whole run, while init() gives every test a fresh home and a fresh
 * window and clears the faults and requests of the test before. Most tests follow the same path:
 * Open() shows the window, Find() runs a lookup to its end, and the add button moves checked
 * members into the watch list. Message boxes and questions are caught by handlers, so a test can
 * assert which texts came up and decide the answer.
 */
#include "guild/CGuildImportDlg.h"

#include "Sandbox.h"
#include "app/CLumenrookDlg.h"
#include "app/MainWindowTemplate.h"
#include "guild/GuildImports.h"
#include "guild/GuildMemberModel.h"
#include "lists/ListColumns.h"
#include "lists/ListLines.h"
#include "platform/MessageBoxes.h"
#include "service/ServiceAddresses.h"
#include "support/TempHome.h"
#include "support/WidgetTestMain.h"
#include "watch/WatchListFile.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

using Dlg = CGuildImportDlg;

// Plain UTF-8 literals: Text() turns them into a QString for the widgets and the record, while the
// sandbox faults take kDemoGuild as it stands.
const char* const kDemoRealm = "아즈샤라";
const char* const kDemoGuild = "은빛 여명";

// The argument may be a runtime pointer, such as a loop variable over names, which QStringLiteral
// cannot take.
QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Slug and realm name get the same text. The same helper builds the recorded row and the watched
// row of a character, so the two agree in every field when one is looked up by the other.
CharacterRow Listed(const char* realm, const char* name) {
    CharacterRow row;
    row.locale = QStringLiteral("ko_KR");
    row.realmSlug = row.realmName = Text(realm);
    row.characterName = Text(name);
    row.level = QStringLiteral("110");
    row.className = QStringLiteral("전사");
    return row;
}

}  // namespace

// The guild import window as a raid leader uses it, against the sandbox's guilds: the demo
// guild holds the demo roster's twenty at level 110, ranks 0 to 4, and twelve below them.
class GuildImportDialogTest : public QObject {
    Q_OBJECT

private:
    // Started once in initTestCase() and shared by all tests, so whatever a test leaves in it has
    // to be cleared in init().
    Sandbox sandbox_;
    // Declared before window_, so that the window is destroyed first even if cleanup() has not
    // run: members go in reverse order of declaration.
    std::unique_ptr<TempHome> home_;
    std::unique_ptr<CLumenrookDlg> window_;
    // Texts caught by the handlers set in init(), in the order they came up. A test that expects
    // silence checks that the list is empty.
    QStringList messages_;
    QStringList questions_;
    // What the question handler returns. init() does not reset it, so a test that expects a
    // question sets it before the click that raises it.
    bool answer_ = false;

    // Goes through the main window's button rather than creating the dialog itself. A dialog that
    // exists but stayed hidden counts as a failure and gives null, so callers check the result
    // before using it.
    Dlg* Open() {
        QTest::mouseClick(window_->Control(MainWindowTemplate::kGuildImportButton), Qt::LeftButton);
        Dlg* dialog = window_->GuildImportDialog();
        return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
    }

    // The id has to name a push button: the cast gives null for any other widget, and the callers
    // use the result without a further check.
    static QPushButton* Button(Dlg* dialog, int id) {
        return qobject_cast<QPushButton*>(dialog->Control(id));
    }
    static QSpinBox* Box(Dlg* dialog, int id) {
        return qobject_cast<QSpinBox*>(dialog->Control(id));
    }
    static QTableView* View(Dlg* dialog, int id) {
        return qobject_cast<QTableView*>(dialog->Control(id));
    }
    // Holds only while the view shows the GuildMemberModel directly; with a proxy model in between
    // the cast would give null.
    static GuildMemberModel* Model(Dlg* dialog, int id) {
        return qobject_cast<GuildMemberModel*>(View(dialog, id)->model());
    }
    static QString Status(Dlg* dialog) {
        return qobject_cast<QLabel*>(dialog->Control(Dlg::kStatusLabel))->text();
    }
    // Being enabled is not enough: during a download the same button stays clickable but reads
    // "중지" and stops it. Only the enabled button with its first text means that the lookup is
    // over.
    static bool Idle(Dlg* dialog) {
        QPushButton* find = Button(dialog, Dlg::kFindButton);
        return find->isEnabled() && find->text() == QStringLiteral("찾기");
    }

    // The guild looked up as the user does it; true once the download has ended.
    static bool Find(Dlg* dialog, const QString& realm, const QString& guild) {
        auto* realms = qobject_cast<QComboBox*>(dialog->Control(Dlg::kRealmList));
        // The realm must be the combo's label to the letter, such as "Sanguino (Europe, es_ES)".
        // findText() gives -1 for an unknown text, and that would clear the selection.
        realms->setCurrentIndex(realms->findText(realm));
        qobject_cast<QLineEdit*>(dialog->Control(Dlg::kGuildEdit))->setText(guild);
        QTest::mouseClick(Button(dialog, Dlg::kFindButton), Qt::LeftButton);
        // Events are processed while waiting, so the download can go on. True says only that the
        // lookup ended, not that it succeeded: the failure tests rely on it too, and a lookup
        // refused at the click is idle at once.
        return QTest::qWaitFor([dialog] { return Idle(dialog); }, 20000);
    }
    static bool FindDemo(Dlg* dialog) { return Find(dialog, Text(kDemoRealm), Text(kDemoGuild)); }

    void LoadRoster() {
        // Lines and rows are filled together, as the list's display and its data have to stay the
        // same length; the tests compare the two counts after adding and removing.
        QVERIFY(WatchListFile::LoadWatchList(
            QDir(Sandbox::BuiltInDataDir()).filePath(QStringLiteral("roster.txt")),
            window_->WatchLines(), window_->WatchList()));
        QCOMPARE(window_->WatchList().Count(), 20);
    }

    // Names in list order, so that tests can check the order of addition as well as who is there.
    QStringList WatchNames() const {
        QStringList names;
        for (const CharacterRow& row : window_->WatchList().Rows()) {
            names << row.characterName;
        }
        return names;
    }

    // Waits until the sandbox holds a request.
    bool RequestHeld() {
        // Any request ends the wait, so a test that waits for a second one calls ClearRequests()
        // first; otherwise the earlier request would satisfy it immediately.
        return QTest::qWaitFor([this] { return !sandbox_.Requests().empty(); }, 20000);
    }

private slots:
    void initTestCase() {
        // The sandbox must be running before its root is handed to the service addresses, and both
        // must be done before the first window looks anything up.
        QVERIFY(sandbox_.Start(0) > 0);
        ServiceAddresses::Configure(sandbox_.Root());
    }

    // Takes the sandbox's root out again once the last test is done.
    void cleanupTestCase() { ServiceAddresses::Configure({}); }

    // Runs before every test and data row. Handlers and home come before the window, so that
    // nothing the window does while it is built can miss them. If a check in here fails, Qt Test
    // skips the test body.
    void init() {
        messages_.clear();
        questions_.clear();
        sandbox_.ClearFaults();
        sandbox_.ClearRequests();
        SetMessageBoxHandler([this](const QString& text, MessageIcon) { messages_ << text; });
        SetQuestionHandler([this](const QString& text) {
            questions_ << text;
            // Read when the question is asked, not when the handler is set, so a test can still
            // choose the answer after init().
            return answer_;
        });
        home_ = std::make_unique<TempHome>();
        window_ = std::make_unique<CLumenrookDlg>();
        window_->SettingsRecord().Update([](Settings& s) { s.apiKey = QStringLiteral("key"); });
        window_->show();
        // The tests click real widgets and check isVisible(), which is true only when the parent
        // windows are shown as well.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    // Also runs after a failed test. The window goes first, while its home and the handlers still
    // exist, so a text raised during destruction is still caught. Resetting a window that the test
    // has already destroyed does nothing.
    void cleanup() {
        window_.reset();
        home_.reset();
        SetMessageBoxHandler({});
        SetQuestionHandler({});
    }

    void theButtonOpensOneWindowThatLeavesTheListInReach() {
        QWidget* button = window_->Control(MainWindowTemplate::kGuildImportButton);
        QVERIFY(button->isVisible());
        QCOMPARE(qobject_cast<QPushButton*>(button)->text(), QStringLiteral("길드 불러오기"));
        // The dialog does not exist until the first click, so there is nothing to show or to
        // search for before that.
        QCOMPARE(window_->GuildImportDialog(), nullptr);
        Dlg* dialog = Open();
        QVERIFY(dialog != nullptr);
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("길드 불러오기"));
        auto* realms = qobject_cast<QComboBox*>(dialog->Control(Dlg::kRealmList));
        QCOMPARE(realms->count(), 18);
        // The starting boxes keep every rank and only level 110; other tests count on these
        // defaults when they expect 20 of 32 members checked.
        QCOMPARE(Box(dialog, Dlg::kMinimumLevelBox)->value(), 110);
        QCOMPARE(Box(dialog, Dlg::kFirstRankBox)->value(), 0);
        QCOMPARE(Box(dialog, Dlg::kLastRankBox)->value(), 9);
        QVERIFY2(!Button(dialog, Dlg::kAddButton)->isEnabled(), "nothing found yet");

        QTest::mouseClick(Button(dialog, Dlg::kCloseButton), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        // Closing only hides the dialog. The next click must bring back the same object, and the
        // search below finds just one among the main window's children, so no second one was made.
        QCOMPARE(Open(), dialog);
        QCOMPARE(window_->findChildren<Dlg*>().size(), 1);
    }

    void theDemoGuildShowsItsMembersWithTheKeptOnesChecked() {
        Dlg* dialog = Open();
        QVERIFY(dialog != nullptr);
        QVERIFY(FindDemo(dialog));
        QVERIFY2(Status(dialog).startsWith(QStringLiteral("다운로드 완료")),
                 qPrintable(Status(dialog)));
        GuildMemberModel* members = Model(dialog, Dlg::kMemberList);
        // Every member is listed, 20 + 12 = 32, while the filter decides only about the check
        // marks: the twelve below level 110 start unchecked.
        QCOMPARE(members->rowCount(), 32);
        QCOMPARE(members->CheckedCount(), 20);
        QCOMPARE(qobject_cast<QLabel*>(dialog->Control(Dlg::kCheckedLabel))->text(),
                 QStringLiteral("길드원 32명 중 20명 선택"));
        // The fresh home holds no record of an earlier import, so there is nobody who could have
        // left since.
        QVERIFY2(!dialog->Control(Dlg::kLeftList)->isVisible(), "a first import");

        // Highest rank first; each line in its class's colours, as the watch list paints it.
        const auto cell = [members](int row, int column, int role = Qt::DisplayRole) {
            // The row is looked up at each call, so after a sort the same number may stand for
            // another member.
            return members->index(row, column).data(role);
        };
        QCOMPARE(cell(0, GuildMemberModel::kName).toString(), QStringLiteral("강철방벽"));
        QCOMPARE(cell(0, GuildMemberModel::kRank).toString(), QStringLiteral("0"));
        QCOMPARE(cell(0, GuildMemberModel::kLevel).toString(), QStringLiteral("110"));
        QCOMPARE(cell(0, GuildMemberModel::kClass).toString(), QStringLiteral("전사"));
        // The check mark sits in the rank column, which is why the change further down is written
        // to that column too.
        QCOMPARE(cell(0, GuildMemberModel::kRank, Qt::CheckStateRole).toInt(),
                 static_cast<int>(Qt::Checked));
        // The background carries the class colour and the text colour follows from it: black on
        // this light brown, white on the dark red checked in the loop below.
        QCOMPARE(cell(0, GuildMemberModel::kName, Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(199, 156, 110));
        QCOMPARE(cell(0, GuildMemberModel::kName, Qt::ForegroundRole).value<QBrush>().color(),
                 QColor(Qt::black));
        // These members are searched by name because their row depends on the sort order.
        for (int row = 0; row < members->rowCount(); ++row) {
            if (cell(row, GuildMemberModel::kName).toString() == QStringLiteral("얼음송곳")) {
                QCOMPARE(
                    cell(row, GuildMemberModel::kName, Qt::BackgroundRole).value<QBrush>().color(),
                    QColor(196, 30, 59));
                QCOMPARE(
                    cell(row, GuildMemberModel::kName, Qt::ForegroundRole).value<QBrush>().color(),
                    QColor(Qt::white));
            }
            if (cell(row, GuildMemberModel::kName).toString() == QStringLiteral("천둥소리")) {
                // A member can be on another realm than the guild, and the table shows the
                // member's own, spelled with the hyphen.
                QCOMPARE(cell(row, GuildMemberModel::kRealm).toString(),
                         QStringLiteral("불타는-군단"));
            }
        }
        QCOMPARE(cell(31, GuildMemberModel::kName).toString(), QStringLiteral("아기곰"));
        QCOMPARE(cell(31, GuildMemberModel::kSpec).toString(), QStringLiteral("???"));

        // The user's own choice, then a header click: the checks go with their members.
        QVERIFY(members->setData(members->index(31, GuildMemberModel::kRank), Qt::Checked,
                                 Qt::CheckStateRole));
        // The 20 checked by the filter plus the one checked by hand.
        QCOMPARE(members->CheckedCount(), 21);
        QTableView* view = View(dialog, Dlg::kMemberList);
        // Stands in for the header click. Ascending by level moves the member from row 31 to row
        // 0, and its check mark has to come along instead of staying at row 31.
        view->horizontalHeader()->setSortIndicator(GuildMemberModel::kLevel, Qt::AscendingOrder);
        QCOMPARE(cell(0, GuildMemberModel::kName).toString(), QStringLiteral("아기곰"));
        QCOMPARE(cell(0, GuildMemberModel::kRank, Qt::CheckStateRole).toInt(),
                 static_cast<int>(Qt::Checked));
        QCOMPARE(cell(31, GuildMemberModel::kLevel).toString(), QStringLiteral("110"));
    }

    // The expected counts fit together: ranks 0 to 2 hold 9 and ranks 3 to 4 hold 11, which makes
    // the 20 at level 110; ranks 5 to 9 hold the other 12, and 20 + 12 = 32.
    void theRankAndLevelBoxesChooseWhoIsChecked_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("checked");
        QTest::newRow("every rank at 110") << 0 << 9 << 110 << 20;
        QTest::newRow("officers") << 0 << 2 << 110 << 9;
        QTest::newRow("ranks 3 to 4") << 3 << 4 << 110 << 11;
        QTest::newRow("the lower ranks from level 1") << 5 << 9 << 1 << 12;
        QTest::newRow("everyone") << 0 << 9 << 1 << 32;
        // First and last may be swapped, so 9 to 0 means every rank. From level 100 that is the
        // twenty and 7 of the lower twelve, 27 in all.
        QTest::newRow("backwards, from 100") << 9 << 0 << 100 << 27;
        // Swapped again, to ranks 1 to 4. Of the twenty in ranks 0 to 4 only the single member of
        // rank 0 drops out, which leaves 19.
        QTest::newRow("1 to 4 from 105") << 4 << 1 << 105 << 19;
    }

    void theRankAndLevelBoxesChooseWhoIsChecked() {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, level);
        QFETCH(int, checked);
        Dlg* dialog = Open();
        QVERIFY(dialog != nullptr);
        // Boxes set before the download and after it check the same members.
        for (const bool before : {true, false}) {
            if (before) {
                Box(dialog, Dlg::kFirstRankBox)->setValue(first);
                Box(dialog, Dlg::kLastRankBox)->setValue(last);
                Box(dialog, Dlg::kMinimumLevelBox)->setValue(level);
                QVERIFY(FindDemo(dialog));
            } else {
                // Back to the defaults first, with their count of 20 checked, so that the final
                // count must come from the boxes set afterwards and cannot be left over from the
                // first pass.
                Box(dialog, Dlg::kFirstRankBox)->setValue(0);
                Box(dialog, Dlg::kLastRankBox)->setValue(9);
                Box(dialog, Dlg::kMinimumLevelBox)->setValue(110);
                QCOMPARE(Model(dialog, Dlg::kMemberList)->CheckedCount(), 20);
                Box(dialog, Dlg::kFirstRankBox)->setValue(first);
                Box(dialog, Dlg::kLastRankBox)->setValue(last);
                Box(dialog, Dlg::kMinimumLevelBox)->setValue(level);
            }
            QCOMPARE(Model(dialog, Dlg::kMemberList)->CheckedCount(), checked);
        }
    }

    // The demo guild's twenty are the demo roster: a list that holds them takes none again.
    void addingTakesOnlyThoseTheListLacks() {
        LoadRoster();
        Dlg* dialog = Open();
        QVERIFY(dialog != nullptr);
        QVERIFY(FindDemo(dialog));
        QPushButton* add = Button(dialog, Dlg::kAddButton);
        QVERIFY(add->isEnabled());
        QTest::mouseClick(add, Qt::LeftButton);
        // The status counts the checked members only: all 20 are on the list already, so none is
        // added and the list keeps its length.
        QCOMPARE(Status(dialog), QStringLiteral("0명을 추가했고, 20명은 이미 목록에 있었습니다."));
        QCOMPARE(window_->WatchList().Count(), 20);

        // Lowering the level checks all 32 members without another download, so the next click
        // finds 20 present and adds 32 - 20 = 12.
        Box(dialog, Dlg::kMinimumLevelBox)->setValue(1);
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(Status(dialog), QStringLiteral("12명을 추가했고, 20명은 이미 목록에 있었습니다."));
        QCOMPARE(window_->WatchList().Count(), 32);
        ListLineModel& lines = window_->WatchLines();
        QCOMPARE(lines.LineCount(), 32);
        // As a double click would have put them: numbered on, with their realm, name and
        // description.
        QCOMPARE(lines.Cell(20, ListColumns::kNumber), QStringLiteral("20"));
        QCOMPARE(lines.Cell(20, ListColumns::kCharacter), QStringLiteral("초록잎새"));
        QCOMPARE(lines.Cell(20, ListColumns::kRealm), QStringLiteral("아즈샤라"));
        QCOMPARE(lines.Cell(20, ListColumns::kLocale), QStringLiteral("ko_KR"));
        // The description opens with the level, here 109, so this is one of the members that the
        // default level of 110 had left out.
        QVERIFY(lines.Cell(20, ListColumns::kDescription).startsWith(QStringLiteral("109 ")));
        QCOMPARE(lines.Cell(31, ListColumns::kNumber), QStringLiteral("31"));
        QCOMPARE(window_->WatchList().RowAt(31)->characterName, QStringLiteral("아기곰"));
        // Nobody has left the guild, so the addition runs through without a question or a message.
        QVERIFY(questions_.isEmpty());
        QVERIFY(messages_.isEmpty());
        // Adding also writes the import record into the test's home; a later lookup compares
        // against it to find those who left.
        QVERIFY(QFile::exists(GuildImports::FilePath()));
    }

    void anEmptyListTakesTheCheckedMembersInTheirOrder() {
        Dlg* dialog = Open();
        QVERIFY(dialog != nullptr);
        QVERIFY(FindDemo(dialog));
        QTest::mouseClick(Button(dialog, Dlg::kAddButton), Qt::LeftButton);
        QCOMPARE(Status(dialog), QStringLiteral("20명을 추가했고, 0명은 이미 목록에 있었습니다."));
        QCOMPARE(window_->WatchList().Count(), 20);
        // By rank, then level, then name, each on its own realm.
        QCOMPARE(WatchNames().mid(0, 4),
                 (QStringList{QStringLiteral("강철방벽"), QStringLiteral("바람화살"),
                              QStringLiteral("새벽빛"), QStringLiteral("검은계약")}));
        // The fourth row keeps its own realm rather than taking over the one the guild was looked
        // up on.
        QCOMPARE(window_->WatchList().RowAt(3)->realmSlug, QStringLiteral("굴단"));
        // The same click again must recognize the rows it has just added, those from other realms
        // included.
        QTest::mouseClick(Button(dialog, Dlg::kAddButton), Qt::LeftButton);
        QCOMPARE(Status(dialog), QStringLiteral("0명을 추가했고, 20명은 이미 목록에 있었습니다."));
        QCOMPARE(window_->WatchList().Count(), 20);
    }

    // No line joins the list while a search or a refresh runs; the window's busy state
    // switches the button and the window's own addition.
    void theBusyStateHoldsTheAdditionBack() {
        Dlg* dialog = Open();
        QVERIFY(dialog != nullptr);
        QVERIFY(FindDemo(dialog));
        QWidget* button = window_->Control(MainWindowTemplate::kGuildImportButton);
        // False switches the controls off, as during a search; the call with true further down
        // gives them back. The dialog's add button has to follow as well, though the dialog was
        // already open.
        window_->SetBusyState(false, MainWindowTemplate::kFindButton);
        QVERIFY(!button->isEnabled());
        QVERIFY(!Button(dialog, Dlg::kAddButton)->isEnabled());
        QVERIFY2(Button(dialog, Dlg::kFindButton)->isEnabled(), "looking changes no list");
        window_->SetBusyState(true, 0);
        QVERIFY(button->isEnabled());
        QVERIFY(Button(dialog, Dlg::kAddButton)->isEnabled());
    }

    void thoseWhoLeftAreOfferedForRemovalOnce_data() {
        QTest::addColumn<bool>("remove");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void thoseWhoLeftAreOfferedForRemovalOnce() {
        QFETCH(bool, remove);
        // Set before the add click, since the handler returns it the moment the question comes up.
        answer_ = remove;
        LoadRoster();
        // The last import brought the roster and one who has left the guild since; a friend on
        // the same realm was added by hand.
        std::vector<CharacterRow> imported = window_->WatchList().Rows();
        imported.push_back(Listed(kDemoRealm, "떠난이"));
        // Written straight to the file, as an earlier import would have left it. Locale, realm and
        // guild have to match the later lookup, or the record would not be found for it.
        QVERIFY(GuildImports::Record(GuildImports::FilePath(),
                                     {QStringLiteral("ko_KR"), Text(kDemoRealm), Text(kDemoGuild)},
                                     imported));
        for (const char* name : {"떠난이", "친구"}) {
            AddWatchLines(window_->WatchLines(), window_->WatchList(), {Listed(kDemoRealm, name)},
                          true);
        }

        Dlg* dialog = Open();
        QVERIFY(dialog != nullptr);
        QVERIFY(FindDemo(dialog));
        QVERIFY(dialog->Control(Dlg::kLeftLabel)->isVisible());
        QCOMPARE(qobject_cast<QLabel*>(dialog->Control(Dlg::kLeftLabel))->text(),
                 QStringLiteral("길드 탈퇴"));
        GuildMemberModel* left = Model(dialog, Dlg::kLeftList);
        // On the list, in the record and no longer in the guild: only one character meets all
        // three.
        QCOMPARE(left->rowCount(), 1);
        QCOMPARE(left->index(0, GuildMemberModel::kName).data().toString(),
                 QStringLiteral("떠난이"));
        // Nothing is removed by looking.
        QCOMPARE(window_->WatchList().Count(), 22);

        QTest::mouseClick(Button(dialog, Dlg::kAddButton), Qt::LeftButton);
        // One question for the whole group, with the number of those concerned.
        QCOMPARE(questions_, QStringList{QStringLiteral(
                                 "길드를 떠난 1명이 주시 대상에 있습니다. 목록에서 지울까요?")});
        QCOMPARE(WatchNames().contains(QStringLiteral("떠난이")), !remove);
        QVERIFY(WatchNames().contains(QStringLiteral("친구")));
        // Yes removes exactly one of the 22 rows, no leaves them all. Lines and rows must still
        // match in number afterwards.
        QCOMPARE(window_->WatchList().Count(), remove ? 21 : 22);
        QCOMPARE(window_->WatchLines().LineCount(), window_->WatchList().Count());
        const QString added = QStringLiteral("0명을 추가했고, 20명은 이미 목록에 있었습니다.");
        QCOMPARE(Status(dialog),
                 remove ? added + QStringLiteral(" 길드를 떠난 1명을 지웠습니다.") : added);
        if (remove) {
            QCOMPARE(window_->WatchLines().Cell(20, ListColumns::kNumber), QStringLiteral("20"));
        }
        // Hidden after either answer, because the question is settled for both.
        QVERIFY(!dialog->Control(Dlg::kLeftList)->isVisible());

        // The answer stands: the next import asks nothing.
        QVERIFY(FindDemo(dialog));
        // Even after a no, when the departed member is still on the watch list, the second lookup
        // offers nobody, and the count of questions stays at 1.
        QCOMPARE(left->rowCount(), 0);
        QTest::mouseClick(Button(dialog, Dlg::kAddButton), Qt::LeftButton);
        QCOMPARE(questions_.size(), 1);
    }

    void aSecondFindStopsTheDownloadTheSandboxHolds() {
        // The sandbox takes the request and never answers it, so the download stays open until the
        // user stops it. The fault matches by name, and here that is the guild's name.
        sandbox_.AddFault(
            {SandboxFaultMatch::CharacterName, kDemoGuild, {SandboxFaultKind::Silent}});
        Dlg* dialog = Open();
        QVERIFY(dialog != nullptr);
        auto* name = qobject_cast<QLineEdit*>(dialog->Control(Dlg::kGuildEdit));
        name->setText(Text(kDemoGuild));
        QPushButton* find = Button(dialog, Dlg::kFindButton);
        QTest::mouseClick(find, Qt::LeftButton);
        QCOMPARE(find->text(), QStringLiteral("중지"));
        // Wait for the request to arrive, so that the second click stops a download that is really
        // under way.
        QVERIFY(RequestHeld());
        QTest::mouseClick(find, Qt::LeftButton);
        // The text must be there right after the click and still be there once the button is idle:
        // the end of the stopped download may not overwrite it.
        QCOMPARE(Status(dialog), QStringLiteral("길드 정보 다운로드 중지"));
        QVERIFY(QTest::qWaitFor([dialog] { return Idle(dialog); }, 20000));
        QCOMPARE(Status(dialog), QStringLiteral("길드 정보 다운로드 중지"));
        QCOMPARE(Model(dialog, Dlg::kMemberList)->rowCount(), 0);
        QVERIFY(!Button(dialog, Dlg::kAddButton)->isEnabled());
        QVERIFY(messages_.isEmpty());

        // Without this the retry would be held as well. The full 32 rows show that a stopped
        // lookup leaves nothing behind that hinders the next one.
        sandbox_.ClearFaults();
        QVERIFY(FindDemo(dialog));
        QCOMPARE(Model(dialog, Dlg::kMemberList)->rowCount(), 32);
    }

    void closingTheWindowsAbandonsTheDownloadWithoutWaiting() {
        sandbox_.AddFault(
            {SandboxFaultMatch::CharacterName, kDemoGuild, {SandboxFaultKind::Silent}});
        Dlg* dialog = Open();
        QVERIFY(dialog != nullptr);
        qobject_cast<QLineEdit*>(dialog->Control(Dlg::kGuildEdit))->setText(Text(kDemoGuild));
        QTest::mouseClick(Button(dialog, Dlg::kFindButton), Qt::LeftButton);
        QVERIFY(RequestHeld());
        // Closing the guild window also stops its download. The reopened window has to become idle
        // although the server never replies.
        QTest::mouseClick(Button(dialog, Dlg::kCloseButton), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(Open(), dialog);
        QVERIFY(QTest::qWaitFor([dialog] { return Idle(dialog); }, 20000));

        // The main window's close takes the guild window with it and waits for no server.
        sandbox_.ClearRequests();
        QTest::mouseClick(Button(dialog, Dlg::kFindButton), Qt::LeftButton);
        QVERIFY(RequestHeld());
        // The spy has to exist before close(), and wait() counts only a signal that arrives while
        // it waits, so Closed is expected after close() has returned.
        QSignalSpy closed(window_.get(), &CLumenrookDlg::Closed);
        window_->close();
        QVERIFY(!dialog->isVisible());
        QVERIFY(closed.wait(20000));
        // Destroyed here instead of in cleanup(), so that the check for messages covers the
        // destruction too.
        window_.reset();
        QVERIFY(messages_.isEmpty());
    }

    // The last column tells whether the text also comes up in a message box. Only the dropped
    // connection does that; the other failures stay in the status label.
    void failuresEndInTheirTexts_data() {
        QTest::addColumn<QString>("guild");
        QTest::addColumn<int>("fault");  // a SandboxFaultKind, or -1 for none
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("box");
        QTest::newRow("unknown guild")
            << QStringLiteral("없는 길드") << -1 << QStringLiteral("Guild not found.") << false;
        // A name made only of blanks counts as missing.
        QTest::newRow("no name") << QStringLiteral("  ") << -1
                                 << QStringLiteral("길드 이름을 입력하세요.") << false;
        QTest::newRow("not JSON") << Text(kDemoGuild)
                                  << static_cast<int>(SandboxFaultKind::MalformedJson)
                                  << QStringLiteral("json 분석 실패") << false;
        QTest::newRow("dropped") << Text(kDemoGuild) << static_cast<int>(SandboxFaultKind::Drop)
                                 << QStringLiteral("OpenURL Exception Error!") << true;
    }

    void failuresEndInTheirTexts() {
        QFETCH(QString, guild);
        QFETCH(int, fault);
        QFETCH(QString, text);
        QFETCH(bool, box);
        // With -1 the sandbox answers normally, and the failure comes from the guild name itself.
        if (fault >= 0) {
            sandbox_.AddFault({SandboxFaultMatch::CharacterName,
                               kDemoGuild,
                               {static_cast<SandboxFaultKind>(fault)}});
        }
        Dlg* dialog = Open();
        QVERIFY(dialog != nullptr);
        // Find() returns true here as well, since a failed lookup also ends with the button idle.
        QVERIFY(Find(dialog, Text(kDemoRealm), guild));
        QCOMPARE(Status(dialog), text);
        QCOMPARE(messages_, box ? QStringList{text} : QStringList{});
        QCOMPARE(Model(dialog, Dlg::kMemberList)->rowCount(), 0);
        QVERIFY(!Button(dialog, Dlg::kAddButton)->isEnabled());
    }

    // The realm of the settings' single-realm search, with its locale.
    void aGuildOnTheConfiguredRealmOfAnotherRegion() {
        // Changed before the dialog is first opened, so that its realm list starts out with the
        // configured realm.
        window_->SettingsRecord().Update([](Settings& s) {
            s.only1Realm = 1;
            s.region = QStringLiteral("Europe");
            s.locale = QStringLiteral("es_ES");
            s.realm = QStringLiteral("Sanguino");
            s.slug = QStringLiteral("sanguino");
        });
        Dlg* dialog = Open();
        QVERIFY(dialog != nullptr);
        auto* realms = qobject_cast<QComboBox*>(dialog->Control(Dlg::kRealmList));
        // The 18 Korean realms and the configured one, which is already selected when the window
        // opens.
        QCOMPARE(realms->count(), 19);
        const QString sanguino = QStringLiteral("Sanguino (Europe, es_ES)");
        QCOMPARE(realms->currentText(), sanguino);
        QVERIFY(Find(dialog, sanguino, QStringLiteral("Hermandad del Ñandú")));
        QCOMPARE(Model(dialog, Dlg::kMemberList)->rowCount(), 12);
        // The default filter works the same for another region: 8 of the 12 are kept, and just
        // those 8 reach the list.
        QCOMPARE(Model(dialog, Dlg::kMemberList)->CheckedCount(), 8);
        QTest::mouseClick(Button(dialog, Dlg::kAddButton), Qt::LeftButton);
        QCOMPARE(window_->WatchList().Count(), 8);
        for (const CharacterRow& row : window_->WatchList().Rows()) {
            QCOMPARE(row.locale, QStringLiteral("es_ES"));
            // A member on the guild's own realm gets the configured slug, lower case, and not the
            // realm's display name.
            if (row.characterName == QStringLiteral("Ørion")) {
                QCOMPARE(row.realmSlug, QStringLiteral("sanguino"));
            }
            if (row.characterName == QStringLiteral("Ñandú")) {
                // This member is on another realm than the guild and keeps it.
                QCOMPARE(row.realmName, QStringLiteral("Zul'jin"));
            }
        }
    }
};

// The class is declared in a source file, so the code that moc generates for Q_OBJECT has to be
// included here, after the class.
LUMENROOK_WIDGET_TEST(GuildImportDialogTest)
#include "GuildImportDialogTest.moc"
