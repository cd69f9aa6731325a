#pragma once
// Shared by the files of the item list and the list window's drag copy only.

#include "framework/item_list.h"

extern ItemListState g_currentItemList;

// Copies every word but the two owner words of the destination.
void CopyItemListWords(ItemListState& to, const ItemListState& from);

// Frees a node of an item list (not its data); the list's own way, since nodes
// come from the list's slabs.
void FreeItemNode(ItemNode* node);
