/*
 * Serves guild members to Qt views from one vector of entries, whose index is the row number.
 * Colours are worked out once, in MakeEntry, so that data only reads them. Check marks live in the
 * entries and travel with them through a sort. SetEntries, CheckWhere and setData each emit
 * CheckedChanged after the change is stored, and CheckedRows and CheckedCount go through the
 * entries on each call, so there is no second tally to keep in step.
 */
#include "guild/GuildMemberModel.h"

#include "guild/GuildTexts.h"
#include "lists/ListColumns.h"
#include "lists/ListLines.h"

#include <QBrush>
#include <QColor>

#include <algorithm>
#include <numeric>

namespace {

// Unsigned, so that members without a rank sort after every ranked one.
uint32_t RankOrder(int32_t rank) {
    // Rank 3 stays 3, while the unknown rank -1 becomes 4294967295, the largest value of the type.
    return static_cast<uint32_t>(rank);
}

// A strict less-than on one column: equal cells answer false both ways round, which leaves their
// order to the stable sort. Text compares by QString's code units, not by the rules of a language.
bool Before(const GuildMemberModel::Entry& a, const GuildMemberModel::Entry& b, int column) {
    const CharacterRow& x = a.row;
    const CharacterRow& y = b.row;
    switch (column) {
        case GuildMemberModel::kRank:
            return RankOrder(a.rank) < RankOrder(b.rank);
        case GuildMemberModel::kLevel:
            return a.level < b.level;
        case GuildMemberModel::kName:
            return x.characterName < y.characterName;
        case GuildMemberModel::kRealm:
            return x.realmName < y.realmName;
        case GuildMemberModel::kClass:
            return x.className < y.className;
        case GuildMemberModel::kSpec:
            return x.specName < y.specName;
        default:
            return false;
    }
}

}  // namespace

GuildMemberModel::GuildMemberModel(bool checkable, QObject* parent)
    : QAbstractTableModel(parent), checkable_(checkable) {}

GuildMemberModel::Entry GuildMemberModel::MakeEntry(const CharacterRow& row, int32_t rank,
                                                    int32_t level, bool checked) {
    // The colours are taken from the row's description text at this moment; a row altered later
    // needs a new entry to be coloured anew.
    return {row, rank, level, checked, ColoursForDescription(DescriptionCell(row))};
}

void GuildMemberModel::SetEntries(std::vector<Entry> entries) {
    // A reset drops the views' selections and persistent indexes, so the new lines need not match
    // the old ones in number or order. The entries may change only between the two calls.
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
    emit CheckedChanged();
}

void GuildMemberModel::CheckWhere(const std::function<bool(const Entry&)>& keep) {
    for (Entry& entry : entries_) {
        entry.checked = keep(entry);
    }
    // Without entries the last row would be -1, which gives no valid index to announce. The range
    // covers the rank column alone, because no other column shows a check mark.
    if (!entries_.empty()) {
        emit dataChanged(index(0, kRank), index(rowCount() - 1, kRank), {Qt::CheckStateRole});
    }
    emit CheckedChanged();
}

std::vector<CharacterRow> GuildMemberModel::CheckedRows() const {
    std::vector<CharacterRow> rows;
    for (const Entry& entry : entries_) {
        if (entry.checked) {
            rows.push_back(entry.row);
        }
    }
    return rows;
}

int GuildMemberModel::CheckedCount() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [](const Entry& entry) { return entry.checked; }));
}

int GuildMemberModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int GuildMemberModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QString GuildMemberModel::Cell(const Entry& entry, int column) const {
    switch (column) {
        case kRank:
            return entry.rank == GuildMember::kUnknownRank ? QString()
                                                           : QString::number(entry.rank);
        case kLevel:
            return QString::number(entry.level);
        case kName:
            return entry.row.characterName;
        case kRealm:
            return entry.row.realmName;
        case kClass:
            return entry.row.className;
        case kSpec:
            return entry.row.specName;
        default:
            return {};
    }
}

