#pragma once

#include "history/RosterChanges.h"

#include <QString>
#include <QStringList>

#include <json/value.h>

#include <optional>
#include <vector>

class HistoryStore;

// The history of a roster: for every character of a list, its newest snapshot and the change
// since an older one.
namespace RosterHistory {

struct Line {
    CharacterRow listed;  // as the list names it
    RosterChanges::Change change;
    std::vector<Snapshot> snapshots;  // oldest first
};

// Reads the roster in one pass. None, with the store's reason in it, when the store cannot be
// read.
std::optional<std::vector<Line>> Read(HistoryStore& store, const std::vector<CharacterRow>& listed,
                                      int days);

// "2026-12-08T10:00:00Z".
QString UtcText(int64_t takenUtc);

// One record per character for tab- or comma-separated output: its key, the times of both
// snapshots, then each measure's newest value and its change. A character without history
// has empty cells past its key.
QStringList HeaderCells();
QStringList Cells(const Line& line);

// The roster as one JSON document: the days, and per character its key, both snapshots
// (null when missing) as RowJson rows with the time taken and the bosses defeated, and the
// changes as numbers (null where none) under the names the snapshots give their values.
Json::Value Document(const std::vector<Line>& lines, int days);

}  // namespace RosterHistory
