/*
 * Shows messages and yes-or-no questions, either in modal boxes or through replacement handlers.
 * Messages and questions have separate handlers, so replacing one leaves the other's real box in
 * place.
 */
#include "platform/MessageBoxes.h"

#include <QMessageBox>

namespace {

// Returned by reference, so that the setter and the box function share one stored handler.
std::function<void(const QString&, MessageIcon)>& Handler() {
    static std::function<void(const QString&, MessageIcon)> handler;
    return handler;
}

std::function<bool(const QString&)>& QuestionHandler() {
    static std::function<bool(const QString&)> handler;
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
    // Runs its own event loop until the box closes, so timers and other events of the program can
    // still arrive meanwhile.
    box.exec();
}

void SetMessageBoxHandler(std::function<void(const QString&, MessageIcon)> handler) {
    Handler() = std::move(handler);
}

bool AskYesNo(QWidget* parent, const QString& text) {
    if (QuestionHandler()) {
        return QuestionHandler()(text);
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Lumenrook"), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    // Any result but Yes gives false, including a box closed without choosing a button.
    return box.exec() == QMessageBox::Yes;
}

void SetQuestionHandler(std::function<bool(const QString&)> handler) {
    QuestionHandler() = std::move(handler);
}
