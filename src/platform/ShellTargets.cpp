#include "platform/ShellTargets.h"

#include <QDir>

namespace ShellTargets {

std::optional<QUrl> WebAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https"))) {
        return std::nullopt;
    }
    return url;
}

std::optional<QUrl> Folder(const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        return std::nullopt;
    }
    return QUrl::fromLocalFile(path);
}

}  // namespace ShellTargets
