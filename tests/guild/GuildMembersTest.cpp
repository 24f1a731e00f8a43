/*
 * Checks how a guild's member answer becomes a GuildRoster and how a filter picks members out of
 * it. ReadGuildMembers takes the raw JSON text and gives no value when the answer as a whole is
 * unusable, while single bad entries are only counted in leftOut. Stored real answers are checked
 * by totals, made-up ones by their exact first member. KeptMembers then works on the member list
 * and returns indexes into it, so its order is tested through names.
 */
#include "guild/GuildMembers.h"

#include "support/QStringPrinter.h"

#include <QFile>

#include <gmock/gmock.h>

#include <map>

namespace {

using testing::ElementsAre;

// EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a value. A
// file that does not open therefore fails the test and yields an empty answer.
std::string RealAnswer(const char* file) {
    QFile answer(QStringLiteral(LUMENROOK_TEST_DATA "/realdata/guild/") + QString::fromUtf8(file));
    EXPECT_TRUE(answer.open(QIODevice::ReadOnly)) << file;
    return answer.readAll().toStdString();
}

// Looks at UTF-16 units. A character beyond 16 bits is stored as two surrogates, both above 0x7f,
// so it counts as well.
bool OutsideAscii(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0x7f; });
}

TEST(GuildMembersTest, ReadsEveryRealAnswer) {
    struct Case {
        const char* file;
        const char* guild;
        const char* realm;
        size_t members;
        int32_t lowestLevel;
        int32_t highestLevel;
        int atHighestLevel;
        // Members per rank. Ranks that nobody holds must be missing, because the whole map is
        // compared. The counts add up to members: for the first answer 1 + 4 + 5 + 21 + 561 + 381
        // + 25 = 998.
        std::map<int32_t, int> ranks;
        // How many members have a spec name; it is 0 for the 2011 answer, where every spec reads
        // as empty.
        int withSpec;
        int outsideAscii;
        const char* someName;  // a name outside ASCII, read from the answer's UTF-8
        int onOtherRealms;
        const char* otherRealm;  // a connected realm, or null
    };
    const Case cases[] = {
        {"guild-members-eu-archimonde-2016-legion.json",
         "ZeratoR TV",
         "Archimonde",
         998,
         3,
         110,
         583,
         {{0, 1}, {2, 4}, {3, 5}, {4, 21}, {6, 561}, {8, 381}, {9, 25}},
         736,
         319,
         "Dëdÿ",
         0,
         nullptr},
        {"guild-members-eu-sargeras-2019-bfa.json",
         "Remember My Duck",
         "Sargeras",
         81,
         22,
         120,
         47,
         {{0, 1}, {1, 1}, {2, 1}, {3, 6}, {5, 41}, {6, 7}, {7, 12}, {8, 5}, {9, 7}},
         78,
         11,
         "Ptîïilidàan",
         2,
         "Garona"},
        {"guild-members-us-saurfang-2015-wod.json",
         "Razors Edge",
         "Saurfang",
         330,
         1,
         100,
         96,
         {{0, 1}, {1, 16}, {2, 6}, {3, 2}, {4, 54}, {5, 23}, {6, 43}, {7, 117}, {9, 68}},
         225,
         16,
         "Tørn",
         0,
         nullptr},
        {"guild-members-us-illidan-2014-wod.json",
         "Blood Legion",
         "Illidan",
         606,
         1,
         100,
         128,
         {{0, 1}, {1, 4}, {2, 38}, {3, 18}, {4, 1}, {5, 18}, {6, 136}, {7, 299}, {8, 2}, {9, 89}},
         536,
         6,
         "Impìety",
         0,
         nullptr},
        {"guild-members-eu-defias-brotherhood-2015-wod.json",
         "Forgotten Legacy",
         "Defias Brotherhood",
         200,
         3,
         100,
         18,
         {{0, 1}, {4, 84}, {5, 115}},
         55,
         25,
         "Ørion",
         8,
         "Sporeggar"},
        {"guild-members-us-nazjatar-2011-cata.json",
         "RL BL",
         "Nazjatar",
         318,
         1,
         85,
         170,
         {{0, 1}, {1, 2}, {2, 3}, {3, 28}, {4, 12}, {5, 16}, {6, 129}, {7, 68}, {8, 55}, {9, 4}},
         0,
         16,
         "Låß",
         0,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::optional<GuildRoster> roster = ReadGuildMembers(RealAnswer(c.file));
        ASSERT_TRUE(roster.has_value());
        EXPECT_EQ(roster->name, QString::fromUtf8(c.guild));
        EXPECT_EQ(roster->realm, QString::fromUtf8(c.realm));
        EXPECT_EQ(roster->leftOut, 0);
        // Stops the test on a wrong count, since the totals below would then only repeat the same
        // failure.
        ASSERT_EQ(roster->members.size(), c.members);

        // Starts at the largest value so that the first member's level replaces it.
        int32_t lowest = INT32_MAX;
        int32_t highest = 0;
        std::map<int32_t, int> ranks;
        int withSpec = 0;
        int outsideAscii = 0;
        int onOtherRealms = 0;
        bool someNameRead = false;
        for (const GuildMember& member : roster->members) {
            lowest = std::min(lowest, member.level);
            highest = std::max(highest, member.level);
            ++ranks[member.rank];
            withSpec += member.specName.isEmpty() ? 0 : 1;
            outsideAscii += OutsideAscii(member.name) ? 1 : 0;
            someNameRead |= member.name == QString::fromUtf8(c.someName);
            if (member.realm != roster->realm) {
                ++onOtherRealms;
                // Where otherRealm is null, fromUtf8 gives a null string, so a member on an
                // unexpected realm fails here as well as in the count below.
                EXPECT_EQ(member.realm, QString::fromUtf8(c.otherRealm));
            }
            // A class or race that could not be read is 0, so at least 1 means the value was
            // found.
            EXPECT_GE(member.classId, 1);
            EXPECT_GE(member.raceId, 1);
        }
        EXPECT_EQ(lowest, c.lowestLevel);
        EXPECT_EQ(highest, c.highestLevel);
        EXPECT_EQ(std::count_if(roster->members.begin(), roster->members.end(),
                                [&c](const GuildMember& m) { return m.level == c.highestLevel; }),
                  c.atHighestLevel);
        EXPECT_EQ(ranks, c.ranks);
        EXPECT_EQ(withSpec, c.withSpec);
        EXPECT_EQ(outsideAscii, c.outsideAscii);
        EXPECT_TRUE(someNameRead) << c.someName;
        EXPECT_EQ(onOtherRealms, c.onOtherRealms);
    }
}

TEST(GuildMembersTest, TheFirstLegionMemberIsReadWhole) {
    const std::optional<GuildRoster> roster =
        ReadGuildMembers(RealAnswer("guild-members-eu-archimonde-2016-legion.json"));
    ASSERT_TRUE(roster.has_value());
    // The values run name, realm, rank, level, class, race, spec: rank 6, level 110, class 2, race
    // 10.
    EXPECT_EQ(roster->members.front(),
              (GuildMember{QStringLiteral("Tiddus"), QStringLiteral("Archimonde"), 6, 110, 2, 10,
                           QStringLiteral("Retribution")}));
}

TEST(GuildMembersTest, BrokenAnswers) {
    struct Case {
        const char* name;
        std::string answer;
        // Whether a roster comes back at all. An empty member list is still a roster, a missing
        // one is not.
        bool read;
        size_t members;
        // Entries dropped from an answer that was otherwise read.
        int leftOut;
        GuildMember first;  // when there is one
    };
    // The brackets are balanced, so nothing but the depth can make the reader refuse this.
    const std::string deep = std::string(2000, '[') + std::string(2000, ']');
    const std::string longName(300, 'a');
    // Numbers must be JSON numbers that fit: the level 4294967406 is 2^32 + 110 and reads as 0,
    // not as a wrapped 110, and 110.9 reads as 110. An unusable rank becomes -1, because 0 is a
    // real rank; an unusable level, class or race becomes 0. The raw strings pass \n and \r on as
    // JSON escapes, which turn into control characters only when parsed. Seven entries are left
    // out there: two that are not objects where one is needed, four with a bad name and one with a
    // bad realm.
    const Case cases[] = {
        {"empty", "", false, 0, 0, {}},
        {"not JSON", "<html>Guild not found</html>", false, 0, 0, {}},
        {"a root that is not an object", R"([{"members":[]}])", false, 0, 0, {}},
        {"no member list", R"({"name":"G","realm":"R"})", false, 0, 0, {}},
        {"a member count in place of the list", R"({"members":200})", false, 0, 0, {}},
        {"nested beyond the reader's limit", R"({"members":)" + deep + "}", false, 0, 0, {}},
        {"no members", R"({"members":[]})", true, 0, 0, {}},
        {"a member without a realm is on the guild's",
         R"({"realm":"R","members":[{"character":{"name":"A"},"rank":1}]})",
         true,
         1,
         0,
         {QStringLiteral("A"), QStringLiteral("R"), 1, 0, 0, 0, {}}},
        {"values of other types read as absent",
         R"({"realm":"R","members":[{"character":{"name":"A","realm":["X"],"level":"110",)"
         R"("class":{},"race":true,"spec":"Fury"},"rank":"3"}]})",
         true,
         1,
         0,
         {QStringLiteral("A"), QStringLiteral("R"), -1, 0, 0, 1, {}}},
        {"a level beyond 32 bits and a negative rank",
         R"({"realm":"R","members":[{"character":{"name":"A","level":4294967406},"rank":-2}]})",
         true,
         1,
         0,
         {QStringLiteral("A"), QStringLiteral("R"), -1, 0, 0, 0, {}}},
        {"members without a usable name or realm are left out",
         R"({"realm":"R","members":[5,{"character":5},{"character":{"name":""}},)"
         R"({"character":{"name":"A\nB"}},{"character":{"name":"Slug:A"}},)"
         R"({"character":{"name":")" +
             longName +
             R"("}},{"character":{"name":"C","realm":"X\r"}},)"
             R"({"character":{"name":"D","realm":"Y","level":110.9,"class":12,"race":10,)"
             R"("spec":{"name":"Havoc"}},"rank":9.0}]})",
         true,
         1,
         7,
         {QStringLiteral("D"), QStringLiteral("Y"), 9, 110, 12, 10, QStringLiteral("Havoc")}},
        {"the real character answer with its guild summary",
         RealAnswer("character-fields-guild-eu-defias-brotherhood-2015-wod.json"),
         false,
         0,
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<GuildRoster> roster = ReadGuildMembers(c.answer);
        ASSERT_EQ(roster.has_value(), c.read);
        // A refused answer has no roster to look into; the next case goes on.
        if (!roster) {
            continue;
        }
        EXPECT_EQ(roster->leftOut, c.leftOut);
        ASSERT_EQ(roster->members.size(), c.members);
        // Calling front on an empty vector is undefined, so the first member is compared only when
        // one is expected.
        if (c.members > 0) {
            EXPECT_EQ(roster->members.front(), c.first);
        }
    }
}

