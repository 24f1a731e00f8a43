/*
 * Checks the decisions behind the guild import without a window or a server: which realms are
 * offered and preselected, how the boxes become a filter, in which order members are shown and
 * which rows go into the import record. Each rule is called as a plain function on values built in
 * the test, so the tests share no state and can run in any order. Where many settings lead to
 * different choices, a table of cases runs through one loop, with SCOPED_TRACE naming the case
 * that failed.
 */
#include "guild/GuildImportRules.h"

#include "support/QStringPrinter.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Level and class stay empty, so comparing whole rows comes down to locale, realm and name.
CharacterRow Listed(const char* slug, const char* name) {
    CharacterRow row;
    row.locale = QStringLiteral("ko_KR");
    row.realmSlug = row.realmName = QString::fromUtf8(slug);
    row.characterName = QString::fromUtf8(name);
    return row;
}

// Only the labels in their order, so that a matcher can search them.
QStringList Labels(const GuildImportRules::RealmChoices& realms) {
    QStringList labels;
    for (const GuildImportRules::RealmChoice& choice : realms.choices) {
        labels << choice.label;
    }
    return labels;
}

TEST(GuildImportRulesTest, TheKoreanRealmsAndTheConfiguredOneAreOffered) {
    const GuildImportRules::RealmChoices korean = GuildImportRules::Realms({}, {});
    ASSERT_EQ(korean.choices.size(), 18u);
    EXPECT_EQ(korean.selected, 0);
    EXPECT_EQ(korean.choices[0].label, QStringLiteral("가로나"));
    EXPECT_TRUE(Labels(korean).contains(QStringLiteral("불타는-군단"))) << "as the search has it";
    for (const GuildImportRules::RealmChoice& choice : korean.choices) {
        EXPECT_EQ(choice.locale, QStringLiteral("ko_KR"));
        // A Korean realm is requested by the very text that is shown. It brings no known name and
        // slug pair, unlike a configured realm of another region.
        EXPECT_EQ(choice.realm, choice.label);
        EXPECT_THAT(choice.known, IsEmpty());
    }

    // One setting of the single-realm search and what the list makes of it: its length, the label
    // chosen and the realm sent with the request.
    struct Case {
        const char* name;
        int only1Realm;
        const char* region;
        const char* locale;
        const char* realm;
        const char* slug;
        size_t count;
        const char* selectedLabel;
        const char* requested;  // the realm the request takes
    };
    // A configured realm adds an entry, 18 + 1 = 19, only if the switch is on, a realm is given
    // and it is not one of the Korean ones. For those the slug is ignored: "azshara" is still
    // requested as "아즈샤라", and "불타는 군단" with a blank finds the hyphenated entry. An empty region
    // drops out of the label, as in "Area 52 (en_US)".
    const Case cases[] = {
        {"another region's realm comes first", 1, "Europe", "es_ES", "Sanguino", "sanguino", 19,
         "Sanguino (Europe, es_ES)", "sanguino"},
        {"a realm without a slug is asked by its name", 1, "", "en_US", "Area 52", "", 19,
         "Area 52 (en_US)", "Area 52"},
        {"a Korean realm is chosen among the eighteen", 1, "Korea", "ko_KR", "아즈샤라", "azshara",
         18, "아즈샤라", "아즈샤라"},
        {"in either spelling", 1, "Korea", "ko_KR", "불타는 군단", "burning-legion", 18,
         "불타는-군단", "불타는-군단"},
        {"a single realm switched off", 0, "Europe", "es_ES", "Sanguino", "sanguino", 18, "가로나",
         "가로나"},
        {"a single realm without a realm", 1, "Europe", "es_ES", "", "", 18, "가로나", "가로나"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        settings.only1Realm = c.only1Realm;
        settings.region = QString::fromUtf8(c.region);
        settings.locale = QString::fromUtf8(c.locale);
        settings.realm = QString::fromUtf8(c.realm);
        settings.slug = QString::fromUtf8(c.slug);
        const GuildImportRules::RealmChoices realms = GuildImportRules::Realms(settings, {});
        // Has to hold before the selected index is used on the vector below.
        ASSERT_EQ(realms.choices.size(), c.count);
        const GuildImportRules::RealmChoice& chosen =
            realms.choices[static_cast<size_t>(realms.selected)];
        EXPECT_EQ(chosen.label, QString::fromUtf8(c.selectedLabel));
        EXPECT_EQ(chosen.realm, QString::fromUtf8(c.requested));
    }

    Settings sanguino;
    sanguino.only1Realm = 1;
    sanguino.locale = QStringLiteral("es_ES");
    sanguino.realm = QStringLiteral("Sanguino");
    sanguino.slug = QStringLiteral("sanguino");
    // Copied, because the list is a temporary that is gone after this statement. A configured
    // realm from another region stands first, hence index 0.
    const GuildImportRules::RealmChoice configured =
        GuildImportRules::Realms(sanguino, {}).choices[0];
    EXPECT_EQ(configured.locale, QStringLiteral("es_ES"));
    // The pair links the realm's name to its slug, so that a member's realm can be given either
    // way.
    ASSERT_EQ(configured.known.size(), 1u);
    EXPECT_EQ(configured.known[0].name, QStringLiteral("Sanguino"));
    EXPECT_EQ(configured.known[0].slug, QStringLiteral("sanguino"));
}

TEST(GuildImportRulesTest, WithoutAConfiguredRealmTheWatchListsRealmIsChosen) {
    // Built from locale and realm together, since a row counts only if both fit.
    const auto row = [](const char* locale, const char* realm) {
        return GuildImportRules::WatchedRealm{QString::fromUtf8(locale), QString::fromUtf8(realm)};
    };
    Settings configured;
    configured.only1Realm = 1;
    configured.region = QStringLiteral("Europe");
    configured.locale = QStringLiteral("es_ES");
    configured.realm = QStringLiteral("Sanguino");
    struct Case {
        const char* name;
        Settings settings;
        std::vector<GuildImportRules::WatchedRealm> watched;
        const char* chosen;
    };
    // The realm with the most rows wins, 2 against 1 in the first case. On a tie "굴단" wins
    // although it was listed second, as the order of the realms decides and not that of the rows.
    // Two en_US rows count for nothing against one Korean row, even though the realm's name is a
    // Korean one. Without a usable row the first realm stays chosen.
    const std::vector<Case> cases{
        {"the realm most rows are on",
         {},
         {row("ko_KR", "헬스크림"), row("ko_KR", "불타는-군단"), row("ko_KR", "불타는-군단")},
         "불타는-군단"},
        {"of equals, the first in the table's order",
         {},
         {row("ko_KR", "헬스크림"), row("ko_KR", "굴단")},
         "굴단"},
        {"another region's rows count for no Korean realm",
         {},
         {row("en_US", "헬스크림"), row("en_US", "헬스크림"), row("ko_KR", "굴단")},
         "굴단"},
        {"no Korean row", {}, {row("es_ES", "Sanguino")}, "가로나"},
        {"a configured realm stays chosen",
         configured,
         {row("ko_KR", "굴단")},
         "Sanguino (Europe, es_ES)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GuildImportRules::RealmChoices realms =
            GuildImportRules::Realms(c.settings, c.watched);
        EXPECT_EQ(realms.choices[static_cast<size_t>(realms.selected)].label,
                  QString::fromUtf8(c.chosen));
    }
}

TEST(GuildImportRulesTest, TheRankBoxesMayBeGivenInEitherOrder) {
    using Ranks = GuildFilter::Ranks;
    // The full span sets no rank condition at all, which is different from a range of 0 to 9: that
    // would drop members whose rank is unknown.
    EXPECT_EQ(GuildImportRules::Filter(0, 9, 110).ranks, std::nullopt)
        << "every rank keeps members without one too";
    EXPECT_EQ(GuildImportRules::Filter(9, 0, 110).ranks, std::nullopt);
    // The smaller number becomes the first, so 4 and 1 give the range 1 to 4.
    EXPECT_EQ(GuildImportRules::Filter(4, 1, 110).ranks, (Ranks{1, 4}));
    EXPECT_EQ(GuildImportRules::Filter(0, 4, 110).ranks, (Ranks{0, 4}));
    // 0 to 0 is a real range for the top rank alone and must not be taken for "not set".
    EXPECT_EQ(GuildImportRules::Filter(0, 0, 1).ranks, (Ranks{0, 0}));
    EXPECT_EQ(GuildImportRules::Filter(0, 9, 85).minimumLevel, 85);
}

TEST(GuildImportRulesTest, EveryMemberIsShownWhateverTheFilterKeeps) {
    // Rank ascending, then level descending: d with rank 0 comes first, a and c share rank 2 and a
    // leads with 110 against 1, and b ends up last despite its level because its rank is unknown.
    // That gives the indices 3, 2, 0, 1, and d is shown even with level 0.
    std::vector<GuildMember> members(4);
    members[0].name = QStringLiteral("c");
    members[0].rank = 2;
    members[0].level = 1;
    members[1].name = QStringLiteral("b");
    members[1].rank = GuildMember::kUnknownRank;
    members[1].level = 110;
    members[2].name = QStringLiteral("a");
    members[2].rank = 2;
    members[2].level = 110;
    members[3].name = QStringLiteral("d");
    members[3].rank = 0;
    members[3].level = 0;
    EXPECT_THAT(GuildImportRules::ShownOrder(members), ElementsAre(3, 2, 0, 1));
}

// The record keeps what the guild brought into the list and still stands there: never the
// user's own lines, never those who left, whatever the answer to the question about them.
TEST(GuildImportRulesTest, TheRecordKeepsTheGuildsMembersInTheList) {
    const std::vector<CharacterRow> list{
        Listed("아즈샤라", "먼저온이"),  // brought by the last import
        Listed("아즈샤라", "새로온이"),  // checked now
        Listed("아즈샤라", "친구"),      // a member the user added, never checked
        Listed("아즈샤라", "떠난이"),    // brought before, no longer a member
        Listed("아즈샤라", "새로온이"),  // a second line of the same character
        Listed("헬스크림", "먼저온이"),  // another realm's character of the same name
    };
    // "지워진이" was imported and is still a member, but the user has taken the row off the list, so
    // it must not come back into the record.
    const std::vector<CharacterRow> earlier{Listed("아즈샤라", "먼저온이"),
                                            Listed("아즈샤라", "떠난이"),
                                            Listed("아즈샤라", "지워진이")};
    // "목록밖" is checked and a member, yet not on the list, so being checked alone does not record
    // it.
    const std::vector<CharacterRow> checked{Listed("아즈샤라", "새로온이"),
                                            Listed("아즈샤라", "목록밖")};
    const std::vector<CharacterRow> members{
        Listed("아즈샤라", "먼저온이"), Listed("아즈샤라", "새로온이"), Listed("아즈샤라", "친구"),
        Listed("아즈샤라", "지워진이"), Listed("아즈샤라", "목록밖")};
    const std::vector<CharacterRow> imported =
        GuildImportRules::ImportedRows(list, earlier, checked, members);
    // Two rows remain: the first was recorded earlier, the second is checked now. The repeated
    // line of the second character adds no further entry, and the namesake on the other realm is
    // not mistaken for the first.
    ASSERT_EQ(imported.size(), 2u);
    EXPECT_EQ(imported[0], list[0]);
    EXPECT_EQ(imported[1], list[1]);
    // With nothing recorded and nothing checked the result is empty, although three characters on
    // the list are members: membership alone does not make a row an imported one.
    EXPECT_THAT(GuildImportRules::ImportedRows(list, {}, {}, members), IsEmpty());
}

}  // namespace
