#pragma once

#include "service/CurlHttpClient.h"

#include <QByteArray>
#include <QString>

#include <curl/curl.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class CurlPool;
class TrustedBundle;

// One request of a CurlHttpClient, its transfer run by the pool's thread.
class CurlResponse : public HttpResponse {
public:
    CurlResponse(std::shared_ptr<CurlPool> pool, std::string server,
                 const CurlHttpClient::Timeouts& timeouts, CurlHttpClient::Protocol protocol,
                 const CancelFlag* cancel);
    ~CurlResponse() override;
    CurlResponse(const CurlResponse&) = delete;
    CurlResponse& operator=(const CurlResponse&) = delete;

    // Sends the request once a connection to the server is free; true once the status is known.
    bool Start(const QByteArray& address);

    uint32_t Status() const override;
    int64_t Read(char* buffer, int64_t max) override;

private:
    friend class CurlPool;

    static size_t OnHeader(char* data, size_t size, size_t count, void* user);
    static size_t OnBody(char* data, size_t size, size_t count, void* user);
    static int OnPrerequest(void* user, char* peer, char* local, int peerPort, int localPort);
    static CURLcode OnTlsContext(CURL* easy, void* context, void* user);

    // Has the handle's TLS connections given the pool's store of the bundle read ahead, so that
    // libcurl reads none itself; false where libcurl must.
    bool TakeStoreReadAhead();

    // With the mutex held: waits until done() holds or the transfer ends; no byte for the
    // stall time or a cancellation end it as failed. The pool enforces the transfer's time.
    template <typename Done>
    void Drive(std::unique_lock<std::mutex>& lock, Done done);
    // The body read so far stays readable; the connection is closed, since the rest of its
    // answer is still on its way.
    void Fail(std::unique_lock<std::mutex>& lock);
    // With the mutex held: takes the handle back from the pool and waits until its callbacks
    // are over.
    void DetachLocked(std::unique_lock<std::mutex>& lock);

    const std::shared_ptr<CurlPool> pool_;
    const std::string server_;
    const CurlHttpClient::Timeouts timeouts_;
    const CurlHttpClient::Protocol protocol_;
    const CancelFlag* const cancel_;
    // Set up by the caller, then only touched on the pool's thread until it is detached.
    CURL* easy_ = nullptr;
    QString bundle_;     // the trusted bundle SSL_CERT_FILE names, if any
    std::string trust_;  // the bundle its TLS peers are verified against, SSL_CERT_FILE's or not
    std::shared_ptr<TrustedBundle> trusted_;  // that bundle read ahead, where it is
    bool trustRefused_ = false;               // the pool's: the bundle could not be loaded
    char errorText_[CURL_ERROR_SIZE] = {};
    curl_socket_t socket_ = CURL_SOCKET_BAD;  // the connection's, once libcurl has chosen it
    bool discarded_ = false;  // its connection held a stray answer; it goes again on another
    bool attached_ = false;   // the caller's own

    // Guarded by the pool's mutex.
    std::condition_variable changed_;
    bool statusKnown_ = false;
    uint32_t status_ = 0;
    std::string pending_;  // body bytes not yet handed to the reader
    size_t wanted_ = 0;    // what the waiting Read asks for
    bool paused_ = false;
    uint64_t bytesSeen_ = 0;  // header and body bytes; the stall clock watches it
    bool finished_ = false;
    bool failed_ = false;
    bool detached_ = false;  // the pool has let go of the handle
};
