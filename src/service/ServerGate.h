#pragma once

#include "service/HttpClient.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

// Requests under way at once to each server, across a pool: one beyond the server's limit
// waits, outside any transfer's clocks, until another ends. Nobody waits for anybody's
// handshake: a burst to a server met for the first time opens its connections side by side,
// since over TLS 1.3 a resumed handshake saves no round trip and over TLS 1.2 the wait for a
// session costs more than it saves; connections opened once a session is stored resume it.
class ServerGate {
public:
    ServerGate(int perServer, std::chrono::milliseconds cancelPoll);

    // Waits for a place at the server; false when the request is cancelled (seen within the
    // poll) or the gate closes first.
    bool Enter(const std::string& server, const CancelFlag* cancel);
    // Gives back a place that Enter gave.
    void Leave(const std::string& server);
    // Refuses every request from now on, the waiting ones included.
    void Close();
    // Requests waiting for a place, at every server.
    int Waiting() const;

private:
    const int perServer_;
    const std::chrono::milliseconds cancelPoll_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::map<std::string, int> taken_;  // only servers with a place taken
    int waiting_ = 0;
    bool closed_ = false;
};
