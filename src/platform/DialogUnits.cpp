/*
 * Converts dialog template coordinates to pixels with integer arithmetic, scaling by 6/4 across
 * and 12/8 down.
 */
#include "platform/DialogUnits.h"

namespace {

constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 12;

// Multiplies and divides with rounding half away from zero.
int MulDiv(int value, int numerator, int denominator) {
    // Widened first, so that the product can't overflow an int.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

}  // namespace

int DialogUnitsToPixelsX(int units) {
    return MulDiv(units, kBaseUnitX, 4);
}

int DialogUnitsToPixelsY(int units) {
    return MulDiv(units, kBaseUnitY, 8);
}

QRect DialogUnitsToPixels(int x, int y, int width, int height) {
    const int left = DialogUnitsToPixelsX(x);
    const int top = DialogUnitsToPixelsY(y);
    // The size is the distance between converted edges, so adjoining controls still meet. With x 1
    // and width 1 the edges are 2 and 3, one pixel apart; converting the width alone would give 2.
    return QRect(left, top, DialogUnitsToPixelsX(x + width) - left,
                 DialogUnitsToPixelsY(y + height) - top);
}
