/*
 * Checks the web addresses opened from the link columns 9 to 12 of a list line. Each test writes
 * one line into the fixture's model with OneLine, asks SearchListLink or WatchListLink for a
 * column and compares the complete address, where an empty string means that nothing opens. The
 * search list builds Korean addresses from the realm's display name, while the watch list goes by
 * the line's locale and slug. The service root is shared beyond the fixture, so SetUp replaces it
 * and TearDown puts it back.
 */
#include "watch/ListLinks.h"

#include "service/ServiceAddresses.h"

#include <gmock/gmock.h>

#include <array>

namespace {

using ListLinks::SearchListLink;
using ListLinks::WatchListLink;

// 불타는 군단, 가나다 and 굴단 as UTF-8 percent escapes.
#define SPACED_LEGION "%EB%B6%88%ED%83%80%EB%8A%94%20%EA%B5%B0%EB%8B%A8"
// These are macros and not constants because neighbouring string literals are joined at compile
// time, which lets an address be written as ROOT "/..." GANADA. Each Korean syllable takes three
// escaped bytes.
#define GANADA "%EA%B0%80%EB%82%98%EB%8B%A4"
// Addresses are only compared here, never requested, so nothing has to listen at this root.
#define ROOT "http://127.0.0.1:1"

struct LinkCase {
    const char* locale;
    const char* slug;
    const char* realm;
    const char* name;
    int column;
    const char* address;
};

class ListLinksTest : public testing::Test {
protected:
    void SetUp() override {
        // The former root is kept because a test may configure another one in its body; TearDown
        // restores the value found here in either case.
        savedRoot_ = ServiceAddresses::Current().ServiceRoot();
        ServiceAddresses::Configure(QStringLiteral(ROOT));
    }
    void TearDown() override { ServiceAddresses::Configure(savedRoot_); }

    // A list of one line, line 0.
    const ListLineModel& OneLine(const char* locale, const char* slug, const char* realm,
                                 const char* name) {
        lines_.ClearLines();
        LineCells cells;
        cells[ListColumns::kLocale] = QString::fromUtf8(locale);
        cells[ListColumns::kSlug] = QString::fromUtf8(slug);
        cells[ListColumns::kRealm] = QString::fromUtf8(realm);
        cells[ListColumns::kCharacter] = QString::fromUtf8(name);
        lines_.InsertLine(0, cells);
        return lines_;
    }

    const ListLineModel& OneLine(const LinkCase& c) {
        return OneLine(c.locale, c.slug, c.realm, c.name);
    }

