#include "service/CurlPool.h"

#include "service/CurlHttpClient.h"
#include "service/CurlResponse.h"

#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Idle connections the pool keeps, across every server: a few servers' worth of full slots.
constexpr long kIdleConnections = 4L * CurlHttpClient::kConnectionsPerServer;
// How long the pool's thread sleeps when nothing happens; libcurl's own timers and every
// request from a caller wake it sooner.
constexpr int kPoolIdleWaitMs = 1000;

bool CurlReady() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

int CloseSocket(curl_socket_t socket) {
#ifdef _WIN32
    return closesocket(socket);
#else
    return close(socket);
#endif
}

// Bytes (or an end) waiting to be read.
bool HasUnreadBytes(curl_socket_t socket) {
#ifdef _WIN32
    WSAPOLLFD waiting{socket, POLLRDNORM, 0};
    return WSAPoll(&waiting, 1, 0) > 0;
#else
    pollfd waiting{socket, POLLIN, 0};
    return poll(&waiting, 1, 0) > 0;
#endif
}

// The address text libcurl gives for a peer, and a port, from a socket address.
bool Describe(const sockaddr_storage& address, std::string& host, int& port) {
    std::array<char, INET6_ADDRSTRLEN> text{};
    const void* raw = nullptr;
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        raw = &v4.sin_addr;
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        raw = &v6.sin6_addr;
        port = ntohs(v6.sin6_port);
    } else {
        return false;
    }
    if (inet_ntop(address.ss_family, raw, text.data(), static_cast<socklen_t>(text.size())) ==
        nullptr) {
        return false;
    }
    host = text.data();
    return true;
}

bool IsTlsFailure(CURLcode result) {
    switch (result) {
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT:
        case CURLE_USE_SSL_FAILED:
            return true;
        default:
            return false;
    }
}

// What keeps a bundle file from being loaded, as far as the file itself tells.
QString BundleProblem(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return QStringLiteral("no such file");
    }
    if (info.isDir()) {
        return QStringLiteral("a folder, not a file");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("cannot be read (%1)").arg(file.errorString());
    }
    if (file.size() == 0) {
        return QStringLiteral("the file is empty");
    }
    return QStringLiteral("no certificate in it could be used");
}

}  // namespace

std::shared_ptr<CurlPool> CurlPool::Process() {
    // Stopped on the way out, while libcurl and the rest of the process still stand.
    static const struct Holder {
        std::shared_ptr<CurlPool> pool = Create(CurlHttpClient::kConnectionsPerServer);
        ~Holder() {
            if (pool != nullptr) {
                pool->Stop();
            }
        }
    } holder;
    return holder.pool;
}

std::shared_ptr<CurlPool> CurlPool::Create(int perServer) {
    if (!CurlReady()) {
        return nullptr;
    }
    std::shared_ptr<CurlPool> pool(new CurlPool(perServer));
    return pool->Ready() ? pool : nullptr;
}

CurlPool::CurlPool(int perServer)
    : gate_(perServer, CurlHttpClient::kCancelPoll), multi_(curl_multi_init()) {
    if (multi_ == nullptr) {
        return;
    }
    // The bundle is read while the first connections are still being opened, or sooner.
    TrustedBundle::Prepare(TrustedBundle::PathInForce());
    // The gate is the only limit per server: a request beyond it waits there, where no
    // transfer clock runs, rather than inside libcurl.
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kIdleConnections);
    thread_ = std::thread([this] { Run(); });
}

CurlPool::~CurlPool() {
    Stop();
    if (multi_ != nullptr) {
        curl_multi_cleanup(multi_);
    }
    for (const auto& [trust, share] : shares_) {
        curl_share_cleanup(share);
    }
}

void CurlPool::Stop() {
    gate_.Close();
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        stopping_ = true;
    }
    if (thread_.joinable()) {
        Wake();
        thread_.join();
    }
}

bool CurlPool::Attach(CurlResponse* transfer) {
    if (stopping_) {
        return false;
    }
    attaching_.push_back(transfer);
    Wake();
    return true;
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
    const std::lock_guard lock(mutex_);
    return std::exchange(queue, {});
}

void CurlPool::Run() {
    while (true) {
        bool stopping = false;
        {
            const std::lock_guard lock(mutex_);
            stopping = stopping_;
        }
        if (stopping) {
            // Nobody is left waiting on a handle that is about to go.
            for (CurlResponse* transfer : Take(attaching_)) {
                Release(transfer, false);
            }
            for (CurlResponse* transfer : std::vector<CurlResponse*>(transfers_)) {
                Release(transfer, false);
            }
            return;
        }
        // Each queue is taken only after the one before it is done: a transfer released on
        // the way has left the queues by then.
        for (CurlResponse* transfer : Take(attaching_)) {
            CURL* easy = transfer->easy_;
            CURLSH* share = ShareFor(transfer->trust_);
            curl_easy_setopt(easy, CURLOPT_SHARE, share);
            curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &CurlPool::OnSocket);
            curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, transfer);
            curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &CurlPool::OnCloseSocket);
            curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
            transfers_.push_back(transfer);
            if (share == nullptr || curl_multi_add_handle(multi_, easy) != CURLM_OK) {
                Release(transfer, false);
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
        std::vector<CurlResponse*> again;
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg == CURLMSG_DONE) {
                Finish(message, again);
            }
        }
        for (CurlResponse* transfer : again) {
            if (curl_multi_add_handle(multi_, transfer->easy_) != CURLM_OK) {
                Release(transfer, false);
            }
        }
        if (again.empty()) {
            curl_multi_poll(multi_, nullptr, 0, kPoolIdleWaitMs, nullptr);
        }
    }
}

