#include "service/ServerGate.h"

#include <gmock/gmock.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr auto kPoll = 10ms;
// Far beyond what any rule here takes; only a broken gate reaches it.
constexpr auto kBound = 10s;

// Waits, within the bound, until the gate has that many requests waiting.
bool WaitersReach(const ServerGate& gate, int count) {
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (gate.Waiting() != count) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(ServerGate, EachServerHasItsOwnPlacesAndAFreedOneLetsOneWaiterIn) {
    ServerGate gate(2, kPoll);
    EXPECT_TRUE(gate.Enter("https://a:443", nullptr));
    EXPECT_TRUE(gate.Enter("https://a:443", nullptr));
    std::future<bool> first =
        std::async(std::launch::async, [&] { return gate.Enter("https://a:443", nullptr); });
    std::future<bool> second =
        std::async(std::launch::async, [&] { return gate.Enter("https://a:443", nullptr); });
    ASSERT_TRUE(WaitersReach(gate, 2));
    // Other servers, and another scheme or port of the same host, are not held up.
    EXPECT_TRUE(gate.Enter("https://b:443", nullptr));
    EXPECT_TRUE(gate.Enter("http://a:80", nullptr));
    EXPECT_TRUE(gate.Enter("https://a:8443", nullptr));

    gate.Leave("https://a:443");
    ASSERT_TRUE(WaitersReach(gate, 1));
    EXPECT_EQ(gate.Waiting(), 1) << "one place freed, one waiter in";
    gate.Leave("https://a:443");
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
    EXPECT_EQ(gate.Waiting(), 0);
}

// A wait ends without a place when its request is cancelled or the gate closes; a closed gate
// refuses at once, and a cancelled waiter takes no place that frees later.
TEST(ServerGate, CancelOrCloseEndsTheWaitWithoutAPlace) {
    struct Case {
        const char* name;
        std::function<void(ServerGate&, CancelFlag&)> end;
    };
    const std::vector<Case> cases{
        {"cancelled", [](ServerGate&, CancelFlag& cancel) { cancel = 1; }},
        {"closed", [](ServerGate& gate, CancelFlag&) { gate.Close(); }},
    };
    for (const Case& test : cases) {
        ServerGate gate(1, kPoll);
        CancelFlag cancel{0};
        ASSERT_TRUE(gate.Enter("http://a:80", nullptr));
        std::future<bool> waiter =
            std::async(std::launch::async, [&] { return gate.Enter("http://a:80", &cancel); });
        ASSERT_TRUE(WaitersReach(gate, 1)) << test.name;
        test.end(gate, cancel);
        ASSERT_EQ(waiter.wait_for(kBound), std::future_status::ready) << test.name;
        EXPECT_FALSE(waiter.get()) << test.name;
        EXPECT_EQ(gate.Waiting(), 0) << test.name;
        gate.Leave("http://a:80");
        const bool closed = test.name == std::string_view("closed");
        EXPECT_EQ(gate.Enter("http://a:80", nullptr), !closed) << test.name;
        EXPECT_EQ(gate.Enter("http://b:80", nullptr), !closed) << test.name;
    }
}

}  // namespace