    ListLineModel lines_;
    QString savedRoot_;
};

TEST_F(ListLinksTest, SearchListLinksAreKoreanByRealmDisplayName) {
    // For the progress site the display name is looked up in a table: "불타는 군단" gives
    // burning-legion, while the hyphenated form and "노르간논" are not found and fall back to azshara.
    // The other sites take the name itself, percent-encoded. A slash becomes %2F, or it would
    // split the segment; & and # become %26 and %23, or they would cut the query value short.
    const LinkCase cases[] = {
        {"ko_KR", "불타는-군단", "불타는 군단", "가나다", 9,
         ROOT "/site/kr/wow/ko/character/" SPACED_LEGION "/" GANADA "/advanced"},
        {"ko_KR", "불타는-군단", "불타는 군단", "가나다", 10,
         ROOT "/progress/character/kr/burning-legion/" GANADA},
        {"ko_KR", "불타는-군단", "불타는 군단", "가나다", 11,
         ROOT "/gear/wow/gear/kr/" SPACED_LEGION "/" GANADA},
        {"ko_KR", "불타는-군단", "불타는 군단", "가나다", 12, ROOT "/logs/search/?term=" GANADA},
        // The search list knows that realm only by its spaced name.
        {"ko_KR", "", "불타는-군단", "Foo", 10, ROOT "/progress/character/kr/azshara/Foo"},
        {"ko_KR", "", "줄진", "Foo", 10, ROOT "/progress/character/kr/zul-jin/Foo"},
        {"ko_KR", "", "노르간논", "Foo", 10, ROOT "/progress/character/kr/azshara/Foo"},
        // Locale and slug cells play no part.
        {"en_US", "stormrage", "헬스크림", "Foo", 11,
         ROOT "/gear/wow/gear/kr/%ED%97%AC%EC%8A%A4%ED%81%AC%EB%A6%BC/Foo"},
        // Outside names stay one path segment and one query value.
        {"ko_KR", "", "a/b", "c", 9, ROOT "/site/kr/wow/ko/character/a%2Fb/c/advanced"},
        {"ko_KR", "", "x", "a/b c", 11, ROOT "/gear/wow/gear/kr/x/a%2Fb%20c"},
        {"ko_KR", "", "x", "a&b c#", 12, ROOT "/logs/search/?term=a%26b%20c%23"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.realm << " " << c.name << " column " << c.column);
        EXPECT_EQ(SearchListLink(OneLine(c), 0, c.column), QString::fromUtf8(c.address));
    }
}

TEST_F(ListLinksTest, WatchListLinksFollowTheLocale) {
    // The region comes from the whole locale, so pt_BR leads to us but pt_PT to eu. The language
    // is the part before the underscore with its case kept: KO_KR gives the region kr and the
    // language KO. An empty locale falls back to kr and leaves the language segment empty, hence
    // the double slash.
    const LinkCase cases[] = {
        {"en_US", "stormrage", "Stormrage", "Arthas", 9,
         ROOT "/site/us/wow/en/character/stormrage/Arthas/advanced"},
        {"en_US", "stormrage", "Stormrage", "Arthas", 10,
         ROOT "/progress/character/us/stormrage/Arthas"},
        {"en_US", "stormrage", "Stormrage", "Arthas", 11,
         ROOT "/gear/wow/gear/us/stormrage/Arthas"},
        {"en_US", "stormrage", "Stormrage", "Arthas", 12, ROOT "/logs/search/?term=Arthas"},
        {"ko_KR", "굴단", "굴단", "가나다", 9,
         ROOT "/site/kr/wow/ko/character/%EA%B5%B4%EB%8B%A8/" GANADA "/advanced"},
        {"ko_KR", "굴단", "굴단", "가나다", 11,
         ROOT "/gear/wow/gear/kr/%EA%B5%B4%EB%8B%A8/" GANADA},
        // Region of each locale.
        {"es_MX", "s", "", "n", 11, ROOT "/gear/wow/gear/us/s/n"},
        {"pt_BR", "s", "", "n", 11, ROOT "/gear/wow/gear/us/s/n"},
        {"pt_PT", "s", "", "n", 11, ROOT "/gear/wow/gear/eu/s/n"},
        {"it_IT", "s", "", "n", 10, ROOT "/progress/character/eu/s/n"},
        {"zh_TW", "s", "", "n", 9, ROOT "/site/tw/wow/zh/character/s/n/advanced"},
        {"zh_CN", "s", "", "n", 10, ROOT "/progress/character/cn/s/n"},
        {"KO_KR", "s", "", "n", 9, ROOT "/site/kr/wow/KO/character/s/n/advanced"},
        {"", "s", "", "n", 9, ROOT "/site/kr/wow//character/s/n/advanced"},
        // Names stay one segment.
        {"en_US", "s", "", "a/b c", 9, ROOT "/site/us/wow/en/character/s/a%2Fb%20c/advanced"},
        {"en_US", "s", "", "..", 12, ROOT "/logs/search/?term=.."},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << " " << c.slug << " column " << c.column);
        EXPECT_EQ(WatchListLink(OneLine(c), 0, c.column), QString::fromUtf8(c.address));
    }
}

TEST_F(ListLinksTest, WatchListProgressSlugIsPrepared) {
    // For Korea the slug is looked up in its hyphenated form, so "불타는-군단" is found while the same
    // slug with a blank falls back to azshara. A display name standing in for an empty slug has
    // its blank replaced before the lookup and is found. Elsewhere only apostrophes and blanks
    // change: "Mal'Ganis Two" becomes Mal-Ganis-Two with its capitals kept.
    const LinkCase cases[] = {
        // An empty slug takes the realm display name, in the table's form for Korea.
        {"ko_KR", "", "불타는 군단", "가나다", 10,
         ROOT "/progress/character/kr/burning-legion/" GANADA},
        {"ko_KR", "불타는-군단", "", "가나다", 10,
         ROOT "/progress/character/kr/burning-legion/" GANADA},
        {"ko_KR", "굴단", "", "n", 10, ROOT "/progress/character/kr/gul-dan/n"},
        // Korea gives every slug outside the table the default.
        {"ko_KR", "gul-dan", "굴단", "n", 10, ROOT "/progress/character/kr/azshara/n"},
        {"ko_KR", "불타는 군단", "", "n", 10, ROOT "/progress/character/kr/azshara/n"},
        // Elsewhere the slug stands, with hyphens for apostrophes and blanks.
        {"en_GB", "kel'thuzad", "", "n", 10, ROOT "/progress/character/eu/kel-thuzad/n"},
        {"de_DE", "argent dawn", "", "n", 10, ROOT "/progress/character/eu/argent-dawn/n"},
        {"en_US", "", "Mal'Ganis Two", "n", 10, ROOT "/progress/character/us/Mal-Ganis-Two/n"},
        // Only the progress link rewrites the slug.
        {"en_GB", "kel'thuzad", "", "n", 11, ROOT "/gear/wow/gear/eu/kel%27thuzad/n"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << " " << c.slug << " " << c.realm);
        EXPECT_EQ(WatchListLink(OneLine(c), 0, c.column), QString::fromUtf8(c.address));
    }
}

