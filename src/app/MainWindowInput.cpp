#include "app/MainWindowInput.h"

#include "app/PanelScroller.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWheelEvent>

#include <utility>

MainWindowInput::MainWindowInput(QWidget* window, QPushButton* find,
                                 std::vector<const QWidget*> lists, PanelScroller& scroller)
    : window_(window), find_(find), lists_(std::move(lists)), scroller_(scroller) {
    qApp->installEventFilter(this);
}

MainWindowInput::~MainWindowInput() {
    qApp->removeEventFilter(this);
}

bool MainWindowInput::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != window_) {
        return false;
    }
    if (event->type() == QEvent::Wheel) {
        return TakeWheel(widget, static_cast<QWheelEvent*>(event));
    }
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Posted, like a click of the mouse: a disabled button takes no notice of it.
        QMetaObject::invokeMethod(
            find_,
            [find = find_] {
                if (find->isEnabled()) {
                    find->click();
                }
            },
            Qt::QueuedConnection);
        return true;
    }
    return false;
}

bool MainWindowInput::TakeWheel(QWidget* widget, QWheelEvent* wheel) {
    const int delta = wheel->angleDelta().y();
    // Only the wheel's turn scrolls the panel; a sideways tilt goes on to the control.
    if (delta == 0) {
        return false;
    }
    // A list keeps its wheel to itself, even when it has nothing to scroll.
    const QWidget* under = window_->childAt(widget->mapTo(window_, wheel->position().toPoint()));
    for (const QWidget* list : lists_) {
        if (under != nullptr && list->isAncestorOf(under)) {
            return false;
        }
    }
    // Posted, as the platform posts its scroll message: the panel moves after the event.
    QMetaObject::invokeMethod(
        &scroller_,
        [scroller = &scroller_, request = WheelRequest(delta)] { scroller->Scroll(request); },
        Qt::QueuedConnection);
    return true;
}
