#pragma once
// Shared by the files of the item list only.

#include "framework/item_list.h"

extern ItemListState g_currentItemList;

// Copies every word but the two owner words of the destination.
void CopyItemListWords(ItemListState& to, const ItemListState& from);
