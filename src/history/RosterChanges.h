#pragma once

#include "history/Snapshot.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// What the history compares between two snapshots of a character, and how.
namespace RosterChanges {

inline constexpr int64_t kSecondsPerDay = 86400;

// The values compared, in the order every output shows them. Raid values are the bosses of
// that raid defeated at least once on the difficulty.
enum class Measure {
    BestItemLevel,
    EquippedItemLevel,
    ArtifactLevel,
    EmeraldNightmareHeroic,
    EmeraldNightmareMythic,
    TrialOfValorHeroic,
    TrialOfValorMythic,
    NightholdHeroic,
    NightholdMythic,
    KeystonePlus2,
    KeystonePlus5,
    KeystonePlus10,
    KeystonePlus15,
};
inline constexpr int kMeasureCount = 13;
inline constexpr std::array<Measure, kMeasureCount> kMeasures{
    Measure::BestItemLevel,          Measure::EquippedItemLevel,      Measure::ArtifactLevel,
    Measure::EmeraldNightmareHeroic, Measure::EmeraldNightmareMythic, Measure::TrialOfValorHeroic,
    Measure::TrialOfValorMythic,     Measure::NightholdHeroic,        Measure::NightholdMythic,
    Measure::KeystonePlus2,          Measure::KeystonePlus5,          Measure::KeystonePlus10,
    Measure::KeystonePlus15,
};

// The measure's name in column headers and JSON fields, such as "equipped_item_level".
const char* Name(Measure measure);
// Whether it is read with two decimals (the item levels) rather than as a whole number.
bool HasDecimals(Measure measure);
// The row's value; none when the row has no readable value (an empty text, a raid whose
// kills were not read).
std::optional<double> ValueOf(const CharacterRow& row, Measure measure);

struct Change {
    std::optional<Snapshot> newest;
    // The newest snapshot at least the days older than the newest one; none without one.
    std::optional<Snapshot> older;
    // Newest minus older, where both have a value.
    std::array<std::optional<double>, kMeasureCount> differences{};
};

// The newest of the snapshots (oldest first) taken at least the days before `before`, and
// always strictly before it, so that with 0 days a snapshot is never compared with itself.
std::optional<Snapshot> NewestAtLeastDaysBefore(const std::vector<Snapshot>& snapshots,
                                                int64_t before, int days);
// The change of the character over the days, from its snapshots oldest first.
Change ChangeOver(const std::vector<Snapshot>& snapshots, int days);
// The change of a value as the window and the command line print it: "+3.50", "-1", "0".
QString DifferenceText(double difference, Measure measure);

}  // namespace RosterChanges
