/*
 * Puts a fault in the way of chosen requests. The refused kind is noted in the client wrapper,
 * which sends matching requests to a loopback port without a listener; any other kind becomes a
 * path rule in the sandbox. Refused parts add up until Clear, so a test clears them between its
 * rows.
 */
#include "faults/FaultSupport.h"

#include "service/ServiceAddresses.h"

#include <QByteArray>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace Faults {

QString DeadRoot() {
    // Bound and closed without a listen: a connection to it is refused.
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so bind picks a free one and getsockname reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = sock >= 0 &&
                       ::bind(sock, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                       ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (sock >= 0) {
        ::close(sock);
    }
    return bound ? QStringLiteral("http://127.0.0.1:%1").arg(ntohs(address.sin_port)) : QString();
}

RefusingClient::RefusingClient(HttpClient& inner) : inner_(inner), deadRoot_(DeadRoot()) {}

void RefusingClient::Refuse(const QString& part) {
    std::lock_guard lock(mutex_);
    refused_.push_back(part);
}

void RefusingClient::Clear() {
    std::lock_guard lock(mutex_);
    refused_.clear();
}

std::unique_ptr<HttpResponse> RefusingClient::Open(const QString& address,
                                                   const CancelFlag* cancel) {
    const QString decoded = QUrl::fromPercentEncoding(address.toUtf8());
    bool refused = false;
    {
        // Held only for the lookup, so a slow request does not block other threads.
        std::lock_guard lock(mutex_);
        refused = std::any_of(refused_.begin(), refused_.end(),
                              [&decoded](const QString& part) { return decoded.contains(part); });
    }
    const QString& root = ServiceAddresses::Current().ServiceRoot();
    if (refused && !root.isEmpty() && address.startsWith(root)) {
        // Only the root is swapped: a request for /notice keeps that path and meets the dead port.
        return inner_.Open(deadRoot_ + address.mid(root.size()), cancel);
    }
    return inner_.Open(address, cancel);
}

bool Inject(Sandbox& sandbox, RefusingClient& client, const std::string& part,
            const std::string& kind) {
    if (kind == kRefused) {
        client.Refuse(QString::fromStdString(part));
        return true;
    }
    // The part /notice with the kind drop gives "path:/notice=drop"; text that does not parse
    // yields no rule, and the caller gets false.
    std::optional<SandboxFaultRule> rule = ParseFaultRule("path:" + part + "=" + kind);
    if (!rule) {
        return false;
    }
    sandbox.AddFault(std::move(*rule));
    return true;
}

}  // namespace Faults
