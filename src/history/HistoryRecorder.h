#pragma once

#include "model/CharacterRow.h"
#include "platform/WorkerThreads.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// Writes the snapshots of a run on a thread of its own, so that neither the user interface
// nor the next run ever waits for the disk or for another writer.
class HistoryRecorder {
public:
    // Told the store's reason on the recorder's thread when a run's snapshots were not written.
    using Failed = std::function<void(const QString& reason)>;

    // The live count is raised while a write runs, so the window closes only after it.
    HistoryRecorder(std::atomic<int32_t>& live, QString path);
    HistoryRecorder(const HistoryRecorder&) = delete;
    HistoryRecorder& operator=(const HistoryRecorder&) = delete;

    // Records the rows as read at this moment. Returns at once; ended is told on the
    // recorder's thread once the write has ended, whichever way.
    void Record(std::vector<CharacterRow> rows, Failed failed, std::function<void()> ended = {});
    // Waits for every write asked for so far.
    void Wait();

private:
    const QString path_;
    std::mutex writing_;     // one write of this process at a time
    WorkerThreads threads_;  // last: joined before what the writes use goes away
};
