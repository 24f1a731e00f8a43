#pragma once

#include "history/RosterPeriod.h"

#include <QString>

// The roster report: one self-contained XHTML page a raid leader can open in any browser, send
// to officers' phones or print. No script, no outside resource: styles inline, charts as inline
// SVG that scale to the page's width.
namespace RosterReport {

// The page of the roster's period, in the words, zone and figures the period holds.
QString Build(const RosterPeriod& period);

}  // namespace RosterReport
