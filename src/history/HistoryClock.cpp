#include "history/HistoryClock.h"

#include <QDateTime>

int64_t HistoryNow() {
    const QDateTime set = QDateTime::fromString(qEnvironmentVariable("LUMENROOK_NOW"), Qt::ISODate);
    return set.isValid() ? set.toSecsSinceEpoch() : QDateTime::currentSecsSinceEpoch();
}
