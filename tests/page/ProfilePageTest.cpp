/*
 * Tests how a downloaded character page is turned into a row, from single texts up to the whole
 * page. Small builders make the page texts, and tables of cases feed the partial readers: texts
 * between markers, the last update and values found by key. The value reader moves a position that
 * the next search starts from, which is why the order of the two item levels on the page matters.
 * The last tests run the whole-page readers on a row already filled with known values, so that
 * replaced and kept fields can be told apart.
 */
#include "page/ProfilePage.h"
#include "search/FoundCounters.h"

#include "support/QStringPrinter.h"

#include <gmock/gmock.h>

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Page text as the download builds it: every body line keeps its feed and gains "\r\n".
QString Page(std::initializer_list<const char*> lines) {
    // Page({"ab", "c"}) gives "ab\n\r\nc\n\r\n": the line's own feed stands just before the added
    // break, and the breaks are at 3 and 7.
    QString page;
    for (const char* line : lines) {
        page += Text(line) + QStringLiteral("\n\r\n");
    }
    return page;
}

// Index of the "\r\n" that ends line n of a page.
qsizetype LineEnd(const QString& page, int n) {
    // Starting at -1 lets the first search begin at index 0. The page must have a line n, because
    // a failed search also gives -1 and the next one would begin at the front again.
    qsizetype at = -1;
    for (int i = 0; i <= n; ++i) {
        at = page.indexOf(QStringLiteral("\r\n"), at + 1);
    }
    return at;
}

struct TextsCase {
    const char* what;
    const char* page;
    const char* level;
    const char* race;
    const char* specialisation;
    const char* className;
};

class PageTexts : public testing::TestWithParam<TextsCase> {};

// A field that runs on for a megabyte would be laid out whole in its list cell on every
// repaint; every text read between two markers stops after a line's worth.
TEST(PageFields, TextsBetweenMarkersAreCutToALinesWorth) {
    // One character repeated makes any cut of the same length equal, so a single expected string
    // serves for four fields.
    const QString longText(1000000, u'가');
    const QString line = longText.left(kLongestRowText);
    const QString page =
        QStringLiteral("마지막 업데이트: ") + longText + QStringLiteral("\n\r\n") +
        QStringLiteral("<span class=\"level\"><strong>110</strong> <a class=\"race\">") + longText +
        QStringLiteral("</a><a class=\"spec tip\">") + longText +
        QStringLiteral("</a><a class=\"class\">") + longText + QStringLiteral("</a>\n\r\n") +
        QStringLiteral("\t\"averageItemLevelEquipped\": ") + longText + QStringLiteral(",\n\r\n");
    CharacterRow row;
    ASSERT_TRUE(ReadPageFields(page, row));
    EXPECT_EQ(row.level, QStringLiteral("110"));
    for (const QString& field : {row.lastUpdated, row.raceName, row.specName, row.className}) {
        EXPECT_EQ(field, line);
    }
    // The value begins with the blank behind the colon, and that blank counts towards the limit,
    // so one character less of the long text fits than in the other fields.
    EXPECT_EQ(row.equippedItemLevel, (u' ' + longText).left(kLongestRowText));
}

// The text is taken as it stands from the first start marker, so "110 " keeps its trailing blank
// and a second race or level is ignored. Closing tags ahead of the start marker must not end the
// text.
TEST_P(PageTexts, AreReadBetweenTheirMarkers) {
    const TextsCase& c = GetParam();
    CharacterRow row;
    ReadPageTexts(Text(c.page), row);
    EXPECT_EQ(row.level, Text(c.level));
    EXPECT_EQ(row.raceName, Text(c.race));
    EXPECT_EQ(row.specName, Text(c.specialisation));
    EXPECT_EQ(row.className, Text(c.className));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageTexts,
    testing::Values(
        TextsCase{"AllMarkers",
                  "<span class=\"level\"><strong>110</strong></span> <a class=\"race\">오크</a> "
                  "<a class=\"spec tip\">무기</a> <a class=\"class\">전사</a>",
                  "110", "오크", "무기", "전사"},
        TextsCase{"NoMarkers", "<html></html>", "???", "???", "???", "???"},
        TextsCase{"NoEndMarkers",
                  "<span class=\"level\"><strong>110 class=\"race\">오크 class=\"spec tip\">무기 "
                  "class=\"class\">전사",
                  "", "", "", ""},
        TextsCase{"FirstMarkerWinsAndEndIsSearchedBehindIt",
                  "</a></strong> class=\"race\">오크</a> class=\"race\">인간</a> "
                  "<span class=\"level\"><strong>110 </strong><strong>99</strong>",
                  "110 ", "오크", "???", "???"}),
    [](const testing::TestParamInfo<TextsCase>& info) { return std::string(info.param.what); });

