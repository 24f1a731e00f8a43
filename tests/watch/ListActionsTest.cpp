/*
 * Exercises deleting, moving, copying, sorting and loading on a character list that is held twice,
 * as displayed lines in a ListLineModel and as rows in a CharacterList. Tests usually put both in
 * step with Fill, make one call, then read the sides back through Column and Names, so a call that
 * changes only one side fails. Where long lists matter, Announced counts the model's signals
 * during the call; it has to be connected after the list is filled, or the filling would be
 * counted too.
 */
#include "watch/ListActions.h"

#include "lists/ListLines.h"
#include "watch/WatchListFile.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace {

using namespace ListActions;
using namespace ListColumns;
using testing::ElementsAre;

// The realm and locale are the same for each row made here, so tests tell rows apart by name and,
// for sorting, by equipped item level. Text is read as UTF-8 because some names are Korean.
CharacterRow Row(const char* name, const char* equipped = "") {
    CharacterRow row;
    row.locale = QStringLiteral("ko_KR");
    row.realmSlug = QStringLiteral("아즈샤라");
    row.realmName = QStringLiteral("아즈샤라");
    row.characterName = QString::fromUtf8(name);
    row.equippedItemLevel = QString::fromUtf8(equipped);
    return row;
}

// Lines and rows in step, numbered as a search adds them.
void Fill(ListLineModel& lines, CharacterList& list, const std::vector<CharacterRow>& rows) {
    for (const CharacterRow& row : rows) {
        LineCells cells = LineCellsFor(row);
        // The count is taken before the insertion, so it is also the index the new line gets: the
        // first line is "0", the second "1".
        cells[kNumber] = QString::number(lines.LineCount());
        lines.InsertLine(lines.LineCount(), cells);
        list.AppendRow(row);
    }
}

// Tests compare the whole column at once, so a line too many or too few fails as surely as a wrong
// cell.
std::vector<QString> Column(const ListLineModel& lines, int column) {
    std::vector<QString> cells;
    for (int line = 0; line < lines.LineCount(); ++line) {
        cells.push_back(lines.Cell(line, column));
    }
    return cells;
}

std::vector<QString> Names(const CharacterList& list) {
    std::vector<QString> names;
    for (const CharacterRow& row : list.Rows()) {
        names.push_back(row.characterName);
    }
    return names;
}

TEST(DeleteLines, RemovesSelectedLinesWithTheirRowsAndRenumbers) {
    // A view may report its selection in the order it was made.
    for (const std::vector<int>& selected : {std::vector{1, 2, 4}, std::vector{4, 1, 2, 2}}) {
        ListLineModel lines;
        CharacterList list;
        Fill(lines, list, {Row("A"), Row("B"), Row("C"), Row("D"), Row("E"), Row("F")});
        DeleteLines(selected, lines, list);
        EXPECT_THAT(Column(lines, kNumber), ElementsAre("0", "1", "2"));
        EXPECT_THAT(Column(lines, kCharacter), ElementsAre("A", "D", "F"));
        EXPECT_THAT(Names(list), ElementsAre("A", "D", "F"));
    }
}

// The changes a model announces to its views: lines added, removed or all replaced, and
// cells rewritten.
struct Announced {
    // The lambdas hold `this` and the connections have no context object that would end them, so
    // the model must announce nothing once this object is gone. In the tests it is declared after
    // the model and goes first.
    explicit Announced(ListLineModel& lines) {
        const auto structural = [this] { ++lineChanges; };
        QObject::connect(&lines, &QAbstractItemModel::rowsInserted, structural);
        QObject::connect(&lines, &QAbstractItemModel::rowsRemoved, structural);
        QObject::connect(&lines, &QAbstractItemModel::modelReset, structural);
        QObject::connect(&lines, &QAbstractItemModel::dataChanged, [this] { ++cellChanges; });
    }
    int lineChanges = 0;
    int cellChanges = 0;
};

// Each name is the line's starting position. After a deletion the names therefore tell which lines
// survived, while the number column tells whether they were renumbered.
std::vector<CharacterRow> Numbered(int count) {
    std::vector<CharacterRow> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back(Row(QByteArray::number(i).constData()));
    }
    return rows;
}

// Gives the expected number column for `count` lines, and also the expected names of an untouched
// Numbered list.
std::vector<QString> Numbers(int count) {
    std::vector<QString> numbers;
    for (int i = 0; i < count; ++i) {
        numbers.push_back(QString::number(i));
    }
    return numbers;
}

