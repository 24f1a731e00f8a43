#pragma once

#include "service/HttpClient.h"

#include <chrono>

// HttpClient on libcurl: one handle per request, driven only inside Open and Read, so no
// thread outlives its caller. Proxies come from libcurl's proxy environment variables, TLS
// peers are verified, nothing is cached and redirects are answers like any other.
class CurlHttpClient : public HttpClient {
public:
    static constexpr std::chrono::milliseconds kConnectTimeout{10000};
    // No byte for this long while a caller waits for one fails the request.
    static constexpr std::chrono::milliseconds kStallTimeout{20000};
    // Connections open at once to one scheme, host and port, across the whole process; a
    // further Open waits for one to end.
    static constexpr int kConnectionsPerServer = 36;

    explicit CurlHttpClient(std::chrono::milliseconds connectTimeout = kConnectTimeout,
                            std::chrono::milliseconds stallTimeout = kStallTimeout);

    std::unique_ptr<HttpResponse> Open(const QString& address) override;

private:
    std::chrono::milliseconds connectTimeout_;
    std::chrono::milliseconds stallTimeout_;
};
