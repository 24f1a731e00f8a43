/*
 * Runs reads and report writes on worker threads and hands each result back through a queued call,
 * so the signals are emitted on this object's own thread. A read's number is compared with latest_
 * before the worker reads and again in Tell.
 */
#include "history/WeeklyWork.h"

#include "history/HistoryStore.h"
#include "history/RosterReport.h"
#include "platform/WholeFile.h"

#include <utility>

namespace {

// A page to pass on: anyone may read it.
constexpr QFileDevice::Permissions kShared = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadGroup | QFileDevice::ReadOther;

// Runs on the worker with a store opened for this one read; the error is copied out before that
// store goes away.
WeeklyWork::Reading ReadStore(const QString& path, const WeeklyWork::Request& request) {
    HistoryStore store(path);
    WeeklyWork::Reading reading{RosterPeriod::Read(store, request), QString()};
    if (!reading.period) {
        reading.error = store.Error();
    }
    return reading;
}

}  // namespace

WeeklyWork::WeeklyWork(std::atomic<int32_t>& live, QString storePath)
    : WeeklyWork(live, [path = std::move(storePath)](const Request& request) {
          return ReadStore(path, request);
      }) {}

WeeklyWork::WeeklyWork(std::atomic<int32_t>& live, Reader reader)
    : reader_(std::move(reader)), threads_(live) {}

WeeklyWork::~WeeklyWork() = default;

uint64_t WeeklyWork::Read(Request request) {
    const uint64_t number = ++latest_;
    threads_.JoinFinished();
    threads_.Start([this, number, request = std::move(request)] {
        // A period the user has left already is not worth reading.
        if (number != latest_.load()) {
            return;
        }
        // Shared, so that the queued call and the signal pass a pointer and not the whole period.
        auto reading = std::make_shared<const Reading>(reader_(request));
        QMetaObject::invokeMethod(
            this, [this, number, reading] { Tell(number, reading); }, Qt::QueuedConnection);
    });
    return number;
}

// Catches a read that was overtaken after the worker's own check.
void WeeklyWork::Tell(uint64_t number, std::shared_ptr<const Reading> reading) {
    if (number == latest_.load()) {
        emit PeriodRead(number, reading);
    }
}

// The shared pointer keeps the period alive until the report is built, even if the window has
// moved on. It must not be null.
void WeeklyWork::SaveReport(std::shared_ptr<const RosterPeriod> period, QString path) {
    threads_.JoinFinished();
    threads_.Start([this, period = std::move(period), path = std::move(path)] {
        const bool saved = WholeFile::Save(path, RosterReport::Build(*period).toUtf8(), kShared);
        QMetaObject::invokeMethod(
            this, [this, path, saved] { emit ReportSaved(path, saved); }, Qt::QueuedConnection);
    });
}
