/*
 * Covers what lies behind the realm settings: picking list items by text, the table of regions and
 * locales, filing the service's answers and copying dialog controls into a Settings record.
 * RealmJson and Answer build the service's JSON as text, FileRealmStatus takes it in, and EntryOf
 * or RealmNames reads it back by locale. Tests that file realms make their own RealmLists, so
 * nothing carries over between them. Within one store, filings add up until EmptyLocales is
 * called.
 */
#include "config/RealmLists.h"

#include "model/CharacterRow.h"

#include <gmock/gmock.h>

#include <string>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The arguments go in without JSON escaping. Callers can therefore pass escape sequences for the
// JSON reader to decode, but a bare quote in an argument would break the document.
std::string RealmJson(const std::string& name, const std::string& slug, const std::string& locale) {
    return R"({"type":"pve","population":"low","name":")" + name + R"(","slug":")" + slug +
           R"(","battlegroup":"격노","locale":")" + locale + R"(","timezone":"Asia/Seoul"})";
}

std::string Answer(const std::vector<std::string>& realms) {
    std::string answer = R"({"realms":[)";
    for (size_t i = 0; i < realms.size(); ++i) {
        // The comma goes before each element but the first, so an empty vector gives a valid empty
        // array.
        answer += (i == 0 ? "" : ",") + realms[i];
    }
    return answer + "]}";
}

TEST(RealmLists, SelectStringFindsAPrefixFromTheSecondItemOnAndWrapsToTheFirst) {
    // "azs" fits items 0 and 2, and 2 is expected: the search starts at the second item and tries
    // the first one last.
    const QStringList realms{QStringLiteral("Azshara"), QStringLiteral("Draenor"),
                             QStringLiteral("Azshara")};
    // The empty third item is there for the empty text. Every item begins with an empty text, so a
    // bare prefix test would select something where -1 is wanted.
    const QStringList korean{QStringLiteral("가로나"), QStringLiteral("아즈샤라"),
                             QStringLiteral("")};
    struct Case {
        const char* name;
        // A reference, also to the temporary list in the last row; binding it inside the braces
        // makes it live as long as the array.
        const QStringList& items;
        QString text;
        int selected;
    };
    const Case cases[] = {
        {"the first item matches only after the others", realms, QStringLiteral("azs"), 2},
        {"regardless of case", realms, QStringLiteral("DRAE"), 1},
        {"a whole name", korean, QStringLiteral("아즈샤라"), 1},
        {"wraps to the first", korean, QStringLiteral("가로"), 0},
        {"a longer text is no prefix", realms, QStringLiteral("Draenor2"), -1},
        {"empty text selects nothing, even an empty item", korean, QString(), -1},
        {"no items", QStringList(), QStringLiteral("a"), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SelectString(c.items, c.text), c.selected) << c.name;
    }
}

TEST(RealmLists, RegionsOfferTheirLocalesInListOrder) {
    EXPECT_THAT(RegionNames(), ElementsAre("US", "Europe", "Korea", "Taiwan", "China"));
    EXPECT_THAT(RegionLocales(0), ElementsAre("en_US", "es_MX", "pt_BR"));
    EXPECT_THAT(RegionLocales(1),
                ElementsAre("en_GB", "es_ES", "fr_FR", "ru_RU", "de_DE", "pt_PT", "it_IT"));
    EXPECT_THAT(RegionLocales(2), ElementsAre("ko_KR"));
    EXPECT_THAT(RegionLocales(3), ElementsAre("zh_TW"));
    EXPECT_THAT(RegionLocales(4), ElementsAre("zh_CN"));
    // An index of -1 asks for the locales of all regions, in region order: 3 + 7 + 1 + 1 + 1 = 13.
    EXPECT_EQ(RegionLocales(-1).size(), 13);
    EXPECT_EQ(RegionLocales(-1).front(), "en_US");
    EXPECT_EQ(RegionLocales(-1).back(), "zh_CN");
}

TEST(RealmLists, LocaleChoicesAndEntries) {
    const QStringList europe = RegionLocales(1);
    // de_DE is the fifth of Europe's locales, so index 4. A locale the region does not offer, or
    // none at all, gives the first item rather than -1, so something is selected.
    EXPECT_EQ(LocaleSelection(europe, QStringLiteral("de_DE")), 4);
    EXPECT_EQ(LocaleSelection(europe, QStringLiteral("ko_KR")), 0);
    EXPECT_EQ(LocaleSelection(europe, QString()), 0);

    EXPECT_EQ(LocaleEntryIndex(u"en_US"), 0);
    // Counted over the whole table: three American and seven European codes come before it. The
    // last index, 12, is that of zh_CN, so unknown codes share an entry with it.
    EXPECT_EQ(LocaleEntryIndex(u"ko_KR"), 10);
    // Exact codes only: anything else is the last entry.
    EXPECT_EQ(LocaleEntryIndex(u"KO_KR"), 12);
    EXPECT_EQ(LocaleEntryIndex(u""), 12);
}

