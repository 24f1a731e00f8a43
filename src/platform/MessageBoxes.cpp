#include "platform/MessageBoxes.h"

#include <QMessageBox>

namespace {

std::function<void(const QString&, MessageIcon)>& Handler() {
    static std::function<void(const QString&, MessageIcon)> handler;
    return handler;
}

}  // namespace

void ShowMessageBox(QWidget* parent, const QString& text, MessageIcon icon) {
    if (Handler()) {
        Handler()(text, icon);
        return;
    }
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::Information,
                    QStringLiteral("Lumenrook"), text, QMessageBox::Ok, parent);
    // Messages carry names and answers from outside; markup in them stays text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void SetMessageBoxHandler(std::function<void(const QString&, MessageIcon)> handler) {
    Handler() = std::move(handler);
}
