#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

// The local calendar time of a count of seconds since 1970, or nothing when the platform
// cannot convert it or its year does not fit the printed form (tm_year + 1900 in an int).
std::optional<std::tm> LocalCalendarTime(int64_t seconds);
