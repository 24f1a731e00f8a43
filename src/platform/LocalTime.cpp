#include "platform/LocalTime.h"

#include <limits>

std::optional<std::tm> LocalCalendarTime(int64_t seconds) {
    if (seconds > std::numeric_limits<std::time_t>::max() ||
        seconds < std::numeric_limits<std::time_t>::min()) {
        return std::nullopt;
    }
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
#ifdef _WIN32
    const bool converted = localtime_s(&local, &time) == 0;
#else
    const bool converted = localtime_r(&time, &local) != nullptr;
#endif
    // The last years the system still converts hold a tm_year to which 1900 cannot be added.
    if (!converted || local.tm_year > std::numeric_limits<int>::max() - 1900) {
        return std::nullopt;
    }
    return local;
}
