#include "addressbook/list/entry_row_index.h"

#include "addressbook/list/entry_rows.h"
#include "core/collation.h"

size_t EntryRowIndex::Hash(const char* entryId, uint16_t contactNumber)
{
    // Over the mapped values, so that ids the collation calls equal meet.
    size_t hash = 1469598103934665603ull ^ contactNumber;
    for (int i = 0; i < 24 && entryId[i]; ++i) {
        hash ^= static_cast<uint8_t>(CollateValue(entryId[i]));
        hash *= 1099511628211ull;
    }
    return hash;
}

void EntryRowIndex::Build(const ItemListState* list)
{
    rows_.clear();
    if (list) {
        PushItemList();
        LoadItemListState(list);
    }
    rows_.reserve(GetItemCount());
    for (ItemNode* node = GetFirstItem(); node; node = node->next) Add(node);
    if (list) PopItemList();
}

void EntryRowIndex::Add(ItemNode* row)
{
    if (row && row->data) rows_.emplace(Hash(RowEntryId(row->data), RowContactNumber(row->data)), row);
}

void EntryRowIndex::Remove(ItemNode* row)
{
    if (!row || !row->data) return;
    auto [first, last] = rows_.equal_range(Hash(RowEntryId(row->data), RowContactNumber(row->data)));
    for (auto it = first; it != last; ++it) {
        if (it->second == row) {
            rows_.erase(it);
            return;
        }
    }
}

ItemNode* EntryRowIndex::Find(const char* entryId, uint16_t contactNumber) const
{
    auto [first, last] = rows_.equal_range(Hash(entryId, contactNumber));
    ItemNode* found = nullptr;
    for (auto it = first; it != last; ++it) {
        ItemNode* row = it->second;
        if (RowContactNumber(row->data) == contactNumber &&
            CollateCompare(RowEntryId(row->data), entryId) == 0) {
            // The earliest row in its list, as a walk would find it.
            if (!found || row->position < found->position) found = row;
        }
    }
    return found;
}
