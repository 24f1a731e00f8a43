#pragma once

#include "history/ChartSeries.h"
#include "history/ChartStyle.h"
#include "history/ValueAxis.h"

#include <QString>
#include <QTimeZone>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// A chart of equipped item levels over time, laid out once in layout units (the top left
// corner is 0, 0; y grows downwards) for two painters: the window's view scales it to its
// rectangle, the report writes it as SVG with the same units as its viewBox.

struct ChartSize {
    double width = 900;
    double height = 360;
    double fontSize = ChartStyle::kFontSize;
};

struct ChartRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
    bool operator==(const ChartRect&) const = default;
};

struct ChartPoint {
    double x = 0;
    double y = 0;
    int64_t takenUtc = 0;
    double value = 0;
};

struct ChartLine {
    enum class Role { Character, Average };

    QString name;  // as it may be shown
    ChartColour colour;
    Role role = Role::Character;
    double width = ChartStyle::kCharacterWidth;
    double markerRadius = 0;         // 0: the points are not marked
    std::vector<ChartPoint> points;  // oldest first
};

struct ChartLabel {
    enum class Anchor { Start, Middle, End };

    QString text;
    double x = 0;
    double y = 0;  // the baseline
    Anchor anchor = Anchor::Start;
    ChartColour colour = ChartStyle::kText;
    bool bold = false;
};

struct ChartHover {
    size_t line = 0;
    size_t point = 0;
    QString text;  // "서리불꽃: 848.25 (2024-03-05 21:00 KST)"
};

struct ChartLayout {
    double width = 0;
    double height = 0;
    double fontSize = ChartStyle::kFontSize;
    ChartRect plot;
    ValueAxis axis;
    // The time the plot's width spans: the period asked for, or the local days around it
    // when it is shorter than a day, so that a lone run still sits between two dates.
    ChartPeriod period;
    QTimeZone zone;
    std::vector<double> valueGrid;  // y of each value tick
    std::vector<double> timeGrid;   // x of each date tick, local midnights
    // In drawing order. In the roster's chart line i is series i and the average comes
    // last; in a character's chart the one line is the character.
    std::vector<ChartLine> lines;
    // Value and date ticks, the value caption, the legend (the average, or the character's
    // name) and the time zone's name.
    std::vector<ChartLabel> labels;

    // The whole roster: every character a thin line in its class colour, the average bold,
    // the value axis fitted to them all. Samples outside the period, and values that are
    // not numbers, are left out. Dates are local to the zone; an invalid zone counts as UTC.
    static ChartLayout Roster(const std::vector<ChartSeries>& series, ChartPeriod period,
                              ChartSize size, const QTimeZone& zone = QTimeZone::systemTimeZone());
    // One character on a value axis given by the caller: the roster chart's, so that every
    // chart of a roster reads alike.
    static ChartLayout Character(const ChartSeries& series, const ValueAxis& axis,
                                 ChartPeriod period, ChartSize size,
                                 const QTimeZone& zone = QTimeZone::systemTimeZone());

    // The roster's average after each refresh run: the mean, over the characters read by
    // then, of each one's newest value. Readings up to ten minutes after a run's first
    // belong to that run, and its average stands at its last reading. A character missing
    // from a run (not refreshed, or its value unread) keeps counting with its last value
    // rather than moving the average by its absence.
    static std::vector<ChartSample> RosterAverage(const std::vector<ChartSeries>& series);

    // The point nearest to x, y within the radius; a later line wins a tie, being drawn on
    // top. Nothing when no point is that close.
    std::optional<ChartHover> HoverAt(double x, double y,
                                      double radius = ChartStyle::kHoverRadius) const;
    // A moment as local date and time, with the zone's name: "2024-03-05 21:00 KST".
    QString TimeText(int64_t utc) const;
    // What a point shows when hovered, its moment written by TimeText.
    static QString PointText(const QString& name, double value, const QString& when);
};
