#pragma once

#include "app/PanelScroll.h"

#include <QObject>

class QScrollBar;
class QWidget;

// Scrolls the raid panel inside its frame by the scroll bar beside it, as the platform's
// scroll messages would: by lines, by pages and with the thumb as it is dragged, never by the
// bar's own steps.
class PanelScroller : public QObject {
    Q_OBJECT

public:
    PanelScroller(QScrollBar* bar, QWidget* frame, QWidget* panel);

    // Fits the scroll range to the panel and the frame as they stand now.
    void FitRange();
    // Requests do nothing until the window's start-up has ended.
    void Start() { started_ = true; }
    void Scroll(ScrollRequest request);

private:
    // Keeps the state, gives the bar all of it and puts the panel where the position says.
    void Show(const PanelScroll& state);

    QScrollBar* bar_;
    QWidget* frame_;
    QWidget* panel_;
    PanelScroll state_;
    bool started_ = false;
};