// An empty expected text means that the marker was found without a usable date behind it; a page
// without the marker gives the fixed Korean text instead.
struct LastUpdateCase {
    const char* what;
    QString page;
    const char* lastUpdated;
};

class LastUpdate : public testing::TestWithParam<LastUpdateCase> {};

TEST_P(LastUpdate, RunsToTheEndOfItsBodyLine) {
    CharacterRow row;
    // The old value shows that a failed reading replaces what the row held and does not leave a
    // stale date behind.
    row.lastUpdated = QStringLiteral("old");
    ReadLastUpdate(GetParam().page, row);
    EXPECT_EQ(row.lastUpdated, Text(GetParam().lastUpdated));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LastUpdate,
    testing::Values(LastUpdateCase{"DateEndsItsLine",
                                   Page({"<div>마지막 업데이트: 2017/03/14 21:07", "</div>"}),
                                   "2017/03/14 21:07"},
                    LastUpdateCase{"MarkerEndsItsLine", Page({"마지막 업데이트: ", "2017"}), ""},
                    LastUpdateCase{"NoMarker", Page({"마지막 업데이트:2017"}), "알수 없음"},
                    // A body without any line feed: only the added "\r\n" follows the date.
                    LastUpdateCase{"BodyWithoutFeed", Text("마지막 업데이트: 2017/03/14\r\n"), ""},
                    LastUpdateCase{"PlainTextWithFeed", Text("마지막 업데이트: 2017/03/14\nrest"),
                                   "2017/03/14"}),
    [](const testing::TestParamInfo<LastUpdateCase>& info) {
        return std::string(info.param.what);
    });

// The quotes are part of the key, so it matches the whole name as the page writes it.
const QString kEquipped = QStringLiteral("\"averageItemLevelEquipped\"");

struct ValueCase {
    const char* what;
    QString page;
    int startLine;  // the search starts behind this line; -1 for the start of the page
    const char* value;
    int foundLine;  // the line whose end the position moves to; -1 for no move
};

class PageValue : public testing::TestWithParam<ValueCase> {};

// The position goes in as the place to search from and comes out at the "\r\n" that ends the line
// with the key. It moves there even when no value can be cut from that line, but stays put when
// the key or the line break is missing. The value keeps its leading blank and leaves out the
// comma: ": 871," gives " 871". A tab is no blank, so the indentation of a line does not start the
// value.
TEST_P(PageValue, RunsFromTheLinesFirstBlankToTheComma) {
    const ValueCase& c = GetParam();
    // Starting at a line's end, not behind it, means that the next line is seen with the "\r\n"
    // before it.
    const qsizetype start = c.startLine < 0 ? 0 : LineEnd(c.page, c.startLine);
    qsizetype position = start;
    EXPECT_EQ(ReadPageValue(c.page, kEquipped, position), Text(c.value));
    EXPECT_EQ(position, c.foundLine < 0 ? start : LineEnd(c.page, c.foundLine));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageValue,
    testing::Values(
        ValueCase{"BlankToComma", Page({"var s = {", "\t\t\"averageItemLevelEquipped\": 871,"}), -1,
                  " 871", 1},
        ValueCase{"BlankBeforeTheKey", Page({"{ \"averageItemLevelEquipped\": 871, \"x\": 1 }"}),
                  -1, " \"averageItemLevelEquipped\": 871", 0},
        // Without a blank the value runs from the line's start, which is the "\r\n" that
        // ended the line before, through the comma.
        ValueCase{"NoBlank", Page({"<p>", "\"averageItemLevelEquipped\":871,"}), -1,
                  "\r\n\"averageItemLevelEquipped\":871,", 1},
        ValueCase{"NoCommaBehindTheKey", Page({"a, \"averageItemLevelEquipped\": 871"}), -1, "", 0},
        ValueCase{"BlankOnlyBehindTheComma", Page({"\"averageItemLevelEquipped\":871,\tx y"}), -1,
                  "", 0},
        ValueCase{"KeyMissing", Page({"\"averageItemLevelBest\": 875,", "x"}), 0, "", -1},
        ValueCase{"StartsBehindTheGivenLine",
                  Page({"\"averageItemLevelEquipped\": 1,", "\"averageItemLevelEquipped\": 2,"}), 0,
                  " 2", 1},
        ValueCase{"TextWithoutLineBreak", Text("\"averageItemLevelEquipped\": 871,"), -1, "", -1}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.what); });

