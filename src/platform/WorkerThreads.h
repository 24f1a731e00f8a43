#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

// The threads one object starts. None is detached: the owner joins them all before what they
// touch goes away. The live count (shared with whoever must wait for the work, such as the
// close protocol) drops as the last thing each thread does.
class WorkerThreads {
public:
    explicit WorkerThreads(std::atomic<int32_t>& live) : live_(live) {}
    ~WorkerThreads() { JoinAll(); }
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    void Start(std::function<void()> work);
    // Joins the threads that have ended, so a long session does not pile them up.
    void JoinFinished();
    void JoinAll();

private:
    struct Worker {
        std::thread thread;
        std::atomic<bool> finished{false};
    };

    std::atomic<int32_t>& live_;
    std::mutex mutex_;
    std::list<Worker> workers_;
};
