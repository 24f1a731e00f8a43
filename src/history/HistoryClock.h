#pragma once

#include <cstdint>

// The time the history takes as now, in seconds since 1970 UTC: LUMENROOK_NOW (ISO 8601, such
// as 2026-12-08T10:00:00Z) when it holds one, so that a demo can live through a week of
// refreshes in a minute; else the system clock.
int64_t HistoryNow();
