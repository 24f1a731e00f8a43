#pragma once

#include <QString>

#include <QStringView>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>

// Kills of one raid boss per difficulty; -1 when the source had no count.
struct BossKills {
    int32_t lfr = -1;
    int32_t normal = -1;
    int32_t heroic = -1;
    int32_t mythic = -1;

    bool operator==(const BossKills&) const = default;
};

// Keystone dungeons cleared at level 2, 5, 10 and 15 or higher.
struct KeystoneClears {
    int32_t plus2 = 0;
    int32_t plus5 = 0;
    int32_t plus10 = 0;
    int32_t plus15 = 0;

    bool operator==(const KeystoneClears&) const = default;
};

// The most a row's text takes from a page or a document: a line's worth. A longer text is
// cut, so that no list cell or label ever lays out a whole page.
inline constexpr qsizetype kLongestRowText = 256;

inline QString RowText(QStringView text) {
    return text.first(std::min(text.size(), kLongestRowText)).toString();
}

// Which of a row's counts the run that filled it read. The others hold what the row had before
// (the panel and the detail window show them as ever), and the history stores none of them.
struct ValuesRead {
    uint32_t bosses = 0;  // bit b: the kills of boss b
    bool keystones = false;

    bool Boss(int boss) const { return (bosses >> boss & 1u) != 0; }
    void SetBoss(int boss) { bosses |= 1u << boss; }

    bool operator==(const ValuesRead&) const = default;
};

// One character as both lists show it.
struct CharacterRow {
    QString locale;
    QString realmSlug;
    QString lastUpdated;
    QString realmName;
    QString characterName;
    QString level;
    QString bestItemLevel;
    QString equippedItemLevel;
    QString raceName;
    QString specName;
    QString className;
    QString artifactLevel;
    std::array<BossKills, 7> emeraldNightmareKills{};
    std::array<BossKills, 3> trialOfValorKills{};
    std::array<BossKills, 10> nightFortressKills{};
    KeystoneClears keystoneClears{};
    ValuesRead read{};

    bool operator==(const CharacterRow&) const = default;
};

// The kills of boss index 0 to 19 in the order the row keeps them: its three arrays one after
// the other (the boss table's order).
inline BossKills& KillsAt(CharacterRow& row, int boss) {
    constexpr int kFirst = std::tuple_size_v<decltype(row.emeraldNightmareKills)>;
    constexpr int kSecond = kFirst + std::tuple_size_v<decltype(row.trialOfValorKills)>;
    if (boss < kFirst) {
        return row.emeraldNightmareKills[static_cast<size_t>(boss)];
    }
    if (boss < kSecond) {
        return row.trialOfValorKills[static_cast<size_t>(boss - kFirst)];
    }
    return row.nightFortressKills[static_cast<size_t>(boss - kSecond)];
}

inline const BossKills& KillsAt(const CharacterRow& row, int boss) {
    return KillsAt(const_cast<CharacterRow&>(row), boss);
}

// Copies every field, texts and numbers, from source to destination.
inline void CopyRow(CharacterRow& destination, const CharacterRow& source) {
    destination = source;
}

// A row's text as the number it holds: none for an empty text, an error mark or anything
// that is not a finite number ("inf" and "nan" read as numbers, but are none).
inline std::optional<double> FiniteNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}
