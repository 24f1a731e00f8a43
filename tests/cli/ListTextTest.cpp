/*
 * Checks how list lines are turned into text, from the single record up to the whole document. The
 * record cases fix the separators, quoting and line ends with literal strings; the document tests
 * then build their expectation from those same records, so they check the composition and not the
 * quoting again. Link cells are compared with the addresses that ListLinks gives.
 */
#include "watch/ListText.h"

#include "lists/ListColumns.h"
#include "service/ServiceAddresses.h"
#include "watch/ListLinks.h"

#include <gmock/gmock.h>

namespace {

using ListText::Format;

struct RecordCase {
    const char* name;
    QStringList cells;
    Format format;
    const char* record;
};

TEST(ListTextTest, RecordsKeepOneLinePerLineAndQuoteAsCsvReadersExpect) {
    // The formats differ in how they keep a separator inside a cell. Tsv replaces each tab, CR and
    // LF with one blank, so "c\r\nd" gets two blanks; Csv keeps the characters and puts quotes
    // around the cell. An empty last cell still leaves its separator: {"a", ""} ends in a tab or a
    // comma.
    const std::vector<RecordCase> cases{
        {"plain tsv", {"a", "b c", ""}, Format::Tsv, "a\tb c\t\n"},
        {"tsv separators become blanks",
         {"a\tb", "c\r\nd", "e\nf"},
         Format::Tsv,
         "a b\tc  d\te f\n"},
        {"tsv keeps commas and quotes", {"a,b", "\"c\""}, Format::Tsv, "a,b\t\"c\"\n"},
        {"plain csv", {"a", "b c", ""}, Format::Csv, "a,b c,\r\n"},
        {"csv comma", {"a,b", "c"}, Format::Csv, "\"a,b\",c\r\n"},
        {"csv quote doubled", {"say \"hi\""}, Format::Csv, "\"say \"\"hi\"\"\"\r\n"},
        {"csv line ends",
         {"a\r\nb", "c\nd", "e\rf"},
         Format::Csv,
         "\"a\r\nb\",\"c\nd\",\"e\rf\"\r\n"},
        {"csv tab is plain", {"a\tb"}, Format::Csv, "a\tb\r\n"},
    };
    for (const RecordCase& c : cases) {
        EXPECT_EQ(ListText::Record(c.cells, c.format), QString::fromUtf8(c.record)) << c.name;
    }
}

TEST(ListTextTest, DocumentHasTheHeadersThenEachLineWithLinkAddresses) {
    ServiceAddresses::Configure(QStringLiteral("http://127.0.0.1:9"));
    ListLineModel lines;
    LineCells cells;
    cells[ListColumns::kNumber] = QStringLiteral("0");
    cells[ListColumns::kLocale] = QStringLiteral("en_GB");
    cells[ListColumns::kSlug] = QStringLiteral("draenor");
    cells[ListColumns::kRealm] = QStringLiteral("Draenor");
    cells[ListColumns::kCharacter] = QStringLiteral("Brightblade");
    cells[ListColumns::kDescription] = QStringLiteral("110 Holy, Paladin");
    // The link columns hold just a caption in the model; the text output must put an address in
    // its place.
    for (int column = ListColumns::kFirstLink; column <= ListColumns::kLastLink; ++column) {
        cells[static_cast<size_t>(column)] = QStringLiteral("OPEN");
    }
    lines.InsertLine(0, cells);

    const QStringList watch = ListText::LineCells(lines, 0, ListText::Links::Watch);
    const QStringList search = ListText::LineCells(lines, 0, ListText::Links::Search);
    // Fatal, because the loop below indexes both lists up to kCount.
    ASSERT_EQ(watch.size(), ListColumns::kCount);
    for (int column = 0; column < ListColumns::kCount; ++column) {
        const bool link = column >= ListColumns::kFirstLink;
        EXPECT_EQ(watch[column],
                  link ? ListLinks::WatchListLink(lines, 0, column) : lines.Cell(0, column));
        EXPECT_EQ(search[column],
                  link ? ListLinks::SearchListLink(lines, 0, column) : lines.Cell(0, column));
    }
    EXPECT_TRUE(watch[ListColumns::kFirstLink].startsWith(QStringLiteral("http://127.0.0.1:9/")));
    // The two kinds of link must differ, or the loop above could not tell whether the right one
    // was taken.
    EXPECT_NE(watch[ListColumns::kFirstLink], search[ListColumns::kFirstLink]);

    const QString csv = ListText::Document(lines, ListText::Links::Watch, Format::Csv);
    EXPECT_EQ(csv, ListText::Record(ListText::HeaderCells(), Format::Csv) +
                       ListText::Record(watch, Format::Csv));
    EXPECT_TRUE(csv.contains(QStringLiteral(",\"110 Holy, Paladin\",")));
    EXPECT_EQ(ListText::HeaderCells().front(), QStringLiteral("No."));
    EXPECT_EQ(ListText::HeaderCells().size(), ListColumns::kCount);
    // The service root is shared by the whole process, so the one set above must not stay for
    // later tests.
    ServiceAddresses::Configure({});
}

TEST(ListTextTest, NoLinesIsTheHeaderAlone) {
    const ListLineModel lines;
    EXPECT_EQ(ListText::Document(lines, ListText::Links::Search, Format::Tsv),
              ListText::Record(ListText::HeaderCells(), Format::Tsv));
}

}  // namespace
