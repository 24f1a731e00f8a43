/*
 * Builds the rows that the history tests store and compare, alike but for the name, the equipped
 * item level and the heroic kills passed in; a test sets further fields on its own copy.
 */
#pragma once

#include "history/Snapshot.h"

#include <QDateTime>

#include <cstdint>

// Rows and snapshots as a run of the watch list would have read them: every value read.
inline CharacterRow HistoryRow(const char* name, const char* equipped, int heroicKills = 1) {
    CharacterRow row;
    row.locale = QStringLiteral("ko_KR");
    row.realmSlug = QStringLiteral("azshara");
    row.realmName = QString::fromUtf8("아즈샤라");
    row.characterName = QString::fromUtf8(name);
    row.level = QStringLiteral("110");
    row.raceName = QString::fromUtf8("인간");
    row.className = QString::fromUtf8("성기사");
    row.specName = QString::fromUtf8("신성");
    row.bestItemLevel = QStringLiteral("905.00");
    row.equippedItemLevel = QString::fromUtf8(equipped);
    row.artifactLevel = QStringLiteral("54");
    row.lastUpdated = QStringLiteral("2026-12-01 21:04:11");
    for (int boss = 0; boss < 20; ++boss) {
        // Bosses 0 to 3 get the heroic kills and 4 to 19 get 0, which still counts as read.
        KillsAt(row, boss) = {3, 2, boss < 4 ? heroicKills : 0, 0};
        row.read.SetBoss(boss);
    }
    row.keystoneClears = {12, 8, 3, 0};
    row.read.keystones = true;
    return row;
}

// The Z at the end of the text makes Qt parse it as UTC, whatever the machine's zone.
inline int64_t Utc(const char* isoTime) {
    return QDateTime::fromString(QString::fromUtf8(isoTime), Qt::ISODate).toSecsSinceEpoch();
}
