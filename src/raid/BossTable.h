#pragma once

#include "watch/CharacterRow.h"

#include <QString>

#include <array>

// The twenty raid bosses of the expansion, in the order a row keeps their kills.
namespace BossTable {

inline constexpr int kBossCount = 20;

struct Boss {
    const char* searchedName;  // as the profile page spells it
    const char* raidName;
    const char* label;  // as the raid panel shows it
};

// Boss 1 is spelt one way on the profile page and another on the panel; both spellings are
// kept as they are, since only the page's spelling finds the kills.
inline constexpr std::array<Boss, kBossCount> kBosses{{
    {"니센드라", "에메랄드의 악몽", "니센드라 :"},
    {"엘레레스 렌퍼럴", "에메랄드의 악몽", "엘레레스 랜퍼럴 :"},
    {"타락의 심장 일기노스", "에메랄드의 악몽", "타락의 심장 일기노스 :"},
    {"우르속", "에메랄드의 악몽", "우르속 :"},
    {"악몽의 용", "에메랄드의 악몽", "악몽의 용 :"},
    {"세나리우스", "에메랄드의 악몽", "세나리우스 :"},
    {"자비우스", "에메랄드의 악몽", "자비우스 :"},
    {"오딘", "용맹의 시험", "오딘 :"},
    {"구아름", "용맹의 시험", "구아름 :"},
    {"헬리아", "용맹의 시험", "헬리아 :"},
    {"스코르파이론", "밤의 요새", "스코르파이론 :"},
    {"시간 변형체", "밤의 요새", "시간 변형체 :"},
    {"트릴리악스", "밤의 요새", "트릴리악스 :"},
    {"마법검사 알루리엘", "밤의 요새", "마법검사 알루리엘 :"},
    {"티콘드리우스", "밤의 요새", "티콘드리우스 :"},
    {"크로서스", "밤의 요새", "크로서스 :"},
    {"고위 식물학자 텔아른", "밤의 요새", "고위 식물학자 텔아른 :"},
    {"별 점술가 에트레우스", "밤의 요새", "별 점술가 에트레우스 :"},
    {"대마법학자 엘리산드", "밤의 요새", "대마법학자 엘리산드 :"},
    {"굴단", "밤의 요새", "굴단 :"},
}};

// Reads the four kill counts of every boss out of the profile page's script text into the
// row; a boss the page does not name gets -1 on every difficulty.
void ReadKillCounts(const QString& page, CharacterRow& row);

}  // namespace BossTable
