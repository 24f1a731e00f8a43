/*
 * Asks the user for a file path, through either a replacement handler or Qt's own dialog. Each
 * chooser looks at its stored handler on every call, so setting or clearing one takes effect from
 * the next call on.
 */
#include "platform/FileDialogs.h"

#include <QFileDialog>

namespace {

// A function-local static exists from its first use, so a handler can be set at any time, even
// during static initialisation.
std::function<QString(const QString&)>& Handler() {
    static std::function<QString(const QString&)> handler;
    return handler;
}

std::function<QString(const QString&)>& SaveHandler() {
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

QString ChooseFileToSave(QWidget* parent, const QString& proposed) {
    if (SaveHandler()) {
        return SaveHandler()(proposed);
    }
    return QFileDialog::getSaveFileName(parent, QString(), proposed);
}

void SetSaveDialogHandler(std::function<QString(const QString&)> handler) {
    SaveHandler() = std::move(handler);
}
