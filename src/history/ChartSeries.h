#pragma once

#include <QString>

#include <cmath>
#include <cstdint>
#include <vector>

// What a chart is drawn from, apart from where the values were kept: the caller turns its
// rows into series, so the charts never learn the store's types.
struct ChartColour {
    uint8_t red = 255;
    uint8_t green = 255;
    uint8_t blue = 255;

    bool operator==(const ChartColour&) const = default;
};

struct ChartSample {
    int64_t takenUtc = 0;  // seconds since 1970-01-01 UTC
    double value = 0;

    bool operator==(const ChartSample&) const = default;
};

// One character's values over time, oldest first, in the colour of its class.
struct ChartSeries {
    QString name;
    ChartColour colour;
    std::vector<ChartSample> samples;
};

// The stretch of time a chart spans, both ends included.
struct ChartPeriod {
    int64_t fromUtc = 0;
    int64_t toUtc = 0;

    bool operator==(const ChartPeriod&) const = default;
};

// Readings this close to the first of a group are one refresh run, which reads its characters
// one after another.
inline constexpr int64_t kSameRunSeconds = 10 * 60;

// Beyond this a value is no item level, and a double no longer holds the hundredths that the
// labels print; such a sample is left out like a value that is not a number.
inline constexpr double kLargestChartValue = 1e12;

inline bool IsChartValue(double value) {
    return std::isfinite(value) && std::abs(value) <= kLargestChartValue;
}
