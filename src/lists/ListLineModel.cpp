/*
 * Keeps the lines in one vector and wraps each change of it in the Qt model notifications that let
 * attached views follow: begin and end pairs for lines coming or going, dataChanged for rewritten
 * texts. Views read back through data(), which fetches the text with Cell and passes it through
 * ShownText. The vector has no lock, so these methods belong on the model's thread; only the epoch
 * is atomic. Clearing raises that epoch, which is how a line number from before the clear is
 * recognised as outdated.
 */
#include "lists/ListLineModel.h"

#include "platform/ShownText.h"

#include <algorithm>
#include <iterator>

ListLineModel::ListLineModel(QObject* parent) : QAbstractTableModel(parent) {}

QString ListLineModel::Cell(int line, int column) const {
    if (!HasLine(line) || column < 0 || column >= ListColumns::kCount) {
        return {};
    }
    return lines_[static_cast<size_t>(line)][static_cast<size_t>(column)];
}

void ListLineModel::InsertLine(int line, const LineCells& cells) {
    // Clamped before the views are told, so they and the vector use the same position. With 5
    // lines, 9 becomes 5 and adds at the end, while -1 becomes 0.
    line = std::clamp(line, 0, LineCount());
    beginInsertRows({}, line, line);
    lines_.insert(lines_.begin() + line, cells);
    endInsertRows();
}

void ListLineModel::AppendLines(std::vector<LineCells> lines) {
    if (lines.empty()) {
        return;
    }
    const int first = LineCount();
    // Qt expects the last new row itself, not the one past it: 3 lines added to 5 are rows 5 to 7.
    // An empty addition would put the last row before the first, hence the early return.
    beginInsertRows({}, first, first + static_cast<int>(lines.size()) - 1);
    lines_.insert(lines_.end(), std::make_move_iterator(lines.begin()),
                  std::make_move_iterator(lines.end()));
    endInsertRows();
}

void ListLineModel::RemoveLines(const std::vector<int>& lines) {
    std::vector<int> doomed;
    // The filter keeps the caller's ascending order, on which both the run test and the walk below
    // depend.
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(doomed),
                 [this](int line) { return HasLine(line); });
    if (doomed.empty()) {
        return;
    }
    const int first = doomed.front();
    const int last = doomed.back();
    // With ascending numbers and no repeats, the span equals the count only when there is no gap:
    // 4, 5, 6 span 3 and are 3, while 4, 6 span 3 but are 2.
    if (last - first + 1 == static_cast<int>(doomed.size())) {
        // One run of lines: the views keep their place and the lines' selection around it.
        beginRemoveRows({}, first, last);
        lines_.erase(lines_.begin() + first, lines_.begin() + last + 1);
        endRemoveRows();
        return;
    }
    // Scattered lines: every run removed on its own would cost the views a pass each.
    beginResetModel();
    size_t next = 0;
    size_t kept = 0;
    for (size_t line = 0; line < lines_.size(); ++line) {
        if (next < doomed.size() && static_cast<size_t>(doomed[next]) == line) {
            ++next;
        } else {
            lines_[kept++] = std::move(lines_[line]);
        }
    }
    lines_.resize(kept);
    endResetModel();
}

void ListLineModel::ClearLines() {
    beginResetModel();
    lines_.clear();
    // Changes queued for the model run on this same thread, so one queued before the clear meets
    // the new epoch when its turn comes and is dropped.
    ++epoch_;
    endResetModel();
}

void ListLineModel::SetCells(int line, int firstColumn, const LineCells& cells) {
    if (!HasLine(line)) {
        return;
    }
    auto& target = lines_[static_cast<size_t>(line)];
    // The source is a whole line indexed by column, not a list starting at firstColumn: from 3 on,
    // its cells 0 to 2 are never read. Only the line is checked, so firstColumn must be a valid
    // column.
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

void ListLineModel::SetColumn(int column, const std::function<QString(int)>& textOf) {
    if (column < 0 || column >= ListColumns::kCount || lines_.empty()) {
        return;
    }
    for (int line = 0; line < LineCount(); ++line) {
        lines_[static_cast<size_t>(line)][static_cast<size_t>(column)] = textOf(line);
    }
    emit dataChanged(index(0, column), index(LineCount() - 1, column));
}

void ListLineModel::RevealLine(int line) {
    if (HasLine(line)) {
        emit LineRevealed(line);
    }
}

int ListLineModel::rowCount(const QModelIndex& parent) const {
    // Qt passes a valid parent to ask for the children of a cell. A table has none, so the answer
    // there must be 0.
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
            return ShownText(Cell(index.row(), index.column()));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(
                ListColumns::kColumns[static_cast<size_t>(index.column())].alignment);
        case Qt::ToolTipRole:
            // The line is checked here so that a provider is never asked about one the model does
            // not hold.
            if (tipFor_ && HasLine(index.row())) {
                return tipFor_(index.row(), index.column());
            }
            return {};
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
