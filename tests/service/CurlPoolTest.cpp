#include "service/CurlHttpClient.h"

#include "CurlTestServers.h"
#include "Sandbox.h"
#include "page/ProfilePage.h"
#include "service/CurlPool.h"
#include "service/ServiceAddresses.h"
#include "service/ServiceRequest.h"
#include "settings/Settings.h"
#include "support/Gathering.h"
#include "support/HangingLookups.h"
#include "support/TestCertificates.h"

#include <QUrl>

#include <gmock/gmock.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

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

int ConnectToLoopback(int port) {
    const int connection = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return connection;
}

// Stands in front of a server: takes the first connection and never says a word on it (a
// handshake that never ends), and passes every later one through.
class SilentFirstConnection {
public:
    explicit SilentFirstConnection(int target) : target_(target) {
        listener_ = ListenOnLoopback(port_);
        thread_ = std::thread([this] { Run(); });
    }
    ~SilentFirstConnection() {
        stop_ = true;
        thread_.join();
        for (const int socket : sockets_) {
            close(socket);
        }
        close(listener_);
    }
    SilentFirstConnection(const SilentFirstConnection&) = delete;
    SilentFirstConnection& operator=(const SilentFirstConnection&) = delete;

    int Port() const { return port_; }
    // Waits until the silent connection has come; false if it has not within a long bound.
    bool WaitForSilent() const {
        for (int i = 0; i < 10000 && !silent_; ++i) {
            std::this_thread::sleep_for(1ms);
        }
        return silent_;
    }

private:
    struct Link {
        int ends[2];  // client, server
        bool open[2] = {true, true};
    };

    void Run() {
        std::vector<Link> links;
        std::vector<char> buffer(65536);
        while (!stop_) {
            std::vector<pollfd> waiting{{listener_, POLLIN, 0}};
            for (const Link& link : links) {
                for (int side = 0; side < 2; ++side) {
                    waiting.push_back({link.open[side] ? link.ends[side] : -1, POLLIN, 0});
                }
            }
            if (poll(waiting.data(), waiting.size(), 20) <= 0) {
                continue;
            }
            for (size_t i = 0; i < links.size(); ++i) {
                for (int side = 0; side < 2; ++side) {
                    if (waiting[1 + 2 * i + static_cast<size_t>(side)].revents == 0) {
                        continue;
                    }
                    Link& link = links[i];
                    const ssize_t count = recv(link.ends[side], buffer.data(), buffer.size(), 0);
                    if (count <= 0 || send(link.ends[1 - side], buffer.data(),
                                           static_cast<size_t>(count), MSG_NOSIGNAL) != count) {
                        link.open[side] = false;
                        shutdown(link.ends[1 - side], SHUT_WR);
                    }
                }
            }
            if ((waiting[0].revents & POLLIN) != 0) {
                const int client = accept(listener_, nullptr, nullptr);
                sockets_.push_back(client);
                if (!silent_) {
                    silent_ = true;
                    continue;
                }
                const int server = ConnectToLoopback(target_);
                sockets_.push_back(server);
                links.push_back({{client, server}});
            }
        }
    }

    const int target_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> silent_{false};
    std::vector<int> sockets_;
    std::thread thread_;
};

// Serves one kept-alive connection, writing each answer's headers and then its body apart with
// Nagle's algorithm on, as many servers do. The body goes only once the test lets it, so the
// test can look in between whether the client has acknowledged the headers.
class SplitWritesServer {
public:
    static constexpr size_t kBodySize = 59000;

    SplitWritesServer() {
        listener_ = ListenOnLoopback(port_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~SplitWritesServer() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        shutdown(listener_, SHUT_RDWR);
        {
            const std::lock_guard lock(mutex_);
            if (connection_ >= 0) {
                shutdown(connection_, SHUT_RDWR);
            }
        }
        thread_.join();
        close(connection_);
        close(listener_);
    }
    SplitWritesServer(const SplitWritesServer&) = delete;
    SplitWritesServer& operator=(const SplitWritesServer&) = delete;

    QString Address() const { return QStringLiteral("http://127.0.0.1:%1/split").arg(port_); }

    // Everything written so far has been acknowledged by the client.
    bool Acknowledged() {
        const std::lock_guard lock(mutex_);
        tcp_info info{};
        socklen_t length = sizeof info;
        return getsockopt(connection_, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
               info.tcpi_unacked == 0;
    }
    void SendBody() {
        {
            const std::lock_guard lock(mutex_);
            ++bodies_;
        }
        changed_.notify_all();
    }

private:
    void Serve() {
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) {
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            connection_ = connection;
        }
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                 std::to_string(kBodySize) + "\r\n\r\n";
        const std::string body(kBodySize, 'b');
        std::string request;
        char buffer[4096];
        for (int sent = 0;; ++sent) {
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t count = recv(connection, buffer, sizeof buffer, 0);
                if (count <= 0) {
                    return;
                }
                request.append(buffer, static_cast<size_t>(count));
            }
            request.erase(0, request.find("\r\n\r\n") + 4);
            send(connection, head.data(), head.size(), MSG_NOSIGNAL);
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || bodies_ > sent; });
            if (stop_) {
                return;
            }
            lock.unlock();
            send(connection, body.data(), body.size(), MSG_NOSIGNAL);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    int connection_ = -1;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    int bodies_ = 0;
    std::thread thread_;
};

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

