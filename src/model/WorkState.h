#pragma once

#include <atomic>
#include <cstdint>

// Flags through which the search, the refresh and the close protocol report to the main
// window. Read and written by several threads.
struct WorkState {
    std::atomic<int32_t> busy{0};     // a search or a refresh runs
    std::atomic<int32_t> stop{0};     // the running work is asked to end early
    std::atomic<int32_t> closing{0};  // the close waiter has seen the work end
    // Worker threads not yet ended: the window closes only when this is 0 as well.
    std::atomic<int32_t> liveWorkers{0};
    // Transfers under way are given up too, where the stop only keeps work from beginning:
    // the window closes or the engines go away. Never cleared.
    std::atomic<int32_t> abandon{0};
};
