/*
 * Opens addresses, folders and pages on the desktop. Each public function has ShellTargets turn
 * its text into a URL, and Open drops the request when none comes back.
 */
#include "platform/Shell.h"

#include "platform/ShellTargets.h"

#include <QDesktopServices>

#include <optional>

namespace {

std::function<void(const QString&)>& Handler() {
    static std::function<void(const QString&)> handler;
    return handler;
}

void Open(const QString& target, const std::optional<QUrl>& url) {
    if (!url) {
        return;
    }
    if (Handler()) {
        // The handler gets the caller's original text, not the URL made from it.
        Handler()(target);
        return;
    }
    QDesktopServices::openUrl(*url);
}

}  // namespace

void OpenAddress(const QString& address) {
    Open(address, ShellTargets::WebAddress(address));
}

void OpenFolder(const QString& folder) {
    Open(folder, ShellTargets::Folder(folder));
}

void OpenPage(const QString& path) {
    Open(path, ShellTargets::Page(path));
}

void SetShellOpenHandler(std::function<void(const QString&)> handler) {
    Handler() = std::move(handler);
}
