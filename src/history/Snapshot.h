#pragma once

#include "model/CharacterRow.h"

#include <QString>

#include <cstdint>
#include <tuple>

// What tells one character from another in the history: a character renamed or moved to
// another realm starts a history of its own.
struct CharacterKey {
    QString locale;
    QString realmSlug;
    QString characterName;

    bool operator==(const CharacterKey&) const = default;
    bool operator<(const CharacterKey& other) const {
        return std::tie(locale, realmSlug, characterName) <
               std::tie(other.locale, other.realmSlug, other.characterName);
    }
};

inline CharacterKey KeyOf(const CharacterRow& row) {
    return {row.locale, row.realmSlug, row.characterName};
}

// A character's values as one run read them.
struct Snapshot {
    int64_t takenUtc = 0;  // seconds since 1970-01-01 UTC
    CharacterRow row;

    bool operator==(const Snapshot&) const = default;
};
