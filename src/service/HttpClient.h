#pragma once

#include <QString>

#include <cstdint>
#include <memory>

// One answer being received: the status is known, the body is pulled in pieces.
class HttpResponse {
public:
    virtual ~HttpResponse() = default;

    // The HTTP status code; 0 when the server sent none.
    virtual uint32_t Status() const = 0;

    // Blocks until max bytes have arrived or the body has ended, like the platform's blocking
    // read, and copies them into the buffer. Returns the byte count, 0 once the body has
    // ended, -1 when the transfer failed (dropped or stalled connection).
    virtual int64_t Read(char* buffer, int64_t max) = 0;
};

// Sends plain GET requests. Implementations are safe to use from several threads at once;
// every Open is a request of its own.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    // Sends a GET to the address (already percent-encoded) and waits for the answer's status
    // line and headers. Null when the server cannot be reached or the address is unusable.
    virtual std::unique_ptr<HttpResponse> Open(const QString& address) = 0;
};
