#pragma once

#include "search/FoundCounters.h"

#include <atomic>
#include <cstdint>

// Flags and counters through which the search, the refresh and the close protocol report to
// the main window. Read and written by several threads; counters change only by increments.
struct WorkState {
    std::atomic<int32_t> busy{0};     // a search or a refresh runs
    std::atomic<int32_t> stop{0};     // the running work is asked to end early
    std::atomic<int32_t> closing{0};  // the close waiter has seen the work end
    std::atomic<int32_t> realmsDone{0};
    std::atomic<int32_t> realmsStarted{0};
    FoundCounters found;
};
