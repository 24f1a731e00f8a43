#include "service/CurlResponse.h"

#include "service/CurlPool.h"
#include "service/TrustedBundle.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// Body bytes held ahead of the reader before the transfer is paused; a larger Read raises it
// for as long as it waits.
constexpr size_t kReadAhead = 256 * 1024;

bool Cancelled(const CancelFlag* cancel) {
    return cancel != nullptr && cancel->load() != 0;
}

}  // namespace

CurlResponse::CurlResponse(std::shared_ptr<CurlPool> pool, std::string server,
                           const CurlHttpClient::Timeouts& timeouts,
                           CurlHttpClient::Protocol protocol, const CancelFlag* cancel)
    : pool_(std::move(pool)),
      server_(std::move(server)),
      timeouts_(timeouts),
      protocol_(protocol),
      cancel_(cancel) {}

CurlResponse::~CurlResponse() {
    std::unique_lock lock(pool_->Mutex());
    DetachLocked(lock);
}

bool CurlResponse::Start(const QByteArray& address) {
    if (!pool_->Gate().Enter(server_, cancel_)) {
        return false;
    }
    easy_ = curl_easy_init();
    // An address libcurl will not take (one beyond its length limit, say) fails here.
    if (easy_ == nullptr || curl_easy_setopt(easy_, CURLOPT_URL, address.constData()) != CURLE_OK) {
        curl_easy_cleanup(easy_);
        easy_ = nullptr;
        pool_->Gate().Leave(server_);
        return false;
    }
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, "lumenrook");
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    // Cancelling, timing out or ending a transfer never waits for its name look-up to end:
    // the look-up's thread is left to finish alone.
    curl_easy_setopt(easy_, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(timeouts_.connect.count()));
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts_.transfer.count()));
    curl_easy_setopt(
        easy_, CURLOPT_HTTP_VERSION,
        static_cast<long>(protocol_ == CurlHttpClient::Protocol::Http10 ? CURL_HTTP_VERSION_1_0
                                                                        : CURL_HTTP_VERSION_1_1));
    const char* bundle = std::getenv("SSL_CERT_FILE");
    if (bundle != nullptr && *bundle != 0) {
        bundle_ = QString::fromLocal8Bit(bundle);
    }
    trust_ = TrustedBundle::PathInForce();
    trusted_ = TrustedBundle::Prepare(trust_);
    if (!TakeStoreReadAhead()) {
        // libcurl keeps the CA store it loaded for the multi handle's next connections only
        // when the store comes from a bundle file alone; with the default folder beside it,
        // every connection would parse the whole bundle again.
        curl_easy_setopt(easy_, CURLOPT_CAPATH, nullptr);
        if (!bundle_.isEmpty()) {
            curl_easy_setopt(easy_, CURLOPT_CAINFO, bundle);
        }
    }
    // A proxy's answer to CONNECT is not the server's answer.
    curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_);
    curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &CurlResponse::OnPrerequest);
    curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlResponse::OnHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlResponse::OnBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);

    std::unique_lock lock(pool_->Mutex());
    if (!pool_->Attach(this)) {
        lock.unlock();
        curl_easy_cleanup(easy_);
        easy_ = nullptr;
        pool_->Gate().Leave(server_);
        return false;
    }
    attached_ = true;
    Drive(lock, [this] { return statusKnown_; });
    return statusKnown_;
}

uint32_t CurlResponse::Status() const {
    const std::lock_guard lock(pool_->Mutex());
    return status_;
}

int64_t CurlResponse::Read(char* buffer, int64_t max) {
    if (max <= 0) {
        return 0;
    }
    const size_t wanted = static_cast<size_t>(max);
    std::unique_lock lock(pool_->Mutex());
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

size_t CurlResponse::OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<CurlResponse*>(user);
    const size_t length = size * count;
    const std::string_view line(data, length);
    // A server that writes the headers and the body apart, with Nagle's algorithm on, holds
    // the body until the headers are acknowledged; on a kept-alive connection the system
    // would delay that by 40 ms or more.
    if (line.starts_with("HTTP/")) {
        self->pool_->AcknowledgeNow(*self);
    }
    long code = 0;
    const bool ends = line == "\r\n" || line == "\n";
    if (ends) {
        curl_easy_getinfo(self->easy_, CURLINFO_RESPONSE_CODE, &code);
    }
    {
        const std::lock_guard lock(self->pool_->Mutex());
        self->bytesSeen_ += length;
        // Interim answers (100 Continue, 103 Early Hints) come before the real one.
        if (ends && !self->statusKnown_ && code >= 200) {
            self->status_ = static_cast<uint32_t>(code);
            self->statusKnown_ = true;
        }
    }
    self->changed_.notify_all();
    return length;
}

size_t CurlResponse::OnBody(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<CurlResponse*>(user);
    const size_t length = size * count;
    {
        const std::lock_guard lock(self->pool_->Mutex());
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

int CurlResponse::OnPrerequest(void* user, char* peer, char*, int peerPort, int localPort) {
    auto* self = static_cast<CurlResponse*>(user);
    if (self->pool_->MaySend(*self, peer, peerPort, localPort)) {
        return CURL_PREREQFUNC_OK;
    }
    self->discarded_ = true;
    return CURL_PREREQFUNC_ABORT;
}

CURLcode CurlResponse::OnTlsContext(CURL*, void* context, void* user) {
    auto* self = static_cast<CurlResponse*>(user);
    if (self->pool_->HandTrustedStore(context, self->trusted_)) {
        return CURLE_OK;
    }
    self->trustRefused_ = true;
    return CURLE_SSL_CACERT_BADFILE;
}

bool CurlResponse::TakeStoreReadAhead() {
    if (trusted_ == nullptr || curl_easy_setopt(easy_, CURLOPT_SSL_CTX_FUNCTION,
                                                &CurlResponse::OnTlsContext) != CURLE_OK) {
        return false;
    }
    curl_easy_setopt(easy_, CURLOPT_SSL_CTX_DATA, this);
    // libcurl calls the function for an HTTPS proxy's connection too: the proxy is verified
    // against the same bundle, and libcurl reads none of its own.
    for (const CURLoption location :
         {CURLOPT_CAINFO, CURLOPT_CAPATH, CURLOPT_PROXY_CAINFO, CURLOPT_PROXY_CAPATH}) {
        curl_easy_setopt(easy_, location, nullptr);
    }
    // libcurl's own cache would keep the first connection's store, whichever bundle it holds,
    // for the next connections.
    curl_easy_setopt(easy_, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    return true;
}

template <typename Done>
void CurlResponse::Drive(std::unique_lock<std::mutex>& lock, Done done) {
    if (finished_) {
        return;
    }
    if (paused_ && !done()) {
        paused_ = false;
        pool_->Resume(this);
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

void CurlResponse::Fail(std::unique_lock<std::mutex>& lock) {
    finished_ = true;
    failed_ = true;
    DetachLocked(lock);
}

void CurlResponse::DetachLocked(std::unique_lock<std::mutex>& lock) {
    if (!attached_ || detached_) {
        return;
    }
    pool_->Detach(this);
    changed_.wait(lock, [this] { return detached_; });
}