CURLSH* CurlPool::ShareFor(const std::string& trust) {
    CURLSH*& share = shares_[trust];
    if (share == nullptr) {
        share = curl_share_init();
        // Only the pool's thread uses the share, so it needs no locks.
        if (share != nullptr) {
            curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        }
    }
    return share;
}

void CurlPool::Finish(CURLMsg* message, std::vector<CurlResponse*>& again) {
    CurlResponse* transfer = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
    const CURLcode result = message->data.result;
    if (result == CURLE_ABORTED_BY_CALLBACK && transfer->discarded_) {
        // Its connection is closed by now: the request goes again, on another.
        transfer->discarded_ = false;
        transfer->socket_ = CURL_SOCKET_BAD;
        curl_multi_remove_handle(multi_, transfer->easy_);
        again.push_back(transfer);
        return;
    }
    if (IsTlsFailure(result)) {
        NoteTlsFailure(result, *transfer);
    }
    Release(transfer, result == CURLE_OK);
}

void CurlPool::Release(CurlResponse* transfer, bool succeeded) {
    // A finished transfer leaves its connection in the pool; one cut short closes it.
    curl_multi_remove_handle(multi_, transfer->easy_);
    curl_easy_cleanup(transfer->easy_);
    transfer->easy_ = nullptr;
    std::erase(transfers_, transfer);
    gate_.Leave(transfer->server_);
    {
        const std::lock_guard lock(mutex_);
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

void CurlPool::NoteTlsFailure(CURLcode result, const CurlResponse& transfer) {
    // A bundle read ahead that could not be loaded is told in the words libcurl uses for one it
    // reads itself.
    QString text = transfer.trustRefused_ ? QStringLiteral("error setting certificate file: %1")
                                                .arg(QString::fromLocal8Bit(transfer.trust_))
                                          : QString::fromUtf8(transfer.errorText_[0] != 0
                                                                  ? transfer.errorText_
                                                                  : curl_easy_strerror(result));
    if (!transfer.bundle_.isEmpty()) {
        // libcurl names the file; the file itself tells why it could not be loaded.
        text += result == CURLE_SSL_CACERT_BADFILE
                    ? QStringLiteral(": ") + BundleProblem(transfer.bundle_)
                    : QStringLiteral(" (trusting the certificates in %1, named by SSL_CERT_FILE)")
                          .arg(transfer.bundle_);
    }
    const std::lock_guard lock(mutex_);
    tlsFailure_ = text;
}

QString CurlPool::TlsFailure() const {
    const std::lock_guard lock(mutex_);
    return tlsFailure_;
}

bool CurlPool::MaySend(CurlResponse& transfer, const char* peer, int peerPort, int localPort) {
    transfer.socket_ = CURL_SOCKET_BAD;
    const Endpoint* used = nullptr;
    for (auto& [socket, endpoint] : sockets_) {
        if (!endpoint.known) {
            sockaddr_storage own{};
            sockaddr_storage other{};
            socklen_t ownLength = sizeof own;
            socklen_t otherLength = sizeof other;
            std::string ownHost;
            endpoint.known =
                getsockname(socket, reinterpret_cast<sockaddr*>(&own), &ownLength) == 0 &&
                getpeername(socket, reinterpret_cast<sockaddr*>(&other), &otherLength) == 0 &&
                Describe(own, ownHost, endpoint.localPort) &&
                Describe(other, endpoint.peer, endpoint.peerPort);
        }
        if (endpoint.known && endpoint.localPort == localPort && endpoint.peerPort == peerPort &&
            endpoint.peer == peer) {
            transfer.socket_ = socket;
            used = &endpoint;
            break;
        }
    }
    long opened = 0;
    curl_easy_getinfo(transfer.easy_, CURLINFO_NUM_CONNECTS, &opened);
    // A new connection may hold what its TLS handshake left behind (session tickets); a kept
    // one may hold nothing: whatever sits there came before our request, so it is no answer
    // to it. Nor is a kept connection whose peer was verified against another bundle.
    return opened > 0 || used == nullptr ||
           (used->trust == transfer.trust_ && !HasUnreadBytes(transfer.socket_));
}

void CurlPool::AcknowledgeNow(const CurlResponse& transfer) {
#ifdef TCP_QUICKACK
    if (transfer.socket_ != CURL_SOCKET_BAD) {
        const int on = 1;
        setsockopt(transfer.socket_, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    }
#else
    (void)transfer;
#endif
}

int CurlPool::OnSocket(void* transfer, curl_socket_t socket, curlsocktype) {
    const auto* opener = static_cast<CurlResponse*>(transfer);
    Endpoint endpoint;
    endpoint.trust = opener->trust_;
    opener->pool_->sockets_[socket] = std::move(endpoint);
    return CURL_SOCKOPT_OK;
}

int CurlPool::OnCloseSocket(void* pool, curl_socket_t socket) {
    static_cast<CurlPool*>(pool)->sockets_.erase(socket);
    return CloseSocket(socket);
}
