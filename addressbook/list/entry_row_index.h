#pragma once
// A hash index of rows by entry id (under the collation) and contact number, so
// that a search finds a row in its found list, the list window's list or the pool
// in constant time instead of walking up to a million rows per match.
//
// The index holds nodes, not lists: whoever moves a node between lists removes
// it from one index and adds it to the other.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "framework/item_list.h"

class EntryRowIndex {
 public:
    void Clear() { rows_.clear(); }
    // Indexes every row of a stored list (or of the current list for null).
    void Build(const ItemListState* list);
    void Add(ItemNode* row);
    void Remove(ItemNode* row);
    // The first indexed row with that id and contact number, or null.
    ItemNode* Find(const char* entryId, uint16_t contactNumber) const;
    size_t Size() const { return rows_.size(); }

 private:
    static size_t Hash(const char* entryId, uint16_t contactNumber);
    std::unordered_multimap<size_t, ItemNode*> rows_;
};
