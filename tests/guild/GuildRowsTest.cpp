/*
 * Checks the step from guild members to rows of the character list. MemberRow turns one member
 * into a row, taking the locale and known realms from its second argument. RowsToAdd then picks
 * the rows that the list lacks, and LeftTheGuild finds listed characters that an earlier import
 * brought but that are members no longer. Both depend on what counts as the same character, which
 * SameCharacter decides from locale, realm and name without regard to case.
 */
#include "guild/GuildRows.h"

#include "support/QStringPrinter.h"

#include <QFile>

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Everything but name and realm is fixed, so a test changes just the fields it is about.
GuildMember Member(const char* name, const char* realm) {
    GuildMember member;
    member.name = QString::fromUtf8(name);
    member.realm = QString::fromUtf8(realm);
    member.rank = 3;
    member.level = 110;
    member.classId = 6;
    member.raceId = 10;
    member.specName = QStringLiteral("혈기");
    return member;
}

// Slug and realm name get the same text, so these rows do not show which of the two a comparison
// uses.
CharacterRow Listed(const char* locale, const char* slug, const char* name) {
    CharacterRow row;
    row.locale = QString::fromUtf8(locale);
    row.realmSlug = row.realmName = QString::fromUtf8(slug);
    row.characterName = QString::fromUtf8(name);
    return row;
}

TEST(GuildRowsTest, AMemberBecomesARowOfTheListsOnItsOwnRealm) {
    const CharacterRow row =
        MemberRow(Member("강철방벽", "아즈샤라"), {QStringLiteral("ko_KR"), {}});
    EXPECT_EQ(row.locale, QStringLiteral("ko_KR"));
    EXPECT_EQ(row.realmSlug, QStringLiteral("아즈샤라"));
    EXPECT_EQ(row.realmName, QStringLiteral("아즈샤라"));
    EXPECT_EQ(row.characterName, QStringLiteral("강철방벽"));
    EXPECT_EQ(row.level, QStringLiteral("110"));
    EXPECT_EQ(row.className, QStringLiteral("죽음의 기사"));
    EXPECT_EQ(row.raceName, QStringLiteral("블러드엘프"));
    EXPECT_EQ(row.specName, QStringLiteral("혈기"));
    EXPECT_EQ(row.artifactLevel, QString()) << "nothing read yet";
    // Kills start at -1, which keeps "not read yet" apart from a real count of 0.
    EXPECT_EQ(row.emeraldNightmareKills[0].mythic, -1);

    GuildMember young = Member("아기곰", "아즈샤라");
    young.level = 8;
    young.classId = 13;
    young.raceId = 23;
    young.specName.clear();
    const CharacterRow unknown = MemberRow(young, {QStringLiteral("ko_KR"), {}});
    EXPECT_EQ(unknown.level, QStringLiteral("8"));
    EXPECT_EQ(unknown.specName, QStringLiteral("???"));
    EXPECT_EQ(unknown.className, QStringLiteral("???"));
    EXPECT_EQ(unknown.raceName, QStringLiteral("???"));
}

TEST(GuildRowsTest, RealmsComeFromTheRealmTableOrTheKnownRealms) {
    struct Case {
        const char* locale;
        const char* realm;  // as the answer gives it
        std::vector<KnownRealm> known;
        const char* slug;
        const char* name;
    };
    const std::vector<KnownRealm> eu{
        {QStringLiteral("Sporeggar"), QStringLiteral("sporeggar")},
        {QStringLiteral("Defias Brotherhood"), QStringLiteral("defias-brotherhood")}};
    // For ko_KR the known realms are not used: hellscream is offered as a slug, yet the Korean
    // text stays. Elsewhere a known realm is matched whatever the case and gives both slug and
    // spelling, so "defias brotherhood" becomes "Defias Brotherhood". A realm that is not known,
    // or known with an empty slug, keeps the answer's text for both. The blank turns into a hyphen
    // for ko_KR but not for en_US.
    const Case cases[] = {
        // The Korean table writes the one realm with a blank with a hyphen, as the search does.
        {"ko_KR", "불타는 군단", {}, "불타는-군단", "불타는-군단"},
        {"ko_KR",
         "헬스크림",
         {{QStringLiteral("헬스크림"), QStringLiteral("hellscream")}},
         "헬스크림",
         "헬스크림"},
        {"", "굴단", {}, "굴단", "굴단"},
        {"en_GB", "Sporeggar", eu, "sporeggar", "Sporeggar"},
        {"en_GB", "defias brotherhood", eu, "defias-brotherhood", "Defias Brotherhood"},
        {"en_GB", "Zul'jin", eu, "Zul'jin", "Zul'jin"},
        {"en_GB",
         "Sporeggar",
         {{QStringLiteral("Sporeggar"), QString()}},
         "Sporeggar",
         "Sporeggar"},
        {"en_US", "불타는 군단", {}, "불타는 군단", "불타는 군단"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.realm);
        const CharacterRow row =
            MemberRow(Member("A", c.realm), {QString::fromUtf8(c.locale), c.known});
        EXPECT_EQ(row.realmSlug, QString::fromUtf8(c.slug));
        EXPECT_EQ(row.realmName, QString::fromUtf8(c.name));
        EXPECT_EQ(row.locale, QString::fromUtf8(c.locale));
    }
}

