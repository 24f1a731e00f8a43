#include "Floors.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Floors {

namespace {

constexpr double kStagger = 10;
constexpr double kPageReadPause = 10;
constexpr double kFillPause = 10;
constexpr double kReadPause = 50;
constexpr int64_t kChunk = 102400;
constexpr double kPoll = 1000;
constexpr double kDispatchPause = 20;
constexpr double kSlotPause = 10;
constexpr double kWaitPoll = 10;
constexpr int kSlots = 10;
constexpr double kPictureShortReads = 5;

double RowTime(const Row& row, double latency) {
    double time = 0;
    if (row.korean) {
        time += latency;
        if (!row.found) {
            return time;
        }
        time += kPageReadPause;
    }
    return time + latency + ApiReads(row.documentBytes) + kFillPause;
}

}  // namespace

double ApiReads(int64_t bytes) {
    return kReadPause * static_cast<double>(bytes / kChunk + 1 + (bytes % kChunk != 0 ? 1 : 0));
}

double SearchLastResult(const std::vector<Realm>& realms, double latency) {
    double last = 0;
    for (size_t i = 0; i < realms.size(); ++i) {
        const Row row{
            .korean = true, .found = realms[i].found, .documentBytes = realms[i].documentBytes};
        last = std::max(last, kStagger * static_cast<double>(i) + RowTime(row, latency));
    }
    return last;
}

double SearchControls(double lastResult, int realms) {
    const double firstLook = kStagger * realms;
    double look = firstLook;
    while (look < lastResult) {
        look += kPoll;
    }
    return look;
}

Refresh RefreshTimes(const std::vector<Row>& rows, double latency, double perRequest) {
    std::array<double, kSlots> freeAt{};
    double now = 0;
    size_t next = 0;
    size_t slot = 0;
    while (next < rows.size()) {
        if (freeAt[slot] <= now) {
            freeAt[slot] = now + RowTime(rows[next], latency + perRequest);
            now += kDispatchPause;
            if (++next == rows.size()) {
                break;
            }
        }
        now += kSlotPause;
        slot = (slot + 1) % kSlots;
    }
    Refresh times;
    times.lastResult = *std::max_element(freeAt.begin(), freeAt.end());
    times.controls = now + std::ceil(std::max(0.0, times.lastResult - now) / kWaitPoll) * kWaitPoll;
    return times;
}

double DetailReport(int64_t documentBytes, double latency) {
    return latency + ApiReads(documentBytes);
}

double DetailPicture(int64_t documentBytes, double latency) {
    return DetailReport(documentBytes, latency) + latency + kPictureShortReads * kReadPause;
}

}  // namespace Floors
