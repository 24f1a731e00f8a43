#pragma once

#include "history/ChartLayout.h"
#include "history/RosterChanges.h"
#include "history/Snapshot.h"
#include "raid/BossTable.h"

#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class HistoryStore;

// A value per raid of the boss table and difficulty (0 lfr to 3 mythic).
template <typename T>
using RaidGrid = std::array<std::array<T, BossTable::kDifficultyCount>, BossTable::kRaids.size()>;

// What a period of the roster is worked out from, apart from the snapshots.
struct PeriodRequest {
    std::vector<CharacterRow> roster;  // the watch list's rows, in list order
    // Local calendar days back from the date of the roster's newest run: the period starts on
    // the date that many days before it (0: that date itself). None: everything stored.
    std::optional<int> days = 7;
    int64_t nowUtc = 0;  // when the period is read, as the report's date
    QTimeZone zone = QTimeZone::systemTimeZone();
    std::optional<double> minimumItemLevel;
};

// One character of the roster over the period.
struct PeriodCharacter {
    CharacterRow listed;             // as the list names it
    std::optional<Snapshot> newest;  // its newest reading; none when never read
    // The reading the change starts from: the newest taken on or before the period's first
    // date (with everything stored, the first of all). None when it was not read within the
    // period: a character left out of the last runs shows no change, as if it were current.
    std::optional<Snapshot> start;
    // In the order of RosterChanges::Measures(): the newest reading's values, and newest minus
    // start where both have one.
    std::vector<std::optional<double>> values;
    std::vector<std::optional<double>> changes;
    // Bosses defeated at least once in the newest reading (none where it read no kills), and
    // of those the ones not defeated at the start.
    RaidGrid<std::optional<int>> defeated{};
    RaidGrid<int> newKills{};
    bool readInNewestRun = false;
    // Local calendar days from its newest reading to the roster's newest run; none when never
    // read.
    std::optional<int> daysUnread;
    std::vector<ChartSample> equipped;  // equipped item level, oldest first
    ChartColour colour;                 // its class's, as the watch list draws its line

    // Read on an earlier date than the roster's newest run, or never.
    bool Stale() const { return !daysUnread || *daysUnread > 0; }
    // "미확인 13일", "기록 없음", or empty when not stale.
    QString StaleMark() const;
    std::optional<double> Value(const RosterChanges::Measure& measure) const;
    std::optional<double> Change(const RosterChanges::Measure& measure) const;
    // The newest reading's row, or the listed one when never read.
    const CharacterRow& Shown() const { return newest ? newest->row : listed; }
};

// The roster over a period, worked out once: the window, the report and lumenrook-cli history
// only write it out.
struct RosterPeriod {
    // The charts' canonical sizes; the window stretches them to its rectangles, the report's
    // SVG to its width.
    static constexpr ChartSize kRosterChartSize{520, 280, 13};
    static constexpr ChartSize kCharacterChartSize{400, 180, 12};

    std::optional<int> days;
    int64_t madeUtc = 0;
    QTimeZone zone;
    std::optional<double> minimumItemLevel;
    // The roster's newest reading, and the first moment of the period (the start of its first
    // local date, or the first reading of all); none while no character was ever read.
    std::optional<int64_t> newestRunUtc;
    std::optional<int64_t> firstUtc;

    std::vector<PeriodCharacter> characters;  // in list order

    // The mean of every read character's newest equipped item level, and the mean change of
    // those with a change (the same characters at both ends, so that a character joining the
    // roster moves no average).
    std::optional<double> averageEquipped;
    std::optional<double> averageChange;
    // Indexes into characters. Ranked: by the change of equipped item level, highest first,
    // those without one after them in list order. Gainers: the three who gained most; losers:
    // who went down, most first; stayed: a change of zero; belowMinimum: the newest equipped
    // item level under the minimum, lowest first.
    std::vector<size_t> ranked;
    std::vector<size_t> gainers;
    std::vector<size_t> losers;
    std::vector<size_t> stayed;
    std::vector<size_t> notInNewestRun;
    std::vector<size_t> stale;
    std::vector<size_t> belowMinimum;
    RaidGrid<int> newKills{};  // the roster's, summed

    // A few sentences a raid leader reads in five seconds.
    QStringList summary;

    // Every character a thin line in its class colour, the average bold; then each
    // character's own chart on the same value axis.
    ChartLayout rosterChart;
    std::vector<ChartLayout> characterCharts;

    // "최근 7일" or "전체".
    QString Name() const;
    // A moment as local date and time with the zone's name: "2026-12-08 21:00 KST".
    QString TimeText(int64_t utc) const;

    // Pure: the period from each roster character's snapshots, oldest first, in list order.
    static RosterPeriod Compute(const PeriodRequest& request,
                                const std::vector<std::vector<Snapshot>>& snapshots);
    // One read of the store (what the period needs, in one transaction), then Compute. None,
    // with the store's reason in its Error(), when the store cannot be read. Call it off the
    // user interface thread.
    static std::optional<RosterPeriod> Read(HistoryStore& store, const PeriodRequest& request);
    // "최근 %1일" or "전체", for a period box or a heading.
    static QString NameOf(std::optional<int> days);
};
