/*
 * Turns a character row into the numbers the history compares: an ordered list of measures, with a
 * name, a value and a difference text for each. The list is built once and callers keep arrays
 * parallel to it, so a measure's position in it is what links values, changes and column headers.
 * A value that the run did not read comes back as none rather than 0, which keeps a gap in reading
 * from showing as a loss.
 */
#include "history/RosterChanges.h"

#include "raid/BossTable.h"

#include <array>

namespace RosterChanges {

namespace {

// Indexed by Measure::keystone in step with kKeystoneCounts: entry 2 of both is the 10+ level.
// Reordering one alone would put a count under another level's name.
constexpr std::array<const char*, kKeystoneLevels> kKeystoneNames{
    "keystone_plus2", "keystone_plus5", "keystone_plus10", "keystone_plus15"};
constexpr std::array<int32_t KeystoneClears::*, kKeystoneLevels> kKeystoneCounts{
    &KeystoneClears::plus2, &KeystoneClears::plus5, &KeystoneClears::plus10,
    &KeystoneClears::plus15};
// The difficulties whose progress the history follows.
constexpr std::array<int, 2> kFollowedDifficulties{2, 3};

// Bosses of the raid defeated at least once; none when the row holds no count read for the
// raid, as when the run did not ask for kills.
std::optional<double> Defeated(const CharacterRow& row, const Measure& measure) {
    const BossTable::Raid& raid = BossTable::kRaids[static_cast<size_t>(measure.raid)];
    const auto count = BossTable::kDifficultyCounts[static_cast<size_t>(measure.difficulty)];
    int defeated = 0;
    bool counted = false;
    for (int boss = raid.firstBoss; boss < raid.firstBoss + raid.bossCount; ++boss) {
        const int32_t kills = KillsAt(row, boss).*count;
        // An unread boss is skipped, while a read count of 0 still sets counted. Read counts of 3
        // and 0 beside an unread boss give 1, and a single read 0 gives 0, not none.
        if (row.read.Boss(boss) && kills >= 0) {
            counted = true;
            defeated += kills > 0 ? 1 : 0;
        }
    }
    if (!counted) {
        return std::nullopt;
    }
    return defeated;
}

std::vector<Measure> AllMeasures() {
    std::vector<Measure> measures{kBestItemLevel, kEquippedItemLevel, kArtifactLevel};
    for (size_t raid = 0; raid < BossTable::kRaids.size(); ++raid) {
        for (int difficulty : kFollowedDifficulties) {
            measures.push_back({Measure::Kind::BossesDefeated, static_cast<int>(raid), difficulty});
        }
    }
    for (size_t keystone = 0; keystone < kKeystoneNames.size(); ++keystone) {
        measures.push_back(Keystone(static_cast<int>(keystone)));
    }
    return measures;
}

}  // namespace

const std::vector<Measure>& Measures() {
    // Built on the first call, so an initialiser in another file, such as kEquipped in
    // RosterPeriod.cpp, can use it whatever the order of static initialisation.
    static const std::vector<Measure> measures = AllMeasures();
    return measures;
}

Measure Keystone(int keystone) {
    // Raid and difficulty must stay 0, as equality compares every field and lookups in the list
    // rely on it.
    return {Measure::Kind::Keystones, 0, 0, keystone};
}

std::string Name(const Measure& measure) {
    switch (measure.kind) {
        case Measure::Kind::BestItemLevel:
            return "best_item_level";
        case Measure::Kind::EquippedItemLevel:
            return "equipped_item_level";
        case Measure::Kind::ArtifactLevel:
            return "artifact_level";
        case Measure::Kind::BossesDefeated:
            return std::string(BossTable::kRaids[static_cast<size_t>(measure.raid)].key) + '_' +
                   BossTable::kDifficultyKeys[static_cast<size_t>(measure.difficulty)];
        case Measure::Kind::Keystones:
            return kKeystoneNames[static_cast<size_t>(measure.keystone)];
    }
    return {};
}

bool HasDecimals(const Measure& measure) {
    return measure.kind == Measure::Kind::BestItemLevel ||
           measure.kind == Measure::Kind::EquippedItemLevel;
}

std::optional<double> ValueOf(const CharacterRow& row, const Measure& measure) {
    switch (measure.kind) {
        case Measure::Kind::BestItemLevel:
            return FiniteNumber(row.bestItemLevel);
        case Measure::Kind::EquippedItemLevel:
            return FiniteNumber(row.equippedItemLevel);
        case Measure::Kind::ArtifactLevel:
            return FiniteNumber(row.artifactLevel);
        case Measure::Kind::BossesDefeated:
            return Defeated(row, measure);
        case Measure::Kind::Keystones:
            if (!row.read.keystones) {
                return std::nullopt;
            }
            return row.keystoneClears.*kKeystoneCounts[static_cast<size_t>(measure.keystone)];
    }
    return std::nullopt;
}

QString DifferenceText(double difference, const Measure& measure) {
    if (HasDecimals(measure)) {
        // The + flag writes the sign for gains and zero as well: 3.5 becomes "+3.50".
        return QString::asprintf("%+.2f", difference);
    }
    return QString::asprintf("%+.0f", difference);
}

}  // namespace RosterChanges
