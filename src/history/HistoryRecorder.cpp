/*
 * Hands each run's rows to a worker thread, which writes them through a store of its own under a
 * shared lock and then reports back.
 */
#include "history/HistoryRecorder.h"

#include "history/HistoryClock.h"
#include "history/HistoryStore.h"

#include <utility>

HistoryRecorder::HistoryRecorder(std::atomic<int32_t>& live, QString path)
    : path_(std::move(path)), threads_(live) {}

void HistoryRecorder::Record(std::vector<CharacterRow> rows, Failed failed,
                             std::function<void()> ended) {
    threads_.JoinFinished();
    if (rows.empty()) {
        return;
    }
    // Taken before the thread starts, so that waiting for an earlier write does not shift the
    // snapshots' time.
    const int64_t takenUtc = HistoryNow();
    threads_.Start([this, rows = std::move(rows), failed = std::move(failed),
                    ended = std::move(ended), takenUtc] {
        {
            std::lock_guard lock(writing_);
            HistoryStore store(path_);
            if (!store.Record(rows, takenUtc) && failed) {
                failed(store.Error());
            }
        }
        if (ended) {
            ended();
        }
    });
}

void HistoryRecorder::Wait() {
    threads_.JoinAll();
}
