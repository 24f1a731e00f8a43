#pragma once

#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Stands between clients and a server on 127.0.0.1 and charges what a network of the given
// round trip R charges: every flight of bytes, either way, arrives R/2 after it left, and a
// new connection costs R before its first flight (the TCP handshake), so TLS handshakes cost
// their real round trips too.
class RoundTripRelay {
public:
    RoundTripRelay(int targetPort, std::chrono::milliseconds roundTrip);
    ~RoundTripRelay();
    RoundTripRelay(const RoundTripRelay&) = delete;
    RoundTripRelay& operator=(const RoundTripRelay&) = delete;

    // Listens on 127.0.0.1:port (0: a free one). Returns the bound port, or -1 with Error().
    int Start(int port);
    // Cuts every connection and joins every thread.
    void Stop();
    const std::string& Error() const { return error_; }

private:
    struct Link;

    void Accept();
    // Carries one direction of a link until either side ends it.
    void Carry(Link& link, bool upstream);
    void Reap(bool all);

    const int targetPort_;
    const std::chrono::milliseconds roundTrip_;
    std::string error_;
    int listener_ = -1;
    std::atomic<bool> stopping_ = false;
    std::thread acceptor_;
    std::mutex linksMutex_;
    std::list<std::unique_ptr<Link>> links_;
};
