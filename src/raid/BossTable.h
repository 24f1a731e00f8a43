#pragma once

#include "model/CharacterRow.h"

#include <QString>

#include <array>

// The twenty raid bosses of the expansion, in the order a row keeps their kills.
namespace BossTable {

inline constexpr int kBossCount = 20;

struct Boss {
    const char* searchedName;         // as the profile page spells it
    const char* panelName = nullptr;  // as the raid panel spells it, where that differs
};

// In raid order: 0 to 6 the Emerald Nightmare, 7 to 9 the Trial of Valor, 10 to 19 the
// Nighthold. Boss 1 is spelt one way on the profile page and another on the panel; both are
// kept as they are, since only the page's spelling finds the kills.
inline constexpr std::array<Boss, kBossCount> kBosses{{
    {"니센드라"},
    {"엘레레스 렌퍼럴", "엘레레스 랜퍼럴"},
    {"타락의 심장 일기노스"},
    {"우르속"},
    {"악몽의 용"},
    {"세나리우스"},
    {"자비우스"},
    {"오딘"},
    {"구아름"},
    {"헬리아"},
    {"스코르파이론"},
    {"시간 변형체"},
    {"트릴리악스"},
    {"마법검사 알루리엘"},
    {"티콘드리우스"},
    {"크로서스"},
    {"고위 식물학자 텔아른"},
    {"별 점술가 에트레우스"},
    {"대마법학자 엘리산드"},
    {"굴단"},
}};

// The boss's label on the raid panel: its name there and " :".
QString Label(int boss);

// Reads the four kill counts of every boss out of the profile page's script text into the
// row; a boss the page does not name gets -1 on every difficulty.
void ReadKillCounts(const QString& page, CharacterRow& row);

}  // namespace BossTable
