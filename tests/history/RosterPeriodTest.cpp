/*
 * Checks the whole-roster view of a period: the summary sentences, the ranking, the stale marks
 * and each character's changes, new kills and charts. Most tests build a Roster in memory and pass
 * it through RosterPeriod::Compute, usually by way of PeriodOf, which fixes the zone and the
 * current time. The last test records the same snapshots in a HistoryStore and requires
 * RosterPeriod::Read to agree with Compute. A character is identified by its index in the roster,
 * so the order of the Add calls decides what the expected indexes mean.
 */
#include "RaidRoster.h"
#include "history/HistoryStore.h"
#include "history/RosterPeriod.h"
#include "support/QStringPrinter.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

// The average takes the latest level of the eight characters ever read: 7121.25 / 8 = 890.16. Its
// change averages only the six with a start in the period: (6.00 + 4.50 + 3.00 - 1.25 + 0 + 1.00)
// / 6 = 2.21. The gainers stop at three, so 자람's +1.00 is counted there but not named. Those below
// the minimum are listed lowest first.
TEST(RosterPeriodTest, TheSummaryNamesGainersLosersTheUnreadNewKillsAndWhoIsBelowTheMinimum) {
    const RosterPeriod period = PeriodOf(RaidRoster(), 7, 885);
    EXPECT_THAT(period.summary,
                ElementsAre("평균 착용템렙: 890.16 (+2.21).",
                            "가장 많이 오름: 가람 +6.00, 나래 +4.50, 다온 +3.00.",
                            "내려감: 라온 -1.25.", "그대로: 마루.",
                            "최근 갱신에 없음: 바다 (미확인 13일), 사랑 (기록 없음), 자람.",
                            "새 보스 처치: 에메랄드의 악몽 영웅 +4 (가람).",
                            "착용템렙 885 미만: 아라 870.00, 바다 878.00, 다온 883.00."));
    // Ordered by change, largest first: +6.00, +4.50, +3.00, +1.00, 0, -1.25. The three without a
    // change follow in roster order, so a missing change ranks below a loss.
    EXPECT_THAT(period.ranked, ElementsAre(0, 1, 2, 8, 4, 3, 5, 6, 7));
    EXPECT_THAT(period.stale, ElementsAre(5, 6));

    // The one last read two weeks ago gained in its last week, but not in this period.
    const PeriodCharacter& stale = period.characters[5];
    // The 13 days run from 11-25, the last reading, to 12-08, both as dates in Seoul. Counting a
    // week back from that last reading would find the one of 11-18 and show +2.00, which is why
    // the start must come from the period and not from the character.
    EXPECT_EQ(stale.StaleMark(), QStringLiteral("미확인 13일"));
    EXPECT_FALSE(stale.start.has_value());
    EXPECT_FALSE(stale.Change(RosterChanges::kEquippedItemLevel).has_value());
    // The last known level stays available however old it is; the average and the list below the
    // minimum both use it.
    EXPECT_EQ(stale.Value(RosterChanges::kEquippedItemLevel), 878.0);
    EXPECT_EQ(period.characters[8].StaleMark(), QString()) << "read on the run's date";
    // Read at noon in Seoul while the run was at 21:00. It therefore misses the newest run, and
    // the summary names it, but without a stale mark.
    EXPECT_FALSE(period.characters[8].readInNewestRun);

    const PeriodCharacter& gainer = period.characters[0];
    EXPECT_EQ(gainer.defeated[0][2], 4);
    EXPECT_EQ(gainer.newKills[0][2], 4);
    // Only 가람 adds to the total. 아라 also has four bosses defeated, but with no earlier reading to
    // compare with, they are not counted as new.
    EXPECT_EQ(period.newKills[0][2], 4);
    // Empty, not 0: a zero would claim that the character was read and had defeated nothing.
    EXPECT_FALSE(period.characters[6].defeated[0][2].has_value()) << "never read";
}

TEST(RosterPeriodTest, WithoutHistoryTheSummarySaysSoAndEveryoneIsUnread) {
    Roster roster;
    roster.Add("가람", {});
    // A minimum is given, yet no sentence about it may appear: nobody has a level to hold against
    // it.
    const RosterPeriod period = PeriodOf(roster, 7, 900);
    EXPECT_THAT(period.summary, ElementsAre("기록된 갱신이 없습니다."));
    EXPECT_FALSE(period.newestRunUtc.has_value());
    EXPECT_EQ(period.characters[0].StaleMark(), QStringLiteral("기록 없음"));
    // A character without readings still gets a chart entry, which keeps the charts as many as the
    // characters.
    ASSERT_EQ(period.characterCharts.size(), 1u);
}

