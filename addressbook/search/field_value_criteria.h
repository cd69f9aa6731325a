#pragma once
// The value of one user-defined field criterion of a search: dialog 132 takes a
// from..to range of a date, amount or text field, dialog 133 one table value (or,
// for the owner field, one user or group). Both edit the SearchCriterion that is
// the data of an item of the criteria list, in place; the item's name labels the
// dialog. Cancelled, the criterion stays as it was.

#include <cstdint>

#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

inline constexpr int kFieldValueRangeDialog = 132;
inline constexpr int kTableValueChoiceDialog = 133;

// Controls of dialog 132: the pairs of text, date and amount fields.
inline constexpr int kRangeTextFrom = 102;
inline constexpr int kRangeDateFrom = 103;
inline constexpr int kRangeAmountFrom = 104;
inline constexpr int kRangeTextTo = 106;
inline constexpr int kRangeDateTo = 107;
inline constexpr int kRangeAmountTo = 108;
// Controls of dialog 133.
inline constexpr int kChoiceLabel = 101;
inline constexpr int kChoiceList = 102;

// 1 on OK, 0 when cancelled or when the dialog cannot be shown.
int EditFieldValueRange(HWND owner, ItemNode* item);
int ChooseTableValue(HWND owner, ItemNode* item);

// Fills a dialog's list box with the table values of a field in key order (item
// data: the value's number) and selects the one numbered `selected`. The count;
// file 10 must be open.
int FillTableValueList(HWND dialog, int listId, std::uint16_t fieldNumber, std::uint16_t selected);
