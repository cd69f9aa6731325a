/*
 * Wraps one list window in a dialog control and routes messages both ways. ListHostProc creates
 * the list and sorts incoming list messages into two groups: SettingMessage changes how the list
 * behaves, while OwnListMessage reads or changes its rows between a push and a pop of the item
 * list stack. Both load the window's list state first, and a change made to the loaded list must
 * be stored back before the function returns. Notifications from the list go to the host's parent
 * under the host's control id.
 */
#include "framework/list_host.h"

#include "core/error_report.h"
#include "core/help_context.h"
#include "core/memory.h"
#include "framework/window_table.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_messages.h"

#include <QWidget>

#include <cstring>

namespace {

constexpr UINT kHostListStyle = 0x1;
// The sum of the dialog codes for arrow keys (1) and characters (128); Tab is not among the keys
// claimed.
constexpr LRESULT kArrowsAndCharacters = 129;
constexpr WPARAM kHelpKey = 0x70;  // F1

// The first child counts as the list, because CreateListWindow makes the list before its header.
// The result is null until WM_CREATE has run.
HWND HostList(HWND host)
{
    return GetFirstChildWindow(host);
}

// The focus to the tab item after (or before) the host in its dialog.
void FocusNextTabItem(HWND host, bool previous)
{
    QWidget* self = host.widget();
    if (!self)
        return;
    QWidget* widget = self;
    // The focus chain is a ring, so the walk normally ends on coming back to the host; the bound
    // of 1000 steps stops it if that never happens.
    for (int guard = 0; guard < 1000; ++guard) {
        widget = previous ? widget->previousInFocusChain() : widget->nextInFocusChain();
        if (!widget || widget == self)
            return;
        // Widgets inside the host are passed over, since the list itself can take the focus and
        // the walk would otherwise stop within the control it is meant to leave.
        if (self->isAncestorOf(widget) || !widget->isEnabled() || !widget->isVisible() ||
            !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        widget->setFocus(previous ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return;
    }
}

// A negative position, such as a -1 that stands for "none", gives null without a lookup.
ItemNode* NodeAt(int position)
{
    return position < 0 ? nullptr : GetItemAt(position);
}

// Makes the node at the position current and brings it into view. A position without a node leaves
// both the current node and the view as they were.
void ShowAt(HWND list, ListWindowData* data, int position)
{
    if (ItemNode* node = NodeAt(position)) {
        data->current = node;
        StoreListWindowList(list);
        ResetListWindowTop(list, node, true, true);
    }
}

// The messages carried out on the host's own list, with the caller's list kept.
LRESULT OwnListMessage(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Replaces the current item list, so the caller must have pushed its own list before and must
    // pop it afterwards, also when this returns -1.
    ListWindowData* data = LoadListWindowList(list);
    if (!data)
        return -1;
    const int position = static_cast<int>(wParam);
    switch (message) {
    case kHostAppend:
    case kHostAppend2: {
        ItemNode* node = AppendItem("", reinterpret_cast<void*>(lParam));
        StoreListWindowList(list);
        return node ? GetItemIndex(node) : -1;
    }
    case kHostCurrentPosition:
    case kHostCurrentPosition2: return data->current ? GetItemIndex(data->current) : 0;
    case kHostDataAt: {
        ItemNode* node = NodeAt(position);
        return node ? reinterpret_cast<LRESULT>(static_cast<void*>(node->data)) : -1;
    }
    case kHostFreeAll:
        FreeItemList();
        // The current and top pointers refer to nodes just freed, so they are cleared before the
        // view is reset and could follow them.
        data->current = nullptr;
        data->topNode = nullptr;
        StoreListWindowList(list);
        ResetListWindowView(list, GetFirstItem(), true, false);
        return 0;
    case kHostMarkedCount: return CountMarkedItems();
    case kHostCount: return GetItemCount();
    case kHostIsMarked: {
        ItemNode* node = NodeAt(position);
        return node ? (node->flags & kItemMarked ? 1 : 0) : -1;
    }
    case kHostSetColumnCount:
        SetListColumnCount(list, position);
        // A single column has no neighbour to share the width with, so resizing is turned on from
        // two columns up.
        data->columnsResizable = position > 1 ? 1 : 0;
        return 0;
    case kHostShowFromFirst: ResetListWindowView(list, GetFirstItem(), true, false); return 0;
    case kHostSetProperty:
    case kHostSetProperty2: SetListWindowProperty(list, position, 0, lParam, 0); return 0;
    case kHostRebuildBrushes:
        RebuildListBrushes(list);
        RepaintListWindow(list, false);
        return 0;
    case kHostSortColumn: return GetItemSortColumn();
    case kHostGetHeading: {
        std::string heading;
        char* buffer = reinterpret_cast<char*>(lParam);
        if (buffer && GetListColumnHeading(list, position, &heading)) {
            // strncpy writes no terminator when the heading fills the space, so the last byte is
            // set by hand. With a null buffer or an unknown column nothing is written, and the
            // answer is still 0.
            std::strncpy(buffer, heading.c_str(), sizeof(ListColumn::heading) - 1);
            buffer[sizeof(ListColumn::heading) - 1] = '\0';
        }
        return 0;
    }
    case kHostSetHeading: SetListColumnHeading(list, position, reinterpret_cast<const char*>(lParam), true); return 0;
    case kHostColumnWidth: return GetListColumnWidthPx(list, position);
    case kHostSetColumnWidth:
        // SetListColumnWidth takes characters, so the pixels are divided as a double: 100 pixels
        // at 8 a character give 12.5, which turns back into 100. Integer division would give 12
        // and lose 4 pixels.
        SetListColumnWidth(list, position, static_cast<double>(lParam) / data->charWidth, true);
        return 0;
    case kHostRowHeight: return data->rowHeight;
    case kHostSetRowHeight:
        // The height is taken in pixels as given, and the scroll range depends on it, so the range
        // is recomputed before the repaint.
        data->rowHeight = position;
        RecomputeListScroll(list);
        RepaintListWindow(list, false);
        return 0;
    case kHostCharWidth: return data->charWidth;
    case kHostLineHeight: return data->lineHeight;
    case kHostRowLines: return GetListRowLines(list);
    case kHostSetRowLines:
        SetListRowLines(list, position);
        RecomputeListScroll(list);
        RepaintListWindow(list, false);
        return 0;
    case kHostSort:
        // Dropping the sorted mark makes the list count as unsorted when SortItemList runs. The
        // window is not redrawn here.
        SetItemListSorted(0);
        SortItemList();
        StoreListWindowList(list);
        return 0;
    case kHostShowAt:
    case kHostShowAt2: ShowAt(list, data, position); return 0;
    case kHostDeleteAt: {
        ItemNode* node = NodeAt(position);
        if (!node)
            return -1;
        // The top pointer must not outlive its node, so it is cleared before the deletion.
        if (data->topNode == node)
            data->topNode = nullptr;
        ItemNode* follower = DeleteItem(node);
        data->current = follower;
        StoreListWindowList(list);
        // The node that DeleteItem returns becomes current; when there is none, the view starts
        // from the first item instead.
        ResetListWindowTop(list, follower ? follower : GetFirstItem(), true, false);
        return GetItemCount();
    }
    case kHostMark: {
        // Just the value 1 marks; any other wParam unmarks. The case does not repaint the window.
        const bool mark = wParam == 1;
        if (lParam == -1) {
            mark ? MarkAllItems() : UnmarkAllItems();
            return 0;
        }
        ItemNode* node = NodeAt(static_cast<int>(lParam));
        if (!node)
            return -1;
        node->flags = mark ? node->flags | kItemMarked : node->flags & ~kItemMarked;
        return 0;
    }
    case kHostShowFromCurrent:
        ResetListWindowView(list, data->current ? data->current : GetFirstItem(), true, false);
        return 0;
    case kHostRebuildFont: CreateListFont(list, true); return 0;
    case kHostRowsPerPage: return data->pageRows;
    default: return 0;
    }
}

// Decides whether ListHostProc saves the caller's list around a message. A new settings message
// must be added to the false cases, or it would be run by OwnListMessage, whose default answers 0
// without doing anything. The number 1090 is a gap in the range.
bool IsOwnListMessage(UINT message)
{
    switch (message) {
    case kHostSetRowPainter:
    case kHostSetCompare:
    case kHostSetTypeAheadCompare:
    case kHostSetOptions:
    case kHostSetEventProc:
    case kHostSetRightClickHandler:
    case kHostSetColumnOffsetHook:
    case kHostSetFreeCallback: return false;
    default: return message >= kHostAppend && message <= kHostRowsPerPage && message != 1090;
    }
}

// The settings messages: the host's list is loaded and stays the current list.
LRESULT SettingMessage(HWND list, UINT message, LPARAM lParam)
{
    ListWindowData* data = LoadListWindowList(list);
    if (!data)
        return 0;
    switch (message) {
    case kHostSetRowPainter: data->list.ownerWord1 = static_cast<std::uintptr_t>(lParam); break;
    case kHostSetCompare:
        // The compare is set on the current list and reaches the window's data through the store
        // that follows. The row painter and event procedure are written to that data directly and
        // need no store.
        SetItemListCompare(reinterpret_cast<ItemCompare>(lParam));
        StoreListWindowList(list);
        break;
    case kHostSetTypeAheadCompare:
        SetItemTypeAheadCompare(reinterpret_cast<ItemTypeAheadCompare>(lParam));
        StoreListWindowList(list);
        break;
    case kHostSetOptions: SetListWindowOptions(list, static_cast<std::uint32_t>(lParam)); break;
    case kHostSetEventProc: data->list.ownerWord2 = static_cast<std::uintptr_t>(lParam); break;
    case kHostSetRightClickHandler:
        SetListRightClickHandler(list, reinterpret_cast<ListRightClickHandler>(lParam));
        break;
    case kHostSetColumnOffsetHook: SetListColumnOffsetHook(list, reinterpret_cast<ListColumnOffsetHook>(lParam)); break;
    case kHostSetFreeCallback:
        SetItemFreeCallback(reinterpret_cast<ItemFreeCallback>(lParam));
        StoreListWindowList(list);
        break;
    default: break;
    }
    return 0;
}

}  // namespace

LRESULT ListHostProc(HWND host, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND list = HostList(host);
    switch (message) {
    case WM_CREATE: {
        // CreateListWindow adopts whatever item list is current. Without this reset the new
        // control would take over rows its caller had loaded.
        ResetItemList();
        ListWindowCreation creation;
        creation.headerLines = 1;
        creation.initialLines = 1;
        creation.columnCount = 1;
        creation.controlId = GetDlgCtrlID(host);
        creation.extraStyle = kListInDialogStyle | kHostListStyle;
        return CreateListWindow(host, creation) ? 0 : -1;
    }
    case WM_SIZE:
        if (list)
            LayoutListWindow(host, LOWORD(lParam), HIWORD(lParam), 0);
        return DefWindowProc(host, message, wParam, lParam);
    case WM_SETFOCUS:
        if (list)
            SetFocus(list);
        return DefWindowProc(host, message, wParam, lParam);
    // Answering 1 reports the background as erased; the header and list are laid out over the
    // whole client area.
    case WM_ERASEBKGND: return 1;
    case WM_NEXTDLGCTL:
        FocusNextTabItem(host, wParam == 1);
        return DefWindowProc(host, message, wParam, lParam);
    case WM_GETDLGCODE: return kArrowsAndCharacters;
    case WM_COMMAND:
        // Commands from the list are sent on with their notification code, but with the host's id
        // and handle, so the dialog sees one control.
        if (list && HandleFromParam(lParam) == list)
            return SendCommand(GetParent(host), GetDlgCtrlID(host), HIWORD(wParam), host);
        return DefWindowProc(host, message, wParam, lParam);
    case WM_LIST_EVENT: return SendCommand(GetParent(host), GetDlgCtrlID(host), 1, host);
    case WM_ENTRY_LIST_EVENT:
    case WM_LIST_ROW_HEIGHT_CHANGED:
    case WM_LIST_LEFT_BUTTON:
    case WM_LIST_RIGHT_BUTTON:
    case WM_ACTIVATE_DATA_WINDOW: return SendMessage(GetParent(host), message, wParam, lParam);
    case WM_LIST_KEY:
        // GetKeyState is negative while a key is down, so this is F1 with neither Ctrl nor Shift;
        // other combinations go to the parent like any key.
        if (wParam == kHelpKey && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_SHIFT) >= 0) {
            PostHelpCommand();
            return 0;
        }
        return SendMessage(GetParent(host), message, wParam, lParam);
    default: break;
    }
    if (!list || (message < kHostAppend || message > kHostSetFreeCallback || message == 1090))
        return DefWindowProc(host, message, wParam, lParam);
    if (!IsOwnListMessage(message))
        return SettingMessage(list, message, lParam);
    if (!PushItemList()) {
        ReportError(32772, 0, 2);
        // An append hands its block over; refused here, nobody else would free it.
        if (message == kHostAppend || message == kHostAppend2)
            FreeMemory(reinterpret_cast<void*>(lParam));
        return -1;
    }
    const LRESULT result = OwnListMessage(list, message, wParam, lParam);
    // Each successful push is matched by one pop, whatever the message answered.
    if (!PopItemList())
        ReportError(32773, 0, 1);
    return result;
}

bool RegisterListHostClass()
{
    // The list classes come first, because the host's WM_CREATE makes a window of them.
    if (!RegisterListWindowClasses())
        return false;
    WNDCLASS host;
    if (GetClassInfo(kListHostClass, &host))
        return true;
    host.lpszClassName = kListHostClass;
    host.lpfnWndProc = &ListHostProc;
    return RegisterClass(host);
}