TEST(GuildRowsTest, AnImportAddsEachCharacterOnceAndOnlyWhenTheListLacksIt) {
    const std::vector<CharacterRow> list{Listed("ko_KR", "아즈샤라", "강철방벽"),
                                         Listed("en_GB", "sporeggar", "Ørion")};
    const std::vector<CharacterRow> rows{
        Listed("ko_KR", "아즈샤라", "강철방벽"),  // there already
        Listed("ko_KR", "헬스크림", "강철방벽"),  // another realm
        Listed("en_US", "아즈샤라", "강철방벽"),  // another locale
        Listed("en_GB", "Sporeggar", "øRION"),    // the same, whatever the case
        Listed("ko_KR", "굴단", "검은계약"),
        Listed("ko_KR", "굴단", "검은계약"),  // twice in the guild's rows
    };
    // Of the six rows, 0 and 3 are in the list and 5 repeats 4, which makes three already there.
    // Rows 1, 2 and 4 are added in their given order, so a repeat inside the import counts like
    // one found in the list.
    const GuildAddition addition = RowsToAdd(list, rows);
    EXPECT_EQ(addition.alreadyThere, 3);
    ASSERT_EQ(addition.added.size(), 3u);
    EXPECT_EQ(addition.added[0], rows[1]);
    EXPECT_EQ(addition.added[1], rows[2]);
    EXPECT_EQ(addition.added[2], rows[4]);
    // Ørion and øRION match, so case is ignored for letters outside ASCII too.
    EXPECT_TRUE(SameCharacter(rows[3], list[1]));
    EXPECT_FALSE(SameCharacter(rows[1], list[0]));

    // Texts that would run together into the same line do not make the same character.
    EXPECT_FALSE(SameCharacter(Listed("ko_KR", "a", "bc"), Listed("ko_KR", "ab", "c")));
}

TEST(GuildRowsTest, OnlyThoseTheLastImportBroughtCanHaveLeft) {
    const std::vector<CharacterRow> list{
        Listed("ko_KR", "아즈샤라", "남은사람"),
        Listed("ko_KR", "아즈샤라", "떠난사람"),
        Listed("ko_KR", "아즈샤라", "친구"),  // on the guild's realm, never imported
        Listed("ko_KR", "헬스크림", "떠난사람"),
    };
    const std::vector<CharacterRow> imported{Listed("ko_KR", "아즈샤라", "남은사람"),
                                             Listed("ko_KR", "아즈샤라", "떠난사람"),
                                             Listed("ko_KR", "아즈샤라", "지운사람")};
    const std::vector<CharacterRow> members{Listed("ko_KR", "아즈샤라", "남은사람"),
                                            Listed("ko_KR", "아즈샤라", "새사람")};
    // The result holds indexes into list. Only index 1 was imported, is still listed and is
    // missing from the members. Index 2 was never imported, and index 3 has the same name on
    // another realm. The imported character that is no longer in the list yields nothing.
    EXPECT_THAT(LeftTheGuild(list, imported, members), ElementsAre(1));
    // With no earlier import nobody can be said to have left, even though three listed characters
    // are not members.
    EXPECT_THAT(LeftTheGuild(list, {}, members), IsEmpty()) << "a first import";
    EXPECT_THAT(LeftTheGuild(list, imported, imported), IsEmpty());
}

}  // namespace
