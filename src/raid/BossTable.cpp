#include "raid/BossTable.h"

#include "platform/CRuntimeText.h"

#include <QStringView>

#include <algorithm>

namespace BossTable {

namespace {

// The markers that close the lfr, normal, heroic and mythic counts of one boss entry.
constexpr std::array<QStringView, 4> kCountEnds{
    u", nKills:",
    u", nHeroicKills:",
    u", nMythicKills:",
    u" }",
};

BossKills ReadBoss(const QString& page, const char* searchedName) {
    const QString key = u'"' + QString::fromUtf8(searchedName) + QStringLiteral("\", nLfrKills:");
    const qsizetype keyAt = page.indexOf(key);
    if (keyAt < 0) {
        return BossKills{};
    }
    std::array<int32_t, 4> counts{};
    qsizetype from = keyAt + key.size();
    for (size_t i = 0; i < kCountEnds.size(); ++i) {
        const QStringView end = kCountEnds[i];
        const qsizetype endAt = page.indexOf(end, from);
        if (endAt < 0) {
            // A missing marker does not end the entry: the next search restarts at the failed
            // index (-1) plus the marker's length, counted from the start of the page.
            counts[i] = 0;
            from = -1 + end.size();
        } else {
            counts[i] = LeadingInt32(QStringView(page).sliced(from, endAt - from));
            from = endAt + end.size();
        }
    }
    return BossKills{counts[0], counts[1], counts[2], counts[3]};
}

}  // namespace

int BossOfApiId(int32_t apiId) {
    for (int boss = 0; boss < kBossCount; ++boss) {
        if (kBosses[static_cast<size_t>(boss)].apiId == apiId) {
            return boss;
        }
    }
    return -1;
}

bool HoldsRaid(int32_t apiId) {
    return std::any_of(kRaids.begin(), kRaids.end(),
                       [apiId](const Raid& raid) { return raid.apiId == apiId; });
}

QString Label(int boss) {
    const Boss& entry = kBosses[static_cast<size_t>(boss)];
    return QString::fromUtf8(entry.panelName != nullptr ? entry.panelName : entry.searchedName) +
           QStringLiteral(" :");
}

void ReadKillCounts(const QString& page, CharacterRow& row) {
    for (int boss = 0; boss < kBossCount; ++boss) {
        KillsAt(row, boss) = ReadBoss(page, kBosses[static_cast<size_t>(boss)].searchedName);
        row.read.SetBoss(boss);
    }
}

}  // namespace BossTable
