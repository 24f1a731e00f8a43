/*
 * Presents a WeeklyTable through Qt's item model interface. The table keeps the list's order, and
 * order_ translates a view row into the character's row in it. SetPeriod replaces the table inside
 * a model reset, while sort only works out order_ anew and moves the view's persistent indexes
 * along.
 */
#include "history/WeeklyTableModel.h"

#include <QColor>

#include <algorithm>

namespace {

QColor ToneColour(WeeklyTable::Tone tone) {
    switch (tone) {
        case WeeklyTable::Tone::Up:
            return QColor(0, 140, 60);
        case WeeklyTable::Tone::Down:
            return QColor(210, 30, 30);
        case WeeklyTable::Tone::Stale:
            return QColor(176, 96, 0);
        case WeeklyTable::Tone::Plain:
            break;
    }
    return QColor(Qt::black);
}

}  // namespace

// The table is written out during the call and the pointer is not kept; a null period empties the
// model.
void WeeklyTableModel::SetPeriod(const RosterPeriod* period) {
    beginResetModel();
    if (period != nullptr) {
        table_.emplace(*period);
    } else {
        table_.reset();
    }
    // Has to follow the change of table_, which Order() reads.
    order_ = Order();
    endResetModel();
}

std::optional<size_t> WeeklyTableModel::CharacterAt(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= order_.size()) {
        return std::nullopt;
    }
    return order_[static_cast<size_t>(row)];
}

int WeeklyTableModel::RowOf(size_t character) const {
    const auto found = std::find(order_.begin(), order_.end(), character);
    return found == order_.end() ? -1 : static_cast<int>(found - order_.begin());
}

// A flat table has no rows under a cell, hence 0 for a valid parent.
int WeeklyTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int WeeklyTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : WeeklyTable::ColumnCount();
}

QVariant WeeklyTableModel::data(const QModelIndex& index, int role) const {
    // An invalid index has row -1, for which CharacterAt gives none.
    const std::optional<size_t> character = CharacterAt(index.row());
    if (!table_ || !character) {
        return {};
    }
    // From here on the row is the table's, not the view's.
    const int row = static_cast<int>(*character);
    const bool name = index.column() == WeeklyTable::kNameColumn;
    switch (role) {
        case Qt::DisplayRole:
            return table_->At(row, index.column()).text;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        case Qt::BackgroundRole:
            if (name) {
                const LineColours& colours = table_->NameColours(row);
                return QColor(colours.red, colours.green, colours.blue);
            }
            return {};
        case Qt::ForegroundRole:
            if (name) {
                return QColor(table_->NameColours(row).whiteText ? Qt::white : Qt::black);
            }
            return ToneColour(table_->At(row, index.column()).tone);
        default:
            return {};
    }
}

QVariant WeeklyTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= WeeklyTable::ColumnCount()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return WeeklyTable::Header(section);
}

void WeeklyTableModel::sort(int column, Qt::SortOrder order) {
    // Kept even while there is no table, so that the next period opens in this order. A column
    // past the end falls back to the list's order.
    sortColumn_ = column < WeeklyTable::ColumnCount() ? column : -1;
    sortOrder_ = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes still hold the old view rows, so the old order is needed to find their
    // characters. If character 5 moves from row 0 to row 3, its index moves from 0 to 3.
    const std::vector<size_t> before = order_;
    order_ = Order();
    // The selection follows its characters to their new rows.
    QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    for (const QModelIndex& index : from) {
        to << createIndex(RowOf(before[static_cast<size_t>(index.row())]), index.column());
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Without a table the order is empty, which also makes rowCount 0.
std::vector<size_t> WeeklyTableModel::Order() const {
    return table_ ? table_->Sorted(sortColumn_, sortOrder_ == Qt::AscendingOrder)
                  : std::vector<size_t>{};
}
