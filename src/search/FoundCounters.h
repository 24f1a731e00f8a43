#pragma once

#include <atomic>
#include <cstdint>

// What the running search has found so far; workers only ever increment them.
struct FoundCounters {
    std::atomic<int32_t> characters{0};
    std::atomic<int32_t> level110{0};
};
