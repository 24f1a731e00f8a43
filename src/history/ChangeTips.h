#pragma once

#include "history/RosterChanges.h"
#include "history/Snapshot.h"
#include "platform/WorkerThreads.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

// The watch list's tooltips on the item level and artifact level cells: the change since the
// character's newest snapshot of a local calendar day at least a week ago. The snapshots are read
// off the user interface thread; a tip is made from them when asked for.
class ChangeTips {
public:
    static constexpr int kDays = 7;

    // The live count is raised while a read runs, so the window closes only after it.
    ChangeTips(std::atomic<int32_t>& live, QString path);

    // Reads again, on a thread of its own, which snapshots are old enough at the time. A store
    // that cannot be read leaves the tips as they were.
    void Reload(int64_t nowUtc);
    // Waits for the reads asked for so far.
    void Wait();
    // The tip for the row's cell in the list column; empty for other columns and characters
    // without a snapshot old enough.
    QString TipFor(const CharacterRow& row, int column) const;

    // "7일 전 대비 +3.50 (2026-12-08)": the row's value against the snapshot's, the date that
    // of the snapshot in the user's time zone; empty when either has no value.
    static QString Tip(const CharacterRow& row, const Snapshot& older,
                       const RosterChanges::Measure& measure);

private:
    const QString path_;
    mutable std::mutex mutex_;
    std::map<CharacterKey, Snapshot> older_;  // under mutex_
    std::mutex reading_;                      // one read at a time, in the order asked
    WorkerThreads threads_;                   // last: joined before what the reads use goes away
};
