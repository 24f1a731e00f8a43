/*
 * Checks how a character's JSON profile becomes a CharacterDetail, and how a detail is filled from
 * a list row. Sample answers from the test data folder are compared with expected values;
 * documents built in the tests cover absent members, refused input and size limits. ParseProfile
 * writes into a detail that the caller owns and returns whether it accepted the document. A
 * refusal leaves the detail as it was, so what CopyFromRow put there survives a bad answer.
 */
#include "detail/CharacterDetail.h"

#include "support/SeoulTimeZone.h"

#include <QFile>

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

// The path is joined by the compiler, so LUMENROOK_TEST_DATA must be a string literal. EXPECT is
// used because ASSERT cannot stand in a function that returns a value. If the file does not open,
// the result is empty, and ParseProfile then refuses it.
std::string RealAnswer(const char* name) {
    QFile file(QStringLiteral(LUMENROOK_TEST_DATA "/realdata/character/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The braces fill TalentEntry by position, so the order here must follow the order of its fields.
TalentEntry Talent(int selected, const char* name, const char* role, const char* talent,
                   const char* classCode, const char* spec) {
    return {selected, Text(name), Text(role), Text(talent), Text(classCode), Text(spec)};
}

// Texts are compared character by character, so item levels and stats are written here exactly as
// the detail should show them.
struct RealCase {
    const char* file;
    const char* name;
    const char* realm;
    const char* battlegroup;
    const char* honorableKills;
    const char* achievementPoints;
    const char* thumbnail;
    const char* averageItemLevel;
    const char* equippedItemLevel;
    const char* artifactLevel;
    const char* lastModified;
    int32_t hasOffHand;
    std::vector<TalentEntry> talents;
    const char* crit;
    const char* mainHandDmgMin;
    const char* lastRaid;
    size_t lastRaidBosses;
    DetailBoss lastRaidFirstBoss;
};

TEST(ParseProfile, ReadsTheRealAnswers) {
    // The expected lastModified texts name no time zone and so fit one zone only. This is set up
    // before the first parse and lives to the end of the test.
    SeoulTimeZone zone;
    // Stat texts have no common number format: "34118.0" and "32231" are both expected, so passing
    // stats through one format would break a row. The average item level is a whole number, while
    // the equipped one has two decimals. The fourth talent slot has empty texts but still carries
    // the class code.
    const std::vector<RealCase> cases{
        {"legion-hunter-raw.json",
         "Zopps",
         "Kil'jaeden",
         "Bloodlust",
         "10791",
         "15370",
         "kiljaeden/244/77861108-avatar.jpg",
         "907",
         "906.75",
         "45",
         "2017-05-04 14:05:06",
         0,
         {Talent(1, "Beast Mastery", "DPS", "2001001", "Y", "a"),
          Talent(0, "Survival", "DPS", "1201111", "Y", "b"),
          Talent(0, "Marksmanship", "DPS", "2002102", "Y", "Z"),
          // the service's fourth element names no specialisation: an empty slot
          Talent(0, "", "", "", "Y", "")},
         "31.542501000000001",
         "34118.0",
         "The Nighthold",
         10,
         {Text("Skorpyron"), {0, 5, 12, 4}}},
        {"legion-rogue-dual-wield.json",
         "Ginchey",
         "Kil'jaeden",
         "Bloodlust",
         "2035",
         "11880",
         "kiljaeden/36/106335780-avatar.jpg",
         "907",
         "902.94",
         "43",
         "2017-05-14 11:56:09",
         1,
         {Talent(1, "Assassination", "DPS", "0021000", "c", "a"),
          Talent(0, "Subtlety", "DPS", "1102100", "c", "b"),
          Talent(0, "Outlaw", "DPS", "0002111", "c", "Z"), Talent(0, "", "", "", "c", "")},
         "27.300000000000001",
         "32231",
         "The Nighthold",
         10,
         {Text("Skorpyron"), {1, 6, 5, 2}}},
        // ten talent elements, of which the first four are kept; kills the service left out
        // read as 0
        {"legion-warrior-trimmed.json",
         "Drinian",
         "Norgannon",
         "Vindication",
         "4259",
         "18040",
         "norgannon/249/107811065-avatar.jpg",
         "879",
         // 13994 / 16 is the exact tie 874.625, which "%.2f" rounds to the even 874.62
         "874.62",
         "41",
         "2017-05-15 05:44:52",
         1,
         {Talent(1, "Protection", "TANK", "0122101", "Z", "b"),
          Talent(0, "Fury", "DPS", "1222222", "Z", "Z"),
          Talent(0, "Arms", "DPS", "0100110", "Z", "a"), Talent(0, "", "", "", "Z", "")},
         "10.895",
         "50571",
         "Blackwing Lair",
         1,
         {Text("Nefarian"), {0, 10, 0, 0}}},
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.file);
        // A new detail for each file, so a value left from the previous answer cannot hide a
        // missing one.
        CharacterDetail detail;
        ASSERT_TRUE(ParseProfile(RealAnswer(c.file), detail));
        EXPECT_EQ(detail.name, Text(c.name));
        EXPECT_EQ(detail.realm, Text(c.realm));
        EXPECT_EQ(detail.level, QStringLiteral("110"));
        EXPECT_EQ(detail.battlegroup, Text(c.battlegroup));
        EXPECT_EQ(detail.honorableKills, Text(c.honorableKills));
        EXPECT_EQ(detail.achievementPoints, Text(c.achievementPoints));
        EXPECT_EQ(detail.thumbnail, Text(c.thumbnail));
        EXPECT_EQ(detail.averageItemLevel, Text(c.averageItemLevel));
        EXPECT_EQ(detail.equippedItemLevel, Text(c.equippedItemLevel));
        EXPECT_EQ(detail.artifactLevel, Text(c.artifactLevel));
        EXPECT_EQ(detail.lastModified, Text(c.lastModified));
        EXPECT_EQ(detail.hasOffHand, c.hasOffHand);
        // Compares the number of slots as well as their content, so each row lists four entries,
        // the empty one included.
        EXPECT_THAT(detail.talents, testing::ElementsAreArray(c.talents));
        EXPECT_EQ(detail.StatText(Stat::Crit), Text(c.crit));
        EXPECT_EQ(detail.StatText(Stat::MainHandDmgMin), Text(c.mainHandDmgMin));
        EXPECT_EQ(detail.keystoneClears, KeystoneClears{});
        // Stops the test here if there are no raids, because front and back are undefined on an
        // empty vector. The boss count is asserted for the same reason before the first boss is
        // read.
        ASSERT_FALSE(detail.raids.empty());
        EXPECT_EQ(detail.raids.front().name, QStringLiteral("Molten Core"));
        EXPECT_EQ(detail.raids.back().name, Text(c.lastRaid));
        ASSERT_EQ(detail.raids.back().bosses.size(), c.lastRaidBosses);
        EXPECT_EQ(detail.raids.back().bosses.front(), c.lastRaidFirstBoss);
    }
}

TEST(ParseProfile, KeepsEveryStatInItsPlace) {
    CharacterDetail detail;
    ASSERT_TRUE(ParseProfile(RealAnswer("legion-rogue-dual-wield.json"), detail));
    // Each text stands at the index its stat has in detail.stats, and kStatMembers names the stat
    // at that index when a comparison fails. A new stat needs its text at the matching place in
    // this list.
    const std::vector<const char*> expected{"3425520",
                                            "8478",
                                            "33469",
                                            "5003",
                                            "57092",
                                            "27.300000000000001",
                                            "6920",
                                            "0",
                                            "0",
                                            "1986",
                                            "5.2960000000000003",
                                            "129.43000000000001",
                                            "9743",
                                            "1.7",
                                            "4871",
                                            "10.254737",
                                            "5.1273679999999997",
                                            "1.7",
                                            "0",
                                            "27.300000000000001",
                                            "6920",
                                            "2380",
                                            "16.328793999999998",
                                            "0",
                                            "3",
                                            "0",
                                            "0",
                                            "0",
                                            "32231",
                                            "37877",
                                            "1.6930000000000001",
                                            "20705.09",
                                            "16115",
                                            "18938",
                                            "1.6930000000000001",
                                            "10352.317999999999"};
    // Must hold before the loop, which uses positions in expected to index stats.
    ASSERT_EQ(expected.size(), detail.stats.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(detail.stats[i], Text(expected[i])) << kStatMembers[i];
    }
}

TEST(ParseProfile, TakesAtMostFourTalentEntries) {
    // The entry's own class code wins over the one beside the talents.
    const std::string element =
        R"({"spec":{"name":"S%d","role":"R"},"calcClass":"k","calcSpec":"s","calcTalent":"t"})";
    // Builds a profile with the given number of talent entries named S0, S1 and so on. Inserting
    // at position 1 puts the selected member right after the opening brace, ahead of the entry's
    // other members. An index beyond the entries selects none.
    const auto document = [&element](int entries, int selected) {
        std::string talents;
        for (int i = 0; i < entries; ++i) {
            std::string one = element;
            one.replace(one.find("%d"), 2, std::to_string(i));
            if (i == selected) {
                one.insert(1, R"("selected":true,)");
            }
            talents += (i == 0 ? "" : ",") + one;
        }
        return R"({"calcClass":"top","talents":[)" + talents + "]}";
    };
    // One and three entries leave slots over, and five are one too many. With one entry, index 1
    // does not exist and nothing is selected; with three, S1 is selected and the fourth slot stays
    // empty; with five, S4 is dropped.
    for (const int entries : {1, 3, 5}) {
        SCOPED_TRACE(entries);
        CharacterDetail detail;
        ASSERT_TRUE(ParseProfile(document(entries, 1), detail));
        for (size_t i = 0; i < detail.talents.size(); ++i) {
            // A slot with no element behind it stays wholly empty: it does not take the class code
            // "top" that the document has beside the talents.
            const TalentEntry expected =
                static_cast<int>(i) < entries
                    ? TalentEntry{i == 1 ? 1 : 0, QStringLiteral("S%1").arg(i),
                                  Text("R"),      Text("t"),
                                  Text("k"),      Text("s")}
                    : TalentEntry{};
            EXPECT_EQ(detail.talents[i], expected) << i;
        }
    }
}

TEST(ParseProfile, AbsentMembersGiveEmptyTextsAndZeros) {
    CharacterDetail detail;
    ASSERT_TRUE(ParseProfile("{}", detail));
    // Item levels are formatted even when the answer has none, so they read as zeros and not as
    // empty texts; the equipped one keeps its two decimals. The name and the stats stay empty.
    EXPECT_EQ(detail.averageItemLevel, QStringLiteral("0"));
    EXPECT_EQ(detail.equippedItemLevel, QStringLiteral("0.00"));
    EXPECT_EQ(detail.artifactLevel, QStringLiteral("0"));
    EXPECT_EQ(detail.hasOffHand, 0);
    EXPECT_TRUE(detail.name.isEmpty());
    EXPECT_TRUE(detail.StatText(Stat::Armor).isEmpty());
    EXPECT_THAT(detail.talents, testing::Each(TalentEntry{}));
    EXPECT_TRUE(detail.raids.empty());
    EXPECT_EQ(detail.keystoneClears, KeystoneClears{});
}

TEST(ParseProfile, ReadsKeystoneClears) {
    CharacterDetail detail;
    // The two arrays run in parallel, a criterion's quantity standing at the same index. 33096,
    // 33097, 33098 and 32028 give 12, 3, 0 and 1. Criterion 1 with its 99 leaves no trace in the
    // result.
    ASSERT_TRUE(ParseProfile(
        R"({"achievements":{"criteria":[1,33096,33097,33098,32028],
            "criteriaQuantity":[99,12,3,0,1]}})",
        detail));
    EXPECT_EQ(detail.keystoneClears, (KeystoneClears{12, 3, 0, 1}));
}

