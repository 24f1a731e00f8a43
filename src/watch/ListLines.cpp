/*
 * Turns a character row into the cells of a list line and writes them to the model. LineCellsFor
 * is the shared mapping for inserted and refreshed lines. UpdateListLine and ShowLineProgress
 * build their text on the caller's thread and pass the finished copy to the model's thread, while
 * AddWatchLine and RenumberList change the model directly and so belong on its thread.
 */
#include "watch/ListLines.h"

#include <QMetaObject>

namespace {

const char* const kLinkText = "OPEN";

// Runs the change on the model's own thread, at once when already there.
template <typename Change>
void OnModelThread(ListLineModel& lines, Change change) {
    QMetaObject::invokeMethod(&lines, std::move(change), Qt::AutoConnection);
}

}  // namespace

QString DescriptionCell(const CharacterRow& row) {
    return row.level + u' ' + row.specName + u' ' + row.className + u' ' + row.raceName;
}

QString ProgressCell(const CharacterRow& row, const QString& message) {
    return row.specName + u' ' + row.className + u' ' + message;
}

LineCells LineCellsFor(const CharacterRow& row) {
    using namespace ListColumns;
    // The number cell is not filled here, since a row does not know its index; UpdateListLine sets
    // it.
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
    // Taken before the insert, so it is the index of the new line. With append false only the line
    // is added and the row list stays as it is.
    const int index = watchLines.LineCount();
    if (append) {
        watchList.AppendRow(row);
    }
    watchLines.InsertLine(index, LineCellsFor(row));
    watchLines.RevealLine(index);
    return index;
}

void UpdateListLine(ListLineModel& lines, int index, const CharacterRow& row) {
    OnModelThread(lines, [&lines, index, cells = LineCellsFor(row)]() mutable {
        // The change may run later than it was posted, when the line may already be gone.
        if (!lines.HasLine(index)) {
            return;
        }
        cells[ListColumns::kNumber] = QString::number(index);
        lines.SetCell(index, ListColumns::kNumber, cells[ListColumns::kNumber]);
        lines.SetCells(index, ListColumns::kRealm, cells);
        lines.RevealLine(index);
    });
}

void ShowLineProgress(ListLineModel& lines, int index, const CharacterRow& row,
                      const QString& message) {
    OnModelThread(lines, [&lines, index, text = ProgressCell(row, message)] {
        lines.SetCell(index, ListColumns::kDescription, text);
    });
}

void RenumberList(ListLineModel& lines) {
    // Numbers count from 0: three lines left after a deletion read 0, 1 and 2.
    for (int line = 0; line < lines.LineCount(); ++line) {
        lines.SetCell(line, ListColumns::kNumber, QString::number(line));
    }
}
