#pragma once

#include "history/WeeklyTable.h"

#include <QAbstractTableModel>

#include <cstddef>
#include <optional>
#include <vector>

// The 주간 변화 window's table as a view shows it: the cells, colours and orders of a
// WeeklyTable, sorted as the view's header asks.
class WeeklyTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // A new period; the order asked for last stays.
    void SetPeriod(const RosterPeriod* period);
    // The character (its index in the period) a row of the view shows; none past the end.
    std::optional<size_t> CharacterAt(int row) const;
    // The row that shows the character; -1 when none does.
    int RowOf(size_t character) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // A column below 0 is the list's own order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    std::vector<size_t> Order() const;

    std::optional<WeeklyTable> table_;
    std::vector<size_t> order_;  // row to character
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
