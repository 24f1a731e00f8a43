/*
 * Accepts loopback TCP connections, opens a matching connection to the target port for each, and
 * copies bytes between the two with a delay. One thread accepts; every link has two more, one per
 * direction, and each keeps its own queue of bytes not yet due, so the two need no lock between
 * them. The accepting thread also reaps finished links between connections. Stop ends that thread
 * first, then shuts the links' sockets down and joins their threads.
 */
#include "RoundTripRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting direction looks whether the relay stops.
constexpr int kStopPollMs = 100;

int Connect(int port) {
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (sock >= 0 && ::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(sock);
        return -1;
    }
    return sock;
}

void NoDelay(int sock) {
    const int yes = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

// send may take only part of the bytes, so the loop goes on from where it left off. MSG_NOSIGNAL
// turns a closed peer into a failed call; without it SIGPIPE could end the process.
bool SendAll(int sock, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = ::send(sock, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0) {
            return false;
        }
        sent += static_cast<size_t>(count);
    }
    return true;
}

}  // namespace

// Owns both sockets and both threads of one connection. The threads hold a reference to it, so it
// must stay at one address until they are joined.
struct RoundTripRelay::Link {
    int client = -1;
    int server = -1;
    Clock::time_point opened;
    std::thread up;
    std::thread down;
    std::atomic<int> directionsLeft = 2;

    // Joins before closing: a descriptor closed earlier could be reused by a new connection while
    // a direction still works on its number.
    ~Link() {
        if (up.joinable()) {
            up.join();
        }
        if (down.joinable()) {
            down.join();
        }
        ::close(client);
        ::close(server);
    }
};

RoundTripRelay::RoundTripRelay(int targetPort, std::chrono::milliseconds roundTrip)
    : targetPort_(targetPort), roundTrip_(roundTrip) {}

RoundTripRelay::~RoundTripRelay() {
    Stop();
}

int RoundTripRelay::Start(int port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 128) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // errno is read before close, which could overwrite it.
        error_ = errno == EADDRINUSE
                     ? "port " + std::to_string(port) + " is in use by another listener"
                     : "cannot listen on 127.0.0.1:" + std::to_string(port);
        if (listener_ >= 0) {
            ::close(listener_);
            listener_ = -1;
        }
        return -1;
    }
    stopping_ = false;
    acceptor_ = std::thread([this] { Accept(); });
    // getsockname has replaced the requested port with the bound one, which matters when port is
    // 0.
    return ntohs(address.sin_port);
}

void RoundTripRelay::Stop() {
    if (listener_ < 0) {
        return;
    }
    stopping_ = true;
    // Once the acceptor is joined, no link can be added behind the loop below, and nothing polls
    // the listener any more.
    acceptor_.join();
    ::close(listener_);
    listener_ = -1;
    {
        std::lock_guard lock(linksMutex_);
        for (const auto& link : links_) {
            ::shutdown(link->client, SHUT_RDWR);
            ::shutdown(link->server, SHUT_RDWR);
        }
    }
    Reap(true);
}

void RoundTripRelay::Accept() {
    pollfd waiting{listener_, POLLIN, 0};
    while (!stopping_) {
        Reap(false);
        if (::poll(&waiting, 1, kStopPollMs) <= 0) {
            continue;
        }
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) {
            continue;
        }
        const int server = Connect(targetPort_);
        if (server < 0) {
            ::close(client);
            continue;
        }
        NoDelay(client);
        NoDelay(server);
        auto link = std::make_unique<Link>();
        link->client = client;
        link->server = server;
        link->opened = Clock::now();
        // Moving the unique_ptr into the list leaves the Link itself in place, so this reference
        // stays valid for the threads.
        Link& carried = *link;
        link->up = std::thread([this, &carried] { Carry(carried, true); });
        link->down = std::thread([this, &carried] { Carry(carried, false); });
        std::lock_guard lock(linksMutex_);
        links_.push_back(std::move(link));
    }
}

void RoundTripRelay::Carry(Link& link, bool upstream) {
    const int from = upstream ? link.client : link.server;
    const int to = upstream ? link.server : link.client;
    const auto oneWay = roundTrip_ / 2;
    // The client's first flight leaves only once the handshake's round trip is over.
    const Clock::time_point firstDeparture = upstream ? link.opened + roundTrip_ : link.opened;
    // Ordered by due time, since the clock never runs back and the delay is constant; looking at
    // the front is enough.
    std::deque<std::pair<Clock::time_point, std::string>> inFlight;
    bool ended = false;
    std::vector<char> buffer(64 * 1024);
    while (!stopping_) {
        const Clock::time_point now = Clock::now();
        while (!inFlight.empty() && inFlight.front().first <= now) {
            if (!SendAll(to, inFlight.front().second)) {
                ended = true;
                inFlight.clear();
                break;
            }
            inFlight.pop_front();
        }
        // After the sender's end, the loop runs on until the queued bytes are delivered. A failed
        // send empties the queue and so ends it at once.
        if (ended && inFlight.empty()) {
            break;
        }
        int wait = kStopPollMs;
        if (!inFlight.empty()) {
            // Rounded up, so 0.4 ms left waits 1 ms instead of spinning on zero waits. An overdue
            // chunk gives 0, and 250 ms is cut to 100 so that a stop is noticed.
            const auto due =
                std::chrono::ceil<std::chrono::milliseconds>(inFlight.front().first - Clock::now());
            wait = static_cast<int>(std::clamp<int64_t>(due.count(), 0, kStopPollMs));
        }
        // An ended socket stays readable, so poll would return at once and the loop would spin; it
        // sleeps instead.
        if (ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
            continue;
        }
        pollfd waiting{from, POLLIN, 0};
        if (::poll(&waiting, 1, wait) <= 0) {
            continue;
        }
        const ssize_t count = ::recv(from, buffer.data(), buffer.size(), 0);
        if (count <= 0) {
            ended = true;
            continue;
        }
        // With a round trip of 100 ms, client bytes read 10 ms after opening count as leaving at
        // 100 and are due at 150; bytes read at 180 are due at 230.
        inFlight.emplace_back(std::max(Clock::now(), firstDeparture) + oneWay,
                              std::string(buffer.data(), static_cast<size_t>(count)));
    }
    // What was sent arrives before the end does; then the other side hears of it.
    ::shutdown(to, SHUT_WR);
    ::shutdown(from, SHUT_RD);
    // Comes last, so a count of zero means both directions are done and joining them barely waits.
    --link.directionsLeft;
}

// Moves links into a local list whose destruction, on return, joins the threads and closes the
// sockets. With all set, it also takes links still running and waits for them.
void RoundTripRelay::Reap(bool all) {
    std::list<std::unique_ptr<Link>> ended;
    {
        std::lock_guard lock(linksMutex_);
        for (auto link = links_.begin(); link != links_.end();) {
            if (all || (*link)->directionsLeft == 0) {
                ended.push_back(std::move(*link));
                link = links_.erase(link);
            } else {
                ++link;
            }
        }
    }
    // Joined outside the lock: a direction may still be finishing.
}
