#include "framework/list_busy.h"

#include "core/busy_windows.h"
#include "core/checked_format.h"
#include "core/text_store.h"
#include "framework/item_list.h"
#include "framework/list_window.h"

namespace {

constexpr int kSortBusyKind = 1;
constexpr int kFoundBusyKind = 2;
constexpr int kRefreshBusyKind = 5;
constexpr int kSortPeriod = 50;
constexpr int kRefreshPeriod = 50;
constexpr int kSortedCountText = 395;
constexpr int kFoundCountText = 397;

void ShowCount(int text, long count)
{
    SetBusyText(4, FormatText(GetText(text), count).c_str());
}

// A message for the list arrives while the work holds its rows: the window takes
// them before it paints.
// The window's current row while the work holds the list, or the first row when
// the work has deleted it.
ItemNode* CurrentRowStillListed(const ListWindowData& data)
{
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        if (node == data.current) return node;
    return GetFirstItem();
}

void GiveListItsRows(HWND list, bool toFirstRow)
{
    ListWindowData* data = GetListWindowData(list);
    if (!data) return;
    StoreListWindowList(list);
    if (toFirstRow) ResetListWindowView(list, GetFirstItem(), true, false);
    else ResetListWindowTop(list, CurrentRowStillListed(*data), true, false);
}

}  // namespace

int BeginSortBusy(HWND owner)
{
    return BeginBusy(owner, [](int code, HWND list, int32_t) {
        if (code == kBusyStep) ShowCount(kSortedCountText, GetItemCount());
        else if (code == kBusyListMessage) GiveListItsRows(list, true);
    }, kSortPeriod, kSortBusyKind);
}

int BeginFoundBusy(HWND owner)
{
    return BeginBusy(owner, [](int code, HWND list, int32_t value) {
        if (code == kBusyStep) ShowCount(kFoundCountText, value);
        else if (code == kBusyListMessage) GiveListItsRows(list, false);
    }, 0, kFoundBusyKind);
}

int BeginRefreshBusy(HWND owner)
{
    return BeginBusy(owner, [](int code, HWND list, int32_t) {
        if (code == kBusyListMessage) GiveListItsRows(list, false);
    }, kRefreshPeriod, kRefreshBusyKind);
}
