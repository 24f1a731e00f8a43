#pragma once

#include "service/HttpClient.h"

#include <atomic>
#include <cstdint>

// Passes every request on and counts how many were sent and how many got an answer (a status
// line, whatever its code): a run that sent requests and got not one answer never reached the
// service.
class CountingHttpClient : public HttpClient {
public:
    explicit CountingHttpClient(HttpClient& inner) : inner_(inner) {}

    std::unique_ptr<HttpResponse> Open(const QString& address, const CancelFlag* cancel) override;

    bool Unreachable() const { return sent_.load() > 0 && answered_.load() == 0; }

private:
    HttpClient& inner_;
    std::atomic<int32_t> sent_{0};
    std::atomic<int32_t> answered_{0};
};
