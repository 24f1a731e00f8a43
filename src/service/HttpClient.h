#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

// Set (non-zero) by whoever may abandon a request, such as the stop flag of a search: a
// request waiting in Open or Read gives up shortly after.
using CancelFlag = std::atomic<int32_t>;

// One answer being received: the status is known, the body is pulled in pieces.
class HttpResponse {
public:
    virtual ~HttpResponse() = default;

    // The HTTP status code; 0 when the server sent none.
    virtual uint32_t Status() const = 0;

    // Blocks until max bytes have arrived or the body has ended, like the platform's blocking
    // read, and copies them into the buffer. Returns the byte count, 0 once the body has
    // ended, -1 when the transfer failed (dropped, stalled, too slow or cancelled).
    virtual int64_t Read(char* buffer, int64_t max) = 0;
};

// Sends plain GET requests. Implementations are safe to use from several threads at once;
// every Open is a request of its own.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    // Sends a GET to the address (already percent-encoded) and waits for the answer's status
    // line and headers. Null when the server cannot be reached, the address is unusable or
    // the request was cancelled. cancel may be null; it is watched until the response ends.
    virtual std::unique_ptr<HttpResponse> Open(const QString& address,
                                               const CancelFlag* cancel) = 0;
};
