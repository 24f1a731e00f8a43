#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

// What a load test reads of its own process, and its wait for the engines.
namespace LoadSupport {

// How far a load may raise the peak resident set above the resident set before it: far
// beyond what either load takes, far below what a leak per row or per search would take.
// ThreadSanitizer keeps about 1.4 MB for every thread that has ended until it is joined, so
// there a refresh that held its ended workers to the end would pass the bound.
#if defined(__SANITIZE_THREAD__)
inline constexpr int64_t kPeakGrowthBoundKb = 512 * 1024;
#elif defined(__SANITIZE_ADDRESS__)
// AddressSanitizer holds up to 256 MB of freed memory back from reuse to catch late uses.
inline constexpr int64_t kPeakGrowthBoundKb = 1024 * 1024;
#else
inline constexpr int64_t kPeakGrowthBoundKb = 300 * 1024;
#endif

// Threads of this process, from /proc/self/task.
int ThreadCount();

// Resident set now (VmRSS) and at its peak (VmHWM), in kB; -1 when /proc does not say.
int64_t ResidentKb();
int64_t PeakResidentKb();

// Starts the peak over from the resident set now, so that it shows the test's own peak and
// not what an earlier test in the process left. Where the kernel does not allow it, the peak
// only ever overstates the test's.
void ResetPeakResident();

// Runs the event loop, so the engines' posts to their views land, until done() holds; false
// when the limit passed first.
bool PumpEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace LoadSupport
