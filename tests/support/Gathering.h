#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Once armed, holds the first `count` arrivals until all of them have come, so they are under
// way together however slowly a busy machine starts the threads that bring them. Later arrivals
// pass at once. The hold has a bound, so a test whose arrivals never come ends anyway.
class Gathering {
public:
    void Arm(int count) {
        const std::lock_guard lock(mutex_);
        count_ = count;
        arrived_ = 0;
    }

    void Arrive() {
        std::unique_lock lock(mutex_);
        if (++arrived_ > count_) {
            return;
        }
        full_.notify_all();
        full_.wait_for(lock, std::chrono::seconds(20), [this] { return arrived_ >= count_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable full_;
    int count_ = 0;
    int arrived_ = 0;
};
