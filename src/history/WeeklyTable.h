#pragma once

#include "history/RosterPeriod.h"
#include "lists/ClassColours.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

// The 주간 변화 window's table, written out from a period: a row per character in list order,
// each cell's text, how it sorts and how it is coloured.
class WeeklyTable {
public:
    // Up is good news (a gain, new kills), Down bad (a loss), Stale a character the newest
    // run did not read.
    enum class Tone { Plain, Up, Down, Stale };

    struct Cell {
        QString text;
        // Numbers sort by value, the rest by text; a cell without either sorts last.
        std::optional<double> number;
        Tone tone = Tone::Plain;
    };

    // The name, the realm; item levels and the artifact level, each with its change; heroic
    // and mythic bosses defeated of each raid; the keystone clears; when last read.
    static int ColumnCount();
    static QString Header(int column);
    // The column of a character's name, which takes the colours of the class.
    static constexpr int kNameColumn = 0;

    explicit WeeklyTable(const RosterPeriod& period);

    int RowCount() const { return static_cast<int>(rows_.size()); }
    const Cell& At(int row, int column) const;
    // The colours of the character's line in the watch list.
    const LineColours& NameColours(int row) const { return colours_[static_cast<size_t>(row)]; }

    // The rows (characters) in the order a click on the column's header shows them; a column
    // below 0 is the list's order. Rows without a value stay last either way, and rows of
    // equal value keep the list's order.
    std::vector<size_t> Sorted(int column, bool ascending) const;

private:
    std::vector<std::vector<Cell>> rows_;
    std::vector<LineColours> colours_;
};