// The page is 35 characters long with its "\r\n" at 33. Both 35 and 135 count as beyond the text,
// so the search restarts at 0, finds the value and leaves the position at 33.
TEST(PageValue, PositionBeyondTheTextStartsAtTheBeginning) {
    const QString page = Page({"\"averageItemLevelEquipped\": 871,"});
    for (qsizetype beyond : {page.size(), page.size() + 100}) {
        qsizetype position = beyond;
        EXPECT_EQ(ReadPageValue(page, kEquipped, position), QStringLiteral(" 871"));
        EXPECT_EQ(position, LineEnd(page, 0));
    }
}

struct ItemLevelsCase {
    const char* what;
    QString page;
    const char* equipped;
    const char* best;
};

class ItemLevels : public testing::TestWithParam<ItemLevelsCase> {};

// The second search starts where the first one left the position. After a hit that is the end of
// the equipped line, so a best level before it or on the same line is not found and reads as
// empty. Without the equipped key the position has not moved, and the best level is still found
// from the start.
TEST_P(ItemLevels, BestIsLookedForBehindTheEquippedLine) {
    CharacterRow row;
    // A missing item level is no failure: the reading returns true for each of these pages.
    ASSERT_TRUE(ReadPageFields(GetParam().page, row));
    EXPECT_EQ(row.equippedItemLevel, Text(GetParam().equipped));
    EXPECT_EQ(row.bestItemLevel, Text(GetParam().best));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ItemLevels,
    testing::Values(
        ItemLevelsCase{
            "EquippedThenBest",
            Page({"\t\"averageItemLevelEquipped\": 871,", "\t\"averageItemLevelBest\": 875,"}),
            " 871", " 875"},
        ItemLevelsCase{
            "BestBeforeEquipped",
            Page({"\t\"averageItemLevelBest\": 875,", "\t\"averageItemLevelEquipped\": 871,"}),
            " 871", ""},
        ItemLevelsCase{"BothOnOneLine",
                       Page({"{\"averageItemLevelEquipped\": 871, \"averageItemLevelBest\": 875,"}),
                       " 871", ""},
        ItemLevelsCase{"EquippedMissing", Page({"x", "\t\"averageItemLevelBest\": 875,"}), "",
                       " 875"}),
    [](const testing::TestParamInfo<ItemLevelsCase>& info) {
        return std::string(info.param.what);
    });

// The values differ from what the test pages hold, so a field that was wrongly kept or wrongly
// replaced shows up in a comparison. Boss 19 and the keystone clears are filled because the
// readers are expected to overwrite them.
CharacterRow KnownRow() {
    CharacterRow row;
    row.locale = QStringLiteral("ko_KR");
    row.realmSlug = Text("아즈샤라");
    row.realmName = Text("아즈샤라");
    row.characterName = Text("가로쉬");
    row.level = QStringLiteral("100");
    row.artifactLevel = QStringLiteral("54");
    KillsAt(row, 19) = BossKills{9, 9, 9, 9};
    row.keystoneClears = KeystoneClears{12, 4, 0, 0};
    return row;
}

