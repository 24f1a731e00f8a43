/*
 * Turns the template's records, given in dialog units, into widgets of one area and keeps them in
 * step with the window's size. Placing a widget stores its first pixel rectangle and its resize
 * rule in placed_. Follow then works from those records alone, so a widget has to be placed before
 * it can move with the window.
 */
#include "app/ControlLayout.h"

#include "app/ResizeRules.h"
#include "platform/DialogUnits.h"
#include "platform/FlatButton.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>

using MainWindowTemplate::Kind;

// Places are given in window coordinates, so the area's corner is taken off each: the name box at
// 45, 6 in the search pane at 7, 5 lies 38, 1 dialog units inside it, before rounding to pixels.
ControlLayout::ControlLayout(const MainWindowTemplate::PaneArea& area)
    : origin_(DialogUnitsToPixels(area.x, area.y, area.width, area.height).topLeft()) {}

QWidget* ControlLayout::Create(const MainWindowTemplate::Control& spec, QWidget* area) {
    const QString text = QString::fromUtf8(spec.text);
    switch (spec.kind) {
        case Kind::Label:
            return new QLabel(text, area);
        case Kind::RightLabel: {
            auto* label = new QLabel(text, area);
            label->setAlignment(Qt::AlignRight | Qt::AlignTop);
            return label;
        }
        case Kind::Edit:
            return new QLineEdit(area);
        case Kind::Button: {
            auto* button = new FlatButton(text, area);
            // Qt makes push buttons in a dialog auto-default, which would let Enter press one of
            // them.
            button->setAutoDefault(false);
            return button;
        }
        case Kind::ProgressBar: {
            auto* progress = new QProgressBar(area);
            progress->setTextVisible(false);
            return progress;
        }
        case Kind::ScrollBar:
            return new QScrollBar(Qt::Vertical, area);
        case Kind::Frame: {
            auto* frame = new QFrame(area);
            frame->setAutoFillBackground(true);
            return frame;
        }
        case Kind::CheckBox:
            return new QCheckBox(text, area);
        case Kind::ListView:
            break;
    }
    // A list view ends here as null, so PlacePane takes it from makeList; Place needs a real
    // widget.
    return nullptr;
}

void ControlLayout::Place(const MainWindowTemplate::Control& spec, QWidget* widget) {
    if (spec.id != 0) {
        widget->setObjectName(ControlName(spec.id));
    }
    Place(widget, spec.x, spec.y, spec.width, spec.height, spec.rule);
    widget->setVisible(!spec.hidden);
}

void ControlLayout::Place(const MainWindowTemplate::PaneArea& pane, QWidget* widget) {
    Place(widget, pane.x, pane.y, pane.width, pane.height, pane.rule);
}

void ControlLayout::Place(QWidget* widget, int x, int y, int width, int height,
                          const MainWindowTemplate::ResizeRule& rule) {
    // From the place in the window: a control's edges round as the window's do.
    const QRect created = DialogUnitsToPixels(x, y, width, height).translated(-origin_);
    widget->setGeometry(created);
    // The pointer is kept but not owned: the widget must live as long as Follow may run.
    placed_.push_back({widget, created, rule});
}

void ControlLayout::PlacePane(MainWindowTemplate::Pane pane, QWidget* area,
                              const std::function<QWidget*()>& makeList) {
    for (const MainWindowTemplate::Control& spec : MainWindowTemplate::kControls) {
        if (spec.pane == pane) {
            Place(spec, spec.kind == Kind::ListView ? makeList() : Create(spec, area));
        }
    }
}

// delta counts from creation, not from the last resize. Starting from the stored rectangle each
// time keeps rounding errors from adding up.
void ControlLayout::Follow(QSize delta) const {
    for (const Placed& placed : placed_) {
        placed.widget->setGeometry(ApplyResizeRule(placed.created, delta, placed.rule));
    }
}
