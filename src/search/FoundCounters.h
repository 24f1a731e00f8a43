#pragma once

#include "model/CharacterRow.h"

#include <QLatin1StringView>

#include <atomic>
#include <cstdint>

// What the running search has found so far; workers only ever increment them.
struct FoundCounters {
    std::atomic<int32_t> characters{0};
    std::atomic<int32_t> level110{0};
};

// Only a level text of exactly "110" is the expansion's highest level ("110 " is not).
inline bool IsMaxLevel(const CharacterRow& row) {
    return row.level == QLatin1StringView("110");
}

inline void CountFound(FoundCounters& counters, const CharacterRow& row) {
    counters.characters.fetch_add(1);
    if (IsMaxLevel(row)) {
        counters.level110.fetch_add(1);
    }
}

// The search's reading of a page it found: ReadPageFields, keystone clears set to 0, the
// character (and a level-110 one) counted. False for the error page; then nothing changes.
bool ReadProfilePage(const QString& page, CharacterRow& row, FoundCounters& counters);
