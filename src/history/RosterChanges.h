#pragma once

#include "history/Snapshot.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

// What the history compares between two snapshots of a character, and how.
namespace RosterChanges {

// One value compared. Raid values are the bosses of a raid of the boss table defeated at
// least once on a difficulty.
struct Measure {
    enum class Kind { BestItemLevel, EquippedItemLevel, ArtifactLevel, BossesDefeated, Keystones };

    Kind kind;
    int raid = 0;        // BossesDefeated: the raid in the boss table
    int difficulty = 0;  // BossesDefeated: 0 lfr to 3 mythic
    int keystone = 0;    // Keystones: 0 for 2+, 1 for 5+, 2 for 10+, 3 for 15+

    bool operator==(const Measure&) const = default;
};

inline constexpr Measure kBestItemLevel{Measure::Kind::BestItemLevel};
inline constexpr Measure kEquippedItemLevel{Measure::Kind::EquippedItemLevel};
inline constexpr Measure kArtifactLevel{Measure::Kind::ArtifactLevel};

// Every measure, in the order every output shows them: the item levels and artifact level,
// heroic and mythic bosses defeated of each raid, the keystone clears.
const std::vector<Measure>& Measures();
// Keystone clears 2+ to 15+, keystone 0 to kKeystoneLevels - 1.
inline constexpr int kKeystoneLevels = 4;
Measure Keystone(int keystone);

// The measure's name in column headers and JSON fields, such as "equipped_item_level",
// "nighthold_mythic" or "keystone_plus2".
std::string Name(const Measure& measure);
// Whether it is read with two decimals (the item levels) rather than as a whole number.
bool HasDecimals(const Measure& measure);
// The row's value; none when the row has no readable value (an empty text, a value that is
// not a finite number, counts the run did not read).
std::optional<double> ValueOf(const CharacterRow& row, const Measure& measure);

// The change of a value as the window and the command line print it: "+3.50", "-1", "+0".
QString DifferenceText(double difference, const Measure& measure);

}  // namespace RosterChanges
