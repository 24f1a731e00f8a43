#pragma once

#include "model/CharacterRow.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

// An ordered list of rows that owns them. Line i of a list view shows row i.
// Safe for concurrent use: every operation runs under the list's own lock, and rows only
// leave the list as copies, so no caller ever holds a row that another thread destroys.
class CharacterList {
public:
    // Identifies one node for as long as it is in the list; never reused.
    using NodeId = uint64_t;
    static constexpr NodeId kNoNode = 0;

    CharacterList() = default;
    CharacterList(const CharacterList&) = delete;
    CharacterList& operator=(const CharacterList&) = delete;

    void AppendRow(const CharacterRow& row);
    void AppendRows(const std::vector<CharacterRow>& rows);
    // The indexes in ascending order without repeats, in one pass; those outside the list are
    // ignored.
    void RemoveRowsAt(const std::vector<int>& indexes);
    void ClearRows();
    void ReplaceRowAt(int index, const CharacterRow& row);
    // Only while the list has the generation given, so that a worker that read the row at
    // an index never writes it back over another row; false when it did not write.
    bool ReplaceRowAtIf(int index, const CharacterRow& row, uint64_t generation);
    // Rewrites every row in place (the nodes stay, their rows change), as a sort does; false,
    // with nothing changed, when the count differs.
    bool RewriteRows(const std::vector<CharacterRow>& rows);

    // Changes whenever rows may have moved to other indexes (removal, clearing, rewriting);
    // appending keeps it.
    uint64_t Generation() const;
    // A copy of the row; none for an index outside the list.
    std::optional<CharacterRow> RowAt(int index) const;
    int Count() const;
    std::vector<CharacterRow> Rows() const;

    NodeId NodeAt(int index) const;
    // Nodes from first through last, both included, counted from the head; 0 when first is
    // not in the list, up to the end when last does not follow first.
    int CountRowsBetween(NodeId first, NodeId last) const;

private:
    struct Node {
        NodeId id;
        CharacterRow row;
    };

    bool Holds(int index) const { return index >= 0 && index < static_cast<int>(nodes_.size()); }

    mutable std::mutex mutex_;
    std::vector<Node> nodes_;
    NodeId nextId_ = 1;
    uint64_t generation_ = 0;
};
