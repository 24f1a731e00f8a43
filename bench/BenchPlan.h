#pragma once

#include "model/CharacterRow.h"
#include "settings/Settings.h"

#include <QString>

#include <cstdint>

#include <vector>

// What the end-to-end runs ask for, shared by the driver (which works out floors and peers
// from it) and the scenario processes (which drive the window with it).
namespace BenchPlan {

// On four Korean realms of the sandbox's population, the last of them sixteenth in the order.
inline const QString kSearchName = QStringLiteral("서리불꽃");

inline constexpr int kWatchRows = 100;
// One row in ten is of another region: those ask the web API only.
inline constexpr int kOtherRegionEvery = 10;

// As many rows as a watch list file may hold: the load, the start-up and the removal of a
// list this long must not freeze the window.
inline constexpr int kLargeListRows = 50000;

// The character whose detail window is opened.
CharacterRow DetailRow();

// The watch list of the refresh run, in list order.
std::vector<CharacterRow> WatchRows();

// The watch list rows over and over, kLargeListRows of them.
std::vector<CharacterRow> LargeListRows();

// The 주간 변화 window's roster: forty characters with a weekly refresh for five years.
inline constexpr int kWeeklyCharacters = 40;
inline constexpr int kWeeklyRuns = 5 * 52 + 1;

// One refresh run of that history: the roster as it read run (0 the oldest) of
// kWeeklyRuns, every character a little further on than the week before.
std::vector<CharacterRow> WeeklyRun(int run);

// The settings of every run: web API completion on, every level listed.
void Configure(Settings& settings);

}  // namespace BenchPlan
