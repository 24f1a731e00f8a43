#include "history/ValueAxis.h"

#include <cmath>

namespace {

constexpr double kMostTicks = 7;
// Fewer ticks than this only happen at a step of 1, around a flat or nearly flat roster; it
// then gets five whole levels around its middle instead.
constexpr double kFewestTicks = 4;
constexpr double kPaddedSteps = 4;

}  // namespace

ValueAxis ValueAxis::Around(double lowest, double highest) {
    ValueAxis axis;
    // 1, 2, 5, 10, 20, 50...: the next step is twice the last, except 2 to 5.
    for (int rung = 0;; ++rung) {
        axis.low = std::floor(lowest / axis.step) * axis.step;
        axis.high = std::ceil(highest / axis.step) * axis.step;
        if ((axis.high - axis.low) / axis.step + 1 <= kMostTicks) {
            break;
        }
        axis.step *= rung % 3 == 1 ? 2.5 : 2;
    }
    if ((axis.high - axis.low) / axis.step + 1 < kFewestTicks) {
        axis.low = std::floor((lowest + highest) / 2 - kPaddedSteps / 2);
        axis.high = axis.low + kPaddedSteps;
    }
    // The ceiling of -0.3 is -0, which would print as "-0"; adding zero makes it 0.
    axis.low += 0.0;
    axis.high += 0.0;
    for (double tick = axis.low; tick <= axis.high; tick += axis.step) {
        axis.ticks.push_back(tick + 0.0);
    }
    return axis;
}