TEST(RealmLists, RealmsAreFiledUnderTheirOwnLocale) {
    RealmLists lists;
    lists.FileRealmStatus(Answer({
        RealmJson("가로나", "garona", "ko_KR"),
        RealmJson("Aggra (Português)", "aggra-portugues", "pt_BR"),
        RealmJson("굴단", "gul-dan", "ko_KR"),
        RealmJson("Nowhere", "nowhere", "xx_XX"),
    }));

    const RealmLists::Entry korean = lists.EntryOf(u"ko_KR");
    EXPECT_TRUE(korean.downloaded);
    ASSERT_EQ(korean.realms.size(), 2u);
    // The fields are type, name, slug, battlegroup, locale and timezone. The population in the
    // answer has no place in the record.
    EXPECT_EQ(korean.realms[0],
              (RealmRecord{"pve", "가로나", "garona", "격노", "ko_KR", "Asia/Seoul"}));
    EXPECT_EQ(korean.realms[1].slug, "gul-dan");
    EXPECT_THAT(lists.RealmNames(u"pt_BR"), ElementsAre("Aggra (Português)"));
    // A code not in the table is filed under the last entry, with its own locale text.
    EXPECT_THAT(lists.RealmNames(u"zh_CN"), ElementsAre("Nowhere"));
    EXPECT_EQ(lists.EntryOf(u"zh_CN").realms[0].locale, "xx_XX");
    // The flag is kept for each locale: an answer that brings no realm for en_US leaves it unset
    // there.
    EXPECT_FALSE(lists.EntryOf(u"en_US").downloaded);

    // Filed again without emptying: the list holds every realm twice.
    lists.FileRealmStatus(Answer({RealmJson("가로나", "garona", "ko_KR")}));
    EXPECT_THAT(lists.RealmNames(u"ko_KR"), ElementsAre("가로나", "굴단", "가로나"));

    lists.EmptyLocales({QStringLiteral("ko_KR"), QStringLiteral("pt_BR")});
    EXPECT_THAT(lists.RealmNames(u"ko_KR"), IsEmpty());
    EXPECT_THAT(lists.RealmNames(u"pt_BR"), IsEmpty());
    // Emptying removes the realms but not the flag, so "downloaded, now empty" stays distinct from
    // "not yet downloaded".
    EXPECT_TRUE(lists.EntryOf(u"ko_KR").downloaded);
    EXPECT_THAT(lists.RealmNames(u"zh_CN"), ElementsAre("Nowhere"));
}

TEST(RealmLists, AnswersWithoutRealmsFileNothing) {
    // No realms member, an object in place of the array, an empty array, a root that is an array,
    // text that is not JSON, and nothing. Even the valid empty array leaves the flag unset: it
    // takes a filed realm, not just an answer, to set it.
    const char* const answers[] = {
        R"({"status":"ok"})", R"({"realms":{"name":"x"}})",
        R"({"realms":[]})",   "[1,2,3]",
        "not json",           "",
    };
    for (const char* answer : answers) {
        RealmLists lists;
        lists.FileRealmStatus(answer);
        for (const QString& locale : RegionLocales(-1)) {
            EXPECT_FALSE(lists.EntryOf(locale).downloaded) << answer;
            EXPECT_THAT(lists.RealmNames(locale), IsEmpty()) << answer;
        }
    }
}

TEST(RealmLists, OddRealmMembersReadAsTextOrNothing) {
    RealmLists lists;
    lists.FileRealmStatus(
        R"({"realms":[{"name":12,"slug":["a"],"locale":"ko_KR","type":null}, "text"]})");
    // The number 12 reads as its text, while the array, the null and the absent members read as
    // empty texts.
    EXPECT_EQ(lists.EntryOf(u"ko_KR").realms.at(0), (RealmRecord{"", "12", "", "", "ko_KR", ""}));
    // An element that is no object has no locale: the last entry, with empty texts.
    EXPECT_EQ(lists.EntryOf(u"zh_CN").realms.at(0), RealmRecord{});
}

TEST(RealmLists, TextsAreCutAndListsBounded) {
    // Must be no shorter than kLongestRowText: if that limit rose above 300, the name expected
    // below would be longer than the one sent.
    const std::string longName(300, 'n');
    std::vector<std::string> realms;
    // Five realms too many for one locale. The last one kept is "r" with the limit minus one, so
    // the surplus at the end is dropped and earlier realms are not pushed out.
    for (int i = 0; i < RealmLists::kMostRealmsPerLocale + 5; ++i) {
        realms.push_back(RealmJson(i == 0 ? longName : "r" + std::to_string(i), "s", "ko_KR"));
    }
    realms.push_back(RealmJson("last", "last", "en_GB"));
    RealmLists lists;
    lists.FileRealmStatus(Answer(realms));

    const RealmLists::Entry korean = lists.EntryOf(u"ko_KR");
    ASSERT_EQ(korean.realms.size(), static_cast<size_t>(RealmLists::kMostRealmsPerLocale));
    EXPECT_EQ(korean.realms.front().name, QString(kLongestRowText, u'n'));
    EXPECT_EQ(korean.realms.back().name,
              QString::fromStdString("r" + std::to_string(RealmLists::kMostRealmsPerLocale - 1)));
    // A full list does not keep the other locales from filling.
    EXPECT_THAT(lists.RealmNames(u"en_GB"), ElementsAre("last"));
}

