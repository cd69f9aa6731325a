#pragma once
// A hash index of rows by entry id (under the collation) and contact number, so
// that a search finds a row in its found list, the list window's list or the pool
// in constant time instead of walking up to a million rows per match.
//
// The index holds nodes, not lists: whoever moves a node between lists removes
// it from one index and adds it to the other.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/item_list.h"

class EntryRowIndex {
 public:
    void Clear();
    // Indexes every row of a stored list (or of the current list for null).
    void Build(const ItemListState* list);
    void Add(ItemNode* row);
    void Remove(ItemNode* row);
    // The first indexed row with that id and contact number, or null.
    ItemNode* Find(const char* entryId, uint16_t contactNumber) const;
    // The row Find answers, taken out of the index on the same walk (a search that
    // takes a parked row for each record it reads hashes each id once).
    ItemNode* Take(const char* entryId, uint16_t contactNumber);
    size_t Size() const { return live_; }
    // Asks the processor to fetch the slot a look-up of that id and contact number
    // starts at: a batch of look-ups into a table of a million rows otherwise waits
    // on memory at each. entryId need not end within its 24 bytes.
    void Prefetch(const char* entryId, uint16_t contactNumber) const;

 private:
    // One slot of the table: open addressing in one array, so that indexing a
    // million rows makes no allocation per row and a look-up reads one line.
    struct Slot {
        size_t hash;
        ItemNode* row;  // null: never used; kRemoved: its row was removed
    };
    static size_t Hash(const char* entryId, uint16_t contactNumber);
    // The slot of the row Find answers, or slots_.size() when none.
    size_t FindSlot(const char* entryId, uint16_t contactNumber) const;
    void Grow(size_t rows);
    std::vector<Slot> slots_;
    size_t live_ = 0;
    size_t used_ = 0;  // live and removed slots
};
