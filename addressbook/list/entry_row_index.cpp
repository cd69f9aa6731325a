/*
 * Keeps an open-addressed hash table of list rows, so that a row is found by its entry id and
 * contact number without walking a list. Adding, removing and looking up hash that pair in the
 * same way and probe forward one slot at a time. A removed row leaves a marker behind, which keeps
 * the probe chains that pass over it joined; growing rehashes the live rows into a table without
 * markers. The hash is worked out from the row's own data, so a row has to leave the index before
 * its id or contact number changes.
 */
#include "addressbook/list/entry_row_index.h"

#include "addressbook/list/entry_rows.h"
#include "core/collation.h"

namespace {

// An address one alignment unit above null. It is compared with and must not be dereferenced.
ItemNode* const kRemoved = reinterpret_cast<ItemNode*>(alignof(ItemNode));

}  // namespace

size_t EntryRowIndex::Hash(const char* entryId, uint16_t contactNumber)
{
    // Over the mapped values, so that ids the collation calls equal meet.
    const uint8_t* table = GetCollationTable();
    // FNV-1a with the contact number mixed into the start value, so the contacts of one entry
    // spread over the table.
    size_t hash = 1469598103934665603ull ^ contactNumber;
    for (int i = 0; i < 24 && entryId[i]; ++i) {
        hash ^= table[static_cast<unsigned char>(entryId[i])];
        hash *= 1099511628211ull;
    }
    // The low bits pick the slot: fold the high ones in.
    return hash ^ (hash >> 29);
}

void EntryRowIndex::Clear()
{
    slots_.clear();
    slots_.shrink_to_fit();
    live_ = used_ = 0;
}

// Room for `rows` live rows at most half full; removed slots are dropped.
void EntryRowIndex::Grow(size_t rows)
{
    size_t capacity = 16;
    while (capacity < rows * 2) capacity *= 2;
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(capacity, Slot{0, nullptr});
    const size_t mask = capacity - 1;
    for (const Slot& slot : old) {
        if (!slot.row || slot.row == kRemoved) continue;
        size_t at = slot.hash & mask;
        while (slots_[at].row) at = (at + 1) & mask;
        slots_[at] = slot;
    }
    used_ = live_;
}

void EntryRowIndex::Build(const ItemListState* list)
{
    Clear();
    if (list) {
        // The current list is set aside while the stored one is walked, and comes back with
        // PopItemList.
        PushItemList();
        LoadItemListState(list);
    }
    Grow(static_cast<size_t>(GetItemCount()));
    for (ItemNode* node = GetFirstItem(); node; node = node->next) Add(node);
    if (list) PopItemList();
}

void EntryRowIndex::Add(ItemNode* row)
{
    if (!row || !row->data) return;
    // At least half the slots stay never used, which is what ends the probe loops. With 16 slots
    // and 8 used, (8 + 1) * 2 = 18 passes 16. If all 8 are live, Grow(18) makes 64 slots; if only
    // 3 are, Grow(4) makes 16 again and merely drops the markers.
    if ((used_ + 1) * 2 > slots_.size()) Grow(live_ + 1 > slots_.size() / 4 ? (live_ + 1) * 2 : live_ + 1);
    const size_t hash = Hash(RowEntryId(row->data).c_str(), RowContactNumber(row->data));
    const size_t mask = slots_.size() - 1;
    size_t at = hash & mask;
    while (slots_[at].row && slots_[at].row != kRemoved) at = (at + 1) & mask;
    // A marker that is taken over was already counted in used_.
    if (!slots_[at].row) ++used_;
    slots_[at] = Slot{hash, row};
    ++live_;
}

void EntryRowIndex::Remove(ItemNode* row)
{
    if (!row || !row->data || slots_.empty()) return;
    const size_t hash = Hash(RowEntryId(row->data).c_str(), RowContactNumber(row->data));
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask; slots_[at].row; at = (at + 1) & mask) {
        if (slots_[at].row == row) {
            slots_[at].row = kRemoved;
            --live_;
            return;
        }
    }
}

size_t EntryRowIndex::FindSlot(const char* entryId, uint16_t contactNumber) const
{
    if (slots_.empty()) return 0;
    const size_t hash = Hash(entryId, contactNumber);
    const size_t mask = slots_.size() - 1;
    size_t found = slots_.size();
    const RowIdProbe probe(entryId);
    for (size_t at = hash & mask; slots_[at].row; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.row == kRemoved || slot.hash != hash) continue;
        ItemNode* row = slot.row;
        if (RowContactNumber(row->data) == contactNumber && probe.Compare(row->data) == 0) {
            // The earliest row in its list, as a walk would find it.
            if (found == slots_.size() || row->position < slots_[found].row->position) found = at;
        }
    }
    return found;
}

void EntryRowIndex::Prefetch(const char* entryId, uint16_t contactNumber) const
{
    if (slots_.empty()) return;
    __builtin_prefetch(&slots_[Hash(entryId, contactNumber) & (slots_.size() - 1)]);
}

ItemNode* EntryRowIndex::Find(const char* entryId, uint16_t contactNumber) const
{
    const size_t at = FindSlot(entryId, contactNumber);
    return at < slots_.size() ? slots_[at].row : nullptr;
}

ItemNode* EntryRowIndex::Take(const char* entryId, uint16_t contactNumber)
{
    const size_t at = FindSlot(entryId, contactNumber);
    if (at >= slots_.size()) return nullptr;
    ItemNode* row = slots_[at].row;
    slots_[at].row = kRemoved;
    --live_;
    return row;
}
