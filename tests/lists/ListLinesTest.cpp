/*
 * Follows a character row into the lines of the list on screen. LineCellsFor turns a row into
 * texts, AddWatchLine and UpdateListLine put them into a ListLineModel, and ShowLineProgress
 * borrows the description cell for a message. The model belongs to one thread: writes from a
 * worker wait for its event loop, and a LineRef with an old epoch is dropped there. Tests with
 * workers therefore join the thread first and run the loop afterwards.
 */
#include "lists/ListLines.h"

#include <QCoreApplication>
#include <QThread>

#include <gmock/gmock.h>

#include <thread>

namespace {

using namespace ListColumns;

CharacterRow Sample() {
    CharacterRow row;
    row.locale = QStringLiteral("ko_KR");
    row.realmSlug = QStringLiteral("불타는-군단");
    row.realmName = QStringLiteral("불타는 군단");
    row.characterName = QStringLiteral("가나다");
    row.level = QStringLiteral("110");
    // The leading blank belongs to the text, and the cell is expected to keep it.
    row.bestItemLevel = QStringLiteral(" 905");
    row.equippedItemLevel = QStringLiteral("903.50");
    row.artifactLevel = QStringLiteral("54");
    row.specName = QStringLiteral("신성");
    row.className = QStringLiteral("사제");
    row.raceName = QStringLiteral("인간");
    return row;
}

// Reads the stored texts through Cell, not the display texts that data() returns.
std::vector<QString> LineOf(const ListLineModel& lines, int line) {
    std::vector<QString> cells;
    for (int column = 0; column < kCount; ++column) {
        cells.push_back(lines.Cell(line, column));
    }
    return cells;
}

TEST(ListLines, CellsOfARow) {
    EXPECT_THAT(
        LineCellsFor(Sample()),
        testing::ElementsAre("", "ko_KR", "불타는-군단", "불타는 군단", "가나다", " 905", "903.50",
                             "54", "110 신성 사제 인간", "OPEN", "OPEN", "OPEN", "OPEN"));
    // Empty fields still leave their separators.
    EXPECT_EQ(DescriptionCell(CharacterRow{}), QStringLiteral("   "));
}

// A right-to-left override at the end of a specialisation turned the class and race after it
// backwards; the lines keep the texts as they came, for the file and the clipboard.
TEST(ListLines, OutsideTextsAreShownWithoutTheirReorderingControls) {
    CharacterRow row = Sample();
    row.specName = QStringLiteral("신성\u202E");
    row.characterName = QStringLiteral("\u2067가나다\u2069\u200F");
    // Controls sit before, inside and after the words, and the ordinary blank between the words
    // has to survive their removal.
    row.realmName = QStringLiteral("\u202A\u202B불타는\u202C \u202D군단\u2066\u2068\u061C\u200E");
    ListLineModel lines;
    lines.InsertLine(0, LineCellsFor(row));
    // Asks as a view would; the same column read through Cell still holds the controls, as the
    // check on the description shows.
    const auto shown = [&lines](int column) {
        return lines.data(lines.index(0, column), Qt::DisplayRole).toString();
    };
    EXPECT_EQ(shown(kDescription), QStringLiteral("110 신성 사제 인간"));
    EXPECT_EQ(shown(kCharacter), QStringLiteral("가나다"));
    EXPECT_EQ(shown(kRealm), QStringLiteral("불타는 군단"));
    EXPECT_EQ(lines.Cell(0, kDescription), QStringLiteral("110 신성\u202E 사제 인간"));
    // Letters of right-to-left scripts are text, not controls.
    lines.SetCell(0, kCharacter, QStringLiteral("שלום"));
    EXPECT_EQ(shown(kCharacter), QStringLiteral("שלום"));
}

// The last argument decides whether the row also goes into the CharacterList. After one call with
// true and one with false there are two lines but a single row. The result is the index of the new
// line.
TEST(ListLines, AddWatchLineAppendsOnlyWhenAsked) {
    ListLineModel lines;
    CharacterList list;
    EXPECT_EQ(AddWatchLine(lines, list, Sample(), true), 0);
    EXPECT_EQ(AddWatchLine(lines, list, Sample(), false), 1);
    EXPECT_EQ(lines.LineCount(), 2);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(lines.Cell(1, kNumber), QString()) << "numbered by the caller";
    EXPECT_EQ(lines.Cell(1, kCharacter), QStringLiteral("가나다"));
    RenumberList(lines);
    EXPECT_EQ(lines.Cell(0, kNumber), QStringLiteral("0"));
    EXPECT_EQ(lines.Cell(1, kNumber), QStringLiteral("1"));
}

// The changed row differs in locale and slug too, so the old values in cells 1 and 2 prove that
// these are left alone. The number cell reads 0 although RenumberList is not called here.
TEST(ListLines, UpdateRewritesAllButLocaleAndSlug) {
    ListLineModel lines;
    CharacterList list;
    AddWatchLine(lines, list, Sample(), true);
    CharacterRow changed = Sample();
    changed.locale = QStringLiteral("en_US");
    changed.realmSlug = QStringLiteral("azshara");
    changed.artifactLevel = QStringLiteral("! KEY");
    changed.level = QStringLiteral("100");
    UpdateListLine(lines, 0, changed);
    EXPECT_THAT(
        LineOf(lines, 0),
        testing::ElementsAre("0", "ko_KR", "불타는-군단", "불타는 군단", "가나다", " 905", "903.50",
                             "! KEY", "100 신성 사제 인간", "OPEN", "OPEN", "OPEN", "OPEN"));
}

TEST(ListLines, WritesToAMissingLineChangeNothing) {
    ListLineModel lines;
    CharacterList list;
    AddWatchLine(lines, list, Sample(), true);
    AddWatchLine(lines, list, Sample(), true);
    RenumberList(lines);
    const std::vector<QString> first = LineOf(lines, 0);
    const std::vector<QString> second = LineOf(lines, 1);
    int changes = 0;
    // Connected after the lines are filled, so the signals of the set-up do not count.
    // LineRevealed is included because even scrolling to a missing line would be a change.
    const auto count = [&changes] { ++changes; };
    QObject::connect(&lines, &ListLineModel::dataChanged, count);
    QObject::connect(&lines, &ListLineModel::rowsInserted, count);
    QObject::connect(&lines, &ListLineModel::rowsRemoved, count);
    QObject::connect(&lines, &ListLineModel::modelReset, count);
    QObject::connect(&lines, &ListLineModel::LineRevealed, count);

    CharacterRow changed = Sample();
    changed.characterName = QStringLiteral("다른이");
    // With two lines, -1 is below the range, 2 is just past the end and 7 is far beyond it.
    for (int missing : {-1, 2, 7}) {
        UpdateListLine(lines, missing, changed);
        ShowLineProgress(lines, missing, changed, QStringLiteral("다운로드 시도"));
    }
    EXPECT_EQ(lines.LineCount(), 2);
    EXPECT_EQ(LineOf(lines, 0), first);
    EXPECT_EQ(LineOf(lines, 1), second);
    EXPECT_EQ(changes, 0);
}

TEST(ListLines, ProgressTextShowsSpecClassAndMessage) {
    ListLineModel lines;
    CharacterList list;
    AddWatchLine(lines, list, Sample(), false);
    ShowLineProgress(lines, 0, Sample(), QString::asprintf(" >> %d bytes", 2048));
    // Level and race give way to the message. Of the two blanks before ">>", one is the separator
    // and the other comes with the message.
    EXPECT_EQ(lines.Cell(0, kDescription), QStringLiteral("신성 사제  >> 2048 bytes"));
}

TEST(ListLines, WorkersReachTheLinesOnlyThroughTheirThread) {
    ListLineModel lines;
    CharacterList list;
    AddWatchLine(lines, list, Sample(), true);
    std::vector<QThread*> changingThreads;
    // A lambda connected without a receiver object runs in the thread that emits the signal, so
    // this records where the model really changes.
    QObject::connect(&lines, &ListLineModel::dataChanged,
                     [&] { changingThreads.push_back(QThread::currentThread()); });

    std::thread worker([&] {
        CharacterRow row = Sample();
        row.artifactLevel = QStringLiteral("Stop");
        ShowLineProgress(lines, 0, row, QStringLiteral("다운로드 시도"));
        UpdateListLine(lines, 0, row);
    });
    // The worker has finished, so the check below sees writes that are pending and not merely
    // late.
    worker.join();
    EXPECT_EQ(lines.Cell(0, kArtifactLevel), QStringLiteral("54")) << "not before the loop runs";

    QCoreApplication::processEvents();
    EXPECT_EQ(lines.Cell(0, kArtifactLevel), QStringLiteral("Stop"));
    // Without this, a run with no change at all would pass the loop below.
    ASSERT_FALSE(changingThreads.empty());
    for (QThread* thread : changingThreads) {
        EXPECT_EQ(thread, lines.thread());
    }
}

TEST(ListLines, WritesFromBeforeAClearAreDropped) {
    ListLineModel lines;
    CharacterList list;
    AddWatchLine(lines, list, Sample(), false);
    // The epoch is taken before the clear; together with the index it names this line and not a
    // later one at index 0.
    const LineRef before{&lines, 0, lines.Epoch()};
    std::thread late([&] {
        CharacterRow row = Sample();
        row.characterName = QStringLiteral("late");
        UpdateListLine(before, row);
        ShowLineProgress(before, row, QStringLiteral("다운로드 시도"));
    });
    late.join();
    // The order matters: both writes are already waiting when the line goes, and a new line takes
    // index 0 before the loop runs. Judged by index alone, they would land on the new line.
    lines.ClearLines();
    AddWatchLine(lines, list, Sample(), false);
    QCoreApplication::processEvents();
    EXPECT_EQ(lines.Cell(0, kCharacter), QStringLiteral("가나다"));
    EXPECT_EQ(lines.Cell(0, kDescription), QStringLiteral("110 신성 사제 인간"));
}

}  // namespace
