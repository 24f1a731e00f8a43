#pragma once

#include "history/ChartLayout.h"

#include <QString>

// A chart as one inline <svg> element for an XHTML page: its viewBox is the layout's units
// and it takes the width of its box, so it scales to a phone or a printed page. Every point
// carries a <title> with its value and moment, which a browser shows on hover. No script,
// no outside resource, and only characters that XML 1.0 allows.
namespace ChartSvg {

QString Svg(const ChartLayout& layout);

}  // namespace ChartSvg