// A view that announced each removed line on its own did work in the square of the lines: a
// long list held the window for a minute.
TEST(DeleteLines, ManyLinesGoInOneChangeOfTheLines) {
    // Being constexpr, the count can be used inside the case lambdas below without being captured.
    constexpr int kLines = 3000;
    struct Case {
        const char* name;
        std::function<bool(int)> selected;
    };
    const Case cases[] = {
        {"every line", [](int) { return true; }},
        {"one run", [](int line) { return line >= 1000 && line < 2000; }},
        {"every other line", [](int line) { return line % 2 == 1; }},
        {"all but the ends", [](int line) { return line > 0 && line < kLines - 1; }},
        {"runs and single lines", [](int line) { return line % 7 < 3 || line == 2998; }},
    };
    for (const Case& c : cases) {
        ListLineModel lines;
        CharacterList list;
        Fill(lines, list, Numbered(kLines));
        QItemSelectionModel selection(&lines);
        std::vector<int> chosen;
        std::vector<QString> left;
        // Walking backwards hands DeleteLines its lines in descending order, so it cannot lean on
        // a sorted selection.
        for (int line = kLines - 1; line >= 0; --line) {
            if (c.selected(line)) {
                chosen.push_back(line);
                // Whole rows are selected because selectedRows(), used at the end, reports only
                // rows that are selected in full.
                selection.select(lines.index(line, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
        // This second walk runs forwards, since the expected names must be in list order.
        for (int line = 0; line < kLines; ++line) {
            if (!c.selected(line)) {
                left.push_back(QString::number(line));
            }
        }
        // Connected only now: Fill inserts line by line, which would already have counted
        // thousands of changes.
        Announced announced(lines);
        DeleteLines(chosen, lines, list);
        EXPECT_EQ(announced.lineChanges, 1) << c.name;
        // No cell change at all is also right, for instance when every line is gone and nothing
        // remains to be renumbered.
        EXPECT_LE(announced.cellChanges, 1) << c.name << ": renumbered at once";
        EXPECT_EQ(Column(lines, kCharacter), left) << c.name;
        EXPECT_EQ(Names(list), left) << c.name;
        EXPECT_EQ(Column(lines, kNumber), Numbers(static_cast<int>(left.size()))) << c.name;
        EXPECT_EQ(lines.rowCount(), static_cast<int>(left.size())) << c.name;
        // The selection model follows the lines through the model's signals. Everything selected
        // was deleted, so a selection that remained would now mark a line the user never chose.
        EXPECT_TRUE(selection.selectedRows().isEmpty()) << c.name << ": nothing stays selected";
    }
}

TEST(DeleteLines, LinesLeftAroundOneRunKeepTheirSelection) {
    ListLineModel lines;
    CharacterList list;
    Fill(lines, list, Numbered(6));
    QItemSelectionModel selection(&lines);
    selection.select(lines.index(5, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    DeleteLines({1, 2, 3}, lines, list);
    EXPECT_THAT(Column(lines, kCharacter), ElementsAre("0", "4", "5"));
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(selection.selectedRows().front().row(), 2);
}

TEST(LoadWatchList, ALongListArrivesInOneChangeOfTheLines) {
    constexpr int kRows = 3000;
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("long.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_GT(file.write(WatchListFile::Encode(Numbered(kRows))), 0);
    // QFile buffers what is written, so the file is closed before the loader opens it by name.
    file.close();
    ListLineModel lines;
    CharacterList list;
    // Two older lines are there beforehand. Loading must replace them: if it appended, the columns
    // would hold 3002 entries and start with 0, 1, 0.
    Fill(lines, list, Numbered(2));
    Announced announced(lines);
    ASSERT_TRUE(WatchListFile::LoadWatchList(file.fileName(), lines, list));
    EXPECT_LE(announced.lineChanges, 2) << "emptied, then filled";
    EXPECT_LE(announced.cellChanges, 1);
    EXPECT_EQ(Column(lines, kCharacter), Numbers(kRows));
    EXPECT_EQ(Column(lines, kNumber), Numbers(kRows));
    EXPECT_EQ(Names(list), Numbers(kRows));
}

TEST(DeleteLines, NothingSelectedChangesNothing) {
    ListLineModel lines;
    CharacterList list;
    Fill(lines, list, {Row("A"), Row("B")});
    // "7" is a wrong number on purpose. Any renumbering would turn it back into "1", so it shows
    // whether the call touched the lines at all.
    lines.SetCell(1, kNumber, QStringLiteral("7"));
    // With two lines the valid indexes are 0 and 1, so 2 and -1 lie just outside at either end. A
    // selection holding only such indexes counts as empty.
    for (const std::vector<int>& selected : {std::vector<int>{}, std::vector{2, -1}}) {
        DeleteLines(selected, lines, list);
        EXPECT_THAT(Column(lines, kNumber), ElementsAre("0", "7")) << "not even renumbered";
        EXPECT_THAT(Names(list), ElementsAre("A", "B"));
    }
}

// Unlike DeleteLines, a move leaves the gaps in the source: A and D keep the numbers 0 and 3. The
// target is numbered by its own positions instead, so B and C, which were 1 and 2, become 0 and 1.
TEST(MoveToWatchList, MovesLinesAndRowsAndKeepsSearchNumbers) {
    ListLineModel searchLines;
    CharacterList searchList;
    ListLineModel watchLines;
    CharacterList watchList;
    Fill(searchLines, searchList, {Row("A"), Row("B", "905"), Row("C"), Row("D")});
    // A status word the line shows but the row does not hold moves with the line.
    searchLines.SetCell(2, kArtifactLevel, QStringLiteral("! KEY"));

    MoveToWatchList({1, 2}, searchLines, searchList, watchLines, watchList);

    EXPECT_THAT(Column(searchLines, kNumber), ElementsAre("0", "3"));
    EXPECT_THAT(Column(searchLines, kCharacter), ElementsAre("A", "D"));
    EXPECT_THAT(Names(searchList), ElementsAre("A", "D"));
    EXPECT_THAT(Column(watchLines, kNumber), ElementsAre("0", "1"));
    EXPECT_THAT(Column(watchLines, kCharacter), ElementsAre("B", "C"));
    EXPECT_THAT(Column(watchLines, kEquippedItemLevel), ElementsAre("905", ""));
    EXPECT_THAT(Column(watchLines, kArtifactLevel), ElementsAre("", "! KEY"));
    EXPECT_THAT(Column(watchLines, kLastLink), ElementsAre("OPEN", "OPEN"));
    EXPECT_EQ(watchList.RowAt(0), Row("B", "905"));
    // The row of C is still a plain Row("C"): the status word "! KEY" travelled with the cells and
    // was not written into the row's artifact level.
    EXPECT_EQ(watchList.RowAt(1), Row("C"));

    // The next search finds B again; it is watched twice.
    searchLines.ClearLines();
    searchList.ClearRows();
    Fill(searchLines, searchList, {Row("B", "905")});
    MoveToWatchList({0}, searchLines, searchList, watchLines, watchList);
    EXPECT_EQ(searchLines.LineCount(), 0);
    EXPECT_EQ(searchList.Count(), 0);
    // The second B gets the next free number, 2. Moving does not look for a character that is
    // already watched, so neither entry is merged or replaced.
    EXPECT_THAT(Column(watchLines, kNumber), ElementsAre("0", "1", "2"));
    EXPECT_THAT(Column(watchLines, kCharacter), ElementsAre("B", "C", "B"));
    EXPECT_THAT(Names(watchList), ElementsAre("B", "C", "B"));
}

class CopyTest : public testing::Test {
protected:
    void SetUp() override {
        CharacterRow priest = Row("가나다", "903.50");
        priest.level = QStringLiteral("110");
        // The leading blank belongs to the value and must reach the copied cell unchanged.
        priest.bestItemLevel = QStringLiteral(" 905");
        priest.artifactLevel = QStringLiteral("54");
        priest.specName = QStringLiteral("신성");
        priest.className = QStringLiteral("사제");
        priest.raceName = QStringLiteral("인간");
        CharacterRow unknown = Row("Abc");
        unknown.locale = QStringLiteral("en_US");
        // The slug differs from the display name only in its first letter, so the expected cell
        // text shows which of the two was copied.
        unknown.realmSlug = QStringLiteral("stormrage");
        unknown.realmName = QStringLiteral("Stormrage");
        unknown.artifactLevel = QStringLiteral("! KEY");
        unknown.specName = QStringLiteral("???");
        unknown.className = QStringLiteral("???");
        Fill(lines_, list_, {Row("X"), priest, unknown});
    }

    ListLineModel lines_;
    CharacterList list_;
};

TEST_F(CopyTest, SummaryLinesComeFromTheRowsInListOrder) {
    // The line shows a status word; the summary is the row's.
    lines_.SetCell(1, kArtifactLevel, QStringLiteral("! ERR1"));
    EXPECT_EQ(SummaryText(list_, {2, 1}),
              QStringLiteral("가나다 / 착:903.50 / 유:54 / 신성 사제 \r\n"
                             "Abc / 착: / 유:! KEY / ??? ??? \r\n"));
    EXPECT_EQ(SummaryText(list_, {}), QString());
}

TEST_F(CopyTest, CellsComeFromTheLinesWithoutTheSlug) {
    lines_.SetCell(1, kArtifactLevel, QStringLiteral("! ERR1"));
    EXPECT_EQ(
        CellText(lines_, {2, 1}),
        QStringLiteral("1\tko_KR\t아즈샤라\t가나다\t 905\t903.50\t! ERR1\t110 신성 사제 인간\t"
                       "\r\n"
                       "2\ten_US\tStormrage\tAbc\t\t\t! KEY\t ??? ??? \t"));
    EXPECT_EQ(CellText(lines_, {}), QString());
}

// Reading stops where the text no longer continues a decimal number: "1e" gives 1 because the
// exponent has no digits, and "0x10" gives 0 because it ends at the x. Without a leading number
// the value is 0. "1e39" is beyond the float range and becomes infinity. "nan" must not yield a
// NaN, which would have no place in a sorted order.
TEST(SortValue, ReadsTheLeadingDecimalNumber) {
    const float infinity = std::numeric_limits<float>::infinity();
    const std::pair<const char*, float> cases[] = {
        {"  905", 905.0f},   {"910.5", 910.5f}, {"903.50", 903.5f}, {"905.1", 905.1f},
        {"", 0.0f},          {"abc", 0.0f},     {"! KEY", 0.0f},    {"Stop", 0.0f},
        {"\t\n42 ilvl", 42}, {"-3.5x", -3.5f},  {"+7", 7.0f},       {".5", 0.5f},
        {"5.", 5.0f},        {".", 0.0f},       {"-", 0.0f},        {"1e3", 1000.0f},
        {"2.5E-1", 0.25f},   {"1e", 1.0f},      {"2e+", 2.0f},      {"nan", 0.0f},
        {"inf", 0.0f},       {"0x10", 0.0f},    {"1e39", infinity}, {"-1e39", -infinity},
        {"-.e5", 0.0f},      {"1e-50", 0.0f},
    };
    for (const auto& [text, value] : cases) {
        // The comparison is exact, so "905.1" has to give the very float that the literal 905.1f
        // gives.
        EXPECT_EQ(SortValue(QString::fromUtf8(text)), value) << text;
    }
}

// Each of the columns 5, 6 and 7 starts with true and alternates from there. Other columns have no
// direction and give nullopt.
TEST(SortDirections, EachColumnFlipsOnItsOwn) {
    SortDirections directions;
    EXPECT_EQ(directions.Flip(5), true);
    // A later click on the other list's header of the same column sorts the other way.
    EXPECT_EQ(directions.Flip(5), false);
    EXPECT_EQ(directions.Flip(6), true);
    EXPECT_EQ(directions.Flip(7), true);
    EXPECT_EQ(directions.Flip(7), false);
    EXPECT_EQ(directions.Flip(5), true);
    for (int column : {0, 4, 8, 9, 12, -1, 13}) {
        EXPECT_EQ(directions.Flip(column), std::nullopt) << column;
    }
    // Column 6 was flipped once, several calls ago. Getting false now shows that neither the flips
    // of 5 and 7 nor the refused columns disturbed it.
    EXPECT_EQ(directions.Flip(6), false);
}

TEST(SortWatchList, SortsRowsAndRebuildsNumberedLines) {
    ListLineModel lines;
    CharacterList list;
    std::vector<CharacterRow> rows{Row("A", "905"), Row("B", "910.5"), Row("C", ""),
                                   Row("D", "899")};
    // Other columns in other orders, so that the column picks the field.
    const char* best[] = {"1", "4", "3", "2"};
    const char* artifact[] = {"30", "! KEY", "54", "7"};
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].bestItemLevel = QString::fromUtf8(best[i]);
        rows[i].artifactLevel = QString::fromUtf8(artifact[i]);
        AddWatchLine(lines, list, rows[i], true);
    }
    RenumberList(lines);

    struct SortCase {
        int column;
        bool ascending;
        std::vector<QString> names;
    };
    // The cases share one list, each starting from the order the one before left. The last relies
    // on this: column 4 must leave C, A, D, B from the descending sort by artifact level, where "!
    // KEY" counts as 0 and puts B last.
    const SortCase cases[] = {
        {6, true, {"C", "D", "A", "B"}}, {6, false, {"B", "A", "D", "C"}},
        {5, true, {"A", "D", "C", "B"}}, {7, false, {"C", "A", "D", "B"}},
        {4, true, {"C", "A", "D", "B"}},  // not a sort column: left as it was
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << (c.ascending ? " up" : " down"));
        SortWatchList(c.column, c.ascending, lines, list);
        EXPECT_EQ(Names(list), c.names);
        EXPECT_EQ(Column(lines, kCharacter), c.names);
        EXPECT_THAT(Column(lines, kNumber), ElementsAre("0", "1", "2", "3"));
        for (int line = 0; line < lines.LineCount(); ++line) {
            // Each line must be exactly what its row would produce, apart from the number, which
            // is the position. This catches a sort that moves only some of the cells.
            LineCells expected = LineCellsFor(*list.RowAt(line));
            expected[kNumber] = QString::number(line);
            for (int column = 0; column < kCount; ++column) {
                EXPECT_EQ(lines.Cell(line, column), expected[static_cast<size_t>(column)]);
            }
        }
    }
}

TEST(SortWatchList, OrdersManyRowsWithRepeatedValues) {
    // The values are full of ties: "905" equals "905.00", while "", "! KEY" and "Stop" all count
    // as 0, with "-1" below them.
    const char* values[] = {"", "! KEY", "899", "905", "905.00", "910.5", "-1", "Stop", "54"};
    // The seed is fixed so that a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> pick(0, std::size(values) - 1);
    std::vector<CharacterRow> rows;
    for (int i = 0; i < 300; ++i) {
        // Names are unique, so rows with equal values can still be told apart when the final check
        // looks for lost or doubled ones.
        rows.push_back(Row(std::to_string(i).c_str(), values[pick(random)]));
    }
    // Rows already in order are the worst case for this pivot; they must still come out.
    std::vector<CharacterRow> ordered(3000, Row("same", "900"));
    for (size_t i = 0; i < ordered.size(); ++i) {
        // Here the names are all alike, and the level, 0 to 2999, is what identifies a row.
        ordered[i].equippedItemLevel = QString::number(i);
    }
    for (const std::vector<CharacterRow>* input : {&rows, &ordered}) {
        for (const bool ascending : {true, false}) {
            ListLineModel lines;
            CharacterList list;
            // Only rows are added, no lines. The sort has to build the lines from the rows by
            // itself.
            for (const CharacterRow& row : *input) {
                list.AppendRow(row);
            }
            SortWatchList(kEquippedItemLevel, ascending, lines, list);
            std::vector<float> sorted;
            for (const CharacterRow& row : list.Rows()) {
                sorted.push_back(SortValue(row.equippedItemLevel));
            }
            if (ascending) {
                EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
            } else {
                // Descending order is checked by reading it backwards. Equal neighbours pass in
                // both directions, so no particular order among ties is demanded.
                EXPECT_TRUE(std::is_sorted(sorted.rbegin(), sorted.rend()));
            }
            EXPECT_EQ(Column(lines, kCharacter), Names(list));
            EXPECT_EQ(lines.Cell(lines.LineCount() - 1, kNumber),
                      QString::number(input->size() - 1));
            // Sorting both joined lists takes the order out of the comparison, leaving only the
            // question whether the same rows are there the same number of times.
            std::vector<QString> before;
            for (const CharacterRow& row : *input) {
                before.push_back(row.characterName + u'|' + row.equippedItemLevel);
            }
            std::vector<QString> after;
            for (const CharacterRow& row : list.Rows()) {
                after.push_back(row.characterName + u'|' + row.equippedItemLevel);
            }
            std::sort(before.begin(), before.end());
            std::sort(after.begin(), after.end());
            EXPECT_EQ(after, before) << "every row once";
        }
    }
}

}  // namespace