// URL handling resolves "." and ".." as steps within the path, so such a segment would lead to
// another page than the one meant. The link is then empty, and "..." is treated alike. Only the
// parts a link really uses count.
TEST_F(ListLinksTest, SegmentsOfDotsAloneOpenNothing) {
    struct Case {
        const char* locale;
        const char* slug;
        const char* realm;
        const char* name;
        std::array<bool, 4> searchOpens;  // columns 9 to 12
        std::array<bool, 4> watchOpens;
    };
    // In the fourth case the empty slug is no run of dots, so columns 9 and 11 open; column 10
    // falls back to the realm ".." and does not. The cases with ".." as language close only column
    // 9 of the watch list, the one address that contains the language.
    const Case cases[] = {
        // The combat log takes the name as a query value, where dots are only dots.
        {"ko_KR", ".", "아즈샤라", "..", {false, false, false, true}, {false, false, false, true}},
        // The search list goes by the realm's name, the watch list by its slug; the progress
        // site's Korean slugs come from a table.
        {"en_US",
         ".",
         "Stormrage",
         "Arthas",
         {true, true, true, true},
         {false, false, false, true}},
        {"ko_KR", "s", "...", "n", {false, true, false, true}, {true, true, true, true}},
        // A watch line without a slug takes the realm's name for the progress site.
        {"en_US", "", "..", "n", {false, true, false, true}, {true, false, true, true}},
        {"..", "s", "r", "n", {true, true, true, true}, {false, true, true, true}},
        {".._KR", "s", "r", "n", {true, true, true, true}, {false, true, true, true}},
        // Dots beside anything else stay a name.
        {"en_US", ".s.", "r..", ".n", {true, true, true, true}, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.locale << " " << c.slug << " " << c.realm << " " << c.name);
        const ListLineModel& lines = OneLine(c.locale, c.slug, c.realm, c.name);
        for (int column = 9; column <= 12; ++column) {
            // Column 9 is entry 0 of the expected arrays, column 12 entry 3.
            const size_t at = static_cast<size_t>(column - 9);
            EXPECT_EQ(!SearchListLink(lines, 0, column).isEmpty(), c.searchOpens[at]) << column;
            EXPECT_EQ(!WatchListLink(lines, 0, column).isEmpty(), c.watchOpens[at]) << column;
        }
    }
}

TEST_F(ListLinksTest, OnlyLinkColumnsOfExistingLinesOpenAnything) {
    const ListLineModel& lines = OneLine("en_US", "stormrage", "Stormrage", "Arthas");
    for (int column = 0; column <= 8; ++column) {
        EXPECT_EQ(SearchListLink(lines, 0, column), QString()) << column;
        EXPECT_EQ(WatchListLink(lines, 0, column), QString()) << column;
    }
    // The pairs fail for different reasons: column 13 is just past the last link column of a line
    // that exists, while 9 and 12 are link columns on lines that do not exist.
    for (const auto& [line, column] : {std::pair{0, 13}, {1, 9}, {-1, 12}}) {
        EXPECT_EQ(SearchListLink(lines, line, column), QString()) << line << " " << column;
        EXPECT_EQ(WatchListLink(lines, line, column), QString()) << line << " " << column;
    }
}

TEST_F(ListLinksTest, RealHostsTakeThePathsDirectly) {
    // Without a root the services are addressed at their own hosts, and the prefixes such as /site
    // or /gear that separate them under one root disappear. The region then also selects the host,
    // kr or us.
    ServiceAddresses::Configure({});
    const ListLineModel& korean = OneLine("ko_KR", "", "불타는 군단", "가나다");
    EXPECT_EQ(SearchListLink(korean, 0, 9),
              QStringLiteral("http://kr.battle.net/wow/ko/character/" SPACED_LEGION "/" GANADA
                             "/advanced"));
    // This call overwrites the line that `korean` refers to, so the Korean link has to be checked
    // before it.
    const ListLineModel& american = OneLine("en_US", "stormrage", "Stormrage", "Arthas");
    EXPECT_EQ(WatchListLink(american, 0, 9),
              QStringLiteral("http://us.battle.net/wow/en/character/stormrage/Arthas/advanced"));
    EXPECT_EQ(WatchListLink(american, 0, 10),
              QStringLiteral("http://www.wowprogress.com/character/us/stormrage/Arthas"));
    EXPECT_EQ(WatchListLink(american, 0, 11),
              QStringLiteral("http://www.askmrrobot.com/wow/gear/us/stormrage/Arthas"));
    EXPECT_EQ(WatchListLink(american, 0, 12),
              QStringLiteral("https://www.warcraftlogs.com/search/?term=Arthas"));
}

}  // namespace
