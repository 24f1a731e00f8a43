/*
 * Drives the main window through its buttons, keys and mouse events and checks what the lists,
 * clipboard, files, title and message boxes hold afterwards. Both lists exist twice, as records
 * and as table lines, and many tests compare the two to see that they stay in step. Every test
 * gets a fresh home folder and window from init, while message boxes, the shell and, where a test
 * sets it, the file dialog are replaced by handlers that record or answer at once. One sandbox
 * server serves the whole class, and work on other threads is awaited with the QTRY macros.
 */
#include "app/CLumenrookDlg.h"

#include "Sandbox.h"
#include "app/BuildStamp.h"
#include "app/MainWindowTemplate.h"
#include "history/HistoryStore.h"
#include "lists/ListColumns.h"
#include "lists/ListLines.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"
#include "service/ServiceAddresses.h"
#include "settings/SettingsFile.h"
#include "support/TempHome.h"
#include "support/WidgetTestMain.h"
#include "watch/WatchListFile.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryFile>
#include <QTest>
#include <QToolTip>

#include <cstdio>
#include <memory>

#include <unistd.h>

using namespace MainWindowTemplate;

namespace {

struct Character {
    const char* realm;
    const char* name;
    const char* equipped;
    const char* description;  // level, specialisation, class and race
};

CharacterRow Row(const Character& c) {
    CharacterRow row;
    row.locale = QStringLiteral("ko_KR");
    row.realmName = QString::fromUtf8(c.realm);
    // The slug is set to the Korean realm name itself, which is how it appears in the addresses
    // that linkCellsOpenTheirAddresses expects.
    row.realmSlug = row.realmName;
    row.characterName = QString::fromUtf8(c.name);
    row.equippedItemLevel = QString::fromUtf8(c.equipped);
    // Split at single spaces, so no part may contain one: "110 암흑 사제 인간" gives level 110,
    // specialisation 암흑, class 사제 and race 인간. Parts that are missing come out as empty strings,
    // as with the empty description in the refresh tests.
    const QStringList parts = QString::fromUtf8(c.description).split(u' ');
    row.level = parts.value(0);
    row.specName = parts.value(1);
    row.className = parts.value(2);
    row.raceName = parts.value(3);
    row.artifactLevel = QStringLiteral("54");
    return row;
}

// Holds what the program writes to standard error for as long as it lives.
class StandardError {
public:
    StandardError() {
        // Flushed before the switch so that text already buffered goes to the real standard error
        // and is not counted as captured.
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        if (file_.open()) {
            // Redirecting the descriptor instead of the stream also catches what is written past
            // stdio. If the temporary file cannot be opened, standard error stays as it was.
            dup2(file_.handle(), STDERR_FILENO);
        }
    }
    ~StandardError() {
        // The flush has to come before the descriptor is put back, or the last captured text would
        // land on the real standard error. The body runs before file_ is destroyed, so the file is
        // still there for it.
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    // The saved descriptor has one owner; a copy would restore and close it a second time.
    StandardError(const StandardError&) = delete;
    StandardError& operator=(const StandardError&) = delete;

    QString Text() {
        std::fflush(stderr);
        // Read through a second handle with its own position. The redirected descriptor shares its
        // offset with file_, so reading through file_ would move the place where the next output
        // is written.
        QFile written(file_.fileName());
        return written.open(QIODevice::ReadOnly) ? QString::fromUtf8(written.readAll()) : QString();
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
};

}  // namespace

// The watch list as a raid leader uses it: move, delete, copy, sort, links, save and load,
// refresh.
class WatchListWindowTest : public QObject {
    Q_OBJECT

private:
    Sandbox sandbox_;
    std::unique_ptr<TempHome> home_;
    std::unique_ptr<CLumenrookDlg> dialog_;
    QStringList messages_;
    // Filled together with messages_, so the same index in both belongs to the same box.
    QStringList icons_;  // of the message boxes, in their order
    QStringList opened_;

    QTableView* View(int id) const { return qobject_cast<QTableView*>(dialog_->Control(id)); }
    QPushButton* Button(int id) const { return qobject_cast<QPushButton*>(dialog_->Control(id)); }

