/*
 * Words the tooltip that sets a list cell's level against an older snapshot of the same character.
 * Reload reads the snapshots on a worker thread and swaps them in as a whole; TipFor finds the
 * character's one and lets Tip do the wording. One mutex makes the reads take turns, the other
 * guards the map during the swap and the lookups.
 */
#include "history/ChangeTips.h"

#include "history/ChartTexts.h"
#include "history/HistoryClock.h"
#include "history/HistoryStore.h"
#include "lists/ListColumns.h"

#include <QDateTime>

#include <optional>
#include <utility>

namespace {

const char* const kChangeTipFormat = "%1일 전 대비 %2 (%3)";

std::optional<RosterChanges::Measure> MeasureOfColumn(int column) {
    switch (column) {
        case ListColumns::kBestItemLevel:
            return RosterChanges::kBestItemLevel;
        case ListColumns::kEquippedItemLevel:
            return RosterChanges::kEquippedItemLevel;
        case ListColumns::kArtifactLevel:
            return RosterChanges::kArtifactLevel;
        default:
            return std::nullopt;
    }
}

}  // namespace

ChangeTips::ChangeTips(std::atomic<int32_t>& live, QString path)
    : path_(std::move(path)), threads_(live) {}

// If today is local day 100, the limit is the start of day 94 less one second, which is the last
// second of day 93.
void ChangeTips::Reload(int64_t nowUtc) {
    threads_.JoinFinished();
    threads_.Start([this, nowUtc] {
        std::lock_guard reading(reading_);
        HistoryStore store(path_);
        // The row is today's: a snapshot of the day kDays back is old enough at any hour.
        const auto snapshots = store.NewestTakenBy(LocalDayStart(LocalDay(nowUtc) - kDays + 1) - 1);
        if (!snapshots) {
            return;
        }
        // Filled before mutex_ is taken, so a tooltip waits for the swap at most and not for the
        // read. The old entries are freed after the lock is released, as this map was declared
        // before it.
        std::map<CharacterKey, Snapshot> older;
        for (const Snapshot& snapshot : *snapshots) {
            older.emplace(KeyOf(snapshot.row), snapshot);
        }
        std::lock_guard lock(mutex_);
        older_.swap(older);
    });
}

void ChangeTips::Wait() {
    threads_.JoinAll();
}

QString ChangeTips::TipFor(const CharacterRow& row, int column) const {
    const auto measure = MeasureOfColumn(column);
    if (!measure) {
        return {};
    }
    std::lock_guard lock(mutex_);
    const auto found = older_.find(KeyOf(row));
    return found == older_.end() ? QString() : Tip(row, found->second, *measure);
}

QString ChangeTips::Tip(const CharacterRow& row, const Snapshot& older,
                        const RosterChanges::Measure& measure) {
    const auto now = RosterChanges::ValueOf(row, measure);
    const auto then = RosterChanges::ValueOf(older.row, measure);
    if (!now || !then) {
        return {};
    }
    // The last two texts are put in by one call, so a percent sign in either is not taken for a
    // place marker.
    return QString::fromUtf8(kChangeTipFormat)
        .arg(kDays)
        .arg(RosterChanges::DifferenceText(*now - *then, measure),
             QDateTime::fromSecsSinceEpoch(older.takenUtc)
                 .toString(QString::fromUtf8(ChartTexts::kDateFormat)));
}
