#include "platform/FileDialogs.h"

#include <QFileDialog>

namespace {

std::function<QString(const QString&)>& Handler() {
    static std::function<QString(const QString&)> handler;
    return handler;
}

}  // namespace

QString ChooseFileToOpen(QWidget* parent, const QString& folder) {
    if (Handler()) {
        return Handler()(folder);
    }
    return QFileDialog::getOpenFileName(parent, QString(), folder);
}

void SetFileDialogHandler(std::function<QString(const QString&)> handler) {
    Handler() = std::move(handler);
}
