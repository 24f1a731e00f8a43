/*
 * Tests the table of raid bosses and the reading of their kill counts from a page. A boss's index
 * is its place in the row, and the table holds for it the name searched on the page and the label
 * shown on the panel. The cases feed short page texts with one entry or none and compare all
 * bosses of the row, and the last test reads a stored page with several entries.
 */
#include "raid/BossTable.h"

#include <gmock/gmock.h>

#include <QFile>

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

TEST(BossTable, BossesInRowOrderWithTheirPanelLabels) {
    EXPECT_EQ(Text(BossTable::kBosses[0].searchedName), Text("니센드라"));
    EXPECT_EQ(Text(BossTable::kBosses[6].searchedName), Text("자비우스"));
    EXPECT_EQ(Text(BossTable::kBosses[7].searchedName), Text("오딘"));
    EXPECT_EQ(Text(BossTable::kBosses[19].searchedName), Text("굴단"));
    EXPECT_EQ(BossTable::Label(0), Text("니센드라 :"));
    EXPECT_EQ(BossTable::Label(16), Text("고위 식물학자 텔아른 :"));
    // The page and the panel spell boss 1 differently, and each keeps its own spelling.
    EXPECT_EQ(Text(BossTable::kBosses[1].searchedName), Text("엘레레스 렌퍼럴"));
    EXPECT_EQ(BossTable::Label(1), Text("엘레레스 랜퍼럴 :"));
}

// A boss of -1 matches no index in the test's loop, so all bosses are then expected to have the
// default kills.
struct KillCase {
    const char* what;
    const char* page;
    int boss;
    BossKills kills;
};

class ReadKillCounts : public testing::TestWithParam<KillCase> {};

// All bosses are compared, not just the named one, so a count written to the wrong index fails the
// test. The read bits are set for bosses the page does not name too: they tell that a boss was
// looked for, not that it was found.
TEST_P(ReadKillCounts, ReadsOneBossAndLeavesTheOthersUnknown) {
    const KillCase& c = GetParam();
    CharacterRow row;
    KillsAt(row, 3) = BossKills{9, 9, 9, 9};  // whatever the row held before is replaced
    BossTable::ReadKillCounts(Text(c.page), row);
    EXPECT_EQ(row.read.bosses, (1u << BossTable::kBossCount) - 1) << "every boss was looked for";
    for (int boss = 0; boss < BossTable::kBossCount; ++boss) {
        EXPECT_EQ(KillsAt(row, boss), boss == c.boss ? c.kills : BossKills{}) << "boss " << boss;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadKillCounts,
    testing::Values(
        KillCase{"AllFour",
                 "{ name: \"굴단\", nLfrKills: 3, nKills: 2, nHeroicKills: 1, nMythicKills: 0 }",
                 19,
                 {3, 2, 1, 0}},
        KillCase{"FirstEntryWins",
                 "\"오딘\", nLfrKills: 1, nKills: 2, nHeroicKills: 3, nMythicKills: 4 }\n"
                 "\"오딘\", nLfrKills: 5, nKills: 6, nHeroicKills: 7, nMythicKills: 8 }",
                 7,
                 {1, 2, 3, 4}},
        KillCase{"PageSpellingOfBossOne",
                 "\"엘레레스 렌퍼럴\", nLfrKills: 1, nKills: 1, nHeroicKills: 1, nMythicKills: 1 }",
                 1,
                 {1, 1, 1, 1}},
        // Spelt as on the panel, boss 1 is not found: no boss gets a count.
        KillCase{"LabelSpellingOfBossOne",
                 "\"엘레레스 랜퍼럴\", nLfrKills: 1, nKills: 1, nHeroicKills: 1, nMythicKills: 1 }",
                 -1,
                 {}},
        KillCase{"NoEntryAtAll", "<html><body>no raids</body></html>", -1, {}},
        KillCase{"CountsThatAreNoNumbers",
                 "\"오딘\", nLfrKills: x, nKills:, nHeroicKills: -2, nMythicKills: 7z }",
                 7,
                 {0, 0, -2, 7}},
        KillCase{"NoClosingBrace",
                 "\"오딘\", nLfrKills: 1, nKills: 2, nHeroicKills: 3, nMythicKills: 4",
                 7,
                 {1, 2, 3, 0}},
        // ", nKills:" is missing: lfr reads 0 and the normal count is read from index 8 of the
        // page (-1 plus the marker's nine characters) up to ", nHeroicKills:".
        KillCase{"MissingNormalMarkerRestartsNearThePageStart",
                 "pending:42 { \"오딘\", nLfrKills: 1, nHeroicKills: 3, nMythicKills: 4 }",
                 7,
                 {0, 42, 3, 4}},
        // ", nHeroicKills:" is missing: the heroic count is read from index 14.
        KillCase{"MissingHeroicMarkerRestartsNearThePageStart",
                 "raidProgress = 5; { \"오딘\", nLfrKills: 1, nKills: 2, nMythicKills: 4 }",
                 7,
                 {1, 0, 5, 4}}),
    [](const testing::TestParamInfo<KillCase>& info) { return std::string(info.param.what); });

// The entries are expected whatever their order on the page, since the search for one boss does
// not go on from where the last one ended.
TEST(ReadKillCountsOfAPage, EveryBossIsSearchedFromTheStart) {
    QFile file(QStringLiteral(LUMENROOK_TEST_DATA "/pages/character.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    CharacterRow row;
    BossTable::ReadKillCounts(QString::fromUtf8(file.readAll()), row);
    EXPECT_EQ(KillsAt(row, 0), (BossKills{12, 7, 5, 1}));
    EXPECT_EQ(KillsAt(row, 1), (BossKills{11, 6, 4, 0}));
    // Four times -1 stands for a boss without any count read, while a 0 such as in the mythic
    // kills of boss 9 is a count.
    EXPECT_EQ(KillsAt(row, 7), (BossKills{-1, -1, -1, -1}));
    EXPECT_EQ(KillsAt(row, 9), (BossKills{2, 1, 0, 0}));
    EXPECT_EQ(KillsAt(row, 19), (BossKills{3, 2, 1, 0}));
}

}  // namespace
