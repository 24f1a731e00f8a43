#pragma once

#include "model/CharacterRow.h"

#include <QString>

#include <array>
#include <cstdint>
#include <tuple>

// The raids of the expansion and their twenty bosses, in the order a row keeps their kills:
// the one description of the raids that the lists, the panel, the history and its report read.
namespace BossTable {

inline constexpr int kBossCount = 20;

struct Boss {
    const char* searchedName;         // as the profile page spells it
    int32_t apiId;                    // the web API's id, which the history keys kills by too
    const char* panelName = nullptr;  // as the raid panel spells it, where that differs
};

// In raid order: 0 to 6 the Emerald Nightmare, 7 to 9 the Trial of Valor, 10 to 19 the
// Nighthold. Boss 1 is spelt one way on the profile page and another on the panel; both are
// kept as they are, since only the page's spelling finds the kills.
inline constexpr std::array<Boss, kBossCount> kBosses{{
    {"니센드라", 103160},
    {"엘레레스 렌퍼럴", 111000, "엘레레스 랜퍼럴"},
    {"타락의 심장 일기노스", 105393},
    {"우르속", 100497},
    {"악몽의 용", 102679},
    {"세나리우스", 113534},
    {"자비우스", 103769},
    {"오딘", 115323},
    {"구아름", 114344},
    {"헬리아", 93394},
    {"스코르파이론", 102263},
    {"시간 변형체", 104415},
    {"트릴리악스", 104288},
    {"마법검사 알루리엘", 107699},
    {"티콘드리우스", 103685},
    {"크로서스", 101002},
    {"고위 식물학자 텔아른", 104528},
    {"별 점술가 에트레우스", 103758},
    {"대마법학자 엘리산드", 110965},
    {"굴단", 105503},
}};

struct Raid {
    const char* key;   // in the command line's output and the history: "emerald_nightmare"
    const char* name;  // as the game names it
    int32_t apiId;
    int firstBoss;
    int bossCount;
};

inline constexpr std::array<Raid, 3> kRaids{{
    {"emerald_nightmare", "에메랄드의 악몽", 8026, 0, 7},
    {"trial_of_valor", "용맹의 시험", 8440, 7, 3},
    {"nighthold", "밤의 요새", 8025, 10, 10},
}};

// The difficulties of a boss's kills, in the order BossKills keeps them.
inline constexpr int kDifficultyCount = 4;
inline constexpr std::array<const char*, kDifficultyCount> kDifficultyKeys{"lfr", "normal",
                                                                           "heroic", "mythic"};
// As the raid panel heads its columns and the history names a difficulty.
inline constexpr std::array<const char*, kDifficultyCount> kDifficultyNames{"공찾", "일반", "영웅",
                                                                            "신화"};
inline constexpr std::array<int32_t BossKills::*, kDifficultyCount> kDifficultyCounts{
    &BossKills::lfr, &BossKills::normal, &BossKills::heroic, &BossKills::mythic};

// The raids cover the bosses one after the other, as the row's three arrays do.
constexpr bool RaidsCoverTheRow() {
    const std::array<int, 3> rowRaids{
        std::tuple_size_v<decltype(CharacterRow::emeraldNightmareKills)>,
        std::tuple_size_v<decltype(CharacterRow::trialOfValorKills)>,
        std::tuple_size_v<decltype(CharacterRow::nightFortressKills)>};
    int next = 0;
    for (size_t raid = 0; raid < kRaids.size(); ++raid) {
        if (kRaids[raid].firstBoss != next || kRaids[raid].bossCount != rowRaids[raid]) {
            return false;
        }
        next += kRaids[raid].bossCount;
    }
    return next == kBossCount;
}
static_assert(RaidsCoverTheRow());

// The boss of the web API's id, or -1 for a boss the table does not hold.
int BossOfApiId(int32_t apiId);
// Whether the web API's raid is one of the table's.
bool HoldsRaid(int32_t apiId);

// The boss's label on the raid panel: its name there and " :".
QString Label(int boss);

// Reads the four kill counts of every boss out of the profile page's script text into the
// row, and marks them all read; a boss the page does not name gets -1 on every difficulty.
void ReadKillCounts(const QString& page, CharacterRow& row);

}  // namespace BossTable
