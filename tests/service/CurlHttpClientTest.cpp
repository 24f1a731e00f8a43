/*
 * Runs CurlHttpClient against real servers on the loopback interface and checks what a caller
 * sees. Open gives a response once the headers are in, or null when the request fails before that;
 * Read then gives bytes, 0 at a clean end and -1 on a failure. Most tests register handlers on a
 * LoopbackServer, open an address and drain the response with ReadAll, which reports the final
 * Read result through its last argument. The later tests cover cancelling, the limit of
 * connections per server, and a complete profile request built from settings and a list row.
 */
#include "service/CurlHttpClient.h"

#include "CurlTestServers.h"
#include "service/CurlPool.h"
#include "service/ServiceAddresses.h"
#include "service/ServiceRequest.h"

#include <QUrl>

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A server that answers every connection with a status line and then headers one byte at a
// time, for as long as the client listens: something cpp-httplib cannot be made to do.
class HeaderTrickleServer {
public:
    HeaderTrickleServer() {
        listener_ = ListenOnLoopback(port_);
        // Started once listener_ and port_ are set, since Serve() uses the socket at once. A
        // client that connects before accept() runs waits in the listen queue.
        thread_ = std::thread([this] { Serve(); });
    }
    ~HeaderTrickleServer() {
        // The flag ends the sending loop and the shutdown wakes a thread still blocked in
        // accept(), so join() returns whether or not a client ever came. The socket is closed only
        // after the join, because Serve() may use it until then.
        stop_ = true;
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    HeaderTrickleServer(const HeaderTrickleServer&) = delete;
    HeaderTrickleServer& operator=(const HeaderTrickleServer&) = delete;

    QString Address() const { return QStringLiteral("http://127.0.0.1:%1/slow").arg(port_); }

private:
    // Serves a single connection and returns. The request is read but not looked at, and no blank
    // line is ever sent, so the client stays in the headers while the value of X-Slow grows by one
    // letter every 100 ms.
    void Serve() {
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) {
            return;
        }
        char request[1024];
        recv(connection, request, sizeof request, 0);
        const std::string head = "HTTP/1.1 200 OK\r\nX-Slow: ";
        // MSG_NOSIGNAL makes a send to a client that has gone return an error, which ends the
        // loop; without it SIGPIPE would kill the test process.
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
    // A 404 is an answer with a body, not a failure. The first handler echoes the User-Agent
    // header, so the expected body also pins the name the client sends.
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
        // The version from the request line comes back as the body, so the test compares what was
        // really sent.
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
            // Counted before the write, so a client that holds the tenth piece must find the count
            // at 10.
            ++writes;
            return sink.write(std::string(1000, 'p').data(), 1000);
        });
    });
    CurlHttpClient client;
    const std::unique_ptr<HttpResponse> response = client.Open(server.Address("/pieces"), nullptr);
    ASSERT_NE(response, nullptr);
    std::vector<char> buffer(20000);
    // The body is ten pieces of 1000 bytes, 20 ms apart. A Read that returned what was there would
    // give 1000 or so; this one must collect all 10000 first.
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
    // Compared inside EXPECT_TRUE so that a failure prints the received size and not two bodies of
    // 3 MiB.
    EXPECT_TRUE(received == body) << received.size();
}

TEST(CurlHttpClient, DroppedConnectionFailsAfterWhatArrived) {
    LoopbackServer server;
    server.Server().Get("/dropped", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(1000, "text/plain",
                                 [](size_t offset, size_t, httplib::DataSink& sink) {
                                     // The length announced is 1000 bytes, but the second call, at
                                     // offset 500, returns false, which makes the server give up
                                     // the connection halfway.
                                     return offset == 0 && sink.write(Pattern(500).data(), 500);
                                 });
    });
    CurlHttpClient client;
    const std::unique_ptr<HttpResponse> response = client.Open(server.Address("/dropped"), nullptr);
    ASSERT_NE(response, nullptr);
    int64_t last = 0;
    // The first Read asks for 800 bytes and only 500 ever come. They must be handed over before
    // the failure is reported, not thrown away with it.
    EXPECT_EQ(ReadAll(*response, 800, last), Pattern(500));
    EXPECT_EQ(last, -1);
}

