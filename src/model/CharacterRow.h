#pragma once

#include <QString>

#include <QStringView>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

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

    bool operator==(const CharacterRow&) const = default;
};

// The kills of boss index 0 to 19 in the order the row keeps them (the boss table's order).
inline BossKills& KillsAt(CharacterRow& row, int boss) {
    if (boss < 7) {
        return row.emeraldNightmareKills[static_cast<size_t>(boss)];
    }
    if (boss < 10) {
        return row.trialOfValorKills[static_cast<size_t>(boss - 7)];
    }
    return row.nightFortressKills[static_cast<size_t>(boss - 10)];
}

inline const BossKills& KillsAt(const CharacterRow& row, int boss) {
    return KillsAt(const_cast<CharacterRow&>(row), boss);
}

// Copies every field, texts and numbers, from source to destination.
inline void CopyRow(CharacterRow& destination, const CharacterRow& source) {
    destination = source;
}
