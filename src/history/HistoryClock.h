#pragma once

#include <QTimeZone>

#include <cstdint>

// The time the history takes as now, in seconds since 1970 UTC: LUMENROOK_NOW (ISO 8601, such
// as 2026-12-08T10:00:00Z) when it holds one, so that a demo can live through a week of
// refreshes in a minute; else the system clock. A LUMENROOK_NOW that holds no time is said
// once on standard error.
int64_t HistoryNow();

// The calendar day of the moment in the user's time zone, as a day number that grows by one
// a day; and the first second of such a day.
int64_t LocalDay(int64_t utc);
int64_t LocalDayStart(int64_t day);
// The same in the zone given; an invalid zone counts as UTC.
int64_t LocalDay(int64_t utc, const QTimeZone& zone);
int64_t LocalDayStart(int64_t day, const QTimeZone& zone);
