#include "HistoryRows.h"
#include "history/RosterChanges.h"

#include <gmock/gmock.h>

namespace {

using RosterChanges::ChangeOver;
using RosterChanges::Measure;

Snapshot At(const char* isoTime, const char* equipped, int heroicKills = 1) {
    return {Utc(isoTime), HistoryRow("서리불꽃", equipped, heroicKills)};
}

std::optional<double> Difference(const RosterChanges::Change& change, Measure measure) {
    return change.differences[static_cast<size_t>(measure)];
}

// A weekly roster with one extra run two days before the newest.
const std::vector<Snapshot> kWeeks{
    At("2026-11-24T10:00:00Z", "895.00"),
    At("2026-12-01T10:00:00Z", "898.25"),
    At("2026-12-06T10:00:00Z", "899.00", 2),
    At("2026-12-08T10:00:00Z", "901.75", 2),
};

TEST(RosterChangesTest, ComparesWithTheNewestSnapshotAtLeastTheDaysOlder) {
    struct Case {
        int days;
        const char* older;  // nullptr: none old enough
        double equippedChange;
    };
    for (const Case& test :
         {Case{7, "2026-12-01T10:00:00Z", 3.50}, Case{0, "2026-12-06T10:00:00Z", 2.75},
          Case{2, "2026-12-06T10:00:00Z", 2.75}, Case{3, "2026-12-01T10:00:00Z", 3.50},
          Case{14, "2026-11-24T10:00:00Z", 6.75}, Case{15, nullptr, 0}}) {
        const RosterChanges::Change change = ChangeOver(kWeeks, test.days);
        ASSERT_TRUE(change.newest.has_value());
        EXPECT_EQ(change.newest->takenUtc, Utc("2026-12-08T10:00:00Z"));
        if (test.older == nullptr) {
            EXPECT_FALSE(change.older.has_value()) << test.days;
            EXPECT_FALSE(Difference(change, Measure::EquippedItemLevel).has_value());
            continue;
        }
        ASSERT_TRUE(change.older.has_value()) << test.days;
        EXPECT_EQ(change.older->takenUtc, Utc(test.older)) << test.days;
        EXPECT_DOUBLE_EQ(*Difference(change, Measure::EquippedItemLevel), test.equippedChange)
            << test.days;
    }
}

TEST(RosterChangesTest, ACharacterWithOneSnapshotOrNoneHasNoChange) {
    EXPECT_FALSE(ChangeOver({}, 7).newest.has_value());
    const RosterChanges::Change single = ChangeOver({kWeeks.front()}, 0);
    ASSERT_TRUE(single.newest.has_value());
    EXPECT_FALSE(single.older.has_value());
    for (const auto& difference : single.differences) {
        EXPECT_FALSE(difference.has_value());
    }
}

TEST(RosterChangesTest, ValuesThatWentDownOrWereNotReadShowAsSuch) {
    Snapshot older = At("2026-12-01T10:00:00Z", "901.75", 2);
    Snapshot newer = At("2026-12-08T10:00:00Z", "899.50", 0);
    newer.row.keystoneClears.plus10 = 1;  // from 3
    newer.row.artifactLevel.clear();
    for (BossKills& kills : newer.row.nightFortressKills) {
        kills = {};  // the run did not ask for kills
    }
    const RosterChanges::Change change = ChangeOver({older, newer}, 7);
    EXPECT_DOUBLE_EQ(*Difference(change, Measure::EquippedItemLevel), -2.25);
    EXPECT_DOUBLE_EQ(*Difference(change, Measure::BestItemLevel), 0.0);
    EXPECT_DOUBLE_EQ(*Difference(change, Measure::EmeraldNightmareHeroic), -4.0);
    EXPECT_DOUBLE_EQ(*Difference(change, Measure::KeystonePlus10), -2.0);
    EXPECT_FALSE(Difference(change, Measure::ArtifactLevel).has_value());
    EXPECT_FALSE(Difference(change, Measure::NightholdHeroic).has_value());

    EXPECT_EQ(RosterChanges::DifferenceText(-2.25, Measure::EquippedItemLevel),
              QStringLiteral("-2.25"));
    EXPECT_EQ(RosterChanges::DifferenceText(3.5, Measure::BestItemLevel), QStringLiteral("+3.50"));
    EXPECT_EQ(RosterChanges::DifferenceText(0, Measure::KeystonePlus2), QStringLiteral("+0"));
}

}  // namespace
