/*
 * Reduces an address to its server, so that addresses differing only in path or query share one
 * key.
 */
#include "service/ServerKey.h"

#include <QUrl>

std::optional<std::string> ServerKey(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") {
        return std::nullopt;
    }
    // An https address without a port and one with 443 both end in ":443".
    const int port = url.port(scheme == u"https" ? 443 : 80);
    return (scheme + QStringLiteral("://") + url.host().toLower() + u':' + QString::number(port))
        .toStdString();
}
