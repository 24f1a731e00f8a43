/*
 * Opens each request as a CurlResponse on a pool shared between clients, and reports a request
 * that cannot start as null rather than by an exception of its own.
 */
#include "service/CurlHttpClient.h"

#include "service/CurlPool.h"
#include "service/CurlResponse.h"
#include "service/ServerKey.h"

#include <optional>
#include <string>
#include <utility>

CurlHttpClient::CurlHttpClient(Timeouts timeouts, Protocol protocol)
    : CurlHttpClient(CurlPool::Process(), timeouts, protocol) {}

CurlHttpClient::CurlHttpClient(std::shared_ptr<CurlPool> pool, Timeouts timeouts, Protocol protocol)
    : pool_(std::move(pool)), timeouts_(timeouts), protocol_(protocol) {}

CurlHttpClient::~CurlHttpClient() = default;

std::unique_ptr<HttpResponse> CurlHttpClient::Open(const QString& address,
                                                   const CancelFlag* cancel) {
    // The pool is null when libcurl could not be set up.
    if (pool_ == nullptr || (cancel != nullptr && cancel->load() != 0)) {
        return nullptr;
    }
    // The pool's gate counts requests by this key, and gets the slot back under it on release.
    std::optional<std::string> server = ServerKey(address);
    if (!server) {
        return nullptr;
    }
    auto response =
        std::make_unique<CurlResponse>(pool_, std::move(*server), timeouts_, protocol_, cancel);
    // A response that fails to start is destroyed on return.
    if (!response->Start(address.toUtf8())) {
        return nullptr;
    }
    return response;
}

QString CurlHttpClient::TlsFailure() const {
    return pool_ == nullptr ? QString() : pool_->TlsFailure();
}