struct ErrorCase {
    const char* what;
    const char* page;
    bool found;
};

class ErrorMarker : public testing::TestWithParam<ErrorCase> {};

// The search for the marker begins at index 1, so a page that starts with "server-error" is still
// read as a character, and a second marker further on turns it down. A page turned down must leave
// both the row and the character count as they were.
TEST_P(ErrorMarker, OnlyCountsBehindTheFirstCharacter) {
    const CharacterRow before = KnownRow();
    CharacterRow row = before;
    FoundCounters counters;
    EXPECT_EQ(ReadProfilePage(Text(GetParam().page), row, counters), GetParam().found);
    EXPECT_EQ(counters.characters, GetParam().found ? 1 : 0);
    if (!GetParam().found) {
        EXPECT_EQ(row, before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorMarker,
    testing::Values(ErrorCase{"AtTheStart", "server-error<span class=\"level\"><strong>", true},
                    ErrorCase{"Later", "<div class=\"server-error\">", false},
                    ErrorCase{"AtTheStartAndLater", "server-error server-error", false}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.what); });

TEST(ReadProfilePage, CountsLevel110OnlyForExactly110) {
    // One set of counters serves all four pages, so the totals add up over the calls.
    FoundCounters counters;
    for (const char* page : {"<span class=\"level\"><strong>110</strong>",
                             "<span class=\"level\"><strong>110 </strong>",
                             "<span class=\"level\"><strong>109</strong>", "<html></html>"}) {
        CharacterRow row;
        EXPECT_TRUE(ReadProfilePage(Text(page), row, counters)) << page;
    }
    EXPECT_EQ(counters.characters, 4);
    EXPECT_EQ(counters.level110, 1);
}

TEST(ReadProfilePage, FillsThePageFieldsAndClearsTheKeystones) {
    const QString page = Page({
        "<span class=\"level\"><strong>110</strong></span> <a class=\"race\">오크</a>",
        "마지막 업데이트: 2017/03/14 21:07",
        "\"averageItemLevelEquipped\": 871,",
        "\"averageItemLevelBest\": 875,",
        "{ \"굴단\", nLfrKills: 3, nKills: 2, nHeroicKills: 1, nMythicKills: 0 }",
    });
    // Starting from the known row keeps the locale, realm, name and artifact level in the
    // expectation: reading a page must not touch them.
    CharacterRow expected = KnownRow();
    expected.level = QStringLiteral("110");
    expected.raceName = Text("오크");
    // The page has no specialisation or class marker, so both fields get the text for a missing
    // one.
    expected.specName = QStringLiteral("???");
    expected.className = QStringLiteral("???");
    expected.lastUpdated = QStringLiteral("2017/03/14 21:07");
    expected.equippedItemLevel = QStringLiteral(" 871");
    expected.bestItemLevel = QStringLiteral(" 875");
    // Bosses the page does not name go back to the default kills, whatever the row held before.
    for (int boss = 0; boss < 19; ++boss) {
        KillsAt(expected, boss) = BossKills{};
    }
    KillsAt(expected, 19) = BossKills{3, 2, 1, 0};
    expected.read.bosses = (1u << 20) - 1;  // every boss read, named on the page or not

    // The refresh's reading keeps the keystone clears and counts nothing.
    CharacterRow refreshed = KnownRow();
    ASSERT_TRUE(ReadPageFields(page, refreshed));
    EXPECT_EQ(refreshed, expected);

    CharacterRow found = KnownRow();
    FoundCounters counters;
    ASSERT_TRUE(ReadProfilePage(page, found, counters));
    // This is the one field in which the two readings differ: the known row's {12, 4, 0, 0}
    // becomes zeros here but survived the refresh above.
    expected.keystoneClears = KeystoneClears{0, 0, 0, 0};
    EXPECT_EQ(found, expected);
    EXPECT_EQ(counters.characters, 1);
    EXPECT_EQ(counters.level110, 1);
}

}  // namespace
