#include "service/CurlHttpClient.h"

#include <QByteArray>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Body bytes held ahead of the reader before the transfer is paused; a larger Read raises it
// for as long as it waits.
constexpr size_t kReadAhead = 256 * 1024;
// Idle connections the pool keeps, across every server: a few servers' worth of full slots.
constexpr long kIdleConnections = 4L * CurlHttpClient::kConnectionsPerServer;
// How long the pool's thread sleeps when nothing happens; libcurl's own timers and every
// request from a caller wake it sooner.
constexpr int kPoolIdleWaitMs = 1000;

bool Cancelled(const CancelFlag* cancel) {
    return cancel != nullptr && cancel->load() != 0;
}

bool CurlReady() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

using Clock = std::chrono::steady_clock;

// Connections open at once per server, across the process. A TLS server's first connection
// goes alone: the others wait until its session can be resumed (or it ends), so a burst makes
// one full handshake rather than one each.
class ServerGate {
public:
    enum class Entry { Refused, Entered, MakesSession };

    static ServerGate& Instance() {
        static ServerGate gate;
        return gate;
    }

    // Refused when the request was cancelled while it waited.
    Entry Enter(const std::string& server, const CancelFlag* cancel) {
        std::unique_lock lock(mutex_);
        while (true) {
            if (Cancelled(cancel)) {
                return Entry::Refused;
            }
            Server& state = servers_[server];
            const Clock::time_point now = Clock::now();
            if (state.session == Session::Making && now >= state.sessionBy) {
                state.session = Session::Open;
            }
            if (state.open < CurlHttpClient::kConnectionsPerServer &&
                state.session != Session::Making) {
                ++state.open;
                if (state.session == Session::None && server.starts_with("https:")) {
                    state.session = Session::Making;
                    state.sessionBy = Clock::time_point::max();
                    return Entry::MakesSession;
                }
                return Entry::Entered;
            }
            Clock::duration wait = CurlHttpClient::kCancelPoll;
            if (state.session == Session::Making) {
                wait = std::min(wait, state.sessionBy - now);
            }
            freed_.wait_for(lock, wait);
        }
    }

    void Leave(const std::string& server, bool madeSession) {
        {
            std::lock_guard lock(mutex_);
            const auto found = servers_.find(server);
            Server& state = found->second;
            if (madeSession && state.session == Session::Making) {
                state.session = Session::Open;
            }
            if (--state.open == 0 && state.session == Session::None) {
                servers_.erase(found);
            }
        }
        freed_.notify_all();
    }

    // The first connection's TLS handshake took `took`. A session ticket of TLS 1.3 comes in
    // the server's next flight, so it is surely there once as long again has passed.
    void HandshakeDone(const std::string& server, Clock::duration took) {
        {
            std::lock_guard lock(mutex_);
            Server& state = servers_[server];
            if (state.session == Session::Making) {
                state.sessionBy = Clock::now() + took;
            }
        }
        freed_.notify_all();
    }

    // The first connection's answer has begun, so its session is stored.
    void SessionStored(const std::string& server) {
        {
            std::lock_guard lock(mutex_);
            Server& state = servers_[server];
            if (state.session == Session::Making) {
                state.session = Session::Open;
            }
        }
        freed_.notify_all();
    }

private:
    // None: no TLS connection made yet; Making: the first is on its way; Open: nobody waits.
    enum class Session { None, Making, Open };
    struct Server {
        int open = 0;
        Session session = Session::None;
        Clock::time_point sessionBy = Clock::time_point::max();
    };

    std::mutex mutex_;
    std::condition_variable freed_;
    std::map<std::string, Server> servers_;
};

// Scheme, host and port of an address; empty for anything but a well-formed web address.
std::optional<std::string> ServerOf(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") {
        return std::nullopt;
    }
    const int port = url.port(scheme == u"https" ? 443 : 80);
    return (scheme + QStringLiteral("://") + url.host().toLower() + u':' + QString::number(port))
        .toStdString();
}

class CurlResponse;

// One multi handle for the whole process, driven by one thread of its own: every transfer
// shares its kept-alive connections, name look-ups and loaded CA store, and one share object
// adds the TLS sessions. libcurl's shared connection cache is not safe across threads, so no
// other thread ever touches a handle the pool holds; callers wait for the pool's callbacks.
class CurlPool {
public:
    // Null when libcurl could not be set up.
    static CurlPool* Instance();

