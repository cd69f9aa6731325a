#include "framework/item_list.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/collation.h"
#include "core/list_sort.h"
#include "framework/private/item_list_current.h"

int ItemNameCompare(const ItemNode* a, const ItemNode* b)
{
    return CollateCompareN(a->name, b->name, 32767);
}

void LinkItemsInOrder(ItemNode* const* nodes, size_t count)
{
    ItemNode* previous = nullptr;
    for (size_t i = 0; i < count; ++i) {
        nodes[i]->previous = previous;
        if (previous) previous->next = nodes[i];
        previous = nodes[i];
    }
    if (previous) previous->next = nullptr;
    SetItemListHead(count ? nodes[0] : nullptr);
    SetItemListTail(previous);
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
        // Sorted as an array of the nodes: walking the links pass after pass costs a
        // cache miss per node and pass on long lists. Both sorts are stable, so the
        // order is the same; the links are the fallback when there is no memory.
        std::vector<ItemNode*> nodes;
        try {
            nodes.reserve(static_cast<size_t>(list.count));
            for (ItemNode* node = head; node; node = node->next) nodes.push_back(node);
        } catch (const std::bad_alloc&) {
            nodes.clear();
        }
        if (!nodes.empty()) {
            std::stable_sort(nodes.begin(), nodes.end(), [compare](const ItemNode* a, const ItemNode* b) {
                return compare(a, b) < 0;
            });
            LinkItemsInOrder(nodes.data(), nodes.size());
        } else {
            SortLinkedList(head, tail, [compare](const ItemNode* node, const ItemNode* pivot) {
                return compare(node, pivot);
            });
            SetItemListHead(head);
            SetItemListTail(tail);
        }
    }
    list.sorted = 1;
    // A list flagged sorted is in its order already, descending ones too: turning it
    // once more would flip a descending list to ascending under the same flags.
    if (list.descending && !alreadySorted)
        ReverseItemList();
    NumberItems(1);
}