// A request never waits for another's handshake: while the first connection to a server sits
// in a handshake that never ends, the next request opens its own and is answered. Connections
// opened once a session is stored resume it.
TEST_F(CurlPoolTest, ARequestNeverWaitsForAnothersHandshake) {
    for (const bool upTo12 : {false, true}) {
        SandboxOptions options = certificates_.Serving("server", upTo12);
        // The connection the second request leaves idle must wait for the third.
        options.idleCloseSeconds = 30;
        Gathering gathering;
        options.onRequest = [&gathering](const SandboxRequest&) { gathering.Arrive(); };
        Sandbox sandbox(options);
        ASSERT_GT(sandbox.Start(0), 0) << sandbox.Error();
        SilentFirstConnection front(QUrl(sandbox.Root()).port());
        const QString notice = QStringLiteral("https://127.0.0.1:%1/notice").arg(front.Port());
        // Its connect time outlasts the test: only giving up ends it.
        CurlHttpClient patient({.connect = 60s});
        CurlHttpClient client;
        CancelFlag giveUp{0};
        std::future<bool> first = std::async(
            std::launch::async, [&] { return patient.Open(notice, &giveUp) != nullptr; });
        ASSERT_TRUE(front.WaitForSilent()) << "up to TLS 1.2: " << upTo12;
        EXPECT_TRUE(EndsWithin(10s, [&] { EXPECT_TRUE(Fetch(client, notice)); }));
        EXPECT_EQ(first.wait_for(0s), std::future_status::timeout) << "the first still waits";
        giveUp = 1;
        EXPECT_FALSE(first.get());

        // Two at once: one takes the idle connection, the other opens one and resumes.
        gathering.Arm(2);
        FetchInThreads(2, 1, notice);
        const SandboxHandshakes handshakes = sandbox.Handshakes();
        EXPECT_EQ(handshakes.full, 1) << "up to TLS 1.2: " << upTo12;
        EXPECT_EQ(handshakes.resumed, 1) << "up to TLS 1.2: " << upTo12;
    }
}