TEST(ParseProfile, RefusedDocumentChangesNothing) {
    CharacterRow row;
    row.locale = QStringLiteral("ko_KR");
    row.characterName = Text("서리불꽃");
    row.artifactLevel = QStringLiteral("52");
    CharacterDetail detail;
    // The detail is filled first, and given a raid, so that anything a refused document wrote or
    // cleared would show in the comparison.
    CopyFromRow(row, detail);
    detail.raids.push_back({Text("Raid"), {}});
    // Taken once, before the loop: as no document may change the detail, each is checked against
    // this same state.
    const CharacterDetail before = detail;
    // Not JSON, nothing at all, a document cut short, and a root that is not an object.
    for (const char* document :
         {"<html>server-error</html>", "", R"({"name":"x")", "[1,2]", "\"name\""}) {
        // The document cut short begins with a readable name, so a parser that stored members
        // while still reading would already have replaced the row's name by "x".
        EXPECT_FALSE(ParseProfile(document, detail)) << document;
        EXPECT_EQ(detail, before) << document;
    }
}

TEST(ParseProfile, BoundsWhatADocumentCanMakeItHold) {
    std::string bosses;
    // Five more than a raid may hold.
    for (size_t b = 0; b < kMostBossesPerRaid + 5; ++b) {
        bosses += (b == 0 ? R"({"name":"B"})" : R"(,{"name":"B"})");
    }
    // The first raid has the overlong name and all the bosses. The loop below starts at 1 and adds
    // small ones, which makes kMostRaids + 5 raids in all.
    std::string raids =
        R"({"name":")" + std::string(100000, 'x') + R"(","bosses":[)" + bosses + "]}";
    for (size_t r = 1; r < kMostRaids + 5; ++r) {
        raids += R"(,{"name":"R","bosses":[]})";
    }
    const std::string document = R"({"name":")" + std::string(100000, 'n') + R"(",)" +
                                 R"("stats":{"str":")" + std::string(100000, '9') + R"("},)" +
                                 R"("progression":{"raids":[)" + raids + "]}}";
    CharacterDetail detail;
    ASSERT_TRUE(ParseProfile(document, detail));
    // Overlong text is cut to kLongestRowText and the document is still accepted; the same holds
    // for the stat and the raid name.
    EXPECT_EQ(detail.name, QString(kLongestRowText, u'n'));
    EXPECT_EQ(detail.StatText(Stat::Str), QString(kLongestRowText, u'9'));
    // Asserted before the first raid is looked at, since front needs one to be there.
    ASSERT_EQ(detail.raids.size(), kMostRaids);
    EXPECT_EQ(detail.raids.front().name, QString(kLongestRowText, u'x'));
    EXPECT_EQ(detail.raids.front().bosses.size(), kMostBossesPerRaid);

    // Reading it again holds it once.
    ASSERT_TRUE(ParseProfile(document, detail));
    EXPECT_EQ(detail.raids.size(), kMostRaids);
}

