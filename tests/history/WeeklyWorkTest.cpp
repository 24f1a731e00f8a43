/*
 * Checks that a read finishing late is not announced after a newer read has been answered. The
 * reading function runs away from the test thread, and two promises fix the order: the first read
 * is held inside it until the second has been told. Meanwhile the test thread pumps the event loop
 * to receive PeriodRead.
 */
#include "history/WeeklyWork.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gmock/gmock.h>

#include <future>
#include <vector>

namespace {

// Lets the event loop run until the condition holds; the bound only keeps a broken test from
// hanging.
bool RunUntil(const std::function<bool()>& done) {
    const QDeadlineTimer bound(20000);
    while (!done() && !bound.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

WeeklyWork::Request ForDays(int days) {
    WeeklyWork::Request request;
    request.days = days;
    return request;
}

TEST(WeeklyWork, ALateReadNeverCoversTheNewerPeriod) {
    std::atomic<int32_t> live{0};
    std::promise<void> firstIn;
    std::promise<void> releaseFirst;
    std::shared_future<void> released = releaseFirst.get_future().share();
    WeeklyWork work(live, [&](const WeeklyWork::Request& request) {
        if (request.days == 1) {
            firstIn.set_value();
            released.wait();
        }
        WeeklyWork::Reading reading;
        reading.error = QString::number(request.days.value_or(0));
        return reading;
    });
    std::vector<std::pair<uint64_t, QString>> told;
    QObject::connect(&work, &WeeklyWork::PeriodRead,
                     [&](uint64_t number, std::shared_ptr<const WeeklyWork::Reading> reading) {
                         told.emplace_back(number, reading->error);
                     });

    const uint64_t first = work.Read(ForDays(1));
    // The second read is requested once the first is inside the reading function, or the two might
    // not overlap.
    firstIn.get_future().wait();
    const uint64_t second = work.Read(ForDays(7));
    ASSERT_TRUE(RunUntil([&] { return !told.empty(); }));
    releaseFirst.set_value();
    ASSERT_TRUE(RunUntil([&] { return live.load() == 0; }));
    // One more pass delivers a PeriodRead still queued, so a late entry would show up in told.
    QCoreApplication::processEvents();

    EXPECT_LT(first, second);
    EXPECT_THAT(told, testing::ElementsAre(std::pair{second, QStringLiteral("7")}));
}

}  // namespace