// A server that takes connections and never answers costs a burst one connect time, side by
// side, not one after another.
TEST_F(CurlPoolTest, ABurstToAServerThatNeverAnswersEndsInOneConnectTime) {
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

namespace {

// Waits, within a long bound, until the condition holds.
template <typename Condition>
bool Eventually(Condition condition) {
    for (int i = 0; i < 10000; ++i) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    return condition();
}

// A server, or a box in between, that sends a second answer nobody asked for on a connection
// sitting idle: the next request must not take it for its own. Each request goes once the
// stray of the one before has been sent; every answer equals a well-behaved server's.
TEST_F(CurlPoolTest, AStrayAnswerOnAnIdleConnectionIsNeverTaken) {
    for (const bool tls : {false, true}) {
        const SandboxOptions wellBehaved = tls ? certificates_.Serving("server") : SandboxOptions{};
        SandboxOptions pushing = wellBehaved;
        pushing.strayAfterMs = 1;
        Sandbox good(wellBehaved);
        Sandbox bad(pushing);
        ASSERT_GT(good.Start(0), 0) << good.Error();
        ASSERT_GT(bad.Start(0), 0) << bad.Error();
        Settings settings;
        settings.apiKey = QStringLiteral("key");
        std::vector<QString> paths;
        for (const char* realm : {"가로나", "데스윙", "아즈샤라"}) {
            CharacterRow row;
            row.locale = QStringLiteral("ko_KR");
            row.realmName = row.realmSlug = QString::fromUtf8(realm);
            row.characterName = QStringLiteral("서리불꽃");
            ServiceAddresses::Configure(QStringLiteral("http://root"));
            for (const QString& address :
                 {KoreanProfilePageAddress(row.realmName, row.characterName),
                  ListRowProfileAddress(row, settings)}) {
                paths.push_back(address.mid(QStringLiteral("http://root").size()));
            }
            ServiceAddresses::Configure({});
        }
        CurlHttpClient client;
        for (const QString& path : paths) {
            ASSERT_TRUE(Eventually([&bad] { return bad.StraysPending() == 0; }));
            const std::unique_ptr<HttpResponse> expected = client.Open(good.Root() + path, nullptr);
            const std::unique_ptr<HttpResponse> answer = client.Open(bad.Root() + path, nullptr);
            ASSERT_TRUE(expected && answer) << path.toStdString();
            EXPECT_EQ(answer->Status(), expected->Status()) << path.toStdString();
            int64_t last = 0;
            const std::string body = ReadAll(*answer, 4096, last);
            EXPECT_EQ(last, 0);
            EXPECT_TRUE(body == ReadAll(*expected, 4096, last))
                << path.toStdString() << " tls " << tls;
            EXPECT_EQ(body.find("777"), std::string::npos);
        }
        EXPECT_EQ(bad.Connections(), static_cast<int64_t>(paths.size()))
            << "every connection that held a stray was left";
    }
}

// A server that writes an answer's headers and body apart, with Nagle's algorithm on, holds
// the body until the client acknowledges the headers. On a kept-alive connection the system
// would delay that acknowledgement: the client gives it at once, before the headers reach the
// caller.
TEST(CurlPool, AKeptAliveConnectionAcknowledgesTheHeadersAtOnce) {
    SplitWritesServer server;
    CurlHttpClient client;
    for (int answer = 0; answer < 6; ++answer) {
        const std::unique_ptr<HttpResponse> response = client.Open(server.Address(), nullptr);
        ASSERT_NE(response, nullptr);
        // The system delays an acknowledgement by 40 ms at least; a busy machine may take a
        // moment to hand the server one that is already on its way.
        bool acknowledged = server.Acknowledged();
        for (int i = 0; i < 20 && !acknowledged; ++i) {
            std::this_thread::sleep_for(1ms);
            acknowledged = server.Acknowledged();
        }
        EXPECT_TRUE(acknowledged) << "answer " << answer;
        server.SendBody();
        int64_t last = 0;
        EXPECT_EQ(ReadAll(*response, 65536, last).size(), SplitWritesServer::kBodySize);
        EXPECT_EQ(last, 0);
    }
}

// A name look-up that hangs holds up nothing but its own request: a cancel or the connect
// time-out ends the request while the look-up goes on, and other servers' requests pass.
TEST(CurlPool, NoRequestWaitsForAHangingNameLookUp) {
    LoopbackServer other;
    other.Server().Get("/x", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok", "text/plain");
    });
    struct Case {
        const char* name;
        CurlHttpClient::Timeouts timeouts;
        bool cancels;
    };
    CurlHttpClient::Timeouts shortConnect;
    shortConnect.connect = 300ms;
    const std::vector<Case> cases{{"cancelled", {}, true},
                                  {"connect time-out", shortConnect, false}};
    for (const Case& test : cases) {
        auto hanging = std::make_unique<HangingLookups>();
        CurlHttpClient client(test.timeouts);
        CancelFlag cancel{0};
        std::future<bool> slow = std::async(std::launch::async, [&] {
            return client.Open(QStringLiteral("http://slow.hang.test:1/x"), &cancel) != nullptr;
        });
        ASSERT_TRUE(hanging->WaitForHanging(1, 10s)) << test.name;
        if (test.cancels) {
            cancel = 1;
        }
        const bool ended = slow.wait_for(5s) == std::future_status::ready;
        std::future<bool> elsewhere =
            std::async(std::launch::async, [&] { return Fetch(client, other.Address("/x")); });
        const bool passed = elsewhere.wait_for(5s) == std::future_status::ready;
        EXPECT_TRUE(ended) << test.name;
        EXPECT_TRUE(passed) << test.name;
        EXPECT_GE(hanging->Hanging(), 1) << "the look-up itself still hangs";
        hanging.reset();  // lets a request that waits for it end, so a failing test ends too
        EXPECT_FALSE(slow.get()) << test.name;
        EXPECT_TRUE(elsewhere.get()) << test.name;
    }
}

// Stopping a pool fails every request it holds, wherever it waits, and refuses new ones; the
// responses still held read as failed, and none waits on a handle that is gone.
TEST(CurlPool, StoppingItFailsEveryRequestItHolds) {
    LoopbackServer server;
    server.Trickle("/trickle", 100000, 200ms);
    std::shared_ptr<CurlPool> pool = CurlPool::Create(1);
    ASSERT_NE(pool, nullptr);
    CurlHttpClient client(pool, {});
    const QString trickle = server.Address("/trickle");
    std::unique_ptr<HttpResponse> reading = client.Open(trickle, nullptr);
    ASSERT_NE(reading, nullptr);
    std::future<int64_t> read = std::async(std::launch::async, [&] {
        int64_t last = 0;
        ReadAll(*reading, 1000, last);
        return last;
    });
    std::future<bool> waiting =
        std::async(std::launch::async, [&] { return client.Open(trickle, nullptr) != nullptr; });
    ASSERT_TRUE(Eventually([&pool] { return pool->Gate().Waiting() == 1; }));

    pool->Stop();
    ASSERT_EQ(read.wait_for(5s), std::future_status::ready);
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(read.get(), -1);
    EXPECT_FALSE(waiting.get());
    EXPECT_EQ(client.Open(trickle, nullptr), nullptr);
    // The pool goes with the last response and client that hold it.
    pool.reset();
    reading.reset();
    server.Release();
}

}  // namespace
