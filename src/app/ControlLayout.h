#pragma once

#include "app/MainWindowTemplate.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

class QWidget;

// Puts the main window's template controls into one area of the window, the window itself or
// a pane, and keeps them where their resize rules say as the window changes its size.
class ControlLayout {
public:
    explicit ControlLayout(const MainWindowTemplate::PaneArea& area);

    // A control of the template, made in the area's widget: every kind but the list views,
    // which their area makes with its lines.
    static QWidget* Create(const MainWindowTemplate::Control& spec, QWidget* area);

    // Names the widget by the control's id, puts it at the control's place and shows it
    // unless the control is hidden.
    void Place(const MainWindowTemplate::Control& spec, QWidget* widget);
    // Puts a pane at its place in the window.
    void Place(const MainWindowTemplate::PaneArea& pane, QWidget* widget);
    // Makes and places every control of the pane in its widget, in the template's order; the
    // pane's list view comes from makeList.
    void PlacePane(MainWindowTemplate::Pane pane, QWidget* area,
                   const std::function<QWidget*()>& makeList);

    // Moves and stretches every control placed here, the window's client area having changed by
    // delta since it was created.
    void Follow(QSize delta) const;

private:
    struct Placed {
        QWidget* widget;
        QRect created;  // in the area, pixels
        MainWindowTemplate::ResizeRule rule;
    };

    void Place(QWidget* widget, int x, int y, int width, int height,
               const MainWindowTemplate::ResizeRule& rule);

    QPoint origin_;  // of the area in the window
    std::vector<Placed> placed_;
};
