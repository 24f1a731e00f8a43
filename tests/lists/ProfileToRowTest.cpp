/*
 * Checks how FillRowFromProfile carries a JSON profile answer into a CharacterRow that may already
 * hold values. Most tests start from the row of an earlier refresh, fill it from a stored or
 * inline answer, and check which fields were replaced and which were kept. Two settings gate
 * groups of fields: only1Realm the specialisation and boss kills, checkKeystone the keystone
 * clears. The read member of the row records which kills and clears came from this fill.
 */
#include "lists/ProfileToRow.h"

#include "support/SeoulTimeZone.h"

#include <QFile>

#include <gmock/gmock.h>

#include <array>
#include <string>

namespace {

// A file that cannot be opened is reported here and yields an empty string, which
// FillRowFromProfile then refuses, so the calling test stops at its ASSERT_TRUE.
std::string RealAnswer(const char* name) {
    QFile file(QStringLiteral(LUMENROOK_TEST_DATA "/realdata/character/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

// Lays the three raids out as one array in boss index order, so that tests can compare all kills
// at once.
std::array<BossKills, 20> AllKills(const CharacterRow& row) {
    std::array<BossKills, 20> kills;
    for (int boss = 0; boss < 20; ++boss) {
        kills[static_cast<size_t>(boss)] = KillsAt(row, boss);
    }
    return kills;
}

class FillRowFromProfileTest : public testing::Test {
protected:
    void UseSettings(bool only1Realm, bool checkKeystone) {
        settings_.only1Realm = only1Realm ? 1 : 0;
        settings_.checkKeystone = checkKeystone ? 1 : 0;
    }

    // A row as an earlier refresh left it, with values a fill must either replace or keep.
    static CharacterRow Earlier() {
        CharacterRow row;
        row.locale = QStringLiteral("ko_KR");
        row.realmSlug = QStringLiteral("불타는-군단");
        row.realmName = QStringLiteral("불타는 군단");
        row.characterName = QStringLiteral("사냥꾼하나");
        row.lastUpdated = QStringLiteral("알수 없음");
        // None of these values matches what the answers below bring, so a field that was not
        // replaced stands out.
        row.level = QStringLiteral("109");
        row.bestItemLevel = QStringLiteral("850");
        row.equippedItemLevel = QStringLiteral("849.00");
        row.specName = QStringLiteral("생존");
        row.artifactLevel = QStringLiteral("! ERR1");
        for (int boss = 0; boss < 20; ++boss) {
            // Seven is neither unknown (-1) nor the 0 of an absent count, so kept kills can be
            // told from both.
            KillsAt(row, boss) = {7, 7, 7, 7};
        }
        row.keystoneClears = {5, 5, 5, 5};
        return row;
    }

    bool Fill(const std::string& answer, CharacterRow& row) {
        return FillRowFromProfile(answer, row, settings_);
    }

    // Held for the whole test because lastUpdated is written in local time; a missing time reads
    // as 0 and gives 09:00:00, as Seoul is nine hours ahead of UTC.
    SeoulTimeZone zone_;
    Settings settings_;
};

TEST_F(FillRowFromProfileTest, UnparsableAnswerLeavesTheRowAlone) {
    UseSettings(true, true);
    // The brackets balance, but 2000 levels are deeper than the parser accepts, so this counts as
    // unparsable too.
    const std::string deep = std::string(2000, '[') + std::string(2000, ']');
    for (const std::string& answer :
         {std::string(), std::string("not json"), std::string(R"({"level":110)"),
          std::string("<html><body>404</body></html>"), deep}) {
        CharacterRow row = Earlier();
        EXPECT_FALSE(Fill(answer, row)) << answer.substr(0, 30);
        // The whole row is compared, so a fill that fails halfway may not leave some of its fields
        // behind.
        EXPECT_EQ(row, Earlier()) << answer.substr(0, 30);
    }
}

TEST_F(FillRowFromProfileTest, RealHunterFillsEveryFieldWithBothGroupsOn) {
    UseSettings(true, true);
    CharacterRow row = Earlier();
    ASSERT_TRUE(Fill(RealAnswer("legion-hunter-raw.json"), row));

    EXPECT_EQ(row.lastUpdated, QStringLiteral("2017-05-04 14:05:06"));
    EXPECT_EQ(row.bestItemLevel, QStringLiteral("907"));
    EXPECT_EQ(row.level, QStringLiteral("110"));
    EXPECT_EQ(row.className, QStringLiteral("사냥꾼"));
    EXPECT_EQ(row.raceName, QStringLiteral("고블린"));
    EXPECT_EQ(row.artifactLevel, QStringLiteral("45"));
    EXPECT_EQ(row.equippedItemLevel, QStringLiteral("906.75"));
    // The specialisation is the text of the answer, here in English, while class and race are
    // Korean names found from numbers.
    EXPECT_EQ(row.specName, QStringLiteral("Beast Mastery"));
    // Each entry is LFR, normal, heroic, mythic. The first seven entries are the first raid, the
    // next three the second, and the last ten the third.
    const std::array<BossKills, 20> kills{{
        {3, 2, 3, 1},  {2, 1, 4, 1},  {3, 0, 4, 1}, {2, 2, 4, 1}, {3, 2, 3, 1},
        {3, 0, 5, 1},  {2, 0, 5, 1},  {3, 1, 5, 0}, {3, 1, 4, 0}, {3, 1, 2, 0},
        {0, 5, 12, 4}, {0, 5, 12, 4}, {0, 5, 8, 3}, {2, 5, 7, 1}, {0, 6, 5, 0},
        {0, 5, 6, 2},  {2, 5, 5, 0},  {2, 5, 5, 0}, {0, 6, 5, 0}, {1, 6, 3, 0},
    }};
    EXPECT_EQ(AllKills(row), kills);
    // The answer has no achievements, so there are no clears to count.
    EXPECT_EQ(row.keystoneClears, KeystoneClears{});

    // Which character and realm the row is stays the row's own.
    EXPECT_EQ(row.locale, Earlier().locale);
    EXPECT_EQ(row.realmSlug, Earlier().realmSlug);
    EXPECT_EQ(row.realmName, Earlier().realmName);
    EXPECT_EQ(row.characterName, Earlier().characterName);
}

TEST_F(FillRowFromProfileTest, RealWarriorWithArtifactOnTheShieldAndNineTalentEntries) {
    UseSettings(true, true);
    CharacterRow row = Earlier();
    ASSERT_TRUE(Fill(RealAnswer("legion-warrior-trimmed.json"), row));
    // The rank is found although the artifact is not in the main hand.
    EXPECT_EQ(row.artifactLevel, QStringLiteral("41"));
    EXPECT_EQ(row.specName, QStringLiteral("Protection"));
    EXPECT_EQ(row.className, QStringLiteral("전사"));
    EXPECT_EQ(row.raceName, QStringLiteral("인간"));
    // Its only raids are old ones: no slot is reached.
    EXPECT_EQ(AllKills(row), AllKills(Earlier()));
    EXPECT_EQ(row.keystoneClears, KeystoneClears{});
}

TEST_F(FillRowFromProfileTest, GroupsTheSettingsLeaveOutKeepTheRowsValues) {
    UseSettings(false, false);
    CharacterRow row = Earlier();
    // The answer carries talents and raids all the same.
    ASSERT_TRUE(Fill(RealAnswer("legion-hunter-raw.json"), row));
    EXPECT_EQ(row.specName, Earlier().specName);
    EXPECT_EQ(AllKills(row), AllKills(Earlier()));
    EXPECT_EQ(row.keystoneClears, Earlier().keystoneClears);
    EXPECT_EQ(row.level, QStringLiteral("110"));
    EXPECT_EQ(row.artifactLevel, QStringLiteral("45"));
    // The bits let a later step tell kills of this answer from kept ones, which look the same in
    // the row.
    EXPECT_EQ(row.read.bosses, 0u) << "the kills kept are not this fill's";
    EXPECT_FALSE(row.read.keystones) << "nor are the clears";

    // A row loaded from a file keeps its unknown kills.
    CharacterRow loaded;
    ASSERT_TRUE(Fill(RealAnswer("legion-hunter-raw.json"), loaded));
    EXPECT_EQ(AllKills(loaded), AllKills(CharacterRow{}));
    EXPECT_EQ(loaded.specName, QString());
}

TEST_F(FillRowFromProfileTest, ClassAndRaceNamedBeforeAreKept) {
    UseSettings(false, false);
    CharacterRow row = Earlier();
    row.className = QStringLiteral("???");
    row.raceName = QStringLiteral("오크");
    ASSERT_TRUE(Fill(R"({"class":2,"race":10})", row));
    EXPECT_EQ(row.className, QStringLiteral("???"));
    EXPECT_EQ(row.raceName, QStringLiteral("오크"));

    CharacterRow unnamed;
    ASSERT_TRUE(Fill(R"({"class":2,"race":10})", unnamed));
    EXPECT_EQ(unnamed.className, QStringLiteral("성기사"));
    EXPECT_EQ(unnamed.raceName, QStringLiteral("블러드엘프"));
}

TEST_F(FillRowFromProfileTest, DocumentWithoutMembersGivesTheEmptyValues) {
    UseSettings(true, true);
    // A root that is not an object is a document without members.
    for (const char* answer : {"{}", "[110, 3]", "110"}) {
        CharacterRow row = Earlier();
        ASSERT_TRUE(Fill(answer, row)) << answer;
        EXPECT_EQ(row.lastUpdated, QStringLiteral("1970-01-01 09:00:00"));
        EXPECT_EQ(row.bestItemLevel, QString());
        EXPECT_EQ(row.level, QString());
        EXPECT_EQ(row.className, QStringLiteral("???"));
        EXPECT_EQ(row.raceName, QStringLiteral("???"));
        EXPECT_EQ(row.artifactLevel, QStringLiteral("0"));
        EXPECT_EQ(row.equippedItemLevel, QStringLiteral("0.00"));
        EXPECT_EQ(row.specName, QStringLiteral("???"));
        // Kills and clears differ here: without raids no slot is written and the old kills stay,
        // but clears are recounted and fall to 0.
        EXPECT_EQ(AllKills(row), AllKills(Earlier()));
        EXPECT_EQ(row.keystoneClears, KeystoneClears{});
    }
}

TEST_F(FillRowFromProfileTest, MembersOfOddTypesReadAsAbsent) {
    UseSettings(false, false);
    CharacterRow row;
    // Each member is judged by itself, so a wrong type never fails the fill. A class or an item
    // level given as text counts as absent, while the fractional average is kept as 907.5. The
    // rank that is an array adds nothing, which leaves 0 + 4 = 4 for the artifact.
    ASSERT_TRUE(Fill(R"({"lastModified":{"t":1},"level":{"value":110},"class":"4","race":[9],)"
                     R"("items":{"averageItemLevel":907.5,"mainHand":{"itemLevel":"900",)"
                     R"("artifactTraits":[{"rank":[1]},{"rank":4}],"relics":5}}})",
                     row));
    EXPECT_EQ(row.lastUpdated, QStringLiteral("1970-01-01 09:00:00"));
    EXPECT_EQ(row.level, QString());
    EXPECT_EQ(row.className, QStringLiteral("???"));
    EXPECT_EQ(row.raceName, QStringLiteral("???"));
    EXPECT_EQ(row.bestItemLevel, QStringLiteral("907.5"));
    EXPECT_EQ(row.equippedItemLevel, QStringLiteral("0.00"));
    EXPECT_EQ(row.artifactLevel, QStringLiteral("4"));
}

// The talents text is placed into the answer unchanged, so it may be any JSON value and not just
// an array.
struct TalentsCase {
    const char* talents;
    const char* specName;
};

class SelectedSpec : public FillRowFromProfileTest,
                     public testing::WithParamInterface<TalentsCase> {};

// A later selected entry replaces an earlier one, and entries not selected are passed over
// wherever they stand.
TEST_P(SelectedSpec, IsTheLastSelectedTalentEntry) {
    UseSettings(true, false);
    CharacterRow row = Earlier();
    ASSERT_TRUE(Fill(std::string(R"({"talents":)") + GetParam().talents + "}", row));
    EXPECT_EQ(row.specName, QString::fromUtf8(GetParam().specName));
}

INSTANTIATE_TEST_SUITE_P(
    Talents, SelectedSpec,
    testing::Values(
        TalentsCase{R"([{"selected":true,"spec":{"name":"야수"}},{"spec":{"name":"생존"}},)"
                    R"({"spec":{"name":"사격"}},{}])",
                    "야수"},
        TalentsCase{R"([{"spec":{"name":"야수"}},{"spec":{"name":"생존"}},{}])", "???"},
        TalentsCase{R"([{"selected":false,"spec":{"name":"야수"}}])", "???"},
        TalentsCase{R"([{"selected":true,"spec":{"name":"야수"}},)"
                    R"({"selected":true,"spec":{"name":"사격"}}])",
                    "사격"},
        TalentsCase{R"([{"selected":1,"spec":{"name":"야수"}}])", "야수"},
        TalentsCase{R"([{"selected":"true","spec":{"name":"야수"}}])", "???"},
        TalentsCase{R"([{"selected":true}])", ""},
        TalentsCase{R"([{"selected":true,"spec":{"name":{"ko":"야수"}}}])", ""},
        TalentsCase{R"({"selected":true,"spec":{"name":"야수"}})", "???"}, TalentsCase{"[]", "???"},
        TalentsCase{"null", "???"}));

TEST_F(FillRowFromProfileTest, RaidKillsGoToTheSlotOfTheBossId) {
    UseSettings(true, false);
    // A new row, so slots the answer does not reach show -1 and differ from those filled with 0.
    CharacterRow row;
    // A raid is passed over when its id is unknown or given as text, or when its bosses are not an
    // array. Inside an accepted raid, the unknown boss 424242, an id given as text and the bare 17
    // are skipped without losing the entries around them.
    ASSERT_TRUE(Fill(R"({"progression":{"raids":[
        {"id":9999,"bosses":[{"id":103160,"lfrKills":9,"normalKills":9,"heroicKills":9,
                              "mythicKills":9}]},
        {"id":8026,"bosses":[
            {"id":93394,"lfrKills":1,"normalKills":2,"heroicKills":3,"mythicKills":4},
            {"id":111000,"normalKills":5},
            {"id":424242,"lfrKills":7,"normalKills":7,"heroicKills":7,"mythicKills":7},
            {"id":105503,"lfrKills":1,"normalKills":1,"heroicKills":1,"mythicKills":1},
            {"id":105503,"lfrKills":2,"normalKills":3.9,"heroicKills":"4",
             "mythicKills":309486817343}]},
        {"id":"8025","bosses":[{"id":102263,"lfrKills":6}]},
        {"id":8440,"bosses":{"id":115323,"lfrKills":6}},
        {"id":8025,"bosses":[{"id":"102263","lfrKills":6},17,{"id":104415.0,"heroicKills":true}]}
    ]}})",
                     row));
    std::array<BossKills, 20> kills = AllKills(CharacterRow{});
    kills[9] = {1, 2, 3, 4};   // listed under another of the three raids
    kills[1] = {0, 5, 0, 0};   // absent counts are 0
    // The second listing replaces all four counts and is not added to the first. Of its values 3.9
    // is cut to 3, and both the text "4" and a number too large for an int read as 0.
    kills[19] = {2, 3, 0, 0};  // the last listing decides
    // An id written as 104415.0 still matches, and true counts as 1.
    kills[11] = {0, 0, 1, 0};
    EXPECT_EQ(AllKills(row), kills);
    // Bit n stands for boss index n. A boss listed with zeros gets its bit as well, since the bit
    // says that it was read and not that it was killed.
    EXPECT_EQ(row.read.bosses, 1u << 1 | 1u << 9 | 1u << 11 | 1u << 19) << "only the bosses listed";
}

// The two arrays are matched by position: 33096 stands first, so its quantity is 120, and 32028
// stands fourth with 4.
TEST_F(FillRowFromProfileTest, KeystoneClearsWithTheirSettingOn) {
    const std::string answer = R"({"achievements":{"criteria":[33096,33097,33098,32028],)"
                               R"("criteriaQuantity":[120,80,31,4]}})";
    UseSettings(false, true);
    CharacterRow row = Earlier();
    ASSERT_TRUE(Fill(answer, row));
    EXPECT_EQ(row.keystoneClears, (KeystoneClears{120, 80, 31, 4}));
    EXPECT_TRUE(row.read.keystones);

    // With the setting off, the same answer leaves the earlier clears of 5 in place and the read
    // flag unset.
    UseSettings(false, false);
    CharacterRow kept = Earlier();
    ASSERT_TRUE(Fill(answer, kept));
    EXPECT_EQ(kept.keystoneClears, Earlier().keystoneClears);
    EXPECT_FALSE(kept.read.keystones);
}

}  // namespace
