/*
 * Takes controls from the window template, grows the window by 100 by 50 pixels and checks that
 * the rule stored with each one moves it, stretches it or leaves it where it was.
 */
#include "app/MainWindowTemplate.h"
#include "app/ResizeRules.h"
#include "platform/DialogUnits.h"

#include <gmock/gmock.h>

namespace {

TEST(ResizeRules, ControlsFollowTheWindowsEdges) {
    using namespace MainWindowTemplate;
    const QSize wider(100, 50);
    const auto placed = [&](int id) {
        for (const Control& c : kControls) {
            if (c.id == id) {
                const QRect created = DialogUnitsToPixels(c.x, c.y, c.width, c.height);
                // The second argument is the growth of the window, not its new size.
                return std::pair(created, ApplyResizeRule(created, wider, c.rule));
            }
        }
        return std::pair(QRect(), QRect());
    };
    for (int moved : {kApiKeyButton, kReleaseButton}) {
        const auto [before, after] = placed(moved);
        EXPECT_EQ(after, before.translated(100, 0)) << moved;
    }
    for (int stretched : {kProgressBar, kSearchList}) {
        const auto [before, after] = placed(stretched);
        EXPECT_EQ(after, before.adjusted(0, 0, 100, 0)) << stretched;
    }
    {
        const auto [before, after] = placed(kWatchList);
        EXPECT_EQ(after, before.adjusted(0, 0, 100, 50));
    }
    for (int side : {kPanelFrame, kPanelScrollBar}) {
        const auto [before, after] = placed(side);
        // Both edges move right, then the bottom alone goes down: 10 by 80 at x 200 becomes 10 by
        // 130 at x 300.
        EXPECT_EQ(after, before.translated(100, 0).adjusted(0, 0, 0, 50)) << side;
    }
    {
        const auto [before, after] = placed(kFindButton);
        EXPECT_EQ(after, before);
    }
}

}  // namespace
