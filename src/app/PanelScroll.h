#pragma once

#include <optional>

// What the raid panel's scroll bar asks for.
enum class ScrollRequest { LineUp, LineDown, PageUp, PageDown, ThumbTrack, Top, Bottom };

// The raid panel's scroll state in the terms of the platform's scroll bars: positions run from
// minimum to maximum inclusive, page of them are in view at once, and the position is how many
// pixels of the panel lie above the frame.
struct PanelScroll {
    int minimum = 0;
    int maximum = 0;
    int page = 0;
    int position = 0;
    int trackPosition = 0;  // where the thumb is being dragged

    // The last position the thumb reaches.
    int LargestPosition() const;

    // The range for a panel contentHeight pixels tall in a frame viewHeight pixels tall. A
    // position beyond the new end is pulled back, which moves the panel down by the difference.
    PanelScroll WithRange(int contentHeight, int viewHeight) const;

    // The state after the request; nothing for the requests that leave the panel where it is.
    std::optional<PanelScroll> Scrolled(ScrollRequest request) const;

    bool operator==(const PanelScroll&) const = default;
};

// A line is a fiftieth of the page, truncated.
int LineStep(int page);

// One wheel notch away from the user is a line up; everything else, even a small turn away
// from the user, a line down.
ScrollRequest WheelRequest(int delta);
