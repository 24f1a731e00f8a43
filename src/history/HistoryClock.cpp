/*
 * Supplies the history's idea of now, and turns such moments into Julian day numbers and back into
 * the second a day starts, in the system's time zone or in a given one.
 */
#include "history/HistoryClock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#include <cstdio>
#include <mutex>

int64_t HistoryNow() {
    const QString text = qEnvironmentVariable("LUMENROOK_NOW");
    // An unset variable gives an empty text, which is no valid time, so it falls through to the
    // system clock without a message.
    const QDateTime set = QDateTime::fromString(text, Qt::ISODate);
    if (set.isValid()) {
        return set.toSecsSinceEpoch();
    }
    if (!text.isEmpty()) {
        static std::once_flag told;
        std::call_once(told, [&text] {
            std::fprintf(
                stderr,
                "%s: LUMENROOK_NOW '%s' is not an ISO 8601 time; the history uses "
                "the system clock\n",
                QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8().constData(),
                text.toUtf8().constData());
        });
    }
    return QDateTime::currentSecsSinceEpoch();
}

int64_t LocalDay(int64_t utc) {
    return QDateTime::fromSecsSinceEpoch(utc).date().toJulianDay();
}

int64_t LocalDayStart(int64_t day) {
    // startOfDay gives the first moment the day has, which is later than midnight where a clock
    // change skips midnight.
    return QDate::fromJulianDay(day).startOfDay().toSecsSinceEpoch();
}

int64_t LocalDay(int64_t utc, const QTimeZone& zone) {
    return QDateTime::fromSecsSinceEpoch(utc, zone.isValid() ? zone : QTimeZone::utc())
        .date()
        .toJulianDay();
}

int64_t LocalDayStart(int64_t day, const QTimeZone& zone) {
    return QDate::fromJulianDay(day)
        .startOfDay(zone.isValid() ? zone : QTimeZone::utc())
        .toSecsSinceEpoch();
}
