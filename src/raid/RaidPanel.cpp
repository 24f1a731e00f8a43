/*
 * Turns the values of a row into the panel's texts and picks the kill count for a difficulty
 * column.
 */
#include "raid/RaidPanel.h"

namespace RaidPanel {

QString HeaderText(const CharacterRow& row) {
    return QStringLiteral("< ") + row.realmName + u'-' + row.characterName +
           QStringLiteral(" 던전 진행 상황 >");
}

QString LastUpdateText(const CharacterRow& row) {
    return QStringLiteral("마지막 확인시간 : ") + row.lastUpdated;
}

QString KeystoneText(const KeystoneClears& clears) {
    // Each count is left-aligned and padded to five characters, so 12 takes as much room as 12345;
    // a longer number widens the line.
    return QString::asprintf("2+: %-5d / 5+: %-5d / 10+: %-5d / 15+: %-5d", clears.plus2,
                             clears.plus5, clears.plus10, clears.plus15);
}

int KillsFor(const BossKills& kills, int difficulty) {
    switch (difficulty) {
        case 0:
            return kills.lfr;
        case 1:
            return kills.normal;
        case 2:
            return kills.heroic;
        // Takes 3, and any other value outside 0 to 2.
        default:
            return kills.mythic;
    }
}

}  // namespace RaidPanel
