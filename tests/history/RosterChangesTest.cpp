/*
 * Pins down how one character's progress is measured from a list of snapshots given oldest first.
 * ChangeOver picks the newest snapshot and an older one by local calendar date; Difference then
 * gives the gain or loss in one measure, or nothing when an end has no usable value.
 * DifferenceText turns such a number into signed text. ChangeOver takes no time zone, so the
 * expected dates hold only while the local zone is Seoul.
 */
#include "HistoryRows.h"
#include "history/RosterChanges.h"

#include <gmock/gmock.h>

namespace {

using RosterChanges::ChangeOver;
using RosterChanges::Difference;

Snapshot At(const char* isoTime, const char* equipped, int heroicKills = 1) {
    return {Utc(isoTime), HistoryRow("서리불꽃", equipped, heroicKills)};
}

// A raid leader's refreshes in Seoul (the tests' zone, nine hours ahead of UTC): late on
// Tuesdays, then once early on a Wednesday morning, and this Tuesday twice, the last run a few
// hours earlier in the day than last week's.
const std::vector<Snapshot> kWeeks{
    At("2026-12-08T14:00:00Z", "899.00"),  // 12-08 23:00
    At("2026-12-15T14:00:00Z", "900.00"),  // 12-15 23:00
    At("2026-12-15T23:30:00Z", "900.50"),  // 12-16 08:30, still 12-15 in UTC
    At("2026-12-22T00:30:00Z", "900.75"),  // 12-22 09:30
    At("2026-12-22T10:00:00Z", "901.00"),  // 12-22 19:00
};

TEST(RosterChangesTest, ComparesWithTheNewestSnapshotOfALocalDateTheDaysBefore) {
    struct Case {
        int days;
        const char* older;  // nullptr: none old enough
        double equippedChange;
    };
    // For 7 days the target date is 12-22 less seven, 12-15, and the newest snapshot on or before
    // it is the one at 23:00: 901.00 - 900.00 = 1.00. The two are only 6 days and 20 hours apart,
    // so counting elapsed hours would miss it and fall back to 12-08. For 1 day the target, 12-21,
    // has no snapshot, and the search goes back to the 16th.
    for (const Case& test :
         {Case{7, "2026-12-15T14:00:00Z", 1.00}, Case{0, "2026-12-22T00:30:00Z", 0.25},
          Case{1, "2026-12-15T23:30:00Z", 0.50}, Case{6, "2026-12-15T23:30:00Z", 0.50},
          Case{8, "2026-12-08T14:00:00Z", 2.00}, Case{14, "2026-12-08T14:00:00Z", 2.00},
          Case{15, nullptr, 0}}) {
        const RosterChanges::Change change = ChangeOver(kWeeks, test.days);
        ASSERT_TRUE(change.newest.has_value());
        EXPECT_EQ(change.newest->takenUtc, Utc("2026-12-22T10:00:00Z"));
        if (test.older == nullptr) {
            EXPECT_FALSE(change.older.has_value()) << test.days;
            EXPECT_FALSE(Difference(change, RosterChanges::kEquippedItemLevel).has_value());
            continue;
        }
        ASSERT_TRUE(change.older.has_value()) << test.days;
        EXPECT_EQ(change.older->takenUtc, Utc(test.older)) << test.days;
        EXPECT_DOUBLE_EQ(*Difference(change, RosterChanges::kEquippedItemLevel),
                         test.equippedChange)
            << test.days;
    }
}

TEST(RosterChangesTest, ACharacterWithOneSnapshotOrNoneHasNoChange) {
    EXPECT_FALSE(ChangeOver({}, 7).newest.has_value());
    // With 0 days the lone snapshot's own date qualifies, yet it must not be compared with itself:
    // that would report a change of 0 where none is known.
    const RosterChanges::Change single = ChangeOver({kWeeks.front()}, 0);
    ASSERT_TRUE(single.newest.has_value());
    EXPECT_FALSE(single.older.has_value());
    for (const auto& difference : single.differences) {
        EXPECT_FALSE(difference.has_value());
    }
}

TEST(RosterChangesTest, ValuesThatWentDownOrWereNotReadShowAsSuch) {
    const RosterChanges::Measure nightholdHeroic{RosterChanges::Measure::Kind::BossesDefeated, 2,
                                                 2};
    const RosterChanges::Measure emeraldHeroic{RosterChanges::Measure::Kind::BossesDefeated, 0, 2};
    Snapshot older = At("2026-12-01T10:00:00Z", "901.75", 2);
    Snapshot newer = At("2026-12-08T10:00:00Z", "899.50", 0);
    newer.row.artifactLevel.clear();
    newer.row.bestItemLevel = QStringLiteral("inf");
    // The run did not ask for the Nighthold's kills: the row keeps last week's counts.
    newer.row.read.bosses = 0x3FF;
    // Copied before the line that lowers plus10, so this row still holds the older count of 3. If
    // the read flag were ignored, the keystone difference would come out as 0 instead of as
    // missing.
    Snapshot unread = newer;
    unread.row.read.keystones = false;    // the keystone check was off
    newer.row.keystoneClears.plus10 = 1;  // from 3

    const RosterChanges::Change change = ChangeOver({older, newer}, 7);
    EXPECT_DOUBLE_EQ(*Difference(change, RosterChanges::kEquippedItemLevel), -2.25);
    // Heroic kills go from 2 to 0 per boss, but the measure counts bosses defeated, not kills:
    // four bosses fewer is -4.
    EXPECT_DOUBLE_EQ(*Difference(change, emeraldHeroic), -4.0);
    EXPECT_DOUBLE_EQ(*Difference(change, RosterChanges::Keystone(2)), -2.0);
    EXPECT_FALSE(Difference(change, RosterChanges::kArtifactLevel).has_value());
    // Qt parses "inf" as a number, so a successful conversion alone is not enough for a level to
    // count.
    EXPECT_FALSE(Difference(change, RosterChanges::kBestItemLevel).has_value()) << "inf";
    EXPECT_FALSE(Difference(change, nightholdHeroic).has_value());

    const RosterChanges::Change notRead = ChangeOver({older, unread}, 7);
    // A single flag covers the keystone counts, so clearing it has to empty the difference at each
    // level.
    for (int keystone = 0; keystone < RosterChanges::kKeystoneLevels; ++keystone) {
        EXPECT_FALSE(Difference(notRead, RosterChanges::Keystone(keystone)).has_value());
        EXPECT_FALSE(Difference(ChangeOver({unread, older}, 7), RosterChanges::Keystone(keystone))
                         .has_value())
            << "an older end not read is no change either";
    }

    // Item levels keep two decimals and keystone counts are whole numbers. Zero also carries a
    // plus sign.
    EXPECT_EQ(RosterChanges::DifferenceText(-2.25, RosterChanges::kEquippedItemLevel),
              QStringLiteral("-2.25"));
    EXPECT_EQ(RosterChanges::DifferenceText(3.5, RosterChanges::kBestItemLevel),
              QStringLiteral("+3.50"));
    EXPECT_EQ(RosterChanges::DifferenceText(0, RosterChanges::Keystone(0)), QStringLiteral("+0"));
}

}  // namespace