    void FillSearchList(const std::vector<Character>& characters) {
        for (const Character& c : characters) {
            const CharacterRow row = Row(c);
            // Record and table line are added as a pair and in the same order, because line i of
            // the table stands for row i of the list. Inserting at LineCount appends.
            dialog_->SearchList().AppendRow(row);
            dialog_->SearchLines().InsertLine(dialog_->SearchLines().LineCount(),
                                              LineCellsFor(row));
        }
        RenumberList(dialog_->SearchLines());
    }

    void FillWatchList(const std::vector<Character>& characters) {
        for (const Character& c : characters) {
            // Unlike the search list above, one call takes both the lines and the records here, so
            // the pair cannot be forgotten.
            AddWatchLine(dialog_->WatchLines(), dialog_->WatchList(), Row(c), true);
        }
        RenumberList(dialog_->WatchLines());
    }

    QStringList Column(int id, int column) const {
        QStringList cells;
        const QAbstractItemModel* model = View(id)->model();
        for (int line = 0; line < model->rowCount(); ++line) {
            // Reads the text the table shows, while Names reads the records behind it. A change
            // made to just one of the two shows up as a difference between them.
            cells << model->index(line, column).data().toString();
        }
        return cells;
    }

    QStringList Names(const CharacterList& list) const {
        QStringList names;
        for (const CharacterRow& row : list.Rows()) {
            names << row.characterName;
        }
        return names;
    }

