#pragma once

#include "history/RosterPeriod.h"
#include "platform/WorkerThreads.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The 주간 변화 window's work off the user interface thread: reading the roster's period from
// the history store and writing the report. Reads are numbered, and only the newest one
// asked for is told, so a slow read of a period the user has left never covers a newer one.
class WeeklyWork : public QObject {
    Q_OBJECT

public:
    using Request = PeriodRequest;
    // The period, or why the store could not be read.
    struct Reading {
        std::optional<RosterPeriod> period;
        QString error;
    };
    using Reader = std::function<Reading(const Request&)>;

    // The live count is raised while a read or a write runs.
    WeeklyWork(std::atomic<int32_t>& live, QString storePath);
    // Reads with the reader given instead of the store (tests hold or fail it).
    WeeklyWork(std::atomic<int32_t>& live, Reader reader);
    ~WeeklyWork() override;

    // Starts a read and returns its number; PeriodRead tells it, unless a newer one was asked
    // for meanwhile.
    uint64_t Read(Request request);
    // Writes the period's report to the path, replacing a regular file whole; ReportSaved
    // tells how it went.
    void SaveReport(std::shared_ptr<const RosterPeriod> period, QString path);

signals:
    // On the user interface thread.
    void PeriodRead(uint64_t number, std::shared_ptr<const WeeklyWork::Reading> reading);
    void ReportSaved(const QString& path, bool saved);

private:
    void Tell(uint64_t number, std::shared_ptr<const Reading> reading);

    const Reader reader_;
    std::atomic<uint64_t> latest_{0};
    WorkerThreads threads_;  // last: joined before what the work uses goes away
};