    ~CurlPool();
    CurlPool(const CurlPool&) = delete;
    CurlPool& operator=(const CurlPool&) = delete;

    // Guards the state every transfer shares with the pool's thread.
    std::mutex& Mutex() { return mutex_; }

    // With the mutex held. The pool takes the transfer's handle over; once it lets go of it
    // (the transfer ended or was detached on request), the transfer is told and may go.
    void Attach(CurlResponse* transfer);
    void Resume(CurlResponse* transfer);
    void Detach(CurlResponse* transfer);

private:
    CurlPool();
    bool Ready() const { return multi_ != nullptr && share_ != nullptr && thread_.joinable(); }
    std::vector<CurlResponse*> Take(std::vector<CurlResponse*>& queue);
    void Run();
    // On the pool's thread: the handle leaves the multi handle and is freed.
    void Release(CurlResponse* transfer, bool succeeded);
    void Wake() { curl_multi_wakeup(multi_); }
    void WatchHandshakes();

    std::mutex mutex_;
    CURLM* multi_ = nullptr;
    CURLSH* share_ = nullptr;
    std::vector<CurlResponse*> attaching_;
    std::vector<CurlResponse*> resuming_;
    std::vector<CurlResponse*> detaching_;
    // The pool thread's own: transfers making a server's first session, until their handshake.
    std::vector<CurlResponse*> makers_;
    bool stopping_ = false;
    std::thread thread_;
};

class CurlResponse : public HttpResponse {
public:
    CurlResponse(CurlPool& pool, std::string server, const CurlHttpClient::Timeouts& timeouts,
                 CurlHttpClient::Protocol protocol, const CancelFlag* cancel)
        : pool_(pool),
          server_(std::move(server)),
          timeouts_(timeouts),
          protocol_(protocol),
          cancel_(cancel) {}
    ~CurlResponse() override {
        std::unique_lock lock(pool_.Mutex());
        DetachLocked(lock);
    }
    CurlResponse(const CurlResponse&) = delete;
    CurlResponse& operator=(const CurlResponse&) = delete;

    // Sends the request once a connection to the server is free; true once the status is known.
    bool Start(const QByteArray& address) {
        const ServerGate::Entry entry = ServerGate::Instance().Enter(server_, cancel_);
        if (entry == ServerGate::Entry::Refused) {
            return false;
        }
        makesSession_ = entry == ServerGate::Entry::MakesSession;
        easy_ = curl_easy_init();
        // An address libcurl will not take (one beyond its length limit, say) fails here.
        if (easy_ == nullptr ||
            curl_easy_setopt(easy_, CURLOPT_URL, address.constData()) != CURLE_OK) {
            curl_easy_cleanup(easy_);
            easy_ = nullptr;
            ServerGate::Instance().Leave(server_, makesSession_);
            return false;
        }
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_USERAGENT, "lumenrook");
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(timeouts_.connect.count()));
        curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts_.transfer.count()));
        if (protocol_ == CurlHttpClient::Protocol::Http10) {
            curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        }
        // libcurl keeps the CA store it loaded for the multi handle's next connections only when
        // the store comes from a bundle file alone; with the default folder beside it, every
        // connection would parse the whole bundle again.
        curl_easy_setopt(easy_, CURLOPT_CAPATH, nullptr);
        if (const char* bundle = std::getenv("SSL_CERT_FILE"); bundle != nullptr && *bundle != 0) {
            curl_easy_setopt(easy_, CURLOPT_CAINFO, bundle);
        }
        // A proxy's answer to CONNECT is not the server's answer.
        curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlResponse::OnHeader);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlResponse::OnBody);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);

        std::unique_lock lock(pool_.Mutex());
        attached_ = true;
        pool_.Attach(this);
        Drive(lock, [this] { return statusKnown_; });
        return statusKnown_;
    }

    uint32_t Status() const override {
        std::lock_guard lock(pool_.Mutex());
        return status_;
    }

    int64_t Read(char* buffer, int64_t max) override {
        if (max <= 0) {
            return 0;
        }
        const size_t wanted = static_cast<size_t>(max);
        std::unique_lock lock(pool_.Mutex());
        wanted_ = wanted;
        Drive(lock, [&] { return pending_.size() >= wanted; });
        wanted_ = 0;
        const size_t count = std::min(pending_.size(), wanted);
        if (count == 0) {
            return failed_ ? -1 : 0;
        }
        std::memcpy(buffer, pending_.data(), count);
        pending_.erase(0, count);
        return static_cast<int64_t>(count);
    }

