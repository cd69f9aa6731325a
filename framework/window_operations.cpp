/*
 * Opens data windows in the MDI area, checks rights, works on the item lists behind list windows,
 * passes dragged rows to the window under the pointer, and places windows and paints frames. Most
 * list work shares one current list: the caller's is pushed, the window's list is loaded and used,
 * then the caller's is popped back. Drag functions find their target by screen point and talk to
 * it only through messages. Rights, the active view and view kinds come from framework seams; an
 * unset seam means refusal, no window or kind -1.
 */
#include "framework/window_operations.h"

#include "core/error_report.h"
#include "core/text_store.h"
#include "core/window_placement.h"
#include "framework/entry_row_head.h"
#include "framework/framework_seams.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/frames.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <cstring>

namespace {

// Relies on the placement constants being consecutive, as does the value name computed from them
// in ComputeDataWindowLayout.
bool IsRightsPlacement(int id)
{
    return id >= kPlacementAddressBook && id <= kPlacementDocuments;
}

// Runs work with the caller's current list kept (errors 32772 and 32773).
template <class Work>
bool WithListKept(Work work)
{
    // If the list cannot be saved, work is not run at all, since loading another list would lose
    // the caller's.
    if (!PushItemList()) {
        ReportError(32772, 0, 2);
        return false;
    }
    // A return inside work leaves only the lambda, so the pop below still happens.
    work();
    if (!PopItemList())
        ReportError(32773, 0, 1);
    return true;
}

// Null when there is no seam or no active view.
HWND ActiveListWindow()
{
    const auto& active = GetFrameworkSeams().activeDataView;
    HWND view = active ? active() : HWND();
    return view ? GetViewListChild(view) : HWND();
}

}  // namespace

// --- Data windows -------------------------------------------------------------------

bool ComputeDataWindowLayout(int placementId, int clientWidth, int clientHeight, int toolHeight,
                             bool onlyWhenSaved, bool activeMaximised, DataWindowLayout* layout)
{
    // The right is checked before the saved placement is read, so a refusal leaves the layout
    // untouched.
    if (IsRightsPlacement(placementId)) {
        const auto& mayOpen = GetFrameworkSeams().mayOpenDataWindow;
        if (!mayOpen || !mayOpen(placementId))
            return false;
    }
    // The first rights placement is stored under 910, the third under 912; other placements use
    // their own id as the name.
    const int valueName = IsRightsPlacement(placementId) ? 910 + (placementId - kPlacementAddressBook) : placementId;
    // The defaults mark what was not saved, so a missing coordinate can be told from a real 0.
    std::int32_t show = 1, left = kPlacementUnset, top = kPlacementUnset, height = kPlacementUnset,
                 width = kPlacementUnset;
    ReadWindowPlacement(valueName, &show, &left, &top, &height, &width, nullptr, nullptr);
    // A zero or negative show state means not to open when only saved windows are wanted;
    // otherwise just its sign is dropped, so -3 counts as 3.
    if (onlyWhenSaved && show <= 0)
        return false;
    show = show < 0 ? -show : show;
    *layout = DataWindowLayout{};
    layout->show = show;
    // One missing value discards all four, as a partial rectangle cannot be placed.
    const bool unset = left == kPlacementUnset || top == kPlacementUnset || height == kPlacementUnset ||
                       width == kPlacementUnset;
    if (!unset) {
        layout->left = left;
        layout->top = top;
        layout->width = width;
        layout->height = height;
        layout->placed = true;
    } else if (IsRightsPlacement(placementId)) {
        // The height is the remainder and not a second half, so no pixel is lost: 499 available
        // gives top 249 and height 250. Placements outside the rights range get no default and
        // stay unplaced.
        const int available = clientHeight - toolHeight;
        layout->top = available / 2;
        layout->height = available - available / 2;
        layout->width = clientWidth / 2;
        layout->left = placementId <= kPlacementUserFields ? 0 : clientWidth / 2;
        layout->placed = true;
    }
    layout->minimised = show == 2;
    // Both flags can be set, when a window saved as minimised opens beside a maximised one;
    // CreateDataWindow lets minimised win. With onlyWhenSaved a saved state of 3 does not
    // maximise.
    layout->maximised = (!onlyWhenSaved && activeMaximised) || (!onlyWhenSaved && show == 3);
    return true;
}

