/*
 * Decides which texts may become URLs for the desktop to open, returning nothing for the rest.
 */
#include "platform/ShellTargets.h"

#include <QDir>
#include <QFileInfo>

namespace ShellTargets {

std::optional<QUrl> WebAddress(const QString& address) {
    // Strict parsing refuses a malformed address instead of repairing it.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https"))) {
        return std::nullopt;
    }
    return url;
}

std::optional<QUrl> Folder(const QString& path) {
    // Tested first because a relative path would depend on the working folder.
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        return std::nullopt;
    }
    return QUrl::fromLocalFile(path);
}

bool NamesPage(const QString& path) {
    // Only the part after the last dot counts: "a.html.exe" gives "exe" and is refused.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QStringLiteral("html") || suffix == QStringLiteral("htm") ||
           suffix == QStringLiteral("xhtml");
}

std::optional<QUrl> Page(const QString& path) {
    return NamesPage(path) ? Folder(path) : std::nullopt;
}

}  // namespace ShellTargets
