/*
 * Runs each piece of work on its own thread and joins the threads later. Each thread writes
 * through a reference to its Worker, which stays valid because erasing or splicing list nodes
 * moves no other Worker in memory.
 */
#include "platform/WorkerThreads.h"

void WorkerThreads::Start(std::function<void()> work) {
    // Held until the thread is assigned, so JoinFinished cannot meet a finished Worker without its
    // thread.
    std::lock_guard lock(mutex_);
    Worker& worker = workers_.emplace_back();
    ++live_;
    worker.thread = std::thread([this, &worker, work = std::move(work)] {
        work();
        worker.finished = true;
        --live_;
    });
}

void WorkerThreads::JoinFinished() {
    std::lock_guard lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->finished) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void WorkerThreads::JoinAll() {
    // Not under the lock: a thread being joined may still start others, which the next round
    // picks up.
    for (;;) {
        std::list<Worker> round;
        {
            std::lock_guard lock(mutex_);
            round.splice(round.end(), workers_);
        }
        if (round.empty()) {
            return;
        }
        for (Worker& worker : round) {
            worker.thread.join();
        }
    }
}