CMDIChildWnd* CreateDataWindow(HWND /*unused*/, QMdiArea* mdiClient, int placementId,
                               const std::function<CMDIChildWnd*()>& makeFrame, int titleText, bool onlyWhenSaved)
{
    if (mdiClient == nullptr || !makeFrame)
        return nullptr;
    // Read before the new frame is added, because adding it can change which window is active.
    const QMdiSubWindow* active = mdiClient->activeSubWindow();
    const bool activeMaximised = active != nullptr && active->isMaximized();
    DataWindowLayout layout;
    // A hidden area (a program started for a client) lays its viewport out only
    // when shown; its own size is already right.
    const QSize room = mdiClient->isVisible() ? mdiClient->viewport()->size() : mdiClient->size();
    // Decides whether to open at all, so it precedes makeFrame and a refusal leaves nothing to
    // destroy.
    if (!ComputeDataWindowLayout(placementId, room.width(), room.height(), 0,
                                 onlyWhenSaved, activeMaximised, &layout))
        return nullptr;
    CMDIChildWnd* frame = makeFrame();
    if (frame == nullptr)
        return nullptr;
    frame->setWindowTitle(AnsiToQString(GetText(titleText)));
    mdiClient->addSubWindow(frame);
    // Placed before it is shown, so it does not first appear elsewhere. Without a placement the
    // area chooses.
    if (layout.placed)
        frame->setGeometry(layout.left, layout.top, layout.width, layout.height);
    if (layout.minimised)
        frame->showMinimized();
    else if (layout.maximised)
        frame->showMaximized();
    else
        frame->show();
    return frame;
}

bool CheckWindowRight(int command)
{
    if (command != 33047 && command != 33048)
        return false;
    // Which rights word governs the active window; several kinds can share one.
    int word = -1;
    switch (GetActiveWindowKind()) {
    case kKindAddressBook:
    case kKindContacts:
    case kKindRelatedEntries: word = 0; break;
    case kKindUserFields: word = 1; break;
    case kKindNotes: word = 3; break;
    case kKindDocuments: word = 5; break;
    case kKindOpportunities: word = 4; break;
    // Kinds without a rights word are allowed before the seam is even looked at.
    default: return true;
    }
    const auto& rights = GetFrameworkSeams().rightsWord;
    if (!rights)
        return false;
    // Command 33047 needs bit 0x2 and 33048 bit 0x8, so a word of 0x2 allows the first and refuses
    // the second.
    const unsigned bits = rights(word);
    if (command == 33048)
        return (bits & 0x8) != 0;
    // User fields need a second word too: 0x2 in word 1 is not enough while bit 0x1 of word 2 is
    // clear.
    if (GetActiveWindowKind() == kKindUserFields)
        return (bits & 0x2) != 0 && (rights(2) & 0x1) != 0;
    return (bits & 0x2) != 0;
}

// --- Lists of the data windows -------------------------------------------------------------

bool HasMarkedEntriesInWindow(int* count, HWND list)
{
    // Stays false if the list cannot be saved or loaded, and then count is not written. The count
    // is of all items, not just the marked ones.
    bool marked = false;
    HWND target = list ? list : ActiveListWindow();
    WithListKept([&] {
        if (LoadListWindowList(target) == nullptr)
            return;
        marked = HasMarkedItems() != 0;
        if (count != nullptr)
            *count = GetItemCount();
    });
    return marked;
}

