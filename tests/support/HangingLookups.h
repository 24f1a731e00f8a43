#pragma once

#include <chrono>

// While one lives, looking up a name under ".hang.test" waits until it is gone, as on a
// machine whose resolver answers late or never; then, and whenever none lives, such names are
// unknown. Every other name goes to the system's resolver. The test programs carry their own
// getaddrinfo for this, which every library they load calls in place of the C library's.
class HangingLookups {
public:
    HangingLookups();
    ~HangingLookups();
    HangingLookups(const HangingLookups&) = delete;
    HangingLookups& operator=(const HangingLookups&) = delete;

    // Waits until `count` look-ups have begun to hang since this object was made; false if
    // they have not within the bound.
    bool WaitForHanging(int count, std::chrono::milliseconds bound) const;
    // Look-ups that hang right now.
    int Hanging() const;
};
