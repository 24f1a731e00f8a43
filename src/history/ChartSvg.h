#pragma once

#include "history/ChartLayout.h"

#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <unordered_map>

// Charts as inline <svg> elements for an XHTML page: the viewBox is the layout's units and
// the chart takes the width of its box, so it scales to a phone or a printed page. Every
// point carries a <title> with its value and moment, which a browser shows on hover. No
// script, no outside resource, and only characters that XML 1.0 allows.
class ChartSvg {
public:
    // One writer for all the charts of a page: they share their runs, and each run's local
    // time is written out once.
    QString Write(const ChartLayout& layout);

private:
    QTimeZone zone_;
    std::unordered_map<int64_t, QString> minutes_;  // local time texts in zone_, by minute
};
