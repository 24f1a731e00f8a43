#pragma once

// Every word and format the charts write themselves; the value caption is the watch list's
// own column header.
namespace ChartTexts {

inline constexpr char kAverage[] = "평균";

// Date ticks: days within one year, days across years, months, years.
inline constexpr char kDayFormat[] = "MM-dd";
inline constexpr char kDateFormat[] = "yyyy-MM-dd";
inline constexpr char kMonthFormat[] = "yyyy-MM";
inline constexpr char kYearFormat[] = "yyyy";
// A point's moment, followed by its zone.
inline constexpr char kTimeFormat[] = "yyyy-MM-dd HH:mm";

// A hovered point: name, value, moment.
inline constexpr char kPoint[] = "%1: %2 (%3)";
// Zones that changed name within the period (daylight saving time): "CET/CEST".
inline constexpr char kZoneNames[] = "%1/%2";

}  // namespace ChartTexts