// A realm whose name or slug would add a line to the settings file, or read back as another
// field of a watch list line, is not filed; the others are.
TEST(RealmLists, RealmsWhoseTextsWouldBreakALineAreNotFiled) {
    // Raw strings, so the first four put JSON escapes into the answer. They become control
    // characters only when it is parsed, so the check has to look at the decoded text. The other
    // four are plain text that contains a field label with its colon.
    const std::vector<std::string> texts{
        R"(Evil\r\nAPIKEY=attacker-key\r\nLOAD_LIST2=1)",
        R"(Evil\nx)",
        R"(Evil\rx)",
        R"(Evil\u0000x)",
        "Evil  Character:x",
        "Locale:x",
        "Slug:x",
        "Server:x",
    };
    // One good realm stands before the refused ones and one after, which shows that a refusal does
    // not end the filing. Each bad text is tried once as a name and once as a slug.
    std::vector<std::string> realms{RealmJson("가로나", "garona", "ko_KR")};
    for (const std::string& text : texts) {
        realms.push_back(RealmJson(text, "evil", "ko_KR"));
        realms.push_back(RealmJson("Evil", text, "ko_KR"));
    }
    realms.push_back(RealmJson("굴단", "gul-dan", "ko_KR"));
    RealmLists lists;
    lists.FileRealmStatus(Answer(realms));
    EXPECT_THAT(lists.RealmNames(u"ko_KR"), ElementsAre("가로나", "굴단"));
    EXPECT_EQ(lists.EntryOf(u"ko_KR").realms.at(1).slug, "gul-dan");
}

TEST(RealmLists, CopyControlsToRecord) {
    // Two realms, so index 1 is the last valid one and index 2 lies just past the list.
    RealmLists::Entry downloaded;
    downloaded.downloaded = true;
    downloaded.realms = {{"pve", "가로나", "garona", "", "ko_KR", ""},
                         {"pvp", "불타는 군단", "burning-legion", "", "ko_KR", ""}};
    const RealmLists::Entry notDownloaded;

    struct Case {
        const char* name;
        QString realm;
        int realmIndex;
        const RealmLists::Entry& entry;
        QString slug;  // afterwards; the record held "kept" before
    };
    // A slug is copied when the index lies in the list and the realm there has the name shown.
    // Index 0 with another name meets "가로나", so "kept" stays. In both rows with an empty realm
    // text the slug is cleared, with or without downloaded realms.
    const Case cases[] = {
        {"a downloaded realm gives its slug", QStringLiteral("불타는 군단"), 1, downloaded,
         QStringLiteral("burning-legion")},
        {"the stored realm after the list keeps the slug", QStringLiteral("아즈샤라"), 2,
         downloaded, QStringLiteral("kept")},
        {"nothing downloaded keeps the slug", QStringLiteral("가로나"), 0, notDownloaded,
         QStringLiteral("kept")},
        {"an item that no longer matches its realm keeps the slug", QStringLiteral("아즈샤라"), 0,
         downloaded, QStringLiteral("kept")},
        {"no realm selected clears the slug", QString(), -1, downloaded, QString()},
        {"an empty realm item clears the slug", QString(), 0, notDownloaded, QString()},
    };
    for (const Case& c : cases) {
        ConfigControls controls;
        controls.realm = c.realm;
        controls.realmIndex = c.realmIndex;
        Settings record;
        record.slug = QStringLiteral("kept");
        CopyControlsToRecord(controls, c.entry, record);
        EXPECT_EQ(record.realm, c.realm) << c.name;
        EXPECT_EQ(record.slug, c.slug) << c.name;
    }
}

TEST(RealmLists, CopyControlsTakesEveryOtherValueAsShown) {
    ConfigControls controls;
    controls.apiKey = QStringLiteral(" key ");
    controls.onlyMaxLevel = false;
    controls.checkKeystone = true;
    controls.loadList2 = true;
    controls.only1Realm = false;
    controls.quickSearch = true;
    controls.region = QStringLiteral("Europe");
    controls.locale = QStringLiteral("de_DE");
    // Starts with other values than the controls have, to show that they are overwritten.
    Settings record;
    record.only1Realm = 2;
    record.region = QStringLiteral("Korea");
    CopyControlsToRecord(controls, {}, record);

    // The controls' true and false become 1 and 0, and the key keeps its outer spaces. The records
    // are compared whole, so a field not set here must still equal that of a default Settings.
    Settings expected;
    expected.apiKey = QStringLiteral(" key ");
    expected.onlyMaxLevel = 0;
    expected.checkKeystone = 1;
    expected.loadList2 = 1;
    expected.only1Realm = 0;
    expected.quickSearch = 1;
    expected.region = QStringLiteral("Europe");
    expected.locale = QStringLiteral("de_DE");
    EXPECT_EQ(record, expected);
}

}  // namespace