private:
    friend class CurlPool;

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<CurlResponse*>(user);
        const size_t length = size * count;
        const std::string_view line(data, length);
        long code = 0;
        const bool ends = line == "\r\n" || line == "\n";
        bool stored = false;
        if (ends) {
            curl_easy_getinfo(self->easy_, CURLINFO_RESPONSE_CODE, &code);
        }
        {
            std::lock_guard lock(self->pool_.Mutex());
            self->bytesSeen_ += length;
            // Interim answers (100 Continue, 103 Early Hints) come before the real one.
            if (ends && !self->statusKnown_ && code >= 200) {
                self->status_ = static_cast<uint32_t>(code);
                self->statusKnown_ = true;
                stored = self->makesSession_;
            }
        }
        if (stored) {
            ServerGate::Instance().SessionStored(self->server_);
        }
        self->changed_.notify_all();
        return length;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<CurlResponse*>(user);
        const size_t length = size * count;
        {
            std::lock_guard lock(self->pool_.Mutex());
            if (self->pending_.size() >= std::max(kReadAhead, self->wanted_)) {
                self->paused_ = true;
                return CURL_WRITEFUNC_PAUSE;
            }
            self->pending_.append(data, length);
            self->bytesSeen_ += length;
        }
        self->changed_.notify_all();
        return length;
    }

    // With the mutex held: waits until done() holds or the transfer ends; no byte for the
    // stall time or a cancellation end it as failed. The pool enforces the transfer's time.
    template <typename Done>
    void Drive(std::unique_lock<std::mutex>& lock, Done done) {
        if (finished_) {
            return;
        }
        if (paused_ && !done()) {
            paused_ = false;
            pool_.Resume(this);
        }
        uint64_t seen = bytesSeen_;
        Clock::time_point lastByte = Clock::now();
        while (!finished_ && !done()) {
            if (Cancelled(cancel_)) {
                Fail(lock);
                return;
            }
            const Clock::time_point now = Clock::now();
            if (bytesSeen_ != seen) {
                seen = bytesSeen_;
                lastByte = now;
            }
            const auto quiet = now - lastByte;
            if (quiet >= timeouts_.stall) {
                Fail(lock);
                return;
            }
            const auto wait =
                std::min(std::chrono::ceil<std::chrono::milliseconds>(timeouts_.stall - quiet),
                         CurlHttpClient::kCancelPoll);
            changed_.wait_for(lock, wait);
        }
    }

    // The body read so far stays readable; the connection is closed, since the rest of its
    // answer is still on its way.
    void Fail(std::unique_lock<std::mutex>& lock) {
        finished_ = true;
        failed_ = true;
        DetachLocked(lock);
    }

    // With the mutex held: takes the handle back from the pool and waits until its callbacks
    // are over.
    void DetachLocked(std::unique_lock<std::mutex>& lock) {
        if (!attached_ || detached_) {
            return;
        }
        pool_.Detach(this);
        changed_.wait(lock, [this] { return detached_; });
    }

    CurlPool& pool_;
    const std::string server_;
    const CurlHttpClient::Timeouts timeouts_;
    const CurlHttpClient::Protocol protocol_;
    const CancelFlag* const cancel_;
    // Set up by the caller, then only touched on the pool's thread until it is detached.
    CURL* easy_ = nullptr;
    bool makesSession_ = false;  // the server's first TLS connection, which others wait for
    bool attached_ = false;      // the caller's own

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

CurlPool* CurlPool::Instance() {
    if (!CurlReady()) {
        return nullptr;
    }
    static CurlPool pool;
    return pool.Ready() ? &pool : nullptr;
}

CurlPool::CurlPool() : multi_(curl_multi_init()), share_(curl_share_init()) {
    if (multi_ == nullptr || share_ == nullptr) {
        return;
    }
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS,
                      static_cast<long>(CurlHttpClient::kConnectionsPerServer));
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kIdleConnections);
    // Only the pool's thread uses the share, so it needs no locks.
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    thread_ = std::thread([this] { Run(); });
}

