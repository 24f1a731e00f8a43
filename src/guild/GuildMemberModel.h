#pragma once

#include "guild/GuildMembers.h"
#include "lists/ClassColours.h"
#include "model/CharacterRow.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <vector>

// The guild import window's members, one line each, in the class colours of the character
// lists. In the checkable form the rank column carries a check box per member.
class GuildMemberModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kRank, kLevel, kName, kRealm, kClass, kSpec, kColumnCount };

    struct Entry {
        CharacterRow row;
        int32_t rank = GuildMember::kUnknownRank;
        int32_t level = 0;
        bool checked = false;
        LineColours colours;
    };

    explicit GuildMemberModel(bool checkable, QObject* parent = nullptr);

    // An entry of the row; its colours follow from it.
    static Entry MakeEntry(const CharacterRow& row, int32_t rank, int32_t level, bool checked);

    // Replaces the lines as one change.
    void SetEntries(std::vector<Entry> entries);
    // Checks the entries that keep() holds and unchecks the others, as one change.
    void CheckWhere(const std::function<bool(const Entry&)>& keep);
    // The checked rows in the order the lines show them.
    std::vector<CharacterRow> CheckedRows() const;
    int CheckedCount() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void sort(int column, Qt::SortOrder order) override;

signals:
    void CheckedChanged();

private:
    QString Cell(const Entry& entry, int column) const;

    bool checkable_;
    std::vector<Entry> entries_;
};
