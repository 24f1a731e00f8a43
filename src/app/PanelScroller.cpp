#include "app/PanelScroller.h"

#include <QScrollBar>

#include <optional>

namespace {

// The scroll bar's actions as the panel's requests; the others ask for nothing.
std::optional<ScrollRequest> RequestFor(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            return ScrollRequest::LineUp;
        case QAbstractSlider::SliderSingleStepAdd:
            return ScrollRequest::LineDown;
        case QAbstractSlider::SliderPageStepSub:
            return ScrollRequest::PageUp;
        case QAbstractSlider::SliderPageStepAdd:
            return ScrollRequest::PageDown;
        case QAbstractSlider::SliderMove:
            return ScrollRequest::ThumbTrack;
        case QAbstractSlider::SliderToMinimum:
            return ScrollRequest::Top;
        case QAbstractSlider::SliderToMaximum:
            return ScrollRequest::Bottom;
        default:
            return std::nullopt;
    }
}

}  // namespace

PanelScroller::PanelScroller(QScrollBar* bar, QWidget* frame, QWidget* panel)
    : QObject(bar), bar_(bar), frame_(frame), panel_(panel) {
    // The bar has already moved its thumb by its own steps; the panel's request puts it where
    // the panel goes.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (const std::optional<ScrollRequest> request = RequestFor(action)) {
            Scroll(*request);
        }
    });
    // Any other move of the thumb is taken back: the requests that leave the panel alone, and
    // "scroll here" of the bar's menu, which asks for nothing.
    connect(bar, &QAbstractSlider::valueChanged, this, [this](int value) {
        if (value != state_.position) {
            bar_->setValue(state_.position);
        }
    });
}

void PanelScroller::FitRange() {
    Show(state_.WithRange(panel_->height(), frame_->contentsRect().height()));
}

void PanelScroller::Scroll(ScrollRequest request) {
    if (!started_) {
        return;
    }
    PanelScroll read = state_;
    read.trackPosition = bar_->sliderPosition();
    if (const std::optional<PanelScroll> scrolled = read.Scrolled(request)) {
        Show(*scrolled);
    }
}

void PanelScroller::Show(const PanelScroll& state) {
    state_ = state;
    bar_->setRange(state.minimum, state.LargestPosition());
    bar_->setPageStep(state.page);
    bar_->setSingleStep(LineStep(state.page));
    bar_->setValue(state.position);
    panel_->move(0, -state.position);
}
