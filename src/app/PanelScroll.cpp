/*
 * Works out scroll positions on copies of a PanelScroll, so the caller must keep the returned
 * value: WithRange fits page and range to the content, and Scrolled applies one request.
 */
#include "app/PanelScroll.h"

#include <algorithm>

namespace {

constexpr int kWheelNotch = 120;

}  // namespace

int PanelScroll::LargestPosition() const {
    return maximum - std::max(page - 1, 0);
}

PanelScroll PanelScroll::WithRange(int contentHeight, int viewHeight) const {
    PanelScroll fitted = *this;
    // A frame too small to show a line still gets an empty page, never a negative one.
    fitted.page = std::max(std::min(viewHeight - 1, contentHeight), 0);
    fitted.minimum = 0;
    fitted.maximum = contentHeight;
    const int end = contentHeight - fitted.page;
    // Content of 300 in a view of 401 gives page 300 and end 0, so an old position of 50 returns
    // to 0.
    if (fitted.position != 0 && fitted.position >= end) {
        fitted.position = end;
    }
    return fitted;
}

std::optional<PanelScroll> PanelScroll::Scrolled(ScrollRequest request) const {
    PanelScroll scrolled = *this;
    // With maximum 1000 and page 400 this is 601; a line down from 598 adds 8 and is held at 601.
    const int lastStart = maximum - page + 1;
    switch (request) {
        case ScrollRequest::LineUp:
            scrolled.position = std::max(position - LineStep(page), minimum);
            break;
        case ScrollRequest::LineDown:
            scrolled.position = std::min(position + LineStep(page), lastStart);
            break;
        case ScrollRequest::PageUp:
            scrolled.position = std::max(position - page, minimum);
            break;
        case ScrollRequest::PageDown:
            scrolled.position = std::min(position + page, lastStart);
            break;
        case ScrollRequest::ThumbTrack:
            scrolled.position = trackPosition;
            break;
        case ScrollRequest::Top:
        case ScrollRequest::Bottom:
            // The empty result tells the caller that there is no new position.
            return std::nullopt;
    }
    return scrolled;
}

int LineStep(int page) {
    return page / 50;
}

// Turns beyond one notch add nothing: 120 and 360 each give a single LineUp.
ScrollRequest WheelRequest(int delta) {
    return delta >= kWheelNotch ? ScrollRequest::LineUp : ScrollRequest::LineDown;
}
