#pragma once

#include "lists/CharacterList.h"
#include "lists/ListLineModel.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

// What the keys, double clicks and header clicks of the two lists do to their lines and rows.
// Selections are line indexes as a view gives them; indexes outside the lines are ignored,
// and order or repeats do not matter.
namespace ListActions {

// Delete: removes the selected lines with their rows and renumbers the rest.
void DeleteLines(const std::vector<int>& selected, ListLineModel& lines, CharacterList& list);

// Moves the selected search lines, with their rows, to the end of the watch list. The search
// lines left keep their numbers; a character already watched is added again.
void MoveToWatchList(const std::vector<int>& selected, ListLineModel& searchLines,
                     CharacterList& searchList, ListLineModel& watchLines,
                     CharacterList& watchList);

// Ctrl+C: one summary line per selected row, from the rows rather than the cells.
QString SummaryText(const CharacterList& list, const std::vector<int>& selected);
// Ctrl+Shift+C: the visible cells up to the description, each followed by a tab.
QString CellText(const ListLineModel& lines, const std::vector<int>& selected);

// The leading decimal number of a text in single precision; 0 when there is none.
float SortValue(QStringView text);

// The sort directions of the item level and artifact level columns, shared by both lists'
// headers.
class SortDirections {
public:
    // The new direction of column 5, 6 or 7 (true ascending); none for any other column.
    std::optional<bool> Flip(int column);

private:
    std::array<bool, 3> ascending_{};
};

// Sorts the watch list by the number in column 5, 6 or 7 and rebuilds its lines; other
// columns leave it as it is. Rows of equal value may change their order.
void SortWatchList(int column, bool ascending, ListLineModel& lines, CharacterList& list);

}  // namespace ListActions