// Refreshes in Seoul late on Tuesdays, once early on a Wednesday morning, and this Tuesday
// twice, the last a few hours earlier in the day than last week's.
TEST(RosterPeriodTest, AChangeStartsFromTheNewestReadingOfTheLocalDateTheDaysBefore) {
    const auto at = [](const char* isoTime, const char* equipped) {
        return At("서리불꽃", isoTime, equipped);
    };
    Roster roster;
    roster.Add("서리불꽃", {
                               at("2026-12-08T14:00:00Z", "899.00"),  // 12-08 23:00
                               at("2026-12-15T14:00:00Z", "900.00"),  // 12-15 23:00
                               at("2026-12-15T23:30:00Z", "900.50"),  // 12-16 08:30
                               at("2026-12-22T00:30:00Z", "900.75"),  // 12-22 09:30
                               at("2026-12-22T10:00:00Z", "901.00"),  // 12-22 19:00
                           });
    struct Case {
        std::optional<int> days;
        QTimeZone zone;
        const char* start;  // nullptr: none old enough
        double change;
    };
    for (const Case& test : {
             // The newest run is on 12-22 in Seoul, so 7 days lead to 12-15, and its 23:00 reading
             // counts although it is later in the day than the newest run's 19:00. Without a
             // number of days the start is the first reading of all. In UTC the reading of 900.50
             // also falls on 12-15 and, being newer, replaces 900.00, so the change shrinks from
             // 1.00 to 0.50.
             Case{7, kSeoul, "2026-12-15T14:00:00Z", 1.00},
             Case{0, kSeoul, "2026-12-22T00:30:00Z", 0.25},
             Case{1, kSeoul, "2026-12-15T23:30:00Z", 0.50},
             Case{6, kSeoul, "2026-12-15T23:30:00Z", 0.50},
             Case{14, kSeoul, "2026-12-08T14:00:00Z", 2.00},
             Case{15, kSeoul, nullptr, 0},
             Case{std::nullopt, kSeoul, "2026-12-08T14:00:00Z", 2.00},
             // In UTC the Wednesday morning run is still Tuesday's.
             Case{7, QTimeZone::utc(), "2026-12-15T23:30:00Z", 0.50},
         }) {
        // The current time is not set here: the expected starts follow from the readings, the days
        // and the zone.
        PeriodRequest request;
        request.roster = roster.rows;
        request.days = test.days;
        request.zone = test.zone;
        const RosterPeriod period = RosterPeriod::Compute(request, roster.snapshots);
        const PeriodCharacter& character = period.characters[0];
        const std::string what = test.days ? std::to_string(*test.days) : "all";
        if (test.start == nullptr) {
            EXPECT_FALSE(character.start.has_value()) << what;
            continue;
        }
        ASSERT_TRUE(character.start.has_value()) << what;
        EXPECT_EQ(character.start->takenUtc, Utc(test.start)) << what;
        EXPECT_DOUBLE_EQ(*character.Change(RosterChanges::kEquippedItemLevel), test.change) << what;
    }
}

TEST(RosterPeriodTest, ValuesThatWentDownOrWereNotReadShowAsSuch) {
    const RosterChanges::Measure nightholdHeroic{RosterChanges::Measure::Kind::BossesDefeated, 2,
                                                 2};
    const RosterChanges::Measure emeraldHeroic{RosterChanges::Measure::Kind::BossesDefeated, 0, 2};
    // Exactly seven days apart, so a period of 7 days starts at the older one and the missing
    // values below cannot be due to a missing start.
    Snapshot older = At("서리불꽃", "2026-12-01T10:00:00Z", "901.75", 2);
    Snapshot newer = At("서리불꽃", "2026-12-08T10:00:00Z", "899.50", 0);
    newer.row.artifactLevel.clear();
    newer.row.bestItemLevel = QStringLiteral("inf");
    // The run did not ask for the Nighthold's kills: the row keeps last week's counts.
    newer.row.read.bosses = 0x3FF;
    // The keystone check was off in one run or the other.
    Snapshot unread = newer;
    unread.row.read.keystones = false;
    Snapshot olderUnread = older;
    olderUnread.row.read.keystones = false;
    newer.row.keystoneClears.plus10 = 1;  // from 3

    // Takes the older snapshot first. The character is returned by value, because the period it
    // belongs to is a temporary that ends with the return statement.
    const auto change = [](const Snapshot& from, const Snapshot& to) {
        Roster roster;
        roster.Add("서리불꽃", {from, to});
        return PeriodOf(roster, 7).characters[0];
    };
    const PeriodCharacter character = change(older, newer);
    EXPECT_DOUBLE_EQ(*character.Change(RosterChanges::kEquippedItemLevel), -2.25);
    EXPECT_DOUBLE_EQ(*character.Change(emeraldHeroic), -4.0);
    EXPECT_DOUBLE_EQ(*character.Change(RosterChanges::Keystone(2)), -2.0);
    EXPECT_FALSE(character.Change(RosterChanges::kArtifactLevel).has_value());
    EXPECT_FALSE(character.Change(RosterChanges::kBestItemLevel).has_value()) << "inf";
    EXPECT_FALSE(character.Change(nightholdHeroic).has_value());
    // The current count is withheld too, not just its change: the row still carries last week's
    // number, but this run did not confirm it.
    EXPECT_FALSE(character.defeated[2][2].has_value());
    EXPECT_EQ(character.newKills[0][2], 0) << "fewer bosses are no new kills";

    for (int keystone = 0; keystone < RosterChanges::kKeystoneLevels; ++keystone) {
        // Both rows hold 3 clears at +10, so ignoring the flag would give 0 here; in the reverse
        // case below it would give -2.
        EXPECT_FALSE(change(older, unread).Change(RosterChanges::Keystone(keystone)).has_value());
        EXPECT_FALSE(
            change(olderUnread, newer).Change(RosterChanges::Keystone(keystone)).has_value())
            << "an older end not read is no change either";
    }

    EXPECT_EQ(RosterChanges::DifferenceText(-2.25, RosterChanges::kEquippedItemLevel),
              QStringLiteral("-2.25"));
    EXPECT_EQ(RosterChanges::DifferenceText(3.5, RosterChanges::kBestItemLevel),
              QStringLiteral("+3.50"));
    EXPECT_EQ(RosterChanges::DifferenceText(0, RosterChanges::Keystone(0)), QStringLiteral("+0"));
}

