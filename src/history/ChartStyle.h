#pragma once

#include "history/ChartSeries.h"

// How both painters draw a chart. The plot is dark because several class colours (priest
// white, rogue yellow, monk green) vanish on white.
namespace ChartStyle {

inline constexpr ChartColour kBackground{27, 29, 35};
inline constexpr ChartColour kGrid{56, 60, 70};
inline constexpr ChartColour kFrame{112, 117, 128};
inline constexpr ChartColour kText{218, 220, 224};
inline constexpr ChartColour kAverage{255, 255, 255};

// Stroke widths in layout units. The average gets a dark rim so it stays readable where
// forty thin lines cross it.
inline constexpr double kCharacterWidth = 1;
inline constexpr double kCharacterChartWidth = 2;
inline constexpr double kAverageWidth = 3;
inline constexpr double kAverageRimWidth = 6;

// Points are marked where they stand apart (a lone run, a few weeks on a wide chart);
// closer together the marks would only thicken the line.
inline constexpr double kMarkerRadius = 2.5;
inline constexpr double kMarkedSpacing = 12;

// How far from a point the pointer may be for the point to be shown, in layout units.
inline constexpr double kHoverRadius = 12;

inline constexpr double kFontSize = 11;

}  // namespace ChartStyle
