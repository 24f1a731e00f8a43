/*
 * Reads the thread count and memory figures of the running process from /proc, and runs the Qt
 * event loop while a test waits. For a peak that belongs to one test, call ResetPeakResident
 * before the load and PeakResidentKb after it.
 */
#include "LoadSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <thread>

namespace {

int64_t StatusKb(const QByteArray& key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    // "VmHWM:\t  123456 kB"
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The colon keeps a longer key with the same beginning from matching.
        if (line.startsWith(key + ':')) {
            bool number = false;
            const int64_t kb =
                line.mid(key.size() + 1).trimmed().split(' ').front().toLongLong(&number);
            return number ? kb : -1;
        }
    }
    return -1;
}

}  // namespace

namespace LoadSupport {

int ThreadCount() {
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task"))
                                .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                .size());
}

int64_t ResidentKb() {
    return StatusKb("VmRSS");
}

int64_t PeakResidentKb() {
    return StatusKb("VmHWM");
}

void ResetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

bool PumpEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count()) {
            return false;
        }
        // processEvents returns at once when nothing is pending, so the sleep below keeps the wait
        // from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One more round delivers what was posted while done() was turning true.
    QCoreApplication::processEvents();
    return true;
}

}  // namespace LoadSupport