// The store is read once, only from the period's first date on and the reading before it;
// what is worked out from that is what everything stored gives.
TEST(RosterPeriodTest, ReadFromTheStoreItIsWhatEverySnapshotGives) {
    QTemporaryDir dir;
    // Declared after the directory, so the store is destroyed before its file is removed.
    HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
    const Roster roster = RaidRoster();
    std::vector<Snapshot> runs;
    // 사랑 has no snapshots and so never enters the store; only the roster in the request makes Read
    // return an entry for it.
    for (const std::vector<Snapshot>& snapshots : roster.snapshots) {
        runs.insert(runs.end(), snapshots.begin(), snapshots.end());
    }
    // Record gets the snapshots oldest first. Many share one time, and a stable sort keeps those
    // in roster order.
    std::stable_sort(runs.begin(), runs.end(),
                     [](const Snapshot& a, const Snapshot& b) { return a.takenUtc < b.takenUtc; });
    for (const Snapshot& run : runs) {
        // Each call stores a single row, so the characters of one refresh arrive in separate calls
        // with the same time. They still have to count as one run, or the summary would name more
        // of them as missing from the newest.
        ASSERT_TRUE(store.Record({run.row}, run.takenUtc)) << store.Error().toStdString();
    }
    // One day is the hard case: the period goes back to 12-07, but the changes start from readings
    // of 12-01, and 바다's last one is from 11-25. Reading only from the first date on would lose
    // both.
    for (const std::optional<int> days : {std::optional<int>(1), std::optional<int>(7),
                                          std::optional<int>(0), std::optional<int>()}) {
        const RosterPeriod computed = PeriodOf(roster, days, 885);
        PeriodRequest request;
        request.roster = roster.rows;
        request.days = days;
        // Taken from the computed period so that both count unread days up to the same moment.
        request.nowUtc = computed.madeUtc;
        request.zone = kSeoul;
        request.minimumItemLevel = 885;
        const std::optional<RosterPeriod> read = RosterPeriod::Read(store, request);
        ASSERT_TRUE(read.has_value()) << store.Error().toStdString();
        const std::string what = days ? std::to_string(*days) : "all";
        EXPECT_EQ(read->summary, computed.summary) << what;
        EXPECT_EQ(read->firstUtc, computed.firstUtc) << what;
        ASSERT_EQ(read->characters.size(), computed.characters.size());
        for (size_t index = 0; index < computed.characters.size(); ++index) {
            const PeriodCharacter& one = read->characters[index];
            const PeriodCharacter& other = computed.characters[index];
            EXPECT_EQ(one.changes, other.changes) << what << ' ' << index;
            // Only the presence of a start is compared; a wrong one would show up in the changes
            // above.
            EXPECT_EQ(one.start.has_value(), other.start.has_value()) << what << ' ' << index;
            EXPECT_EQ(one.daysUnread, other.daysUnread) << what << ' ' << index;
        }
        // The sizes are asserted first because the loop uses one index for both sides.
        ASSERT_EQ(read->rosterChart.lines.size(), computed.rosterChart.lines.size());
        for (size_t line = 0; line < computed.rosterChart.lines.size(); ++line) {
            EXPECT_EQ(read->rosterChart.lines[line].points.size(),
                      computed.rosterChart.lines[line].points.size())
                << what << ' ' << line;
        }
        EXPECT_EQ(read->rosterChart.axis, computed.rosterChart.axis) << what;
    }
}

}  // namespace
