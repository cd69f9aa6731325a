#pragma once
// Finding duplicates: the Address Book list narrowed to the rows whose value in
// the sorting column equals another entry's. The rows that are not duplicates
// are parked in the pool, where the undo commands find them again.

#include "addressbook/list/entry_list_window.h"
#include "framework/item_list.h"

inline constexpr int kCommandFindDuplicates = 10144;

// 0 when the two rows hold the same value in the sorting column, compared as the
// sort compares it, so that equal rows are always neighbours; otherwise the sign
// of their order, or -1 when either value is empty (two blank amounts are equal).
int CompareDuplicateKey(const ItemNode* a, const ItemNode* b);

// Keeps the rows of every run of equal values that holds more than one entry:
// a company and its own contacts, which show the company's values, are one
// entry and no duplicates of each other. With rows marked only they take part,
// and the duplicates stay marked.
void FindDuplicateEntries(EntryListWindow& window);
