/*
 * Checks the conversion of dialog units to pixels, where halves round away from zero.
 */
#include "platform/DialogUnits.h"

#include <gmock/gmock.h>

namespace {

TEST(DialogUnits, OneUnitIsOneAndAHalfPixels) {
    // The size agrees with rounded edges: the right edge is 40 units or 60 pixels, and 60 - 11 =
    // 49, whereas 33 units alone would round to 50.
    EXPECT_EQ(DialogUnitsToPixels(7, 9, 33, 8), QRect(11, 14, 49, 12));  // 10.5 rounds up
    EXPECT_EQ(DialogUnitsToPixels(0, 0, 885, 436).size(), QSize(1328, 654));
    EXPECT_EQ(DialogUnitsToPixelsX(-3), -5);
}

}  // namespace
