/*
 * Takes the place of getaddrinfo in the test programs, so that names ending in .hang.test block
 * while a HangingLookups lives and other names go on to the next resolver. The object and the
 * look-ups, on whatever threads, meet in one State guarded by its mutex. Its condition variable
 * announces both a look-up that has begun and the end of the hold. Being armed is a flag and not a
 * count, so only one object may live at a time.
 */
#include "support/HangingLookups.h"

#include <dlfcn.h>
#include <netdb.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

constexpr char kHangingSuffix[] = ".hang.test";

struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    int begun = 0;
    int hanging = 0;
};

State& Shared() {
    static State state;
    return state;
}

bool Hangs(const char* name) {
    const size_t length = std::strlen(name);
    const size_t suffix = sizeof kHangingSuffix - 1;
    // The length test comes first, as a shorter name would put the pointer before its start.
    return length >= suffix && std::strcmp(name + length - suffix, kHangingSuffix) == 0;
}

}  // namespace

extern "C" int getaddrinfo(const char* name, const char* service, const addrinfo* hints,
                           addrinfo** result) noexcept {
    if (name != nullptr && Hangs(name)) {
        State& state = Shared();
        std::unique_lock lock(state.mutex);
        if (state.armed) {
            ++state.begun;
            ++state.hanging;
            state.changed.notify_all();
            state.changed.wait(lock, [&state] { return !state.armed; });
            --state.hanging;
        }
        return EAI_NONAME;
    }
    using Resolve = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    // RTLD_NEXT searches behind this definition; an ordinary search could find this function again
    // and recurse without end.
    static const auto resolve = reinterpret_cast<Resolve>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return resolve(name, service, hints, result);
}

HangingLookups::HangingLookups() {
    State& state = Shared();
    const std::lock_guard lock(state.mutex);
    state.armed = true;
    // hanging is not reset, because look-ups released by an earlier object may still have to count
    // themselves out.
    state.begun = 0;
}

HangingLookups::~HangingLookups() {
    State& state = Shared();
    {
        const std::lock_guard lock(state.mutex);
        state.armed = false;
    }
    state.changed.notify_all();
}

bool HangingLookups::WaitForHanging(int count, std::chrono::milliseconds bound) const {
    State& state = Shared();
    std::unique_lock lock(state.mutex);
    // Counts look-ups begun, so it needs no particular number to be hanging at the same instant.
    return state.changed.wait_for(lock, bound, [&] { return state.begun >= count; });
}

int HangingLookups::Hanging() const {
    State& state = Shared();
    const std::lock_guard lock(state.mutex);
    return state.hanging;
}
