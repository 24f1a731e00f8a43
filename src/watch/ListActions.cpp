/*
 * Carries out what the user does to the lists: deleting, moving to the watch list, copying as text
 * and sorting. A list is held twice, as shown lines and as rows, and line n must stand for row n,
 * so each change is made to both with the same indexes or the same order. Selections first pass
 * through InListOrder, which makes them ascending, distinct and in range. A header click takes its
 * direction from Flip, then SortWatchList rebuilds the lines from the sorted rows.
 */
#include "watch/ListActions.h"

#include "lists/ListColumns.h"
#include "lists/ListLines.h"
#include "platform/CRuntimeText.h"

#include <algorithm>
#include <utility>

namespace ListActions {

namespace {

using namespace ListColumns;

// A view's selection comes in the order it was made; every action here works in list order.
std::vector<int> InListOrder(std::vector<int> selected, int lineCount) {
    // With 5 lines, a selection of 3, 1, 3, 9 becomes 1, 3. The sort must come before unique,
    // which drops only neighbouring duplicates.
    std::erase_if(selected, [lineCount](int line) { return line < 0 || line >= lineCount; });
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    return selected;
}

QString CharacterRow::*SortField(int column) {
    switch (column) {
        case kBestItemLevel:
            return &CharacterRow::bestItemLevel;
        case kEquippedItemLevel:
            return &CharacterRow::equippedItemLevel;
        case kArtifactLevel:
            return &CharacterRow::artifactLevel;
        default:
            return nullptr;
    }
}

// Holds the number beside its row, so that each text is parsed once and not at every comparison.
struct SortEntry {
    float value;
    CharacterRow row;
};

// Quicksort around the last entry of each range. It recurses into the smaller part only and
// loops over the larger, so a long list already in order cannot run the stack out.
void QuickSort(std::vector<SortEntry>& entries, int first, int last, bool ascending) {
    while (first < last) {
        const float pivot = entries[static_cast<size_t>(last)].value;
        auto goesBefore = [&](int at) {
            const float value = entries[static_cast<size_t>(at)].value;
            return ascending ? value < pivot : value > pivot;
        };
        auto goesAfter = [&](int at) {
            const float value = entries[static_cast<size_t>(at)].value;
            return ascending ? value > pivot : value < pivot;
        };
        int left = first;
        int right = last - 1;
        while (true) {
            // Both scans stop at a value equal to the pivot, so a range of equal values still
            // splits near its middle. Rows with equal values may therefore change places.
            while (left <= right && goesBefore(left)) {
                ++left;
            }
            while (right >= left && goesAfter(right)) {
                --right;
            }
            if (left >= right) {
                break;
            }
            std::swap(entries[static_cast<size_t>(left)], entries[static_cast<size_t>(right)]);
            ++left;
            --right;
        }
        // Puts the pivot in its final place. Ascending 3, 1, 2 has pivot 2: 3 and 1 are swapped,
        // left stops at index 1, and this swap gives 1, 2, 3.
        std::swap(entries[static_cast<size_t>(left)], entries[static_cast<size_t>(last)]);
        // The nested call gets at most half of the range, so 1000 entries go about ten calls deep
        // at most.
        if (left - first < last - left) {
            QuickSort(entries, first, left - 1, ascending);
            first = left + 1;
        } else {
            QuickSort(entries, left + 1, last, ascending);
            last = left - 1;
        }
    }
}

}  // namespace

void DeleteLines(const std::vector<int>& selected, ListLineModel& lines, CharacterList& list) {
    const std::vector<int> doomed = InListOrder(selected, lines.LineCount());
    if (doomed.empty()) {
        return;
    }
    lines.RemoveLines(doomed);
    list.RemoveRowsAt(doomed);
    // The lines after a deleted one have moved up, so their shown numbers need setting again.
    RenumberList(lines);
}

void MoveToWatchList(const std::vector<int>& selected, ListLineModel& searchLines,
                     CharacterList& searchList, ListLineModel& watchLines,
                     CharacterList& watchList) {
    const std::vector<int> moving = InListOrder(selected, searchLines.LineCount());
    if (moving.empty()) {
        return;
    }
    std::vector<CharacterRow> rows;
    std::vector<LineCells> movedLines;
    for (const int line : moving) {
        // A line without a row still adds an empty one, which keeps the rows and the moved lines
        // equal in number.
        rows.push_back(searchList.RowAt(line).value_or(CharacterRow{}));
        // The links as every watch line shows them; the rest as the search line showed it.
        LineCells cells = LineCellsFor(rows.back());
        // Numbers count from 0 and go on from the watch list's end: with 5 lines there, the first
        // two moved get 5 and 6.
        cells[kNumber] =
            QString::number(watchLines.LineCount() + static_cast<int>(movedLines.size()));
        for (int column = kLocale; column <= kDescription; ++column) {
            cells[static_cast<size_t>(column)] = searchLines.Cell(line, column);
        }
        movedLines.push_back(std::move(cells));
    }
    // Rows are added before their lines, so no new line stands without its row. The search list is
    // cut only at the end, as the indexes in moving refer to it uncut.
    watchList.AppendRows(rows);
    watchLines.AppendLines(std::move(movedLines));
    watchLines.RevealLine(watchLines.LineCount() - 1);
    searchLines.RemoveLines(moving);
    searchList.RemoveRowsAt(moving);
}

QString SummaryText(const CharacterList& list, const std::vector<int>& selected) {
    QString text;
    // The range comes from the rows, not the lines; a row that has gone since the count is passed
    // over.
    for (const int index : InListOrder(selected, list.Count())) {
        const std::optional<CharacterRow> row = list.RowAt(index);
        if (!row) {
            continue;
        }
        text += row->characterName + QStringLiteral(" / 착:") + row->equippedItemLevel +
                QStringLiteral(" / 유:") + row->artifactLevel + QStringLiteral(" / ") +
                row->specName + u' ' + row->className + QStringLiteral(" \r\n");
    }
    return text;
}

QString CellText(const ListLineModel& lines, const std::vector<int>& selected) {
    QString text;
    bool first = true;
    for (const int line : InListOrder(selected, lines.LineCount())) {
        if (!first) {
            text += QStringLiteral("\r\n");
        }
        first = false;
        // A tab follows each cell, the last one too, while line ends stand only between lines: two
        // lines give one "\r\n".
        for (int column = kNumber; column <= kDescription; ++column) {
            if (column != kSlug) {
                text += lines.Cell(line, column) + u'\t';
            }
        }
    }
    return text;
}

float SortValue(QStringView text) {
    // A float keeps about seven digits, so values that differ only beyond those sort as equal.
    return static_cast<float>(LeadingDouble(text));
}

std::optional<bool> SortDirections::Flip(int column) {
    if (column < kBestItemLevel || column > kArtifactLevel) {
        return std::nullopt;
    }
    // The place is counted from kBestItemLevel, so the columns from there to kArtifactLevel need
    // one place each in ascending_. Each column remembers its own direction, and the new one is
    // returned.
    bool& ascending = ascending_[static_cast<size_t>(column - kBestItemLevel)];
    ascending = !ascending;
    return ascending;
}

void SortWatchList(int column, bool ascending, ListLineModel& lines, CharacterList& list) {
    QString CharacterRow::*const field = SortField(column);
    if (field == nullptr) {
        return;
    }
    std::vector<SortEntry> entries;
    for (CharacterRow& row : list.Rows()) {
        // The value has to be read before the next line moves the row away.
        const float value = SortValue(row.*field);
        entries.push_back({value, std::move(row)});
    }
    // An empty list gives a last index of -1, and QuickSort then does nothing.
    QuickSort(entries, 0, static_cast<int>(entries.size()) - 1, ascending);
    std::vector<CharacterRow> sorted;
    sorted.reserve(entries.size());
    for (SortEntry& entry : entries) {
        sorted.push_back(std::move(entry.row));
    }
    // The lines stay as they were when the list changed under us; they still match its rows.
    if (!list.RewriteRows(sorted)) {
        return;
    }
    // Rebuilt from the same sorted rows the list has just accepted, so lines and rows match again.
    lines.ClearLines();
    AddWatchLines(lines, list, sorted, false);
}

}  // namespace ListActions
