#pragma once

#include "history/RosterHistory.h"

#include <QString>

#include <cstdint>
#include <vector>

// The roster report: one self-contained XHTML page a raid leader can open in any browser,
// print or pass on. No script, no outside resource: styles inline, charts as inline SVG.
namespace RosterReport {

// The chart of one character: equipped item level over time, one point per snapshot that
// has one, scaled into the plot area.
struct ChartPoint {
    int64_t takenUtc;
    double value;
    double x;
    double y;
};
std::vector<ChartPoint> ChartPoints(const std::vector<Snapshot>& snapshots);

// The page for the roster's lines (as RosterHistory reads them), made at the given time.
QString Build(const std::vector<RosterHistory::Line>& lines, int days, int64_t madeUtc);

}  // namespace RosterReport
