#include "platform/Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

std::function<void(const QString&)>& Handler() {
    static std::function<void(const QString&)> handler;
    return handler;
}

}  // namespace

void OpenInShell(const QString& target) {
    if (Handler()) {
        Handler()(target);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromUserInput(target));
}

void SetShellOpenHandler(std::function<void(const QString&)> handler) {
    Handler() = std::move(handler);
}
