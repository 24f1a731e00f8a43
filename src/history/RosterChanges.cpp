#include "history/RosterChanges.h"

#include <algorithm>

namespace RosterChanges {

namespace {

struct Raid {
    int firstBoss;
    int bossCount;
};

constexpr Raid kEmeraldNightmare{0, 7};
constexpr Raid kTrialOfValor{7, 3};
constexpr Raid kNighthold{10, 10};

// Bosses of the raid defeated at least once; none when the row holds no count for the raid,
// as when the run did not ask for kills.
std::optional<double> Defeated(const CharacterRow& row, Raid raid, bool mythic) {
    int defeated = 0;
    bool counted = false;
    for (int boss = raid.firstBoss; boss < raid.firstBoss + raid.bossCount; ++boss) {
        const int32_t kills = mythic ? KillsAt(row, boss).mythic : KillsAt(row, boss).heroic;
        counted = counted || kills >= 0;
        defeated += kills > 0 ? 1 : 0;
    }
    if (!counted) {
        return std::nullopt;
    }
    return defeated;
}

std::optional<double> Number(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

const char* Name(Measure measure) {
    switch (measure) {
        case Measure::BestItemLevel:
            return "best_item_level";
        case Measure::EquippedItemLevel:
            return "equipped_item_level";
        case Measure::ArtifactLevel:
            return "artifact_level";
        case Measure::EmeraldNightmareHeroic:
            return "emerald_nightmare_heroic";
        case Measure::EmeraldNightmareMythic:
            return "emerald_nightmare_mythic";
        case Measure::TrialOfValorHeroic:
            return "trial_of_valor_heroic";
        case Measure::TrialOfValorMythic:
            return "trial_of_valor_mythic";
        case Measure::NightholdHeroic:
            return "nighthold_heroic";
        case Measure::NightholdMythic:
            return "nighthold_mythic";
        case Measure::KeystonePlus2:
            return "keystone_plus2";
        case Measure::KeystonePlus5:
            return "keystone_plus5";
        case Measure::KeystonePlus10:
            return "keystone_plus10";
        case Measure::KeystonePlus15:
            return "keystone_plus15";
    }
    return "";
}

bool HasDecimals(Measure measure) {
    return measure == Measure::BestItemLevel || measure == Measure::EquippedItemLevel;
}

std::optional<double> ValueOf(const CharacterRow& row, Measure measure) {
    switch (measure) {
        case Measure::BestItemLevel:
            return Number(row.bestItemLevel);
        case Measure::EquippedItemLevel:
            return Number(row.equippedItemLevel);
        case Measure::ArtifactLevel:
            return Number(row.artifactLevel);
        case Measure::EmeraldNightmareHeroic:
            return Defeated(row, kEmeraldNightmare, false);
        case Measure::EmeraldNightmareMythic:
            return Defeated(row, kEmeraldNightmare, true);
        case Measure::TrialOfValorHeroic:
            return Defeated(row, kTrialOfValor, false);
        case Measure::TrialOfValorMythic:
            return Defeated(row, kTrialOfValor, true);
        case Measure::NightholdHeroic:
            return Defeated(row, kNighthold, false);
        case Measure::NightholdMythic:
            return Defeated(row, kNighthold, true);
        case Measure::KeystonePlus2:
            return row.keystoneClears.plus2;
        case Measure::KeystonePlus5:
            return row.keystoneClears.plus5;
        case Measure::KeystonePlus10:
            return row.keystoneClears.plus10;
        case Measure::KeystonePlus15:
            return row.keystoneClears.plus15;
    }
    return std::nullopt;
}

std::optional<Snapshot> NewestAtLeastDaysBefore(const std::vector<Snapshot>& snapshots,
                                                int64_t before, int days) {
    const int64_t latest = before - int64_t{days} * kSecondsPerDay;
    const auto found = std::find_if(
        snapshots.rbegin(), snapshots.rend(), [latest, before](const Snapshot& snapshot) {
            return snapshot.takenUtc <= latest && snapshot.takenUtc < before;
        });
    if (found == snapshots.rend()) {
        return std::nullopt;
    }
    return *found;
}

Change ChangeOver(const std::vector<Snapshot>& snapshots, int days) {
    Change change;
    if (snapshots.empty()) {
        return change;
    }
    change.newest = snapshots.back();
    change.older = NewestAtLeastDaysBefore(snapshots, change.newest->takenUtc, days);
    if (!change.older) {
        return change;
    }
    for (size_t at = 0; at < kMeasures.size(); ++at) {
        const auto now = ValueOf(change.newest->row, kMeasures[at]);
        const auto then = ValueOf(change.older->row, kMeasures[at]);
        if (now && then) {
            change.differences[at] = *now - *then;
        }
    }
    return change;
}

QString DifferenceText(double difference, Measure measure) {
    if (HasDecimals(measure)) {
        return QString::asprintf("%+.2f", difference);
    }
    return QString::asprintf("%+.0f", difference);
}

}  // namespace RosterChanges
