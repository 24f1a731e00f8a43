#pragma once

#include "RoundTripRelay.h"
#include "SandboxData.h"
#include "SandboxFault.h"
#include "SandboxGuilds.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

// One request as it reached the sandbox.
struct SandboxRequest {
    std::string method;
    std::string path;   // percent-decoded
    std::string query;  // as sent, still encoded
};

struct SandboxOptions {
    // The population: characters.json, realms.json, tables.json, the page templates and the
    // pictures folder.
    QString dataDir;
    int latencyMs = 0;
    // How long a stalled body stays silent before the connection closes; long enough for a
    // client's stalled-transfer time-out to fire first, short enough to end by itself.
    int stallMs = 30000;
    // The size an oversized body grows to: beyond the program's answer buffer of 819200 bytes.
    int64_t oversizeBytes = 1 << 20;
    // The release stamp of the notice page: 2017-03-06 11:20:02 in Korea.
    int64_t noticeStamp = 1488766802;
    // Added to every item level and item level average the population holds.
    int itemLevelGain = 0;
    // The demo's weeks on (SandboxData::MoveOn).
    int weeks = 0;
    std::vector<SandboxFaultRule> faults;
    // Keeps every request for Requests(); a long run from the command line has no reader for
    // them and would only grow.
    bool keepRequests = true;
    // Told of every request, on the server's threads.
    std::function<void(const SandboxRequest&)> onRequest;
    // How long a kept-alive connection may sit idle before the sandbox closes it. Stop waits
    // for idle connections that long.
    int idleCloseSeconds = 1;
    // HTTPS with this certificate chain and key (PEM files) instead of plain HTTP.
    std::string tlsCertificate;
    std::string tlsKey;
    // Offers TLS 1.2 only, instead of 1.2 and 1.3.
    bool tlsUpTo12 = false;
    // A network's round trip, charged per connection and per flight of bytes (see
    // RoundTripRelay); 0 answers straight from the loopback.
    int roundTripMs = 0;
    // Writes an answer's headers and its body apart with Nagle's algorithm on, as many servers
    // do: the body waits until the client acknowledges the headers. Not behind the relay, which
    // would hand both on as it likes.
    bool splitWrites = false;
    // After every whole answer, once its connection has sat idle this long, sends a second
    // answer nobody asked for on it: another character's (named "???", level 777) for a
    // character's page or document. Negative: never.
    int strayAfterMs = -1;
};

// TLS handshakes the sandbox completed.
struct SandboxHandshakes {
    int64_t full = 0;
    int64_t resumed = 0;
};

// A local stand-in for every outside service the program talks to or opens: the game's web
// API, its Korean profile pages, the character pictures, the release notice and the pages
// behind the link buttons, all under the paths that LUMENROOK_SERVICE_ROOT maps them to.
// It listens on 127.0.0.1 only. Latency, faults and the notice stamp can be changed while it
// runs, from any thread.
class Sandbox {
public:
    // The population that comes with the source tree.
    static QString BuiltInDataDir();

    Sandbox();
    explicit Sandbox(SandboxOptions options);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // Reads the population and listens on 127.0.0.1:port (0: a free port chosen by the
    // system). Returns the bound port, or -1 with Error() saying why.
    int Start(int port = 0);

    // Ends stalls, delays and silences under way, stops listening and joins the server's
    // threads.
    void Stop();

    // "http://127.0.0.1:<port>" ("https" with TLS), the value for LUMENROOK_SERVICE_ROOT.
    QString Root() const;
    const std::string& Error() const { return error_; }

    void SetLatency(int ms);
    void AddFault(SandboxFaultRule rule);
    void ClearFaults();
    void SetNoticeStamp(int64_t stamp);

    std::vector<SandboxRequest> Requests() const;
    void ClearRequests();
    // The most requests that were being answered at the same time since the start or the
    // last reset: a client's own limit on parallel requests shows here.
    int MostAtOnce() const { return mostAtOnce_; }
    void ResetMostAtOnce() { mostAtOnce_ = 0; }
    // Connections accepted since the start: how well a client reuses them shows here.
    int64_t Connections() const;
    // Those accepted at or after the moment.
    int64_t ConnectionsSince(std::chrono::steady_clock::time_point moment) const;
    SandboxHandshakes Handshakes() const;
    // Answers whose unasked follower has not been sent yet (see strayAfterMs).
    int StraysPending() const { return straysPending_; }

private:
    struct Answer {
        int status = 200;
        std::string body;
        std::string contentType;
        std::string characterName;  // the decoded name a page or profile request asked for
        const SandboxData::Character* page = nullptr;      // the character a profile page shows
        const SandboxData::Character* document = nullptr;  // the one a profile document shows
    };

    void Handle(const httplib::Request& request, httplib::Response& response);
    Answer Route(const std::vector<std::string>& segments, const httplib::Request& request) const;
    Answer PageAnswer(const std::vector<std::string>& segments) const;
    Answer ApiAnswer(const std::vector<std::string>& segments,
                     const httplib::Request& request) const;
    Answer PictureAnswer(const std::vector<std::string>& segments) const;
    Answer NotFound() const;
    std::optional<SandboxFault> FaultFor(const std::string& path, const std::string& name) const;
    void Send(Answer answer, const std::optional<SandboxFault>& fault,
              const httplib::Request& request, httplib::Response& response);
    // The first half of the body, then the close after the silence.
    void SendHalfway(std::string body, const std::string& type, int silence,
                     httplib::Response& response);
    void SendTrickle(std::string body, const std::string& type, int ms,
                     httplib::Response& response);
    void SendEndless(std::string body, const std::string& type, httplib::Response& response);
    // The body, then after the idle gap a whole answer of the same kind that nobody asked for.
    void SendWithStray(std::string body, const std::string& type, std::string stray,
                       httplib::Response& response);
    std::string StrayAnswer(const Answer& answer, const std::string& type,
                            const httplib::Request& request) const;
    // Waits, unless the sandbox stops first.
    void Pause(int ms);
    void WaitForStop();
    bool Stopping();

    SandboxOptions options_;
    SandboxData data_;
    SandboxGuilds guilds_;
    bool loaded_ = false;
    std::string error_;
    std::unique_ptr<httplib::Server> server_;
    std::thread listener_;
    std::unique_ptr<RoundTripRelay> relay_;
    std::atomic<bool> listenerEnded_ = false;
    int port_ = -1;

    std::atomic<int> latencyMs_;
    std::atomic<int> atOnce_ = 0;
    std::atomic<int> mostAtOnce_ = 0;
    std::atomic<int> straysPending_ = 0;
    mutable std::mutex acceptedMutex_;
    std::vector<std::chrono::steady_clock::time_point> accepted_;
    std::atomic<int64_t> noticeStamp_;

    mutable std::mutex faultsMutex_;
    std::vector<SandboxFaultRule> faults_;

    mutable std::mutex logMutex_;
    std::vector<SandboxRequest> log_;

    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    bool stopping_ = false;
};