TEST(CurlHttpClient, StalledServerFailsAfterTheStallTime) {
    LoopbackServer server;
    server.Server().Get("/silent", [&](const httplib::Request&, httplib::Response& res) {
        // Held before any header is sent, so the stall ends Open itself and there is no response
        // to read.
        server.Hold();
        res.set_content("late", "text/plain");
    });
    server.Server().Get("/stalls", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(100, "text/plain",
                                 [&](size_t offset, size_t, httplib::DataSink& sink) {
                                     // The first call sends 10 of the 100 bytes and the next one
                                     // holds. The headers are through by then, so Open succeeds
                                     // and the stall shows up in Read, after those 10 bytes.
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
    // A byte every 50 ms stays well inside the stall time of 1000 ms, so only the transfer time of
    // 1500 ms can end this body.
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
    // Raises the flag from another thread after 300 ms, when the request should already be
    // waiting. The canceller must be joined before this is called again: assigning to a
    // std::thread that is still joinable terminates the process.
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

    // The flag is still 1 from the last round, and Open gives up at once on a raised flag.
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
    // The failed inBody is still held here, yet all these requests must get through without a
    // cancel flag: a transfer that has failed may not go on counting against the limit.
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
    // Had the client followed the redirect, the status would be the 200 of the other server and
    // its counter would stand at 1.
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
    // The port in the address is 0, so the system picks a free one; getsockname() then reads it
    // back, in network byte order.
    ASSERT_EQ(bind(refusing, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(refusing, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const QString refused = QStringLiteral("http://127.0.0.1:%1/x").arg(ntohs(address.sin_port));

    CurlHttpClient client;
    // Beyond the length libcurl takes: a key of millions of characters, say.
    const QString tooLong = QStringLiteral("http://127.0.0.1:1/x?apikey=") + QString(9000000, u'k');
    // Each address fails for its own reason: a refused connection, text that is no address, a
    // scheme other than HTTP that would name a local file, a missing host, and too great a length.
    for (const QString& unusable :
         {refused, QStringLiteral("not an address"), QStringLiteral("file:///etc/hostname"),
          QStringLiteral("http:///no-host"), tooLong}) {
        EXPECT_EQ(client.Open(unusable, nullptr), nullptr) << unusable.left(40).toStdString();
    }
    close(refusing);
}

// A request beyond the limit waits at the pool's gate until one of the server's requests ends;
// other servers are not held up.
TEST(CurlHttpClient, AtMost36ConnectionsPerServer) {
    LoopbackServer busy;
    LoopbackServer other;
    std::atomic<int> arrived{0};
    // The server is passed as a pointer and captured by value, because the handlers run long after
    // this call has returned and a reference to its parameter would dangle.
    const auto holding = [&arrived](LoopbackServer* server) {
        server->Server().Get(
            "/hold", [&arrived, server](const httplib::Request&, httplib::Response& res) {
                ++arrived;
                // With a content provider the headers go out before the body is asked for. Open
                // can therefore return while Hold() keeps the body back and the connection stays
                // taken.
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
    // Exact without waiting: the handler counts before its headers are sent, and each Open
    // returned only after receiving them.
    EXPECT_EQ(arrived, CurlHttpClient::kConnectionsPerServer);

    const ServerGate& gate = CurlPool::Process()->Gate();
    std::unique_ptr<HttpResponse> waiting;
    // The thread writes the variable waiting, so the test may look at it only after the join
    // below.
    std::thread waiter([&] { waiting = client.Open(busy.Address("/hold"), nullptr); });
    // Polls for up to about ten seconds, so the check does not depend on how soon the thread
    // starts.
    for (int i = 0; i < 10000 && gate.Waiting() == 0; ++i) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(gate.Waiting(), 1) << "the request beyond the limit waits at the gate";
    const std::unique_ptr<HttpResponse> elsewhere = client.Open(other.Address("/hold"), nullptr);
    EXPECT_NE(elsewhere, nullptr);
    // One more than the limit, and that one is the other server's: the request at the gate has not
    // reached the busy server.
    EXPECT_EQ(arrived, CurlHttpClient::kConnectionsPerServer + 1);

    // Dropping a response whose body is unfinished must free its place. The waiting request then
    // goes out and is the second arrival beyond the limit.
    held.pop_back();
    waiter.join();
    EXPECT_NE(waiting, nullptr);
    EXPECT_EQ(arrived, CurlHttpClient::kConnectionsPerServer + 2);
}

// The whole road of a list row request: the names arrive as the single path segments they
// are, whatever they hold.
TEST(CurlHttpClient, ListRowRequestOverLoopback) {
    LoopbackServer server;
    // The handler runs on a thread of the server, so the target is written and read under this
    // lock.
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
    // The ampersand would end the parameter early if the key were put in as it is; the query must
    // carry it as K%26Y.
    settings.Update([](Settings& current) { current.apiKey = QStringLiteral("K&Y"); });
    CharacterRow row;
    row.locale = QStringLiteral("ko_KR");
    row.realmName = QStringLiteral("불타는 군단");
    // Holds a space and a slash. An unencoded slash would split the name into two segments and
    // make the count below 8.
    row.characterName = QStringLiteral("가 나/다");
    std::atomic<int32_t> stop{0};
    CurlHttpClient client;
    std::string answer;
    const bool ok = RequestListRowProfile(client, settings, stop, row, {}, answer);
    // The configured root is shared by the whole process, so it is reset before any assertion can
    // leave the test; later tests would otherwise be sent to a server that is gone.
    ServiceAddresses::Configure(QString());

    EXPECT_TRUE(ok);
    EXPECT_EQ(answer, "{\"level\":110}");
    const std::lock_guard lock(targetMutex);
    const QString raw = QString::fromStdString(target);
    // Works on the raw target, where the encoding is still in place. The leading slash gives an
    // empty first segment, then come api, kr, wow and character, so the realm is segment 5 and the
    // character segment 6, seven in all.
    const QStringList segments = raw.section(u'?', 0, 0).split(u'/');
    ASSERT_EQ(segments.size(), 7) << target;
    EXPECT_EQ(QUrl::fromPercentEncoding(segments[5].toUtf8()), row.realmName);
    EXPECT_EQ(QUrl::fromPercentEncoding(segments[6].toUtf8()), row.characterName);
    EXPECT_EQ(raw.section(u'?', 1),
              QStringLiteral("fields=items,achievements&locale=ko_KR&apikey=K%26Y"));
}

}  // namespace
