#pragma once

#include "service/CurlHttpClient.h"
#include "service/HttpClient.h"

#include <QString>

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Servers and helpers of the HTTP client's and the pool's tests.

// Long enough that a client which misses a stall waits visibly, short enough that such a
// failing test still ends.
inline constexpr std::chrono::seconds kHold{10};

// A cpp-httplib server on 127.0.0.1 and an ephemeral port, serving on its own thread.
// Handlers that must keep a connection open wait in Hold until the test ends.
class LoopbackServer {
public:
    LoopbackServer() {
        // Started here rather than by the accept loop, which counts as running before its
        // threads exist: under a sanitizer they take long enough to stall a first request.
        auto* pool = new httplib::ThreadPool(48);
        server_.new_task_queue = [pool] { return pool; };
        // The client's pool keeps connections open; the server's end waits for them that long.
        server_.set_keep_alive_timeout(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~LoopbackServer() {
        Release();
        server_.stop();
        thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& Server() { return server_; }
    QString Root() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    QString Address(const char* path) const { return Root() + QLatin1StringView(path); }

    // The first hold that runs out releases every other one, so a failing test ends soon.
    void Hold() {
        std::unique_lock lock(mutex_);
        released_.wait_for(lock, kHold, [this] { return isReleased_; });
        isReleased_ = true;
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            isReleased_ = true;
        }
        released_.notify_all();
    }
    // Waits, unless released first; false once released.
    bool Pause(std::chrono::milliseconds duration) {
        std::unique_lock lock(mutex_);
        return !released_.wait_for(lock, duration, [this] { return isReleased_; });
    }

    // Serves path with a body of length bytes sent one byte every interval, until released.
    void Trickle(const char* path, size_t length, std::chrono::milliseconds interval) {
        server_.Get(
            path, [this, length, interval](const httplib::Request&, httplib::Response& res) {
                res.set_content_provider(length, "text/plain",
                                         [this, interval](size_t, size_t, httplib::DataSink& sink) {
                                             return Pause(interval) && sink.write("t", 1);
                                         });
            });
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool isReleased_ = false;
};

// A listening socket on 127.0.0.1 at a port the system picks.
inline int ListenOnLoopback(int& port) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 8);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return listener;
}

// Runs work on a thread of its own and tells whether it ended within the time; the thread is
// joined either way, so a request that never ends shows as a failure, then a slow test.
template <typename Work>
inline bool EndsWithin(std::chrono::milliseconds limit, Work work) {
    std::promise<void> ended;
    std::future<void> done = ended.get_future();
    std::thread thread([&] {
        work();
        ended.set_value();
    });
    const bool inTime = done.wait_for(limit) == std::future_status::ready;
    thread.join();
    return inTime;
}

// Reads until the end or a failure; the result of the last Read is kept.
inline std::string ReadAll(HttpResponse& response, int64_t chunk, int64_t& last) {
    std::string body;
    std::vector<char> buffer(static_cast<size_t>(chunk));
    while ((last = response.Read(buffer.data(), chunk)) > 0) {
        body.append(buffer.data(), static_cast<size_t>(last));
    }
    return body;
}

inline std::string Pattern(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        text[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    }
    return text;
}

// One request read to its end; false unless it succeeded with a body.
inline bool Fetch(HttpClient& client, const QString& address) {
    const std::unique_ptr<HttpResponse> response = client.Open(address, nullptr);
    if (response == nullptr || response->Status() != 200) {
        return false;
    }
    int64_t last = 0;
    const std::string body = ReadAll(*response, 4096, last);
    return last == 0 && !body.empty();
}

// Each thread with a client of its own, all at once: the requests start together however
// slowly the machine starts threads.
inline void FetchInThreads(int threads, int requests, const QString& address) {
    std::latch ready(threads);
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) {
        running.emplace_back([&address, &ready, requests] {
            CurlHttpClient client;
            ready.arrive_and_wait();
            for (int request = 0; request < requests; ++request) {
                EXPECT_TRUE(Fetch(client, address));
            }
        });
    }
    for (std::thread& thread : running) {
        thread.join();
    }
}
