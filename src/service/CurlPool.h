#pragma once

#include "service/ServerGate.h"
#include "service/TrustedBundle.h"

#include <QString>

#include <curl/curl.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CurlResponse;

// One multi handle driven by one thread of its own: every transfer shares its kept-alive
// connections, name look-ups and trusted store, and a share object adds the TLS sessions.
// libcurl's shared connection cache is not safe across threads, so no other thread ever
// touches a handle the pool holds; callers wait for the pool's callbacks. Connections and
// sessions made trusting one bundle never serve a request that trusts another. The process has
// one; tests make their own.
class CurlPool {
public:
    // The process's pool, made on first use and stopped at exit; null when libcurl could not
    // be set up.
    static std::shared_ptr<CurlPool> Process();
    // A pool of its own, with at most perServer requests under way at once to each server;
    // null when libcurl could not be set up.
    static std::shared_ptr<CurlPool> Create(int perServer);

    ~CurlPool();
    CurlPool(const CurlPool&) = delete;
    CurlPool& operator=(const CurlPool&) = delete;

    // Refuses new requests, fails every transfer it holds and ends its thread. A response
    // still held afterwards reads as failed; the pool's memory stays until the last one goes.
    void Stop();

    ServerGate& Gate() { return gate_; }

    // Guards the state every transfer shares with the pool's thread.
    std::mutex& Mutex() { return mutex_; }

    // With the mutex held. The pool takes the transfer's handle over (false once stopped);
    // once it lets go of it (the transfer ended or was detached on request), the transfer is
    // told and may go.
    bool Attach(CurlResponse* transfer);
    void Resume(CurlResponse* transfer);
    void Detach(CurlResponse* transfer);

    // On the pool's thread, from a transfer's callbacks. Whether the transfer may send its
    // request on the connection libcurl chose for it: a kept-alive connection that holds
    // unread bytes may not, since they answer no request of ours. Notes the connection's
    // socket for the transfer.
    bool MaySend(CurlResponse& transfer, const char* peer, int peerPort, int localPort);
    // Acknowledges at once what has arrived on the transfer's connection.
    void AcknowledgeNow(const CurlResponse& transfer);
    // Makes the bundle's store the trusted store of a new TLS connection's context; false when
    // the bundle could not be loaded.
    bool HandTrustedStore(void* context, const std::shared_ptr<TrustedBundle>& bundle) {
        return stores_.HandTo(context, bundle);
    }

    // The TLS library's words for the latest request that failed in TLS, with the bundle that
    // SSL_CERT_FILE names and what is wrong with it; empty while none has.
    QString TlsFailure() const;

private:
    // A socket's own address and its peer's, once it is connected, and the bundle the
    // transfer that opened it trusts.
    struct Endpoint {
        std::string trust;
        bool known = false;
        int localPort = 0;
        std::string peer;
        int peerPort = 0;
    };

    explicit CurlPool(int perServer);
    bool Ready() const { return multi_ != nullptr && thread_.joinable(); }
    // The share of the TLS sessions made trusting the bundle; null when libcurl has none.
    CURLSH* ShareFor(const std::string& trust);
    std::vector<CurlResponse*> Take(std::vector<CurlResponse*>& queue);
    void Run();
    void Finish(CURLMsg* message, std::vector<CurlResponse*>& again);
    // On the pool's thread: the handle leaves the multi handle and is freed.
    void Release(CurlResponse* transfer, bool succeeded);
    void NoteTlsFailure(CURLcode result, const CurlResponse& transfer);
    void Wake() { curl_multi_wakeup(multi_); }

    static int OnSocket(void* transfer, curl_socket_t socket, curlsocktype purpose);
    static int OnCloseSocket(void* pool, curl_socket_t socket);

    ServerGate gate_;
    mutable std::mutex mutex_;
    CURLM* multi_ = nullptr;
    std::vector<CurlResponse*> attaching_;
    std::vector<CurlResponse*> resuming_;
    std::vector<CurlResponse*> detaching_;
    QString tlsFailure_;
    bool stopping_ = false;
    // The pool thread's own: transfers in the multi handle, every socket libcurl has open, and
    // by trusted bundle, the sessions' shares and the stores.
    std::vector<CurlResponse*> transfers_;
    std::map<curl_socket_t, Endpoint> sockets_;
    std::map<std::string, CURLSH*> shares_;
    TrustedStores stores_;
    std::thread thread_;
};
