#pragma once

#include "service/HttpClient.h"

#include <QString>

#include <chrono>
#include <memory>

class CurlPool;

// HttpClient on libcurl. Every client of the process shares one pool (CurlPool): kept-alive
// connections, resumed TLS sessions, cached name look-ups and a CA store loaded once. Proxies
// come from libcurl's proxy environment variables, TLS peers are always verified (against the
// bundle SSL_CERT_FILE names, when set) and redirects are answers like any other.
class CurlHttpClient : public HttpClient {
public:
    static constexpr std::chrono::milliseconds kConnectTimeout{10000};
    // No byte for this long while a caller waits for one fails the request.
    static constexpr std::chrono::milliseconds kStallTimeout{20000};
    // A whole request, from the connection to the body's last byte, may take no longer: a
    // server that sends a byte now and then never stalls, but must still end.
    static constexpr std::chrono::milliseconds kTransferTimeout{60000};
    // How soon a waiting Open or Read notices that its request was cancelled.
    static constexpr std::chrono::milliseconds kCancelPoll{100};
    // Requests under way at once to one scheme, host and port, across the whole process; a
    // further Open waits for one to end.
    static constexpr int kConnectionsPerServer = 36;

    struct Timeouts {
        std::chrono::milliseconds connect = kConnectTimeout;
        std::chrono::milliseconds stall = kStallTimeout;
        std::chrono::milliseconds transfer = kTransferTimeout;
    };

    // HTTP/1.1, or as the oldest clients asked, for servers only ever asked that way. Never
    // HTTP/2: one answer follows one request on a connection, so the per-server limit counts
    // connections, and bytes on an idle connection can only be a stray.
    enum class Protocol { Default, Http10 };

    CurlHttpClient() : CurlHttpClient(Timeouts{}) {}
    explicit CurlHttpClient(Timeouts timeouts, Protocol protocol = Protocol::Default);
    // On another pool than the process's.
    CurlHttpClient(std::shared_ptr<CurlPool> pool, Timeouts timeouts,
                   Protocol protocol = Protocol::Default);
    ~CurlHttpClient() override;

    std::unique_ptr<HttpResponse> Open(const QString& address, const CancelFlag* cancel) override;

    // Why the latest request on this client's pool that failed in TLS failed (a certificate
    // that cannot be trusted, a bundle that cannot be loaded, a handshake refused), in the TLS
    // library's words, with the bundle SSL_CERT_FILE names; empty while none has.
    QString TlsFailure() const;

private:
    std::shared_ptr<CurlPool> pool_;
    Timeouts timeouts_;
    Protocol protocol_;
};
