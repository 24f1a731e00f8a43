#include "service/CurlHttpClient.h"

#include "Sandbox.h"
#include "service/ServiceAddresses.h"
#include "service/ServiceRequest.h"
#include "support/Gathering.h"
#include "support/TestCertificates.h"

#include <QUrl>

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <latch>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Long enough that a client which misses a stall waits visibly, short enough that such a
// failing test still ends.
constexpr auto kHold = 10s;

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
            std::this_thread::sleep_for(1ms);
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
int ListenOnLoopback(int& port) {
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

// A server that answers every connection with a status line and then headers one byte at a
// time, for as long as the client listens: something cpp-httplib cannot be made to do.
class HeaderTrickleServer {
public:
    HeaderTrickleServer() {
        listener_ = ListenOnLoopback(port_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~HeaderTrickleServer() {
        stop_ = true;
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    HeaderTrickleServer(const HeaderTrickleServer&) = delete;
    HeaderTrickleServer& operator=(const HeaderTrickleServer&) = delete;

    QString Address() const { return QStringLiteral("http://127.0.0.1:%1/slow").arg(port_); }

private:
    void Serve() {
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) {
            return;
        }
        char request[1024];
        recv(connection, request, sizeof request, 0);
        const std::string head = "HTTP/1.1 200 OK\r\nX-Slow: ";
        bool open = send(connection, head.data(), head.size(), MSG_NOSIGNAL) > 0;
        while (open && !stop_) {
            std::this_thread::sleep_for(100ms);
            open = send(connection, "a", 1, MSG_NOSIGNAL) > 0;
        }
        close(connection);
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Answers the first request on every connection and keeps the connection, then closes it when
// the next request arrives, without a word: a server that drops an idle connection just as a
// client sends on it.
class ForgetfulServer {
public:
    ForgetfulServer() {
        listener_ = ListenOnLoopback(port_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ForgetfulServer() {
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    ForgetfulServer(const ForgetfulServer&) = delete;
    ForgetfulServer& operator=(const ForgetfulServer&) = delete;

    QString Address() const { return QStringLiteral("http://127.0.0.1:%1/x").arg(port_); }
    int Accepted() const { return accepted_; }

private:
    // Waits until the socket has something to read or the server stops.
    bool Readable(int socket) const {
        pollfd waiting{socket, POLLIN, 0};
        while (!stop_) {
            if (poll(&waiting, 1, 50) > 0) {
                return true;
            }
        }
        return false;
    }

    bool ReadRequest(int connection) const {
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            if (!Readable(connection)) {
                return false;
            }
            const ssize_t count = recv(connection, buffer, sizeof buffer, 0);
            if (count <= 0) {
                return false;
            }
            request.append(buffer, static_cast<size_t>(count));
        }
        return true;
    }

    void Serve() {
        while (Readable(listener_)) {
            const int connection = accept(listener_, nullptr, nullptr);
            ++accepted_;
            const std::string answer =
                "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok";
            if (ReadRequest(connection)) {
                send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
                ReadRequest(connection);
            }
            close(connection);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

// Runs work on a thread of its own and tells whether it ended within the time; the thread is
// joined either way, so a request that never ends shows as a failure, then a slow test.
template <typename Work>
bool EndsWithin(std::chrono::milliseconds limit, Work work) {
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
std::string ReadAll(HttpResponse& response, int64_t chunk, int64_t& last) {
    std::string body;
    std::vector<char> buffer(static_cast<size_t>(chunk));
    while ((last = response.Read(buffer.data(), chunk)) > 0) {
        body.append(buffer.data(), static_cast<size_t>(last));
    }
    return body;
}

std::string Pattern(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        text[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    }
    return text;
}

TEST(CurlHttpClient, StatusAndBody) {
    LoopbackServer server;
    server.Server().Get("/hello", [](const httplib::Request& request, httplib::Response& res) {
        res.set_content(request.get_header_value("User-Agent"), "text/plain");
    });
    server.Server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("nope", "text/plain");
    });
    CurlHttpClient client;
    for (const auto& [path, status, body] :
         {std::tuple{"/hello", 200u, "lumenrook"}, std::tuple{"/missing", 404u, "nope"}}) {
        const std::unique_ptr<HttpResponse> response = client.Open(server.Address(path), nullptr);
        ASSERT_NE(response, nullptr) << path;
        EXPECT_EQ(response->Status(), status);
        int64_t last = 0;
        EXPECT_EQ(ReadAll(*response, 100, last), body);
        EXPECT_EQ(last, 0);
        char rest[8];
        EXPECT_EQ(response->Read(rest, sizeof rest), 0) << "the end stays the end";
    }
}

TEST(CurlHttpClient, SendsTheProtocolVersionItWasMadeWith) {
    LoopbackServer server;
    server.Server().Get("/version", [](const httplib::Request& request, httplib::Response& res) {
        res.set_content(request.version, "text/plain");
    });
    for (const auto& [protocol, version] :
         {std::pair{CurlHttpClient::Protocol::Default, "HTTP/1.1"},
          std::pair{CurlHttpClient::Protocol::Http10, "HTTP/1.0"}}) {
        CurlHttpClient client({}, protocol);
        const std::unique_ptr<HttpResponse> response =
            client.Open(server.Address("/version"), nullptr);
        ASSERT_NE(response, nullptr) << version;
        int64_t last = 0;
        EXPECT_EQ(ReadAll(*response, 100, last), version);
        EXPECT_EQ(last, 0);
    }
}

TEST(CurlHttpClient, ReadWaitsForMaxAcrossServerWrites) {
    LoopbackServer server;
    std::atomic<int> writes{0};
    server.Server().Get("/pieces", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(10000, "text/plain", [&](size_t, size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(20ms);
            ++writes;
            return sink.write(std::string(1000, 'p').data(), 1000);
        });
    });
    CurlHttpClient client;
    const std::unique_ptr<HttpResponse> response = client.Open(server.Address("/pieces"), nullptr);
    ASSERT_NE(response, nullptr);
    std::vector<char> buffer(20000);
    EXPECT_EQ(response->Read(buffer.data(), 10000), 10000);
    EXPECT_EQ(writes, 10);
    EXPECT_EQ(response->Read(buffer.data(), 10000), 0);
}

// A reader slower than the server makes the transfer pause and resume; nothing may be lost,
// repeated or reordered.
TEST(CurlHttpClient, SlowReaderGetsTheWholeBody) {
    LoopbackServer server;
    const std::string body = Pattern(3 * 1024 * 1024 + 17);
    server.Server().Get("/large", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/octet-stream");
    });
    CurlHttpClient client;
    const std::unique_ptr<HttpResponse> response = client.Open(server.Address("/large"), nullptr);
    ASSERT_NE(response, nullptr);
    std::string received;
    std::vector<char> buffer(ServiceRequest::kChunkSize);
    int64_t count = 0;
    while ((count = response->Read(buffer.data(), ServiceRequest::kChunkSize)) > 0) {
        received.append(buffer.data(), static_cast<size_t>(count));
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(received == body) << received.size();
}

TEST(CurlHttpClient, DroppedConnectionFailsAfterWhatArrived) {
    LoopbackServer server;
    server.Server().Get("/dropped", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(1000, "text/plain",
                                 [](size_t offset, size_t, httplib::DataSink& sink) {
                                     return offset == 0 && sink.write(Pattern(500).data(), 500);
                                 });
    });
    CurlHttpClient client;
    const std::unique_ptr<HttpResponse> response = client.Open(server.Address("/dropped"), nullptr);
    ASSERT_NE(response, nullptr);
    int64_t last = 0;
    EXPECT_EQ(ReadAll(*response, 800, last), Pattern(500));
    EXPECT_EQ(last, -1);
}

TEST(CurlHttpClient, StalledServerFailsAfterTheStallTime) {
    LoopbackServer server;
    server.Server().Get("/silent", [&](const httplib::Request&, httplib::Response& res) {
        server.Hold();
        res.set_content("late", "text/plain");
    });
    server.Server().Get("/stalls", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(100, "text/plain",
                                 [&](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset > 0) {
                                         server.Hold();
                                     }
                                     return sink.write(std::string(10, 's').data(), 10);
                                 });
    });
    // Long enough for a server slowed down by a sanitizer to send its headers.
    CurlHttpClient client({.stall = 3000ms});
    EXPECT_EQ(client.Open(server.Address("/silent"), nullptr), nullptr);

    const std::unique_ptr<HttpResponse> response = client.Open(server.Address("/stalls"), nullptr);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->Status(), 200u);
    int64_t last = 0;
    EXPECT_EQ(ReadAll(*response, 100, last), std::string(10, 's'));
    EXPECT_EQ(last, -1);
}

// A server that sends a byte now and then never stalls; the whole transfer still has a bound.
TEST(CurlHttpClient, ATrickleEndsWhenTheTransferTimeRunsOut) {
    LoopbackServer server;
    server.Trickle("/trickle", 100000, 50ms);
    CurlHttpClient client({.stall = 1000ms, .transfer = 1500ms});
    const std::unique_ptr<HttpResponse> response = client.Open(server.Address("/trickle"), nullptr);
    ASSERT_NE(response, nullptr);
    int64_t last = 0;
    EXPECT_TRUE(EndsWithin(8s, [&] { ReadAll(*response, 100, last); }));
    EXPECT_EQ(last, -1);
    server.Release();
}

// Cancelling gives up a request wherever it waits: for a free connection, in the headers, or
// in the body.
TEST(CurlHttpClient, CancelEndsARequestWhereverItWaits) {
    LoopbackServer server;
    server.Trickle("/trickle", 100000, 200ms);
    HeaderTrickleServer headers;
    CurlHttpClient client;

    CancelFlag cancel{0};
    std::thread canceller;
    const auto cancelSoon = [&] {
        cancel = 0;
        canceller = std::thread([&cancel] {
            std::this_thread::sleep_for(300ms);
            cancel = 1;
        });
    };

    cancelSoon();
    std::unique_ptr<HttpResponse> inHeaders;
    EXPECT_TRUE(EndsWithin(5s, [&] { inHeaders = client.Open(headers.Address(), &cancel); }));
    EXPECT_EQ(inHeaders, nullptr);
    canceller.join();

    cancel = 0;
    const std::unique_ptr<HttpResponse> inBody = client.Open(server.Address("/trickle"), &cancel);
    ASSERT_NE(inBody, nullptr);
    cancelSoon();
    int64_t last = 0;
    EXPECT_TRUE(EndsWithin(5s, [&] { ReadAll(*inBody, 100, last); }));
    EXPECT_EQ(last, -1);
    canceller.join();

    // All connections to the server are taken by requests that do not end.
    std::vector<std::unique_ptr<HttpResponse>> held;
    for (int i = 0; i < CurlHttpClient::kConnectionsPerServer; ++i) {
        held.push_back(client.Open(server.Address("/trickle"), nullptr));
        ASSERT_NE(held.back(), nullptr);
    }
    cancelSoon();
    std::unique_ptr<HttpResponse> waiting;
    EXPECT_TRUE(
        EndsWithin(5s, [&] { waiting = client.Open(server.Address("/trickle"), &cancel); }));
    EXPECT_EQ(waiting, nullptr);
    canceller.join();

    // Already cancelled: nothing is sent.
    EXPECT_EQ(client.Open(server.Address("/trickle"), &cancel), nullptr);
    server.Release();
}

// A redirect is an answer like any other: the address that carries the key is never sent on.
TEST(CurlHttpClient, RedirectsAreNotFollowed) {
    LoopbackServer elsewhere;
    std::atomic<int> reached{0};
    elsewhere.Server().Get("/stolen", [&reached](const httplib::Request&, httplib::Response& res) {
        ++reached;
        res.set_content("{}", "application/json");
    });
    LoopbackServer server;
    server.Server().Get("/moved", [&elsewhere](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(elsewhere.Address("/stolen").toStdString(), 302);
    });
    CurlHttpClient client;
    const std::unique_ptr<HttpResponse> response =
        client.Open(server.Address("/moved?apikey=secret"), nullptr);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->Status(), 302u);
    int64_t last = 0;
    ReadAll(*response, 100, last);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(reached, 0);
}

TEST(CurlHttpClient, UnusableAddressesGiveNoResponse) {
    // A bound socket that does not listen refuses connections for as long as it is held.
    const int refusing = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(refusing, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(refusing, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(refusing, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const QString refused = QStringLiteral("http://127.0.0.1:%1/x").arg(ntohs(address.sin_port));

    CurlHttpClient client;
    // Beyond the length libcurl takes: a key of millions of characters, say.
    const QString tooLong = QStringLiteral("http://127.0.0.1:1/x?apikey=") + QString(9000000, u'k');
    for (const QString& unusable :
         {refused, QStringLiteral("not an address"), QStringLiteral("file:///etc/hostname"),
          QStringLiteral("http:///no-host"), tooLong}) {
        EXPECT_EQ(client.Open(unusable, nullptr), nullptr) << unusable.left(40).toStdString();
    }
    close(refusing);
}

TEST(CurlHttpClient, AtMost36ConnectionsPerServer) {
    LoopbackServer busy;
    LoopbackServer other;
    std::atomic<int> arrived{0};
    const auto holding = [&arrived](LoopbackServer* server) {
        server->Server().Get(
            "/hold", [&arrived, server](const httplib::Request&, httplib::Response& res) {
                ++arrived;
                res.set_content_provider(4, "text/plain",
                                         [server](size_t, size_t, httplib::DataSink& sink) {
                                             server->Hold();
                                             return sink.write("done", 4);
                                         });
            });
    };
    holding(&busy);
    holding(&other);
    CurlHttpClient client;
    std::vector<std::unique_ptr<HttpResponse>> held;
    for (int i = 0; i < CurlHttpClient::kConnectionsPerServer; ++i) {
        held.push_back(client.Open(busy.Address("/hold"), nullptr));
        ASSERT_NE(held.back(), nullptr);
    }
    EXPECT_EQ(arrived, CurlHttpClient::kConnectionsPerServer);

    std::atomic<bool> opened{false};
    std::unique_ptr<HttpResponse> waiting;
    std::thread waiter([&] {
        waiting = client.Open(busy.Address("/hold"), nullptr);
        opened = true;
    });
    // Another server is not held up by the busy one.
    const std::unique_ptr<HttpResponse> elsewhere = client.Open(other.Address("/hold"), nullptr);
    EXPECT_NE(elsewhere, nullptr);
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(opened);
    EXPECT_EQ(arrived, CurlHttpClient::kConnectionsPerServer + 1);

    held.pop_back();
    waiter.join();
    EXPECT_NE(waiting, nullptr);
    EXPECT_EQ(arrived, CurlHttpClient::kConnectionsPerServer + 2);
}

// The whole road of a list row request: the names arrive as the single path segments they
// are, whatever they hold.
TEST(CurlHttpClient, ListRowRequestOverLoopback) {
    LoopbackServer server;
    std::mutex targetMutex;
    std::string target;
    server.Server().Get(R"(/api/kr/wow/character/.*)",
                        [&](const httplib::Request& request, httplib::Response& res) {
                            const std::lock_guard lock(targetMutex);
                            target = request.target;
                            res.set_content("{\"level\":110}", "application/json");
                        });
    ServiceAddresses::Configure(server.Root());
    SettingsStore settings;
    settings.Update([](Settings& current) { current.apiKey = QStringLiteral("K&Y"); });
    CharacterRow row;
    row.locale = QStringLiteral("ko_KR");
    row.realmName = QStringLiteral("불타는 군단");
    row.characterName = QStringLiteral("가 나/다");
    std::atomic<int32_t> stop{0};
    CurlHttpClient client;
    std::string answer;
    const bool ok = RequestListRowProfile(client, settings, stop, row, {}, answer);
    ServiceAddresses::Configure(QString());

    EXPECT_TRUE(ok);
    EXPECT_EQ(answer, "{\"level\":110}");
    const std::lock_guard lock(targetMutex);
    const QString raw = QString::fromStdString(target);
    const QStringList segments = raw.section(u'?', 0, 0).split(u'/');
    ASSERT_EQ(segments.size(), 7) << target;
    EXPECT_EQ(QUrl::fromPercentEncoding(segments[5].toUtf8()), row.realmName);
    EXPECT_EQ(QUrl::fromPercentEncoding(segments[6].toUtf8()), row.characterName);
    EXPECT_EQ(raw.section(u'?', 1),
              QStringLiteral("fields=items,achievements&locale=ko_KR&apikey=K%26Y"));
}

// One request read to its end; false unless it succeeded with a body.
bool Fetch(HttpClient& client, const QString& address) {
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
void FetchInThreads(int threads, int requests, const QString& address) {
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

// The process's pool against the sandbox over HTTPS with a certificate made for the test.
class CurlPoolTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(certificates_.Ok()) << certificates_.Error().toStdString();
    }

    TestCertificates certificates_;
};

TEST_F(CurlPoolTest, ConnectionsAreReusedAcrossRequestsAndThreads) {
    for (const auto& [name, options] : {std::pair{"plain", SandboxOptions{}},
                                        std::pair{"TLS", certificates_.Serving("server")}}) {
        Sandbox sandbox(options);
        ASSERT_GT(sandbox.Start(0), 0) << sandbox.Error();
        const QString notice = sandbox.Root() + QStringLiteral("/notice");
        CurlHttpClient client;
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(Fetch(client, notice)) << name;
        }
        EXPECT_EQ(sandbox.Connections(), 1) << name;
        // No more connections than requests under way at once.
        FetchInThreads(4, 5, notice);
        EXPECT_LE(sandbox.Connections(), 4) << name;
    }
}

// Connections sitting idle in the pool count against the server's limit: a second burst
// reuses them rather than opening more. The second burst's first requests are held until a
// limit's worth has arrived, so the peak does not hang on how fast its threads start; a
// request beyond the limit would arrive while they are held.
TEST_F(CurlPoolTest, BurstsStayWithinTheConnectionsPerServer) {
    constexpr int kLimit = CurlHttpClient::kConnectionsPerServer;
    Gathering gathering;
    SandboxOptions options = certificates_.Serving("server");
    options.latencyMs = 200;
    // The first burst's early connections must outlast its slowest handshake on a busy machine.
    options.idleCloseSeconds = 8;
    options.onRequest = [&gathering](const SandboxRequest&) { gathering.Arrive(); };
    Sandbox sandbox(options);
    ASSERT_GT(sandbox.Start(0), 0) << sandbox.Error();
    const QString notice = sandbox.Root() + QStringLiteral("/notice");
    FetchInThreads(kLimit, 1, notice);
    sandbox.ResetMostAtOnce();
    gathering.Arm(kLimit);
    FetchInThreads(kLimit + 10, 1, notice);
    EXPECT_EQ(sandbox.MostAtOnce(), kLimit);
    EXPECT_LE(sandbox.Connections(), kLimit);
}

// The next connection to a server resumes the TLS session of the last one.
TEST_F(CurlPoolTest, AServerClosingIdleConnectionsFailsNoRequest) {
    std::vector<std::unique_ptr<Sandbox>> sandboxes;
    for (const bool upTo12 : {false, true}) {
        SandboxOptions options = certificates_.Serving("server", upTo12);
        options.idleCloseSeconds = 1;
        sandboxes.push_back(std::make_unique<Sandbox>(options));
        ASSERT_GT(sandboxes.back()->Start(0), 0) << sandboxes.back()->Error();
    }
    CurlHttpClient client;
    for (const auto& sandbox : sandboxes) {
        EXPECT_TRUE(Fetch(client, sandbox->Root() + QStringLiteral("/notice")));
    }
    // Closed while idle, long before the next request.
    std::this_thread::sleep_for(1500ms);
    for (const auto& sandbox : sandboxes) {
        EXPECT_TRUE(Fetch(client, sandbox->Root() + QStringLiteral("/notice")));
        EXPECT_EQ(sandbox->Connections(), 2);
        const SandboxHandshakes handshakes = sandbox->Handshakes();
        EXPECT_EQ(handshakes.full, 1);
        EXPECT_EQ(handshakes.resumed, 1);
    }

    // Closed just as the next request arrives on it.
    ForgetfulServer forgetful;
    EXPECT_TRUE(Fetch(client, forgetful.Address()));
    EXPECT_TRUE(Fetch(client, forgetful.Address()));
    EXPECT_EQ(forgetful.Accepted(), 2);
}

// A burst to a server met for the first time waits for the first connection's TLS session and
// resumes it, rather than making a full handshake on every connection.
TEST_F(CurlPoolTest, ABurstToANewServerMakesOneFullHandshake) {
    for (const bool upTo12 : {false, true}) {
        SandboxOptions options = certificates_.Serving("server", upTo12);
        // OpenSSL spends a TLS 1.3 session once a connection has resumed it: a long round trip
        // keeps a late thread of the burst from starting after that on a loaded machine.
        options.roundTripMs = 100;
        Sandbox sandbox(options);
        ASSERT_GT(sandbox.Start(0), 0) << sandbox.Error();
        FetchInThreads(8, 1, sandbox.Root() + QStringLiteral("/notice"));
        const SandboxHandshakes handshakes = sandbox.Handshakes();
        EXPECT_EQ(handshakes.full, 1) << "up to TLS 1.2: " << upTo12;
        EXPECT_EQ(handshakes.full + handshakes.resumed, sandbox.Connections());
        EXPECT_GT(sandbox.Connections(), 1) << "the burst still runs side by side";
    }
}

// A first connection that never gets a session lets the waiting ones go together, so a server
// that takes connections and never answers costs the burst two connect times, not one each.
TEST_F(CurlPoolTest, AFirstConnectionThatFailsHoldsTheOthersBackOnce) {
    int port = 0;
    const int listener = ListenOnLoopback(port);
    const QString silent = QStringLiteral("https://127.0.0.1:%1/x").arg(port);
    CurlHttpClient::Timeouts timeouts;
    timeouts.connect = 1s;
    EXPECT_TRUE(EndsWithin(4s, [&] {
        std::vector<std::thread> running;
        for (int i = 0; i < 6; ++i) {
            running.emplace_back([&] {
                CurlHttpClient client(timeouts);
                EXPECT_EQ(client.Open(silent, nullptr), nullptr);
            });
        }
        for (std::thread& thread : running) {
            thread.join();
        }
    }));
    close(listener);
}

TEST_F(CurlPoolTest, CancellingOneTransferLeavesTheOthersAlone) {
    Sandbox sandbox(certificates_.Serving("server"));
    ASSERT_GT(sandbox.Start(0), 0) << sandbox.Error();
    const QString notice = sandbox.Root() + QStringLiteral("/notice");
    CurlHttpClient client;
    const std::unique_ptr<HttpResponse> whole = client.Open(notice, nullptr);
    ASSERT_NE(whole, nullptr);
    int64_t last = 0;
    const std::string expected = ReadAll(*whole, 4096, last);
    ASSERT_EQ(last, 0);

    sandbox.AddFault({SandboxFaultMatch::PathPart, "notice", {SandboxFaultKind::Trickle, 0, 2, 0}});
    CancelFlag cancel{0};
    std::unique_ptr<HttpResponse> first = client.Open(notice, nullptr);
    std::unique_ptr<HttpResponse> cancelled = client.Open(notice, &cancel);
    std::unique_ptr<HttpResponse> third = client.Open(notice, nullptr);
    ASSERT_TRUE(first && cancelled && third);
    char piece[10];
    EXPECT_EQ(cancelled->Read(piece, sizeof piece), 10);
    cancel = 1;
    // What arrived before the cancel was seen may still be read; then the answer fails.
    ReadAll(*cancelled, sizeof piece, last);
    EXPECT_EQ(last, -1);
    cancelled.reset();
    EXPECT_EQ(ReadAll(*first, 7, last), expected);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(ReadAll(*third, 4096, last), expected);
    EXPECT_EQ(last, 0);
    sandbox.ClearFaults();
    EXPECT_TRUE(Fetch(client, notice));
    EXPECT_EQ(sandbox.Connections(), 3) << "only the cancelled transfer's connection is gone";
}

// A certificate that cannot be trusted is no answer: the request fails as it does when the
// server cannot be reached, with the same words.
TEST_F(CurlPoolTest, AnUntrustedCertificateFailsLikeAnUnreachableServer) {
    QStringList boxes;
    const RequestWindowTexts texts{{}, [&boxes](const QString& text) { boxes << text; }, {}};
    SettingsStore settings;
    settings.Update([](Settings& s) { s.apiKey = QStringLiteral("key"); });
    CurlHttpClient client;
    const auto request = [&](const QString& root) {
        ServiceAddresses::Configure(root);
        std::string answer;
        const bool ok = RequestDetailProfile(client, settings, QStringLiteral("ko_KR"),
                                             QStringLiteral("아즈샤라"), QStringLiteral("검은방패"),
                                             texts, answer);
        ServiceAddresses::Configure({});
        return ok;
    };
    QString unreachable;
    {
        Sandbox trusted(certificates_.Serving("server"));
        ASSERT_GT(trusted.Start(0), 0) << trusted.Error();
        EXPECT_TRUE(request(trusted.Root()));
        unreachable = trusted.Root();
    }
    ASSERT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(request(unreachable));
    const QStringList failure = boxes;
    ASSERT_EQ(failure.size(), 1);
    for (const char* leaf : {"elsewhere", "strangers-server"}) {
        boxes.clear();
        Sandbox sandbox(certificates_.Serving(leaf));
        ASSERT_GT(sandbox.Start(0), 0) << sandbox.Error();
        EXPECT_EQ(client.Open(sandbox.Root() + QStringLiteral("/notice"), nullptr), nullptr)
            << leaf;
        EXPECT_FALSE(request(sandbox.Root())) << leaf;
        EXPECT_EQ(boxes, failure) << leaf;
    }
}

}  // namespace