// Members are given out of order on purpose. Ranks ascend with the unknown rank -1 last; inside
// rank 4 the higher level comes first, so old at 120 leads, and alt precedes raider at the same
// level although it stands later in the list.
TEST(GuildMembersTest, TheFilterKeepsRanksAndLevelsInRankOrder) {
    const auto member = [](const char* name, int32_t rank, int32_t level) {
        GuildMember m;
        m.name = QString::fromUtf8(name);
        m.realm = QStringLiteral("R");
        m.rank = rank;
        m.level = level;
        return m;
    };
    const std::vector<GuildMember> members{
        member("low", 7, 100),      member("officer", 1, 110), member("raider", 4, 110),
        member("unknown", -1, 110), member("master", 0, 110),  member("alt", 4, 110),
        member("old", 4, 120),      member("recruit", 9, 110),
    };
    // Turns the returned indexes back into names, which keeps the order and makes a failure
    // readable.
    const auto names = [&members](const GuildFilter& filter) {
        QStringList kept;
        for (const size_t index : KeptMembers(members, filter)) {
            kept << members[index].name;
        }
        return kept;
    };
    EXPECT_THAT(names({}),
                ElementsAre("master", "officer", "old", "alt", "raider", "recruit", "unknown"))
        << "every rank by default, an unknown one last; level 110 and above";
    // With a rank range set, an unknown rank is never inside it, so unknown drops out here.
    EXPECT_THAT(names({GuildFilter::Ranks{0, 4}, 110}),
                ElementsAre("master", "officer", "old", "alt", "raider"));
    // Both ends of the range count, so 4 to 4 keeps exactly rank 4. A lowest level of 0 lifts the
    // level limit.
    EXPECT_THAT(names({GuildFilter::Ranks{4, 4}, 0}), ElementsAre("old", "alt", "raider"));
    EXPECT_THAT(names({GuildFilter::Ranks{5, 9}, 0}), ElementsAre("low", "recruit"));
    // Without a range all ranks pass, and 111 leaves only the member at level 120.
    EXPECT_THAT(names({std::nullopt, 111}), ElementsAre("old"));
}

}  // namespace