bool HasMarkedAddressBookEntries(int* count)
{
    HWND book = GetKindListWindow(kKindAddressBook);
    // Must be caught here: a null handle passed on would mean the active list window, and another
    // window's marks would be reported.
    if (!book) {
        if (count != nullptr)
            *count = 0;
        return false;
    }
    return HasMarkedEntriesInWindow(count, book);
}

// Unlike its neighbours it does not push the caller's list first.
ItemNode** BindActiveListWindow(HWND list)
{
    return BindListWindowList(list ? list : ActiveListWindow());
}

namespace {

void EmptyListWindowList(HWND list, bool resetSort)
{
    // Gives up without a report, unlike WithListKept, and the window keeps its entries.
    if (!PushItemList())
        return;
    if (ListWindowData* data = LoadListWindowList(list)) {
        FreeItemList();
        if (resetSort)
            SetItemSortColumn(0);
        // These point at nodes just freed, so they are cleared before the data is stored and the
        // view is reset.
        data->current = nullptr;
        data->topNode = nullptr;
        data->typeAheadNode = nullptr;
        // Has to come before the pop, while the emptied list is still the current one.
        StoreListWindowList(list);
        ResetListWindowView(list, nullptr, true, false);
    }
    if (!PopItemList())
        ReportError(32773, 0, 1);
}

}  // namespace

// Also returns the sort column to 0, whereas ShowListWindowEmpty keeps the sorting for the next
// filling.
void ClearListWindow(HWND list) { EmptyListWindowList(list, true); }

void ShowListWindowEmpty(HWND list) { EmptyListWindowList(list, false); }

ItemNode* FindSameEntryInList(HWND list, const ItemNode* node)
{
    if (node == nullptr || node->data == nullptr)
        return nullptr;
    // The same id text, byte for byte, and contact number.
    const RowIdText wanted = RowEntryId(node->data);
    const std::uint16_t contact = RowContactNumber(node->data);
    // Built once from the wanted id and then tried on each row. The contact number is compared
    // first, so rows of another contact skip the text comparison.
    const RowIdProbe probe(wanted);
    ItemNode* found = nullptr;
    WithListKept([&] {
        if (LoadListWindowList(list) == nullptr)
            return;
        for (ItemNode* n = GetFirstItem(); n != nullptr; n = n->next) {
            const void* block = n->data;
            if (block != nullptr && RowContactNumber(block) == contact && probe.Same(block)) {
                found = n;
                break;
            }
        }
    });
    return found;
}

// --- Drag and drop ----------------------------------------------------------------------------

int GetDragSourceKind(HWND window)
{
    const auto& viewKind = GetFrameworkSeams().viewKindOf;
    return viewKind ? viewKind(window) : -1;
}

namespace {

// The client point is written only when a window is found, so callers test the result before using
// it.
HWND TargetUnder(POINT screen, POINT* client)
{
    HWND target = WindowFromPoint(screen);
    if (!target)
        return {};
    *client = screen;
    ScreenToClient(target, client);
    return target;
}

}  // namespace

// Gives 0 both when no window is there and when the target declines. The point is sent in the
// target's client coordinates.
LRESULT QueryDropTarget(HWND source, POINT screen)
{
    POINT client{};
    HWND target = TargetUnder(screen, &client);
    if (!target)
        return 0;
    return SendMessage(target, WM_DRAG_QUERY_DROP, static_cast<WPARAM>(HandleToParam(source)),
                       MAKELPARAM(client.x, client.y));
}

bool DropOnTarget(HWND source, POINT screen)
{
    POINT client{};
    HWND target = TargetUnder(screen, &client);
    if (!target)
        return false;
    // The target is asked again at the final point, as it may differ from the last one queried.
    // The query is sent because its answer is needed; the drop is posted, so this function returns
    // without waiting for it to be handled.
    if (SendMessage(target, WM_DRAG_QUERY_DROP, static_cast<WPARAM>(HandleToParam(source)),
                    MAKELPARAM(client.x, client.y)) != 0)
        PostMessage(target, WM_DRAG_DROP, 0, MAKELPARAM(client.x, client.y));
    // Says that a window was found, not that it took the drop.
    return true;
}

