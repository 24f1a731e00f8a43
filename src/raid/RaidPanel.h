#pragma once

#include "model/CharacterRow.h"

#include <QString>

#include <array>

// What the raid progress panel writes for a row: its texts and the id of every kill cell.
namespace RaidPanel {

inline constexpr int kHeaderId = 1011;
inline constexpr int kLastUpdateId = 1093;
inline constexpr int kKeystoneId = 1092;
inline constexpr int kFirstCellId = 1012;
inline constexpr int kDifficulties = 4;

// Cell of boss b (0 to 19) and difficulty d (0 lfr, 1 normal, 2 heroic, 3 mythic).
constexpr int CellId(int boss, int difficulty) {
    return kFirstCellId + kDifficulties * boss + difficulty;
}

QString HeaderText(const CharacterRow& row);
QString LastUpdateText(const CharacterRow& row);
// "2+: %-5d / 5+: …", also the tail of the detail window's keystone line.
QString KeystoneText(const KeystoneClears& clears);
int KillsFor(const BossKills& kills, int difficulty);

}  // namespace RaidPanel
