/*
 * Keeps the rows in a vector under one mutex. A worker takes Generation() first, then the row, and
 * hands that number to ReplaceRowAtIf, which refuses it once rows may have moved. The mutex is not
 * recursive, so while holding it a method may call Holds but no public method that locks.
 */
#include "lists/CharacterList.h"

#include <algorithm>

void CharacterList::AppendRow(const CharacterRow& row) {
    std::lock_guard lock(mutex_);
    nodes_.push_back(Node{nextId_++, row});
}

void CharacterList::AppendRows(const std::vector<CharacterRow>& rows) {
    std::lock_guard lock(mutex_);
    nodes_.reserve(nodes_.size() + rows.size());
    for (const CharacterRow& row : rows) {
        nodes_.push_back(Node{nextId_++, row});
    }
}

// Closes the gaps in place, with kept as the next free position. Removing 1 and 3 from five rows
// moves row 2 to 1 and row 4 to 2, then erases the last two nodes.
void CharacterList::RemoveRowsAt(const std::vector<int>& indexes) {
    std::lock_guard lock(mutex_);
    size_t next = 0;
    size_t kept = 0;
    for (size_t index = 0; index < nodes_.size(); ++index) {
        // Passes over negative and repeated indexes, which would otherwise block the later ones.
        while (next < indexes.size() && indexes[next] < static_cast<int>(index)) {
            ++next;
        }
        if (next < indexes.size() && indexes[next] == static_cast<int>(index)) {
            ++next;
        } else {
            if (kept != index) {
                nodes_[kept] = std::move(nodes_[index]);
            }
            ++kept;
        }
    }
    // When nothing was removed the generation stays, so workers' pending writes still count.
    if (kept != nodes_.size()) {
        nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(kept), nodes_.end());
        ++generation_;
    }
}

void CharacterList::ClearRows() {
    std::lock_guard lock(mutex_);
    nodes_.clear();
    ++generation_;
}

bool CharacterList::ReplaceRowAtIf(int index, const CharacterRow& row, uint64_t generation) {
    std::lock_guard lock(mutex_);
    // Checked under the same lock as the write, so no removal can slip in between.
    if (generation != generation_ || !Holds(index)) {
        return false;
    }
    CopyRow(nodes_[static_cast<size_t>(index)].row, row);
    return true;
}

bool CharacterList::RewriteRows(const std::vector<CharacterRow>& rows) {
    std::lock_guard lock(mutex_);
    if (rows.size() != nodes_.size()) {
        return false;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        CopyRow(nodes_[i].row, rows[i]);
    }
    // The count is the same, but an index may now show another character.
    ++generation_;
    return true;
}

uint64_t CharacterList::Generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

void CharacterList::ReplaceRowAt(int index, const CharacterRow& row) {
    std::lock_guard lock(mutex_);
    if (Holds(index)) {
        CopyRow(nodes_[static_cast<size_t>(index)].row, row);
    }
}

std::optional<CharacterRow> CharacterList::RowAt(int index) const {
    std::lock_guard lock(mutex_);
    if (!Holds(index)) {
        return std::nullopt;
    }
    return nodes_[static_cast<size_t>(index)].row;
}

int CharacterList::Count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(nodes_.size());
}

std::vector<CharacterRow> CharacterList::Rows() const {
    std::lock_guard lock(mutex_);
    std::vector<CharacterRow> rows;
    rows.reserve(nodes_.size());
    for (const Node& node : nodes_) {
        rows.push_back(node.row);
    }
    return rows;
}

CharacterList::NodeId CharacterList::NodeAt(int index) const {
    std::lock_guard lock(mutex_);
    return Holds(index) ? nodes_[static_cast<size_t>(index)].id : kNoNode;
}

int CharacterList::CountRowsBetween(NodeId first, NodeId last) const {
    std::lock_guard lock(mutex_);
    auto byId = [](NodeId id) { return [id](const Node& node) { return node.id == id; }; };
    auto from = std::find_if(nodes_.begin(), nodes_.end(), byId(first));
    if (from == nodes_.end()) {
        return 0;
    }
    // The search starts at first. With ids 1 to 4, from 2 through 4 counts 3; from 3 through 1
    // does not find 1 and counts 2, up to the end.
    auto to = std::find_if(from, nodes_.end(), byId(last));
    return static_cast<int>(std::distance(from, to == nodes_.end() ? to : to + 1));
}