CurlPool::~CurlPool() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        Wake();
        thread_.join();
    }
    if (multi_ != nullptr) {
        curl_multi_cleanup(multi_);
    }
    if (share_ != nullptr) {
        curl_share_cleanup(share_);
    }
}

void CurlPool::Attach(CurlResponse* transfer) {
    attaching_.push_back(transfer);
    Wake();
}

void CurlPool::Resume(CurlResponse* transfer) {
    resuming_.push_back(transfer);
    Wake();
}

void CurlPool::Detach(CurlResponse* transfer) {
    detaching_.push_back(transfer);
    Wake();
}

std::vector<CurlResponse*> CurlPool::Take(std::vector<CurlResponse*>& queue) {
    std::lock_guard lock(mutex_);
    return std::exchange(queue, {});
}

void CurlPool::Run() {
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
        }
        // Each queue is taken only after the one before it is done: a transfer released on
        // the way has left the queues by then.
        for (CurlResponse* transfer : Take(attaching_)) {
            curl_easy_setopt(transfer->easy_, CURLOPT_SHARE, share_);
            if (curl_multi_add_handle(multi_, transfer->easy_) != CURLM_OK) {
                Release(transfer, false);
            } else if (transfer->makesSession_) {
                makers_.push_back(transfer);
            }
        }
        for (CurlResponse* transfer : Take(resuming_)) {
            if (curl_easy_pause(transfer->easy_, CURLPAUSE_CONT) != CURLE_OK) {
                Release(transfer, false);
            }
        }
        for (CurlResponse* transfer : Take(detaching_)) {
            Release(transfer, false);
        }

        int running = 0;
        curl_multi_perform(multi_, &running);
        WatchHandshakes();
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg == CURLMSG_DONE) {
                CurlResponse* transfer = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
                Release(transfer, message->data.result == CURLE_OK);
            }
        }
        curl_multi_poll(multi_, nullptr, 0, kPoolIdleWaitMs, nullptr);
    }
}

void CurlPool::WatchHandshakes() {
    std::erase_if(makers_, [](CurlResponse* transfer) {
        curl_off_t connected = 0;
        curl_off_t secured = 0;
        curl_easy_getinfo(transfer->easy_, CURLINFO_CONNECT_TIME_T, &connected);
        curl_easy_getinfo(transfer->easy_, CURLINFO_APPCONNECT_TIME_T, &secured);
        if (secured <= 0) {
            return false;
        }
        ServerGate::Instance().HandshakeDone(
            transfer->server_,
            std::chrono::microseconds(std::max<curl_off_t>(secured - connected, 0)));
        return true;
    });
}

void CurlPool::Release(CurlResponse* transfer, bool succeeded) {
    // A finished transfer leaves its connection in the pool; one cut short closes it.
    curl_multi_remove_handle(multi_, transfer->easy_);
    curl_easy_cleanup(transfer->easy_);
    transfer->easy_ = nullptr;
    std::erase(makers_, transfer);
    ServerGate::Instance().Leave(transfer->server_, transfer->makesSession_);
    {
        std::lock_guard lock(mutex_);
        // Nothing may reach the transfer once it is told: it may be gone at once.
        std::erase(resuming_, transfer);
        std::erase(detaching_, transfer);
        if (!transfer->finished_) {
            transfer->finished_ = true;
            transfer->failed_ = !succeeded;
        }
        transfer->detached_ = true;
        transfer->changed_.notify_all();
    }
}

}  // namespace

CurlHttpClient::CurlHttpClient(Timeouts timeouts, Protocol protocol)
    : timeouts_(timeouts), protocol_(protocol) {
    CurlPool::Instance();
}

std::unique_ptr<HttpResponse> CurlHttpClient::Open(const QString& address,
                                                   const CancelFlag* cancel) {
    CurlPool* pool = CurlPool::Instance();
    if (pool == nullptr || Cancelled(cancel)) {
        return nullptr;
    }
    std::optional<std::string> server = ServerOf(address);
    if (!server) {
        return nullptr;
    }
    auto response =
        std::make_unique<CurlResponse>(*pool, std::move(*server), timeouts_, protocol_, cancel);
    if (!response->Start(address.toUtf8())) {
        return nullptr;
    }
    return response;
}
