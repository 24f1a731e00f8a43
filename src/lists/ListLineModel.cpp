#include "lists/ListLineModel.h"

ListLineModel::ListLineModel(QObject* parent) : QAbstractTableModel(parent) {}

QString ListLineModel::Cell(int line, int column) const {
    if (!HasLine(line) || column < 0 || column >= ListColumns::kCount) {
        return {};
    }
    return lines_[static_cast<size_t>(line)][static_cast<size_t>(column)];
}

void ListLineModel::InsertLine(int line, const LineCells& cells) {
    line = std::clamp(line, 0, LineCount());
    beginInsertRows({}, line, line);
    lines_.insert(lines_.begin() + line, cells);
    endInsertRows();
}

void ListLineModel::RemoveLine(int line) {
    if (!HasLine(line)) {
        return;
    }
    beginRemoveRows({}, line, line);
    lines_.erase(lines_.begin() + line);
    endRemoveRows();
}

void ListLineModel::ClearLines() {
    beginResetModel();
    lines_.clear();
    ++epoch_;
    endResetModel();
}

void ListLineModel::SetCells(int line, int firstColumn, const LineCells& cells) {
    if (!HasLine(line)) {
        return;
    }
    auto& target = lines_[static_cast<size_t>(line)];
    for (int column = firstColumn; column < ListColumns::kCount; ++column) {
        target[static_cast<size_t>(column)] = cells[static_cast<size_t>(column)];
    }
    emit dataChanged(index(line, firstColumn), index(line, ListColumns::kCount - 1));
}

void ListLineModel::SetCell(int line, int column, const QString& text) {
    if (!HasLine(line) || column < 0 || column >= ListColumns::kCount) {
        return;
    }
    lines_[static_cast<size_t>(line)][static_cast<size_t>(column)] = text;
    emit dataChanged(index(line, column), index(line, column));
}

void ListLineModel::RevealLine(int line) {
    if (HasLine(line)) {
        emit LineRevealed(line);
    }
}

int ListLineModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : LineCount();
}

int ListLineModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ListColumns::kCount;
}

QVariant ListLineModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return Cell(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(
                ListColumns::kColumns[static_cast<size_t>(index.column())].alignment);
        default:
            return {};
    }
}

QVariant ListLineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ListColumns::kCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const auto& column = ListColumns::kColumns[static_cast<size_t>(section)];
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromUtf8(column.header);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(column.alignment);
        default:
            return {};
    }
}
