#pragma once

#include <QObject>

#include <vector>

class PanelScroller;
class QPushButton;
class QWheelEvent;
class QWidget;

// What the main window does with keys and the wheel wherever they land in it, before the
// control under them: Enter presses the find button, Escape never closes the window, and the
// wheel scrolls the raid panel unless it turns over a list.
class MainWindowInput : public QObject {
    Q_OBJECT

public:
    // Watches the whole application, since the key goes to whichever control has the focus.
    MainWindowInput(QWidget* window, QPushButton* find, std::vector<const QWidget*> lists,
                    PanelScroller& scroller);
    ~MainWindowInput() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A wheel by a line, wherever it is first delivered; true when it was taken.
    bool TakeWheel(QWidget* widget, QWheelEvent* wheel);

    QWidget* window_;
    QPushButton* find_;
    std::vector<const QWidget*> lists_;
    PanelScroller& scroller_;
};
