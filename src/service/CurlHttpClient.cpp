#include "service/CurlHttpClient.h"

#include <QByteArray>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Body bytes held ahead of the reader before the transfer is paused; a larger Read raises it
// for as long as it waits.
constexpr size_t kReadAhead = 256 * 1024;
bool Cancelled(const CancelFlag* cancel) {
    return cancel != nullptr && cancel->load() != 0;
}

bool CurlReady() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

// The process-wide count of open connections per server.
class ServerGate {
public:
    static ServerGate& Instance() {
        static ServerGate gate;
        return gate;
    }

    // False when the request was cancelled before a connection became free.
    bool Enter(const std::string& server, const CancelFlag* cancel) {
        std::unique_lock lock(mutex_);
        while (open_[server] >= CurlHttpClient::kConnectionsPerServer) {
            if (Cancelled(cancel)) {
                return false;
            }
            freed_.wait_for(lock, CurlHttpClient::kCancelPoll);
        }
        ++open_[server];
        return true;
    }

    void Leave(const std::string& server) {
        {
            std::lock_guard lock(mutex_);
            if (--open_[server] == 0) {
                open_.erase(server);
            }
        }
        freed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    std::map<std::string, int> open_;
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

class CurlResponse : public HttpResponse {
public:
    CurlResponse(std::string server, const CurlHttpClient::Timeouts& timeouts,
                 CurlHttpClient::Protocol protocol, const CancelFlag* cancel)
        : server_(std::move(server)), timeouts_(timeouts), protocol_(protocol), cancel_(cancel) {}
    ~CurlResponse() override { Close(); }
    CurlResponse(const CurlResponse&) = delete;
    CurlResponse& operator=(const CurlResponse&) = delete;

    // Sends the request once a connection to the server is free; true once the status is known.
    bool Start(const QByteArray& address) {
        if (!ServerGate::Instance().Enter(server_, cancel_)) {
            return false;
        }
        holdsConnection_ = true;
        easy_ = curl_easy_init();
        multi_ = curl_multi_init();
        // An address libcurl will not take (one beyond its length limit, say) fails here.
        if (easy_ == nullptr || multi_ == nullptr ||
            curl_easy_setopt(easy_, CURLOPT_URL, address.constData()) != CURLE_OK) {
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
        // A proxy's answer to CONNECT is not the server's answer.
        curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlResponse::OnHeader);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlResponse::OnBody);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
            return false;
        }
        Drive([this] { return statusKnown_; });
        return statusKnown_;
    }

    uint32_t Status() const override { return status_; }

    int64_t Read(char* buffer, int64_t max) override {
        if (max <= 0) {
            return 0;
        }
        const size_t wanted = static_cast<size_t>(max);
        wanted_ = wanted;
        Drive([&] { return pending_.size() >= wanted; });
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
    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<CurlResponse*>(user);
        const size_t length = size * count;
        self->bytesSeen_ += length;
        const std::string_view line(data, length);
        if (!self->statusKnown_ && (line == "\r\n" || line == "\n")) {
            long code = 0;
            curl_easy_getinfo(self->easy_, CURLINFO_RESPONSE_CODE, &code);
            // Interim answers (100 Continue, 103 Early Hints) come before the real one.
            if (code >= 200) {
                self->status_ = static_cast<uint32_t>(code);
                self->statusKnown_ = true;
            }
        }
        return length;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<CurlResponse*>(user);
        if (self->pending_.size() >= std::max(kReadAhead, self->wanted_)) {
            self->paused_ = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        const size_t length = size * count;
        self->pending_.append(data, length);
        self->bytesSeen_ += length;
        return length;
    }

    // Runs the transfer until done() holds or the transfer ends; no byte for the stall time,
    // the transfer's time running out or a cancellation end it as failed.
    template <typename Done>
    void Drive(Done done) {
        using Clock = std::chrono::steady_clock;
        if (finished_) {
            return;
        }
        if (paused_) {
            paused_ = false;
            if (curl_easy_pause(easy_, CURLPAUSE_CONT) != CURLE_OK) {
                Finish(false);
                return;
            }
        }
        uint64_t seen = bytesSeen_;
        Clock::time_point lastByte = Clock::now();
        while (!finished_ && !done()) {
            if (Cancelled(cancel_)) {
                Finish(false);
                return;
            }
            int running = 0;
            if (curl_multi_perform(multi_, &running) != CURLM_OK) {
                Finish(false);
                return;
            }
            CollectResult();
            if (finished_ || done()) {
                return;
            }
            const Clock::time_point now = Clock::now();
            if (bytesSeen_ != seen) {
                seen = bytesSeen_;
                lastByte = now;
            }
            const auto quiet = now - lastByte;
            if (quiet >= timeouts_.stall) {
                Finish(false);
                return;
            }
            const auto wait =
                std::min(std::chrono::ceil<std::chrono::milliseconds>(timeouts_.stall - quiet),
                         CurlHttpClient::kCancelPoll);
            curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait.count()), nullptr);
        }
    }

    void CollectResult() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg == CURLMSG_DONE) {
                Finish(message->data.result == CURLE_OK);
                return;
            }
        }
    }

    // The body read so far stays readable; the connection is given back at once.
    void Finish(bool succeeded) {
        finished_ = true;
        failed_ = !succeeded;
        Close();
    }

    void Close() {
        if (multi_ != nullptr && easy_ != nullptr) {
            curl_multi_remove_handle(multi_, easy_);
        }
        if (easy_ != nullptr) {
            curl_easy_cleanup(easy_);
            easy_ = nullptr;
        }
        if (multi_ != nullptr) {
            curl_multi_cleanup(multi_);
            multi_ = nullptr;
        }
        if (holdsConnection_) {
            holdsConnection_ = false;
            ServerGate::Instance().Leave(server_);
        }
    }

    const std::string server_;
    const CurlHttpClient::Timeouts timeouts_;
    const CurlHttpClient::Protocol protocol_;
    const CancelFlag* const cancel_;
    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;
    bool holdsConnection_ = false;
    bool statusKnown_ = false;
    uint32_t status_ = 0;
    std::string pending_;  // body bytes not yet handed to the reader
    size_t wanted_ = 0;    // what the waiting Read asks for
    bool paused_ = false;
    uint64_t bytesSeen_ = 0;  // header and body bytes; the stall clock watches it
    bool finished_ = false;
    bool failed_ = false;
};

}  // namespace

CurlHttpClient::CurlHttpClient(Timeouts timeouts, Protocol protocol)
    : timeouts_(timeouts), protocol_(protocol) {
    CurlReady();
}

std::unique_ptr<HttpResponse> CurlHttpClient::Open(const QString& address,
                                                   const CancelFlag* cancel) {
    if (!CurlReady() || Cancelled(cancel)) {
        return nullptr;
    }
    std::optional<std::string> server = ServerOf(address);
    if (!server) {
        return nullptr;
    }
    auto response =
        std::make_unique<CurlResponse>(std::move(*server), timeouts_, protocol_, cancel);
    if (!response->Start(address.toUtf8())) {
        return nullptr;
    }
    return response;
}