TEST(CopyFromRow, TakesWhatTheRowKnows) {
    CharacterRow row;
    row.locale = QStringLiteral("ko_KR");
    row.realmSlug = QStringLiteral("azshara");
    row.lastUpdated = QStringLiteral("2017-05-14 11:56:09");
    row.realmName = Text("아즈샤라");
    row.characterName = Text("서리불꽃");
    row.level = QStringLiteral("110");
    row.bestItemLevel = QStringLiteral("907");
    row.equippedItemLevel = QStringLiteral("902.94");
    row.raceName = Text("인간");
    row.specName = Text("암살");
    row.className = Text("도적");
    row.artifactLevel = QStringLiteral("43");
    // The last two counts are zero, so just the first two tell a copied value from a default one.
    row.keystoneClears = {12, 3, 0, 0};

    CharacterDetail detail;
    CopyFromRow(row, detail);

    // Starts from a default detail, so row values not listed here, such as the slug, race,
    // specialisation and class names, must leave no trace in the result.
    CharacterDetail expected;
    expected.lastModified = row.lastUpdated;
    expected.locale = row.locale;
    expected.realm = row.realmName;
    expected.name = row.characterName;
    expected.level = row.level;
    // The two types name some values differently: the row's best item level becomes the detail's
    // average one, just as lastUpdated becomes lastModified.
    expected.averageItemLevel = row.bestItemLevel;
    expected.equippedItemLevel = row.equippedItemLevel;
    expected.artifactLevel = row.artifactLevel;
    expected.keystoneClears = row.keystoneClears;
    EXPECT_EQ(detail, expected);
}

}  // namespace