QVariant GuildMemberModel::data(const QModelIndex& index, int role) const {
    // A plain index is not updated when SetEntries brings fewer lines, so its row is held against
    // the present count before the vector is read.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Entry& entry = entries_[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return Cell(entry, index.column());
        case Qt::CheckStateRole:
            // Other cells must answer with an empty value: a valid state, even Unchecked, would
            // make the view draw a check box there.
            if (checkable_ && index.column() == kRank) {
                return entry.checked ? Qt::Checked : Qt::Unchecked;
            }
            return {};
        case Qt::BackgroundRole:
            return QBrush(QColor(entry.colours.red, entry.colours.green, entry.colours.blue));
        case Qt::ForegroundRole:
            return QBrush(entry.colours.whiteText ? Qt::white : Qt::black);
        case Qt::TextAlignmentRole:
            // Combining two flags makes the whole choice a Qt::Alignment, so both branches put the
            // same type into the variant.
            return QVariant::fromValue(index.column() == kName || index.column() == kRealm
                                           ? Qt::AlignLeft | Qt::AlignVCenter
                                           : Qt::AlignCenter);
        default:
            return {};
    }
}

QVariant GuildMemberModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headings and the other roles are left to Qt, whose default heading numbers the lines
    // from 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
        case kRank:
            return QString::fromUtf8(GuildTexts::kRankHeader);
        case kLevel:
            return QString::fromUtf8(GuildTexts::kLevelHeader);
        case kName:
            return QString::fromUtf8(ListColumns::kColumns[ListColumns::kCharacter].header);
        case kRealm:
            return QString::fromUtf8(ListColumns::kColumns[ListColumns::kRealm].header);
        case kClass:
            return QString::fromUtf8(GuildTexts::kClassHeader);
        case kSpec:
            return QString::fromUtf8(GuildTexts::kSpecHeader);
        default:
            return {};
    }
}

Qt::ItemFlags GuildMemberModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // The state from data only shows the box; this flag is what lets the user toggle it.
    if (checkable_ && index.column() == kRank) {
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

bool GuildMemberModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!checkable_ || role != Qt::CheckStateRole || !index.isValid() || index.column() != kRank ||
        index.row() >= rowCount()) {
        return false;
    }
    // A partially checked state counts as unchecked. The mark is stored before the signals go out,
    // since their receivers may read it back at once.
    entries_[static_cast<size_t>(index.row())].checked =
        value.value<Qt::CheckState>() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit CheckedChanged();
    return true;
}

void GuildMemberModel::sort(int column, Qt::SortOrder order) {
    // Qt uses column -1 to ask for no sorting; the lines then stay in their present order.
    if (column < 0 || column >= kColumnCount) {
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Row numbers are sorted in place of the entries, because the persistent indexes below need to
    // know where each old row went.
    std::vector<int> moved(entries_.size());
    std::iota(moved.begin(), moved.end(), 0);
    std::stable_sort(moved.begin(), moved.end(), [this, column, order](int a, int b) {
        const Entry& x = entries_[static_cast<size_t>(a)];
        const Entry& y = entries_[static_cast<size_t>(b)];
        // Descending swaps the arguments instead of negating the result: a negated less-than would
        // put equal rows before each other, which std::stable_sort does not allow. Equal rows thus
        // keep their order in both directions, and descending by rank puts unknown ranks first.
        return order == Qt::AscendingOrder ? Before(x, y, column) : Before(y, x, column);
    });
    std::vector<Entry> sorted;
    sorted.reserve(entries_.size());
    std::vector<int> newRowOf(entries_.size());
    // The vector moved leads from new row to old, newRowOf from old to new. Levels 110, 100, 105
    // in ascending order give moved 1, 2, 0 and newRowOf 2, 0, 1.
    for (size_t at = 0; at < moved.size(); ++at) {
        sorted.push_back(std::move(entries_[static_cast<size_t>(moved[at])]));
        newRowOf[static_cast<size_t>(moved[at])] = static_cast<int>(at);
    }
    entries_ = std::move(sorted);
    // Selections and the current cell rest on persistent indexes; left alone, they would keep
    // their row numbers and mark other members. The list is fetched after layoutAboutToBeChanged,
    // since receivers may create further indexes in answer to it.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before) {
        after.push_back(index(newRowOf[static_cast<size_t>(old.row())], old.column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
