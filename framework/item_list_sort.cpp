#include "framework/item_list.h"

#include "core/collation.h"
#include "core/list_sort.h"
#include "framework/private/item_list_current.h"

int ItemNameCompare(const ItemNode* a, const ItemNode* b)
{
    return CollateCompareN(a->name, b->name, 32767);
}

void SortItemList(ItemCompare compare)
{
    ItemListState& list = g_currentItemList;
    if (compare == nullptr)
        compare = list.compare != nullptr ? list.compare : ItemNameCompare;
    bool alreadySorted = list.sorted != 0;
    if (!alreadySorted && list.count >= 2) {
        ItemNode* head = GetFirstItem();
        ItemNode* tail = GetLastItem();
        SortLinkedList(head, tail, [compare](const ItemNode* node, const ItemNode* pivot) {
            return compare(node, pivot);
        });
        SetItemListHead(head);
        SetItemListTail(tail);
    }
    list.sorted = 1;
    // A list flagged sorted is in its order already, descending ones too: turning it
    // once more would flip a descending list to ascending under the same flags.
    if (list.descending && !alreadySorted)
        ReverseItemList();
    NumberItems(1);
}
