#pragma once

#include "HistoryRows.h"
#include "history/RosterPeriod.h"

#include <QTimeZone>

#include <optional>
#include <vector>

inline const QTimeZone kSeoul("Asia/Seoul");

inline Snapshot At(const char* name, const char* isoTime, const char* equipped,
                   int heroicKills = 1) {
    return {Utc(isoTime), HistoryRow(name, equipped, heroicKills)};
}

// Tuesday runs at 21:00 in Seoul.
inline constexpr char kTwoWeeksAgo[] = "2026-11-24T12:00:00Z";
inline constexpr char kLastWeek[] = "2026-12-01T12:00:00Z";
inline constexpr char kThisWeek[] = "2026-12-08T12:00:00Z";

struct Roster {
    std::vector<CharacterRow> rows;
    std::vector<std::vector<Snapshot>> snapshots;

    void Add(const char* name, std::vector<Snapshot> taken) {
        rows.push_back(HistoryRow(name, ""));
        snapshots.push_back(std::move(taken));
    }
};

// A raid leader's roster of nine: three gained, one went down, one stayed, one was last read
// two weeks ago, one never, one joined this week, and one was read the day of the run but not
// by it.
inline Roster RaidRoster() {
    Roster roster;
    roster.Add("가람", {At("가람", kLastWeek, "890.00", 0), At("가람", kThisWeek, "896.00")});
    roster.Add("나래", {At("나래", kLastWeek, "900.00"), At("나래", kThisWeek, "904.50")});
    roster.Add("다온", {At("다온", kTwoWeeksAgo, "870.00"), At("다온", kLastWeek, "880.00"),
                        At("다온", kThisWeek, "883.00")});
    roster.Add("라온", {At("라온", kLastWeek, "895.00"), At("라온", kThisWeek, "893.75")});
    roster.Add("마루", {At("마루", kLastWeek, "905.00"), At("마루", kThisWeek, "905.00")});
    roster.Add("바다", {At("바다", "2026-11-18T12:00:00Z", "876.00"),
                        At("바다", "2026-11-25T12:00:00Z", "878.00")});
    roster.Add("사랑", {});
    roster.Add("아라", {At("아라", kThisWeek, "870.00")});
    roster.Add("자람",
               {At("자람", kLastWeek, "890.00"), At("자람", "2026-12-08T03:00:00Z", "891.00")});
    return roster;
}

inline RosterPeriod PeriodOf(const Roster& roster, std::optional<int> days,
                             std::optional<double> minimum = std::nullopt) {
    PeriodRequest request;
    request.roster = roster.rows;
    request.days = days;
    request.nowUtc = Utc("2026-12-08T13:00:00Z");
    request.zone = kSeoul;
    request.minimumItemLevel = minimum;
    return RosterPeriod::Compute(request, roster.snapshots);
}
