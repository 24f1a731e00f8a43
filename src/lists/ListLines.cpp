/*
 * Turns character rows into list lines and writes them to a ListLineModel. The functions that add
 * or renumber lines change the model directly and so need its thread. Those that update a line or
 * show progress build their texts on the calling thread and hand the write to OnModelThread, which
 * checks the LineRef on the model's thread just before writing. A write that is out of date by
 * then disappears without any report to the caller.
 */
#include "lists/ListLines.h"

#include <QMetaObject>

namespace {

const char* const kLinkText = "OPEN";

// Runs the change on the model's own thread (at once when already there), unless the lines
// have been cleared since the line was handed out.
template <typename Change>
void OnModelThread(const LineRef& line, Change change) {
    ListLineModel* lines = line.lines;
    // The model is the context object of the call: Qt runs the change on the model's thread and
    // discards a queued one if the model is destroyed first.
    QMetaObject::invokeMethod(
        lines,
        [lines, line, change = std::move(change)]() mutable {
            // Compared when the change runs, not when it is queued, because the lines can be
            // cleared in between. A reference without a list is checked by epoch alone.
            if (lines->Epoch() == line.epoch &&
                (line.list == nullptr || line.list->Generation() == line.generation)) {
                change();
            }
        },
        Qt::AutoConnection);
}

LineRef CurrentLine(ListLineModel& lines, int index) {
    // The epoch is taken at this moment, so only a clear after this call is noticed; an index that
    // was already outdated passes.
    return {&lines, index, lines.Epoch()};
}

}  // namespace

QString DescriptionCell(const CharacterRow& row) {
    // The blank before the class name is needed: ColoursForDescription looks for each name with
    // one blank in front.
    return row.level + u' ' + row.specName + u' ' + row.className + u' ' + row.raceName;
}

QString ProgressCell(const CharacterRow& row, const QString& message) {
    return row.specName + u' ' + row.className + u' ' + message;
}

LineCells LineCellsFor(const CharacterRow& row) {
    using namespace ListColumns;
    LineCells cells;
    cells[kLocale] = row.locale;
    cells[kSlug] = row.realmSlug;
    cells[kRealm] = row.realmName;
    cells[kCharacter] = row.characterName;
    cells[kBestItemLevel] = row.bestItemLevel;
    cells[kEquippedItemLevel] = row.equippedItemLevel;
    cells[kArtifactLevel] = row.artifactLevel;
    cells[kDescription] = DescriptionCell(row);
    for (int column = kFirstLink; column <= kLastLink; ++column) {
        cells[static_cast<size_t>(column)] = QString::fromLatin1(kLinkText);
    }
    return cells;
}

int AddWatchLine(ListLineModel& watchLines, CharacterList& watchList, const CharacterRow& row,
                 bool append) {
    const int index = watchLines.LineCount();
    if (append) {
        watchList.AppendRow(row);
    }
    watchLines.InsertLine(index, LineCellsFor(row));
    watchLines.RevealLine(index);
    return index;
}

void AddWatchLines(ListLineModel& watchLines, CharacterList& watchList,
                   const std::vector<CharacterRow>& rows, bool append) {
    if (rows.empty()) {
        return;
    }
    if (append) {
        watchList.AppendRows(rows);
    }
    const int first = watchLines.LineCount();
    std::vector<LineCells> cells;
    cells.reserve(rows.size());
    for (const CharacterRow& row : rows) {
        cells.push_back(LineCellsFor(row));
        // The size already counts the line just pushed, hence the minus 1: with first at 5, the
        // second row gets 5 + 2 - 1 = 6.
        cells.back()[ListColumns::kNumber] =
            QString::number(first + static_cast<int>(cells.size()) - 1);
    }
    watchLines.AppendLines(std::move(cells));
    watchLines.RevealLine(watchLines.LineCount() - 1);
}

void UpdateListLine(const LineRef& line, const CharacterRow& row) {
    ListLineModel* lines = line.lines;
    // The cells are built now and moved into the change, so the caller's row need not outlive this
    // call.
    OnModelThread(line, [lines, index = line.index, cells = LineCellsFor(row)]() mutable {
        // Removing lines leaves the epoch as it was, so an index can pass that check and still lie
        // beyond the last line.
        if (!lines->HasLine(index)) {
            return;
        }
        cells[ListColumns::kNumber] = QString::number(index);
        // Two writes, because the locale and slug columns lie between the number and the realm and
        // must keep their texts.
        lines->SetCell(index, ListColumns::kNumber, cells[ListColumns::kNumber]);
        lines->SetCells(index, ListColumns::kRealm, cells);
        lines->RevealLine(index);
    });
}

void UpdateListLine(ListLineModel& lines, int index, const CharacterRow& row) {
    UpdateListLine(CurrentLine(lines, index), row);
}

void ShowLineProgress(const LineRef& line, const CharacterRow& row, const QString& message) {
    ListLineModel* lines = line.lines;
    OnModelThread(line, [lines, index = line.index, text = ProgressCell(row, message)] {
        // No check for the line is needed here, as SetCell ignores one that does not exist.
        lines->SetCell(index, ListColumns::kDescription, text);
    });
}

void ShowLineProgress(ListLineModel& lines, int index, const CharacterRow& row,
                      const QString& message) {
    ShowLineProgress(CurrentLine(lines, index), row, message);
}

void RenumberList(ListLineModel& lines) {
    lines.SetColumn(ListColumns::kNumber, [](int line) { return QString::number(line); });
}
