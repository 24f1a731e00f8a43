#pragma once

#include <vector>

// A chart's value scale: round ticks at item-level steps (1, 2, 5, 10, 20, 50...), about four
// to seven of them, from the lowest tick to the highest. A roster's axis is computed once and
// handed to each of its charts, so that the same height means the same item level in all.
struct ValueAxis {
    double low = 0;
    double high = 1;
    double step = 1;
    std::vector<double> ticks;  // low, low + step, ..., high; empty for a chart with no value

    bool operator==(const ValueAxis&) const = default;

    // The axis that holds every value from lowest to highest (finite, lowest <= highest).
    static ValueAxis Around(double lowest, double highest);
};