HCURSOR QueryDropCursor(HWND source, POINT screen)
{
    POINT client{};
    HWND target = TargetUnder(screen, &client);
    if (!target)
        return nullptr;
    return reinterpret_cast<HCURSOR>(SendMessage(target, WM_DRAG_QUERY_CURSOR,
                                                 static_cast<WPARAM>(HandleToParam(source)),
                                                 MAKELPARAM(client.x, client.y)));
}

// --- Windows and painting ----------------------------------------------------------------------

int CenteredWindowLeft(int screenWidth, int windowWidth)
{
    // Adding 4 before the division rounds to the nearest multiple of 8: 362 becomes 360, 366
    // becomes 368.
    return ((screenWidth - windowWidth) / 2 + 4) / 8 * 8;
}

void CenterWindowOnScreen(HWND window)
{
    RECT rect{};
    if (!GetWindowRect(window, &rect))
        return;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // Only the left edge is snapped to 8 pixels; the top is plain halving.
    MoveWindow(window, CenteredWindowLeft(GetSystemMetrics(SM_CXSCREEN), width),
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, false);
}

void MoveWindowToOrigin(HWND window)
{
    RECT rect{};
    if (GetWindowRect(window, &rect))
        MoveWindow(window, 0, 0, rect.right - rect.left, rect.bottom - rect.top, true);
}

namespace {

// The right and bottom edges are excluded, as FillRect does, so a one pixel line needs right =
// left + 1. The brush is deleted on each call, or every line would leak a GDI object.
void Line(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    RECT rect{left, top, right, bottom};
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

}  // namespace

// Paints two nested one pixel rings. Raised, the outer ring is light at top left and frame
// coloured at bottom right, with dark inside the bottom right; pressed swaps the outer colours and
// moves dark inside the top left.
void Draw3dFrame(HDC dc, const RECT& r, bool pressed, COLORREF /*face*/, COLORREF light, COLORREF dark)
{
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    const COLORREF topLeft = pressed ? frame : light;
    const COLORREF bottomRight = pressed ? light : frame;
    Line(dc, r.left, r.top, r.right, r.top + 1, topLeft);
    Line(dc, r.left, r.top, r.left + 1, r.bottom, topLeft);
    // Drawn after the top and left lines, so the corners they share take the bottom right colour.
    Line(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
    Line(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
    if (pressed) {
        Line(dc, r.left + 1, r.top + 1, r.right - 1, r.top + 2, dark);
        Line(dc, r.left + 1, r.top + 1, r.left + 2, r.bottom - 1, dark);
    } else {
        Line(dc, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1, dark);
        Line(dc, r.right - 2, r.top + 1, r.right - 1, r.bottom - 1, dark);
    }
}

void DrawEtchedLine(HDC dc, const RECT& shadow, const RECT& highlight)
{
    // System colour brushes belong to the system and are not deleted, unlike the one in Line.
    FillRect(dc, &shadow, GetSysColorBrush(COLOR_BTNSHADOW));
    FillRect(dc, &highlight, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
}

bool FitBitmapSize(int width, int height, int limitWidth, int limitHeight, RECT* rect, int maxWidth, int maxHeight)
{
    // Both sides must exceed their limits, and then only the width doubles. A 40 by 30 bitmap with
    // limits 32 and 24 becomes 80 by 30, and a maxWidth of 64 cuts that to 64 by 30.
    const bool scale = width > limitWidth && height > limitHeight;
    int w = scale ? 2 * width : width;
    int h = height;
    // A maximum of -1 means no maximum.
    if (maxWidth != -1 && w > maxWidth)
        w = maxWidth;
    if (maxHeight != -1 && h > maxHeight)
        h = maxHeight;
    *rect = RECT{0, 0, w, h};
    return scale;
}
