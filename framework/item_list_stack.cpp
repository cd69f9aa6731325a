/*
 * Sets the current item list aside and brings it back, through a last-in, first-out stack or
 * numbered slots, so another list can be current in between.
 */
#include "framework/item_list.h"

#include "core/error_report.h"
#include "framework/private/item_list_current.h"

namespace {

// Saved states copy the list's words only, never a node: borrowing a list costs the
// same whatever its length.
ItemListState g_stack[kItemListStackDepth];
// Also the index of the next free entry: at 0, a push fills g_stack[0] and leaves 1.
int g_depth = 0;
ItemListState g_slots[kItemListSlotCount];

}  // namespace

int PushItemList()
{
    if (g_depth >= kItemListStackDepth)
        return 0;
    CopyItemListWords(g_stack[g_depth++], g_currentItemList);
    return 1;
}

int PopItemList()
{
    if (g_depth <= 0)
        return 0;
    CopyItemListWords(g_currentItemList, g_stack[--g_depth]);
    return 1;
}

int GetItemListStackDepth()
{
    return g_depth;
}

int SaveItemListToSlot(int slot)
{
    if (slot < 0 || slot >= kItemListSlotCount)
        return 0;
    CopyItemListWords(g_slots[slot], g_currentItemList);
    return 1;
}

int LoadItemListFromSlot(int slot)
{
    if (slot < 0 || slot >= kItemListSlotCount)
        return 0;
    CopyItemListWords(g_currentItemList, g_slots[slot]);
    return 1;
}

void FreeSavedItemList(ItemListState* state)
{
    if (state == nullptr)
        return;
    // On a full stack nothing is freed, since loading state would overwrite the current list with
    // no copy to restore.
    if (!PushItemList()) {
        ReportError(32772, 0, 2);
        return;
    }
    LoadItemListState(state);
    FreeItemList();
    // Writes back what the freeing left, before the pop replaces the current words.
    StoreItemListState(state);
    if (!PopItemList())
        ReportError(32773, 0, 1);
}