    void Select(int id, std::initializer_list<int> lines) {
        QTableView* view = View(id);
        view->setFocus();
        view->clearSelection();
        for (int line : lines) {
            // The Rows flag widens the index in column 0 to its whole line, and Select adds to
            // what is there, so {1, 2, 4} ends with three lines selected.
            view->selectionModel()->select(view->model()->index(line, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    QPoint CellCentre(int id, int line, int column) const {
        QTableView* view = View(id);
        // The result is in viewport coordinates, which is why the mouse events go to the viewport
        // and not to the view around it.
        return view->visualRect(view->model()->index(line, column)).center();
    }

    void ClickCell(int id, int line, int column) {
        QTest::mouseClick(View(id)->viewport(), Qt::LeftButton, {}, CellCentre(id, line, column));
    }

    void DoubleClickCell(int id, int line, int column) {
        QWidget* viewport = View(id)->viewport();
        const QPoint at = CellCentre(id, line, column);
        // A plain click comes first, as with a real mouse, so the line is already selected when
        // the double click arrives.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    }

    // Through the window, as the platform delivers it, so that a context menu request follows.
    void RightClickCell(int id, int line, int column) {
        // Events sent to the window handle are measured from the window's corner, so the point is
        // mapped from the viewport to the dialog first.
        const QPoint at = View(id)->viewport()->mapTo(dialog_.get(), CellCentre(id, line, column));
        QTest::mouseClick(dialog_->windowHandle(), Qt::RightButton, {}, at);
    }

    void ClickHeader(int id, int column) {
        QHeaderView* header = View(id)->horizontalHeader();
        // Aims at the middle of the section, because a press near its border would start resizing
        // the column instead of clicking it.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }

    void NewWindow() {
        // The new window is built before the assignment destroys an old one. A test that needs the
        // old window finished first, as a restart does, resets dialog_ beforehand.
        dialog_ = std::make_unique<CLumenrookDlg>();
        dialog_->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
    }

private slots:
    void initTestCase() {
        QVERIFY(sandbox_.Start(0) > 0);
        // Set once for the class, since no test here points the addresses elsewhere.
        ServiceAddresses::Configure(sandbox_.Root());
    }

    void init() {
        messages_.clear();
        icons_.clear();
        opened_.clear();
        SetMessageBoxHandler([this](const QString& text, MessageIcon icon) {
            messages_ << text;
            icons_ << (icon == MessageIcon::Warning ? QStringLiteral("warning")
                                                    : QStringLiteral("information"));
        });
        SetShellOpenHandler([this](const QString& target) { opened_ << target; });
        home_ = std::make_unique<TempHome>();
        NewWindow();
    }

    void cleanup() {
        // Destroyed before its home folder and before the handlers are cleared, as it may still
        // use both on its way out.
        dialog_.reset();
        home_.reset();
        SetShellOpenHandler({});
        SetMessageBoxHandler({});
        SetFileDialogHandler({});
    }

    void theAddButtonAndADoubleClickMoveSearchLines() {
        FillSearchList({{"가로나", "하나", "900", "110 암흑 사제 인간"},
                        {"데스윙", "둘", "901", "110 야성 드루이드 나이트엘프"},
                        {"아즈샤라", "셋", "902", "110 고통 흑마법사 오크"},
                        {"윈드러너", "넷", "903", "110 무기 전사 인간"}});
        // Two lines from the middle, so that the ones left behind, 0 and 3, show whether the
        // search list was renumbered.
        Select(kSearchList, {1, 2});
        Button(kAddToWatchButton)->click();
        QCOMPARE(Column(kWatchList, ListColumns::kCharacter), QStringList({"둘", "셋"}));
        QCOMPARE(Column(kWatchList, ListColumns::kNumber), QStringList({"0", "1"}));
        QCOMPARE(Names(dialog_->WatchList()), QStringList({"둘", "셋"}));
        // The search list keeps its numbers.
        QCOMPARE(Column(kSearchList, ListColumns::kNumber), QStringList({"0", "3"}));
        QCOMPARE(Names(dialog_->SearchList()), QStringList({"하나", "넷"}));

        // Busy: a double click moves nothing; then it moves the line it selects.
        dialog_->Work().busy = 1;
        DoubleClickCell(kSearchList, 1, ListColumns::kCharacter);
        QCOMPARE(Names(dialog_->WatchList()), QStringList({"둘", "셋"}));
        dialog_->Work().busy = 0;
        DoubleClickCell(kSearchList, 1, ListColumns::kCharacter);
        QCOMPARE(Names(dialog_->WatchList()), QStringList({"둘", "셋", "넷"}));
        QCOMPARE(Column(kWatchList, ListColumns::kNumber), QStringList({"0", "1", "2"}));
        QCOMPARE(Names(dialog_->SearchList()), QStringList({"하나"}));
    }

    void deleteRemovesTheSelectedLinesAndRenumbers() {
        FillWatchList({{"a", "0", "", "110 a b c"},
                       {"a", "1", "", "110 a b c"},
                       {"a", "2", "", "110 a b c"},
                       {"a", "3", "", "110 a b c"},
                       {"a", "4", "", "110 a b c"},
                       {"a", "5", "", "110 a b c"}});
        // The names equal the starting line numbers, which makes a shifted index visible. Removing
        // 1, 2 and 4 from the top down without allowing for the shift would take 1, then 3, and
        // leave 0, 2, 4 and 5 instead of 0, 3 and 5.
        Select(kWatchList, {1, 2, 4});
        QTest::keyClick(View(kWatchList), Qt::Key_Delete);
        QCOMPARE(Column(kWatchList, ListColumns::kCharacter), QStringList({"0", "3", "5"}));
        QCOMPARE(Column(kWatchList, ListColumns::kNumber), QStringList({"0", "1", "2"}));
        QCOMPARE(Names(dialog_->WatchList()), QStringList({"0", "3", "5"}));
    }

    // The workers add and rewrite lines meanwhile: the keys and the header leave both lists,
    // their selections, the clipboard and the sort directions alone.
    void whileBusyTheListKeysAndHeaderClicksDoNothing() {
        FillSearchList({{"가로나", "하나", "900", "110 암흑 사제 인간"},
                        {"데스윙", "둘", "901", "110 야성 드루이드 나이트엘프"}});
        for (const char* level : {"905", "899", "910.5"}) {
            CharacterRow row = Row({"a", level, level, "110 a b c"});
            // The best level is given the same value as the equipped one, so that sorting by
            // either column has to give the same order below.
            row.bestItemLevel = row.equippedItemLevel;
            AddWatchLine(dialog_->WatchLines(), dialog_->WatchList(), row, true);
        }
        RenumberList(dialog_->WatchLines());
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("before"));
        // Set by hand with no worker running, so whatever changes in the loop below can have come
        // from the key or the click alone.
        dialog_->Work().busy = 1;
        dialog_->SetBusyState(false, -1);

        struct Case {
            const char* name;
            int list;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int header;  // when not -1, a click on this column's header instead of a key
        };
        const Qt::KeyboardModifiers control = Qt::ControlModifier;
        const Case cases[] = {
            {"Delete", kSearchList, Qt::Key_Delete, {}, -1},
            {"Delete", kWatchList, Qt::Key_Delete, {}, -1},
            {"Ctrl+C", kSearchList, Qt::Key_C, control, -1},
            {"Ctrl+C", kWatchList, Qt::Key_C, control, -1},
            {"Ctrl+Shift+C", kWatchList, Qt::Key_C, control | Qt::ShiftModifier, -1},
            {"Ctrl+A", kSearchList, Qt::Key_A, control, -1},
            {"Ctrl+A", kWatchList, Qt::Key_A, control, -1},
            {"header 6", kWatchList, {}, {}, ListColumns::kEquippedItemLevel},
            {"header 5", kSearchList, {}, {}, ListColumns::kBestItemLevel},
        };
        for (const Case& c : cases) {
            const QByteArray name =
                QByteArray(c.name) + (c.list == kWatchList ? " watch" : " search");
            // One selected line before every case makes each unwanted effect countable: Ctrl+A
            // would leave two or three lines selected, and Delete would take the line out of the
            // names.
            Select(c.list, {1});
            if (c.header >= 0) {
                ClickHeader(c.list, c.header);
            } else {
                QTest::keyClick(View(c.list), c.key, c.modifiers);
            }
            QVERIFY2(View(c.list)->selectionModel()->selectedRows().size() == 1, name);
            // A copy that went through would have replaced this text.
            QVERIFY2(clipboard->text() == QStringLiteral("before"), name);
            QVERIFY2(Names(dialog_->SearchList()) == QStringList({"하나", "둘"}), name);
            QVERIFY2(Column(kSearchList, ListColumns::kCharacter) == QStringList({"하나", "둘"}),
                     name);
            QVERIFY2(Names(dialog_->WatchList()) == QStringList({"905", "899", "910.5"}), name);
            QVERIFY2(
                Column(kWatchList, ListColumns::kCharacter) == QStringList({"905", "899", "910.5"}),
                name);
        }

        // No direction flipped: the first clicks afterwards sort ascending.
        dialog_->Work().busy = 0;
        dialog_->SetBusyState(true, -1);
        // Each of the two columns keeps a direction of its own, so both first clicks sort upwards.
        // Had a click during the busy time counted for the equipped level, its order here would be
        // 910.5, 905, 899.
        for (int column : {ListColumns::kEquippedItemLevel, ListColumns::kBestItemLevel}) {
            ClickHeader(kWatchList, column);
            QCOMPARE(Names(dialog_->WatchList()), QStringList({"899", "905", "910.5"}));
        }
    }

    void copyPutsBothFormsOnTheClipboard() {
        FillSearchList({{"가로나", "하나", "905.25", "110 암흑 사제 인간"},
                        {"데스윙", "둘", "910.5", "110 야성 드루이드 나이트엘프"}});
        FillWatchList({{"아즈샤라", "셋", "899", "110 고통 흑마법사 오크"}});
        QClipboard* clipboard = QGuiApplication::clipboard();

        Select(kSearchList, {0, 1});
        QTest::keyClick(View(kSearchList), Qt::Key_C, Qt::ControlModifier);
        // The short form holds name, equipped level, artifact level, specialisation and class, and
        // each line ends with CR LF, the last one included.
        QCOMPARE(clipboard->text(), QStringLiteral("하나 / 착:905.25 / 유:54 / 암흑 사제 \r\n"
                                                   "둘 / 착:910.5 / 유:54 / 야성 드루이드 \r\n"));
        // With Shift the cells are copied as they stand, tab after tab. The two tabs after the
        // name enclose the empty best level, and CR LF stands between lines but not after the
        // last.
        QTest::keyClick(View(kSearchList), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(
            clipboard->text(),
            QStringLiteral("0\tko_KR\t가로나\t하나\t\t905.25\t54\t110 암흑 사제 인간\t\r\n"
                           "1\tko_KR\t데스윙\t둘\t\t910.5\t54\t110 야성 드루이드 나이트엘프\t"));

        Select(kWatchList, {0});
        // The same key now copies from the watch list, although the search list still has its two
        // lines selected.
        QTest::keyClick(View(kWatchList), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QStringLiteral("셋 / 착:899 / 유:54 / 고통 흑마법사 \r\n"));

        // Ctrl+A selects every line of the list with the focus.
        View(kSearchList)->clearSelection();
        View(kSearchList)->setFocus();
        QTest::keyClick(View(kSearchList), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(View(kSearchList)->selectionModel()->selectedRows().size(), 2);
    }

    void headerClicksSortTheWatchListByItemLevel() {
        // The character with no level is the edge case: it sorts below 899, so it comes first
        // going up and last going down.
        FillWatchList({{"a", "905", "905", "110 a b c"},
                       {"a", "910.5", "910.5", "110 a b c"},
                       {"a", "empty", "", "110 a b c"},
                       {"a", "899", "899", "110 a b c"}});
        // A click sorts in the column's present direction and then turns it round, so the first
        // goes up and the second down. Lines and records must be reordered together, and the
        // numbers given out anew from 0.
        ClickHeader(kWatchList, ListColumns::kEquippedItemLevel);
        QCOMPARE(Column(kWatchList, ListColumns::kCharacter),
                 QStringList({"empty", "899", "905", "910.5"}));
        QCOMPARE(Column(kWatchList, ListColumns::kNumber), QStringList({"0", "1", "2", "3"}));
        QCOMPARE(Names(dialog_->WatchList()), QStringList({"empty", "899", "905", "910.5"}));
        ClickHeader(kWatchList, ListColumns::kEquippedItemLevel);
        QCOMPARE(Column(kWatchList, ListColumns::kCharacter),
                 QStringList({"910.5", "905", "899", "empty"}));
        QCOMPARE(Names(dialog_->WatchList()), QStringList({"910.5", "905", "899", "empty"}));

        // The search list's header only flips the direction: the next watch list click sorts
        // the other way.
        ClickHeader(kSearchList, ListColumns::kEquippedItemLevel);
        // After two clicks the next would sort upwards again; the click on the search list's
        // header used up that turn, so the order stays descending.
        ClickHeader(kWatchList, ListColumns::kEquippedItemLevel);
        QCOMPARE(Column(kWatchList, ListColumns::kCharacter),
                 QStringList({"910.5", "905", "899", "empty"}));
    }

    void linkCellsOpenTheirAddresses() {
        FillSearchList({{"불타는 군단", "가 나", "", "110 암흑 사제 인간"}});
        // A line loaded from a file without a slug.
        CharacterRow watched = Row({"불타는 군단", "다", "", "110 암흑 사제 인간"});
        // An empty slug leaves an empty path segment, seen as a double slash in the expected
        // addresses. The progress address does not suffer, since burning-legion is found for this
        // line too.
        watched.realmSlug.clear();
        AddWatchLine(dialog_->WatchLines(), dialog_->WatchList(), watched, true);
        // Runs over columns without a link as well. Those add nothing to opened_, so the eight
        // addresses come from four link columns in two lists, with the search list first each
        // time.
        for (int column = ListColumns::kNumber; column <= ListColumns::kLastLink; ++column) {
            ClickCell(kSearchList, 0, column);
            ClickCell(kWatchList, 0, column);
        }
        const QString root = sandbox_.Root();
        // The UTF-8 bytes of the realm name in percent encoding, where the space becomes %20 and
        // not a plus sign.
        const QString realm = QStringLiteral("%EB%B6%88%ED%83%80%EB%8A%94%20%EA%B5%B0%EB%8B%A8");
        QCOMPARE(opened_, QStringList({
                              root + "/site/kr/wow/ko/character/" + realm +
                                  "/%EA%B0%80%20%EB%82%98/advanced",
                              root + "/site/kr/wow/ko/character//%EB%8B%A4/advanced",
                              root + "/progress/character/kr/burning-legion/%EA%B0%80%20%EB%82%98",
                              root + "/progress/character/kr/burning-legion/%EB%8B%A4",
                              root + "/gear/wow/gear/kr/" + realm + "/%EA%B0%80%20%EB%82%98",
                              root + "/gear/wow/gear/kr//%EB%8B%A4",
                              root + "/logs/search/?term=%EA%B0%80%20%EB%82%98",
                              root + "/logs/search/?term=%EB%8B%A4",
                          }));
    }

    void linesTakeTheColoursOfTheirClass() {
        FillWatchList({{"a", "드루이드", "", "110 야성 드루이드 나이트엘프"},
                       {"a", "흑마법사", "", "110 고통 흑마법사 오크"},
                       {"a", "사제", "", "110 암흑 사제 인간"}});
        QTableView* view = View(kWatchList);
        // A selected or current cell may be painted in highlight colours, which would hide the
        // class colour being sampled.
        view->clearSelection();
        view->setCurrentIndex({});
        const QImage image = view->viewport()->grab().toImage();
        const auto background = [&](int line) {
            const QRect cell = view->visualRect(view->model()->index(line, ListColumns::kSlug + 1));
            return QColor(image.pixel(cell.left() + 3, cell.center().y())).rgb();
        };
        QCOMPARE(background(0), QColor(255, 125, 10).rgb());
        QCOMPARE(background(1), QColor(148, 130, 201).rgb());
        QCOMPARE(background(2), QColor(255, 255, 255).rgb());
    }

    void aRightClickAsksForTheRowsDetailWindow() {
        FillSearchList({{"가로나", "하나", "", "110 암흑 사제 인간"}});
        QSignalSpy asked(dialog_.get(), &CLumenrookDlg::DetailWindowRequested);
        RightClickCell(kSearchList, 0, ListColumns::kCharacter);
        RightClickCell(kSearchList, 0, ListColumns::kCharacter);
        // The clicks travel through the window system's queue, so the requests may come later than
        // the calls. Two clicks on the same cell must give two requests.
        QTRY_COMPARE(asked.count(), 2);
        QCOMPARE(asked.at(0).at(0).value<CharacterRow>().characterName, QStringLiteral("하나"));
    }

    void saveAndLoadBringTheListBack() {
        FillWatchList({{"불타는 군단", "가나다", "", "110 암흑 사제 인간"},
                       {"아즈샤라", "라마바", "", "110 무기 전사 인간"}});
        Button(kSaveWatchButton)->click();
        QCOMPARE(messages_, QStringList({"저장 완료"}));
        QCOMPARE(icons_, QStringList({"information"}));
        const QStringList copies = QDir(home_->FilePath(QStringLiteral("DATA")))
                                       .entryList({QStringLiteral("Lumenrook_*.txt")});
        QCOMPARE(copies.size(), 1);

        // Both halves of the list are emptied, so that what is seen after loading must have come
        // from the file.
        dialog_->WatchLines().ClearLines();
        dialog_->WatchList().ClearRows();
        Button(kLoadRecentButton)->click();
        QCOMPARE(Column(kWatchList, ListColumns::kCharacter), QStringList({"가나다", "라마바"}));
        QVERIFY(dialog_->windowTitle().endsWith(QStringLiteral("파일 로드 완료")));

        // Another file, and Cancel, which loads the list file.
        QFile other(home_->FilePath(QStringLiteral("DATA/other.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("Locale:ko_KR  Slug:  Server:가로나  Character:하나\r\n");
        other.close();
        QString startedIn;
        SetFileDialogHandler([&](const QString& folder) {
            // Stands in for the file dialog: it notes the folder the dialog would have started in
            // and returns the chosen path.
            startedIn = folder;
            return other.fileName();
        });
        Button(kLoadOtherButton)->click();
        QCOMPARE(Column(kWatchList, ListColumns::kCharacter), QStringList({"하나"}));
        // Compared in canonical form, because a temporary folder may be reached through a symbolic
        // link and then have two spellings.
        QCOMPARE(QDir(startedIn).canonicalPath(),
                 QDir(home_->FilePath(QStringLiteral("DATA"))).canonicalPath());
        // An empty path is how a cancelled dialog reports itself.
        SetFileDialogHandler([](const QString&) { return QString(); });
        Button(kLoadOtherButton)->click();
        QCOMPARE(Column(kWatchList, ListColumns::kCharacter), QStringList({"가나다", "라마바"}));

        // A start with LOAD_LIST2 on loads it as well.
        dialog_->SettingsRecord().Update([](Settings& s) { s.loadList2 = 1; });
        dialog_.reset();
        NewWindow();
        QCOMPARE(Column(kWatchList, ListColumns::kCharacter), QStringList({"가나다", "라마바"}));
        QVERIFY(dialog_->windowTitle().endsWith(QStringLiteral("파일 로드 완료")));
        // Still just the box from saving: neither the three loads by button nor the one at
        // start-up opened another.
        QCOMPARE(messages_, QStringList({"저장 완료"}));
    }

    // A data folder that cannot take the files (here a file in its place) gets a warning, not
    // the usual "done", and the list stays as it was on the screen.
    void aSaveThatCannotBeWrittenSaysSo() {
        FillWatchList({{"가로나", "하나", "", "110 암흑 사제 인간"}});
        const QString data = home_->FilePath(QStringLiteral("DATA"));
        // A plain file under the folder's name stops writes below it even for a user whom
        // permission bits would not stop.
        QVERIFY(QDir(data).removeRecursively());
        QFile file(data);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        Button(kSaveWatchButton)->click();
        QCOMPARE(messages_, QStringList({"파일 저장 실패"}));
        QCOMPARE(icons_, QStringList({"warning"}));
        QCOMPARE(Column(kWatchList, ListColumns::kCharacter), QStringList({"하나"}));
    }

    void aFailedLoadSaysSoAndLeavesTheListEmpty() {
        FillWatchList({{"가로나", "하나", "", "110 암흑 사제 인간"}});
        // Nothing has been saved in this fresh home, so there is no list file to load. The lines
        // on the screen are gone all the same, because the list does not keep its old content when
        // loading fails.
        Button(kLoadRecentButton)->click();
        QCOMPARE(dialog_->WatchLines().LineCount(), 0);
        QCOMPARE(dialog_->WatchList().Count(), 0);
        QCOMPARE(messages_, QStringList({"파일 로드 실패"}));
        QCOMPARE(icons_, QStringList({"warning"}));
        QVERIFY(dialog_->windowTitle().endsWith(QStringLiteral("파일 로드 실패")));

        // At start-up: the status only.
        dialog_->SettingsRecord().Update([](Settings& s) { s.loadList2 = 1; });
        dialog_.reset();
        // Emptied between the two windows, so a box counted below could only be the new window's.
        messages_.clear();
        NewWindow();
        QVERIFY(dialog_->windowTitle().endsWith(QStringLiteral("파일 로드 실패")));
        QVERIFY(messages_.isEmpty());
    }

    void theRefreshButtonFillsTheWatchList() {
        dialog_->SettingsRecord().Update([](Settings& s) { s.apiKey = QStringLiteral("key"); });
        // Level and description start out empty, so whatever the cells show at the end was read
        // from the sandbox.
        FillWatchList({{"아즈샤라", "검은방패", "", ""}, {"가로나", "서리불꽃", "", ""}});
        Button(kRefreshButton)->click();
        // While it runs, the refresh button turns into the stop button, which is why it stays
        // enabled when the find button does not.
        QCOMPARE(Button(kRefreshButton)->text(), QStringLiteral("▼ 갱신 중지"));
        QVERIFY(!Button(kFindButton)->isEnabled());
        QVERIFY(Button(kRefreshButton)->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(
            dialog_->windowTitle(),
            BuildStamp::Title(QStringLiteral("주시대상 정보 갱신완료 ( 2 / 2 )")), 15000);
        QTRY_COMPARE(Button(kRefreshButton)->text(), QStringLiteral("▼ 주시 대상 정보 갱신"));
        QTRY_VERIFY(Button(kFindButton)->isEnabled());
        // The line count is checked first, since the loop below would pass without a single check
        // on an empty list.
        QCOMPARE(Column(kWatchList, ListColumns::kDescription).size(), 2);
        for (const QString& description : Column(kWatchList, ListColumns::kDescription)) {
            QVERIFY2(description.startsWith(QStringLiteral("110 ")), qPrintable(description));
        }
        QVERIFY(!dialog_->WatchList().RowAt(0)->artifactLevel.isEmpty());

        // Both characters read are recorded, off the user interface thread.
        HistoryStore store(HistoryStore::DefaultPath());
        for (const CharacterRow& row : dialog_->WatchList().Rows()) {
            QTRY_COMPARE(store.Snapshots(KeyOf(row)).value_or(std::vector<Snapshot>{}).size(),
                         size_t{1});
        }
    }

    // A store that cannot be written (here a folder in its place) loses the runs, but never
    // in silence: the window keeps the reason, and the first failure of a session goes to
    // standard error.
    void aHistoryThatCannotBeWrittenKeepsItsReason() {
        QVERIFY(QDir().mkpath(HistoryStore::DefaultPath()));
        // The window from init was built before the folder took the store's place, so a new one is
        // made that meets it from the start.
        NewWindow();
        dialog_->SettingsRecord().Update([](Settings& s) { s.apiKey = QStringLiteral("key"); });
        FillWatchList({{"아즈샤라", "검은방패", "", ""}, {"가로나", "서리불꽃", "", ""}});
        // Captures from here on, so output from building the windows is not counted.
        StandardError error;
        for (int run = 0; run < 2; ++run) {
            Button(kRefreshButton)->click();
            // The three conditions do not have to come true together: the flag falls, the workers
            // end, and the buttons are enabled again. The second run must not start before the
            // first is over.
            QTRY_VERIFY_WITH_TIMEOUT(dialog_->Work().busy.load() == 0 &&
                                         dialog_->Work().liveWorkers.load() == 0 &&
                                         Button(kFindButton)->isEnabled(),
                                     15000);
            // The failure is told to the window before the write's thread ends.
            QCoreApplication::processEvents();
            QVERIFY2(!dialog_->HistoryFailure().isEmpty(), qPrintable(QString::number(run)));
        }
        // Two runs failed, yet one line is expected: later failures update the reason held by the
        // window without writing again.
        QCOMPARE(error.Text().count(QStringLiteral("history not saved: ")), 1);
        QVERIFY(error.Text().contains(dialog_->HistoryFailure()));
    }

    void theLevelCellsTellTheChangeSinceAWeekAgo() {
        const Character frost{"가로나", "서리불꽃", "903.50", "110 냉기 마법사 인간"};
        const Character shield{"아즈샤라", "검은방패", "880.00", "110 방어 전사 인간"};
        CharacterRow older = Row(frost);
        older.equippedItemLevel = QStringLiteral("900.00");
        // Eight days back, so the snapshot is old enough for a comparison with a week ago. The tip
        // then gives 903.50 - 900.00 = +3.50 and the day of the snapshot.
        const int64_t taken = QDateTime::currentSecsSinceEpoch() - 8 * 86400;
        QVERIFY(HistoryStore(HistoryStore::DefaultPath()).Record({older}, taken));
        // Built again after the snapshot is stored, so that this window finds it in the history.
        NewWindow();
        FillWatchList({frost, shield});

        QWidget* viewport = View(kWatchList)->viewport();
        const auto askTip = [this, viewport](int line, int column) {
            const QPoint at = CellCentre(kWatchList, line, column);
            // Sends the tooltip event itself, which spares the test from hovering and waiting for
            // the delay.
            QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
            QApplication::sendEvent(viewport, &help);
        };
        // Gives an empty string when no tip is visible, so that one comparison covers both text
        // and absence.
        const auto shown = [] { return QToolTip::isVisible() ? QToolTip::text() : QString(); };
        const QString expected =
            QStringLiteral("7일 전 대비 +3.50 (%1)")
                .arg(QDateTime::fromSecsSinceEpoch(taken).toString(QStringLiteral("yyyy-MM-dd")));
        // The snapshots are read on a thread of their own; the tip shows once they are in.
        QTRY_COMPARE((askTip(0, ListColumns::kEquippedItemLevel), shown()), expected);
        // Other cells, and characters without history, take the tip away.
        for (const auto& [line, column] :
             {std::pair{0, ListColumns::kRealm}, std::pair{1, ListColumns::kEquippedItemLevel}}) {
            // The tip is brought up again in each round, so that its vanishing can be put down to
            // the request that follows. Qt hides a tip with a short delay, hence the wait.
            askTip(0, ListColumns::kEquippedItemLevel);
            QCOMPARE(shown(), expected);
            askTip(line, column);
            QTRY_COMPARE(shown(), QString());
        }
    }
};

LUMENROOK_WIDGET_TEST(WatchListWindowTest)
#include "WatchListWindowTest.moc"
