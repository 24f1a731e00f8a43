#include "app/PanelScroll.h"

#include <gmock/gmock.h>

namespace {

// The main window at its template size: a panel of 785 pixels in a frame of 609.
constexpr int kPanel = 785;
constexpr int kFrame = 609;

PanelScroll At(int position, int page = 608) {
    return PanelScroll{0, kPanel, page, position, position};
}

TEST(PanelScroll, RangeFollowsTheFrameAndPullsBackAPositionPastTheEnd) {
    struct Case {
        int position;
        int viewHeight;
        int page;
        int positionAfter;
    };
    const Case cases[] = {
        {0, kFrame, 608, 0},
        {100, kFrame + 50, 658, 100},  // still within the new range
        {127, kFrame + 50, 658, 127},  // exactly at the new end
        {178, kFrame + 50, 658, 127},  // the panel comes down by 51 pixels
        {127, kFrame, 608, 127},       // a smaller frame leaves the position alone
        {5, 900, kPanel, 0},           // the whole panel fits
        {0, 0, 0, 0},                  // a frame with no height has an empty page
    };
    for (const Case& c : cases) {
        const PanelScroll fitted = At(c.position, 1).WithRange(kPanel, c.viewHeight);
        EXPECT_EQ(fitted.minimum, 0) << c.viewHeight;
        EXPECT_EQ(fitted.maximum, kPanel) << c.viewHeight;
        EXPECT_EQ(fitted.page, c.page) << c.viewHeight;
        EXPECT_EQ(fitted.position, c.positionAfter) << c.position << " " << c.viewHeight;
    }
}

TEST(PanelScroll, LargestPositionIsOnePastTheLastFullPage) {
    EXPECT_EQ(At(0).WithRange(kPanel, kFrame).LargestPosition(), 178);
    // A panel that fits whole still scrolls by one pixel, as the platform's bars do.
    EXPECT_EQ(At(0).WithRange(kPanel, 900).LargestPosition(), 1);
    EXPECT_EQ(At(0).WithRange(kPanel, 0).LargestPosition(), kPanel);
}

TEST(PanelScroll, RequestsMoveWithinTheRange) {
    struct Case {
        PanelScroll state;
        ScrollRequest request;
        int position;
    };
    PanelScroll dragged = At(40);
    dragged.trackPosition = 150;
    const Case cases[] = {
        {At(0, 600), ScrollRequest::LineDown, 12},
        {At(12, 600), ScrollRequest::LineUp, 0},
        {At(5, 600), ScrollRequest::LineUp, 0},
        {At(180, 600), ScrollRequest::LineDown, 186},  // maximum - page + 1
        {At(186, 600), ScrollRequest::LineDown, 186},
        {At(10, 49), ScrollRequest::LineDown, 10},  // a line of a page below 50 is nothing
        {At(10, 49), ScrollRequest::LineUp, 10},
        {At(10, 50), ScrollRequest::LineDown, 11},
        {At(0), ScrollRequest::PageDown, 178},
        {At(100, 49), ScrollRequest::PageDown, 149},
        {At(178), ScrollRequest::PageUp, 0},
        {At(100, 49), ScrollRequest::PageUp, 51},
        {dragged, ScrollRequest::ThumbTrack, 150},
    };
    for (const Case& c : cases) {
        const std::optional<PanelScroll> scrolled = c.state.Scrolled(c.request);
        ASSERT_TRUE(scrolled.has_value());
        PanelScroll expected = c.state;
        expected.position = c.position;
        EXPECT_EQ(*scrolled, expected)
            << c.state.position << " page " << c.state.page << " " << static_cast<int>(c.request);
    }
}

TEST(PanelScroll, TopAndBottomLeaveThePanelAlone) {
    EXPECT_EQ(At(40).Scrolled(ScrollRequest::Top), std::nullopt);
    EXPECT_EQ(At(40).Scrolled(ScrollRequest::Bottom), std::nullopt);
}

TEST(PanelScroll, LineIsAFiftiethOfThePageTruncated) {
    EXPECT_EQ(LineStep(0), 0);
    EXPECT_EQ(LineStep(49), 0);
    EXPECT_EQ(LineStep(50), 1);
    EXPECT_EQ(LineStep(600), 12);
    EXPECT_EQ(LineStep(649), 12);
    EXPECT_EQ(LineStep(650), 13);
}

TEST(PanelScroll, OnlyAFullNotchAwayScrollsUp) {
    EXPECT_EQ(WheelRequest(120), ScrollRequest::LineUp);
    EXPECT_EQ(WheelRequest(240), ScrollRequest::LineUp);
    EXPECT_EQ(WheelRequest(119), ScrollRequest::LineDown);
    EXPECT_EQ(WheelRequest(15), ScrollRequest::LineDown);
    EXPECT_EQ(WheelRequest(-120), ScrollRequest::LineDown);
}

}  // namespace
