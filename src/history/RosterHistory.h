#pragma once

#include "history/RosterPeriod.h"

#include <QString>
#include <QStringList>

#include <json/value.h>

#include <cstdint>

// The roster's period as lumenrook-cli history writes it.
namespace RosterHistory {

// "2026-12-08T10:00:00Z".
QString UtcText(int64_t takenUtc);

// One record per character for tab- or comma-separated output: its key, the times of its
// newest reading and of the one its change starts from, then each measure's newest value and
// its change, and how long it went unread. A character without history has empty cells past
// its key.
QStringList HeaderCells();
QStringList Cells(const PeriodCharacter& character);

// The period as one JSON document: the days (null for everything stored), the summary, and per
// character its key, both readings (null when missing) as RowJson rows with the time taken and
// the bosses defeated, the changes as numbers (null where none) under the names the readings
// give their values, the new kills, and how long it went unread.
Json::Value Document(const RosterPeriod& period);

}  // namespace RosterHistory
