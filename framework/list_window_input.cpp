// Keyboard and mouse of the list window: moving the current node, marking, the
// type-ahead search, the list events and dragging rows between windows.

#include "core/collation.h"
#include "core/error_report.h"
#include "core/event_sounds.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "framework/framework_seams.h"
#include "framework/private/item_list_current.h"
#include "framework/private/list_window_internal.h"
#include "framework/window_operations.h"
#include "framework/window_table.h"
#include "platform/ui/carets.h"
#include "platform/ui/cursors.h"
#include "platform/ui/scroll_bars.h"
#include "platform/ui/window_geometry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Turns the messages a list window receives into moves of the current node, marks, type-ahead
// search, sort changes and row drags. ListWindowProc sorts the messages out to the handlers, and
// the keyboard and mouse handlers move the current node through ListOnVScroll, which keeps node,
// row, top, range marks and repainting in step. The item functions that take no list argument work
// on one current item list shared by the program, so handlers that use nodes begin with
// LoadNumbered. Press, move and release share g_mouse and rely on arriving in that order. A
// dragged row travels as a copy in g_dragList, apart from its window.
LRESULT ListWindowProcBase(HWND list, UINT message, WPARAM wParam, LPARAM lParam);

namespace {

// The mouse action in progress: one at a time in the whole program.
struct MouseTracking {
    // Client point of the last press that hit a row; the drag threshold and the margin test
    // measure from it.
    POINT press{};
    bool dragging = false;
    // The parent's answer for the current press. With a dragHandler it is asked once per press;
    // without one, again on each move that qualifies.
    bool dragAsked = false;
    bool dragAllowed = false;
    bool rangeDrag = false;      // a range drag that began in the margin goes on wherever the mouse goes
    bool rowResize = false;
    // Where the resize guide is drawn now, or -1 for none; DrawRowGuide needs the exact value to
    // erase it.
    int guideY = -1;
    // Set by the double-click message and consumed at the following release.
    bool doubleClick = false;
};
MouseTracking g_mouse;

// State of the list that holds the copied row. Its contents count only while g_dragListInitialised
// is true.
ItemListState g_dragList;
bool g_dragListInitialised = false;
// Set when a drag starts and left as it is at the release; AcceptsDropFromKind reads it.
int g_dragSourceKind = -1;

HCURSOR NamedCursor(const char* name)
{
    return LoadCursorResource(GetResourceModule(), ResourceId::Named(name));
}

// GetKeyState sets the high bit for a key that is down, which makes the returned short negative.
bool ShiftDown() { return GetKeyState(VK_SHIFT) < 0; }
bool CtrlDown() { return GetKeyState(VK_CONTROL) < 0; }

// Means something only while the list is numbered. Null gives 0, which is also the first row's
// position, so test for null wherever the two must differ.
int Position(const ItemNode* node) { return node != nullptr ? node->position : 0; }

void RaiseListEvent(HWND list, int code, int column)
{
    // The column goes into the low word and the code into the high word, both cut to 16 bits. The
    // call returns after the parent has handled the event.
    SendMessage(GetParent(list), WM_ENTRY_LIST_EVENT,
                MAKEWPARAM(static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(code)), HandleToParam(list));
}

void ShowFrameTip(int kind)
{
    if (const auto& tip = GetFrameworkSeams().showFrameTip)
        tip(kind);
}

// Makes the window's list current and numbered.
ListWindowData* LoadNumbered(HWND list)
{
    ListWindowData* data = LoadListWindowList(list);
    // Row arithmetic here relies on node positions, so a list whose numbering has lapsed is
    // renumbered first. Storing the state afterwards brings the window's own copy of it up to
    // date.
    if (data != nullptr && !data->list.numbered) {
        NumberItems(0);
        StoreItemListState(&data->list);
    }
    return data;
}

// Walks n nodes forward, or backward for a negative n, and stops at either end of the list. moved
// gets the signed distance really covered: n = -5 from the third node gives the first node and
// moved = -2.
ItemNode* Step(ItemNode* node, int n, int* moved)
{
    int done = 0;
    while (n > 0 && node != nullptr && node->next != nullptr) {
        node = node->next;
        --n;
        ++done;
    }
    while (n < 0 && node != nullptr && node->previous != nullptr) {
        node = node->previous;
        ++n;
        --done;
    }
    if (moved != nullptr)
        *moved = done;
    return node;
}

void RepaintRowOf(HWND list, ListWindowData* data, const ItemNode* node)
{
    if (node == nullptr)
        return;
    // A node scrolled out of the page has no row on the screen, so nothing is invalidated for it.
    const int row = Position(node) - data->top;
    if (row >= 0 && row < data->pageRows)
        InvalidateListRow(list, row, 0, nullptr, 0);
}

}  // namespace

// --- Moving the current node -----------------------------------------------------

LRESULT ListOnVScroll(HWND list, int code, int thumb, LPARAM position)
{
    // Takes the SB_ codes and two more: -1 moves to the node at position, and -2 does the same but
    // leaves range mode and the typed text alone. thumb matters for the two thumb codes, position
    // for -1 and -2.
    ListWindowData* data = LoadNumbered(list);
    if (data == nullptr)
        return 0;
    if (code == SB_ENDSCROLL) {
        SendMessage(GetParent(list), WM_LIST_EVENT, 0, 0);
        return 0;
    }
    // The type-ahead search moves with -2; clearing here would wipe the text that has just been
    // typed.
    if (code != -2) {
        if (ShiftDown() || g_mouse.rangeDrag) {
            // The anchor is taken before the move, so the row the user starts from belongs to the
            // range.
            if (!data->rangeMode && MarkingAllowed(data) && data->current != nullptr) {
                data->current->flags |= kItemMarked;
                data->rangeMode = 1;
                data->rangeAnchor = data->rangeEnd = Position(data->current);
            }
        } else {
            data->rangeMode = 0;
        }
        ClearListTypeAhead(list);
    }
    ItemNode* old = data->current;
    // Top and bottom start from the list's head or tail and work without a current node; the other
    // codes step from the old one.
    if (old == nullptr && code != SB_TOP && code != SB_BOTTOM)
        return 0;
    const int lastFull = LastFullRow(data);
    int row = data->currentRow;
    int top = data->top;
    ItemNode* current = old;
    int moved = 0;
    switch (code) {
    case SB_LINEUP:
        current = Step(old, -1, &moved);
        if (moved != 0) {
            // On the first visible row the page moves instead of the row.
            if (row == 0)
                --top;
            else
                --row;
        }
        break;
    case SB_LINEDOWN:
        current = Step(old, 1, &moved);
        if (moved != 0) {
            ++row;
            // Past the last full row the surplus goes to top: with lastFull 9, row 10 becomes row
            // 9 and top grows by 1.
            if (row > lastFull) {
                top += row - lastFull;
                row = lastFull;
            }
        }
        break;
    case SB_PAGEUP:
        // The first page-up goes to the top row of the page; the next one scrolls. With pageRows
        // 10 it moves 9 nodes, so one row of the old page stays visible. The lower limit of 1
        // keeps the key working in a very low window.
        if (row != 0) {
            current = Step(old, -row, &moved);
            row = 0;
        } else {
            current = Step(old, -std::max(1, data->pageRows - 1), &moved);
            top += moved;
        }
        break;
    case SB_PAGEDOWN:
        // Mirrors page-up: first to the last full row, then on by the full rows less one.
        if (row != lastFull) {
            current = Step(old, lastFull - row, &moved);
            row += moved;
        } else {
            current = Step(old, std::max(1, FullRows(data) - 1), &moved);
            top += moved;
        }
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        int newTop = thumb;
        // The message carries the thumb in 16 bits, too few for a very long list, so the position
        // is worked out from the mouse instead.
        if (data->topLimit >= 65001) {
            POINT mouse = GetCursorPos();
            ScreenToClient(list, &mouse);
            const int arrow = GetSystemMetrics(SM_CYHSCROLL);
            // The pointer is shifted outwards by one arrow height and then clamped, so both ends
            // of the list can be reached although the thumb stops at the arrows. With height 400,
            // arrow 16 and topLimit 100000, y = 300 becomes 316 and newTop 79000.
            int y = mouse.y + (mouse.y > data->clientHeight / 2 ? arrow : -arrow);
            y = std::clamp(y, 0, std::max(1, data->clientHeight));
            // The product is formed in 64 bits, since a long list times the height can exceed an
            // int.
            newTop = static_cast<int>(static_cast<long long>(data->topLimit) * y / std::max(1, data->clientHeight));
        }
        newTop = std::clamp(newTop, 0, data->topLimit);
        // The current node moves as far as the page does and so keeps its row, unless the list
        // ends first; then the row follows from its position.
        current = Step(old, newTop - data->top, &moved);
        top = newTop;
        row = Position(current) - top;
        break;
    }
    case SB_TOP:
        current = data->list.head;
        // Walks back in case the stored head has nodes before it; the tail is treated alike below.
        while (current != nullptr && current->previous != nullptr)
            current = current->previous;
        row = 0;
        top = 0;
        break;
    case SB_BOTTOM:
        current = data->list.tail;
        while (current != nullptr && current->next != nullptr)
            current = current->next;
        top = data->topLimit;
        row = Position(current) - top;
        break;
    case static_cast<int>(-1):
    case static_cast<int>(-2):
        // The target position becomes a relative step, and whatever leaves the page goes to top.
        // With top 20, row 5 and lastFull 9, position 40 gives moved 15 and row 20, hence top 31
        // and row 9.
        current = Step(old, static_cast<int>(position) - Position(old), &moved);
        row += moved;
        if (row < 0) {
            top += row;
            row = 0;
        } else if (row > lastFull) {
            top += row - lastFull;
            row = lastFull;
        }
        break;
    default: return 0;
    }
    // Reached with an empty list, for top and bottom.
    if (current == nullptr)
        return 0;
    data->current = current;

    if (data->rangeMode && old != nullptr) {
        // MarkListRange follows next pointers, so the earlier node must come first. Only the
        // stretch between the old and the new node can change its marks, as the anchor stays put.
        const bool forward = Position(current) >= Position(old);
        MarkListRange(list, forward ? old : current, forward ? current : old, current);
        InvalidateRect(list, nullptr, false);
    }

    top = std::clamp(top, 0, data->topLimit);
    const int step = top - data->top;
    if (step != 0) {
        // The hook hears of the step before top changes; a nonzero result asks for a full repaint.
        const bool whole = data->rowGroupHook != nullptr &&
                           data->rowGroupHook(step, current, 1) != 0;
        SetListTop(data, top);
        // A step of a page or more leaves nothing on the screen to reuse. Smaller steps shift the
        // pixels: step 2 with rowHeight 20 moves the contents by -40.
        if (whole || std::abs(step) >= data->pageRows)
            InvalidateRect(list, nullptr, false);
        else
            ScrollWindow(list, 0, -step * data->rowHeight);
        SetListVerticalScrollBar(list, data);
    }
    // Worked out again from the position, because clamping top may have made the row computed
    // above stale.
    data->currentRow = Position(current) - data->top;
    RepaintRowOf(list, data, old);
    RepaintRowOf(list, data, current);
    UpdateWindow(list);
    // Text is left here only after code -2; its caret must follow the row.
    if (data->typeAheadLength > 0)
        PlaceListTypeAheadCaret(list, data, data->typeAheadNode);
    return 0;
}

// --- Marking -------------------------------------------------------------------

int MarkListRange(HWND list, ItemNode* from, ItemNode* to, ItemNode* end)
{
    // Marks the nodes between from and to that lie within anchor and end, unmarks the others on
    // that stretch and leaves nodes outside it alone. With anchor 5 and the end moving from 8 back
    // to 6, nodes 6 to 8 are visited: 6 stays marked, 7 and 8 lose their marks.
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr || !data->rangeMode || from == nullptr || to == nullptr || end == nullptr)
        return 0;
    data->rangeEnd = Position(end);
    const int low = std::min(data->rangeAnchor, data->rangeEnd);
    const int high = std::max(data->rangeAnchor, data->rangeEnd);
    for (ItemNode* node = from; node != nullptr; node = node->next) {
        if (Position(node) >= low && Position(node) <= high)
            node->flags |= kItemMarked;
        else
            node->flags &= static_cast<std::uint8_t>(~kItemMarked);
        if (node == to)
            break;
    }
    return 1;
}

// Sets no anchor: the bounds keep their earlier values until SetListRangeBounds or a Shift move
// changes them.
void SetListRangeMode(HWND list, int flag)
{
    if (ListWindowData* data = GetListWindowData(list))
        data->rangeMode = flag;
}

int IsListRangeMode(HWND list)
{
    ListWindowData* data = GetListWindowData(list);
    return data != nullptr ? data->rangeMode : 0;
}

void SetListRangeBounds(HWND list, int anchor, int end)
{
    if (ListWindowData* data = GetListWindowData(list)) {
        data->rangeAnchor = anchor;
        data->rangeEnd = end;
    }
}

// Works on the current item list, so the window's list must be loaded first, and it leaves the
// repainting to the caller.
void InvertItemMarks()
{
    for (ItemNode* node = GetFirstItem(); node != nullptr; node = node->next)
        node->flags ^= kItemMarked;
}

int AdvanceItem(ItemNode** node, int* n)
{
    // Moves *node forward by *n nodes and returns 1. If the list ends first it returns 0, sets *n
    // to 0 and leaves *node where it was; a count of 0 or less succeeds without moving.
    if (node == nullptr || *node == nullptr)
        return 0;
    if (*n <= 0)
        return 1;
    ItemNode* at = *node;
    for (int i = 0; i < *n; ++i) {
        if (at->next == nullptr) {
            *n = 0;
            return 0;
        }
        at = at->next;
    }
    *node = at;
    return 1;
}

// --- Events ----------------------------------------------------------------------

namespace {

// What happens to the marks around an event: left as they are, a temporary mark on the current
// node, or the marks saved for the call and restored after it, with or without marking the current
// node.
enum class Marking { Leave, MarkCurrent, SaveAndMarkCurrent, SaveOnly };

// Decides which marks the event procedure will see.
Marking MarkingFor(int code, std::uint32_t options, bool anyMarked)
{
    // The option bit that lets this event work on the rows the user has marked; 0 means the code
    // has no such bit.
    std::uint32_t option = 0;
    switch (code) {
    case 4: option = kListEvent4OnMarked; break;
    case 8: option = kListEvent8OnMarked; break;
    case 16: option = kListEvent16OnMarked; break;
    case 512: option = kListEvent512OnMarked; break;
    case 0x4000: option = kListCtrlRightEvent; break;
    default: break;
    }
    const bool leavesMarks = code == 1 || code == 2 || code == 64 || code == 0x4000 || code == 0x8000;
    // Without marks the current node gets a temporary one for most codes, so that the procedure
    // has a marked row to work on. Code 512 does this only while its option bit is off.
    if (!anyMarked) {
        if (code == 512)
            return (options & kListEvent512OnMarked) ? Marking::Leave : Marking::MarkCurrent;
        return leavesMarks ? Marking::Leave : Marking::MarkCurrent;
    }
    // Code 4 with marked rows and its bit set leaves them for the procedure; without the bit the
    // marks are saved and the current node is marked instead.
    if (option == 0 || (options & option))
        return Marking::Leave;
    return code == 512 ? Marking::SaveOnly : Marking::SaveAndMarkCurrent;
}

}  // namespace

int FireListWindowEvent(int code, HWND list, std::intptr_t arg1, std::intptr_t arg2, void* further)
{
    // Runs the list's event procedure with the marks arranged by MarkingFor, then puts marks, list
    // and window back in step. It returns code on each path, so the result does not tell whether a
    // procedure ran.
    ListWindowData* data = LoadNumbered(list);
    if (data == nullptr)
        return code;
    const Marking marking = MarkingFor(code, data->options, HasMarkedItems() != 0);
    ListWindowEventProc proc = EventProcOf(data);
    if (proc == nullptr)
        return code;
    ItemNode* temporary = nullptr;
    if (marking == Marking::SaveAndMarkCurrent || marking == Marking::SaveOnly) {
        PushItemMarks();
        if (marking == Marking::SaveAndMarkCurrent && data->current != nullptr)
            data->current->flags |= kItemMarked;
        // Painted at once, so the changed marks are on the screen while the procedure runs.
        InvalidateRect(list, nullptr, false);
        UpdateWindow(list);
    } else if (marking == Marking::MarkCurrent && data->current != nullptr) {
        data->current->flags |= kItemMarked;
        temporary = data->current;
    }
    proc(code, &data->current, list, arg1, arg2, further);
    // The procedure may have made another item list current; the marks below must be restored in
    // this window's list.
    LoadNumbered(list);
    if (marking == Marking::SaveAndMarkCurrent || marking == Marking::SaveOnly) {
        // Balances the PushItemMarks above; both sit under the same condition.
        PopItemMarks();
    } else if (temporary != nullptr && data->current != nullptr) {
        // The procedure may have deleted the node it was given; the current node it
        // left is the one that carries the temporary mark then.
        data->current->flags &= static_cast<std::uint8_t>(~kItemMarked);
        // The old node may be freed by now, so its address is compared with the nodes still in the
        // list, and it is written to only when found there.
        if (temporary != data->current)
            for (ItemNode* node = GetFirstItem(); node != nullptr; node = node->next)
                if (node == temporary)
                    node->flags &= static_cast<std::uint8_t>(~kItemMarked);
    }
    // The procedure may have added or removed items, so the list is stored before the window is
    // updated from it.
    StoreListWindowList(list);
    UpdateListWindow(list, data->current, false, false);
    SendMessage(GetParent(list), WM_LIST_EVENT, 0, code);
    return code;
}

// --- Type-ahead -------------------------------------------------------------------

void ClearListTypeAhead(HWND list)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return;
    // The caret may belong to another window, and this list shows it only while there is typed
    // text.
    if (data->typeAheadLength > 0 && GetCaretWindow() == list)
        HideCaret(list);
    data->typeAheadLength = 0;
    data->typeAheadText[0] = '\0';
    // With no node to go on from, the next search starts at the first item.
    data->typeAheadNode = nullptr;
}

void PlaceListTypeAheadCaret(HWND list, ListWindowData* data, ItemNode* node)
{
    if (data == nullptr || data->typeAheadLength <= 0 || data->columnCount <= 0)
        return;
    // The search runs in the sort column; the clamp keeps the index within the columns array.
    const int column = std::clamp(data->list.sortColumn, 0, data->columnCount - 1);
    HDC dc = GetDC(list);
    HFONT old = SelectObject(dc, data->font);
    SIZE typed{};
    GetTextExtentPoint32(dc, data->typeAheadText, data->typeAheadLength, &typed);
    // The last typed character's width becomes the caret's width and the room it needs at the
    // edges.
    SIZE last{};
    GetTextExtentPoint32(dc, data->typeAheadText + data->typeAheadLength - 1, 1, &last);
    const int hx = -data->hPosition * data->charWidth;
    int x;
    const ListColumn& col = data->columns[column];
    ItemTypeAheadCompare compare = data->list.typeAheadCompare;
    // Right-aligned text has no fixed start, so the whole text is measured and counted back from
    // the right edge. With the edge at 200, a whole width of 80 and a typed width of 30, x is 150.
    if ((col.flags & kColumnRightAligned) && compare != nullptr && node != nullptr) {
        char display[256] = {};
        // With 0 as last argument the callback writes the item's text to the buffer; with 1 it
        // compares. The limit of 255 leaves room for the terminator.
        compare(node, display, 255, 0);
        SIZE whole{};
        GetTextExtentPoint32(dc, display, -1, &whole);
        x = col.rightEdgePx - whole.cx + typed.cx;
    } else {
        // Left-aligned text starts one character width after the previous column's edge, plus
        // whatever the hook adds.
        x = (column > 0 ? data->columns[column - 1].rightEdgePx : 0) + data->charWidth;
        if (data->columnOffsetHook != nullptr)
            x += data->columnOffsetHook(column, dc, column);
        x += typed.cx;
    }
    SelectObject(dc, old);
    ReleaseDC(list, dc);

    // Keep the caret in view, and widen the column when the typed text runs past it.
    int screenX = x + hx + kListMargin;
    if (screenX < kListMargin || screenX + last.cx > data->clientWidth) {
        // Scrolls in character units, one more than the whole units needed. With the caret's end
        // at 430, clientWidth 400 and charWidth 8 the shift is 30 / 8 + 1 = 4.
        const int shift = screenX < kListMargin ? (screenX - kListMargin) / data->charWidth - 1
                                                : (screenX + last.cx - data->clientWidth) / data->charWidth + 1;
        ListOnHScroll(list, -2, 0, shift);
        // Scrolling has changed hPosition, so hx is out of date and the offset is worked out
        // afresh.
        screenX = x - data->hPosition * data->charWidth + kListMargin;
    }
    if (x > col.rightEdgePx) {
        // Makes room for the caret too: x = 210, edge 200 and a caret width of 8 give an overflow
        // of 18 and a new edge of 218.
        const int overflow = x - col.rightEdgePx + last.cx;
        WidenListColumn(list, col.rightEdgePx + overflow, overflow, column);
        RefreshListHeader(list, false);
    }
    if (GetCaretWindow() != list)
        CreateCaret(list, std::max(1, last.cx), data->lineHeight);
    // Uses currentRow, so the current node must already be on the matched row.
    SetCaretPos(screenX, data->currentRow * data->rowHeight + 3);
    ShowCaret(list);
}

namespace {

bool TypeAheadMatches(ItemTypeAheadCompare compare, ItemNode* node, const char* text, int length)
{
    // The callback returns 0 for a match. Without one, the first length characters of the name are
    // compared by collation.
    if (compare != nullptr)
        return compare(node, text, length, 1) == 0;
    return CollateCompareN(node->name, text, length) == 0;
}

void OnTypeAheadChar(HWND list, unsigned char ch)
{
    ListWindowData* data = LoadNumbered(list);
    // Tab, Enter and Escape also arrive as characters, but OnKeyDown deals with them.
    if (data == nullptr || ch == '\t' || ch == '\r' || ch == 27)
        return;
    // Longer text is searched from the last match onward, so typing on never jumps back up the
    // list.
    ItemNode* start = data->typeAheadNode != nullptr ? data->typeAheadNode : GetFirstItem();
    if (data->typeAheadLength > 0 && GetCaretWindow() == list)
        HideCaret(list);
    const int before = data->typeAheadLength;
    if (ch == '\b') {
        if (data->typeAheadLength > 0)
            data->typeAheadText[--data->typeAheadLength] = '\0';
        // Shorter text can match an earlier item, so the search starts over.
        start = GetFirstItem();
    } else if (data->typeAheadLength < 80) {
        data->typeAheadText[data->typeAheadLength++] = static_cast<char>(ch);
        data->typeAheadText[data->typeAheadLength] = '\0';
    } else {
        // The text holds 80 characters; one more is not added.
        if (GetCaretWindow() == list)
            ShowCaret(list);
        return;
    }
    ItemTypeAheadCompare compare = data->list.typeAheadCompare;
    ItemNode* found = nullptr;
    for (ItemNode* node = start; node != nullptr; node = node->next)
        if (TypeAheadMatches(compare, node, data->typeAheadText, data->typeAheadLength)) {
            found = node;
            break;
        }
    // No match: a sound is played, the added character is taken back and the caret returns to the
    // previous match. A backspace is not undone.
    if (found == nullptr) {
        PlayEventSound(0);
        if (ch != '\b' && data->typeAheadLength > before) {
            data->typeAheadText[--data->typeAheadLength] = '\0';
        }
        if (data->typeAheadLength > 0)
            PlaceListTypeAheadCaret(list, data, data->typeAheadNode);
        return;
    }
    // The typed letters are replaced by the item's own, so that the width measured for the caret
    // fits the text shown in the row.
    if (compare != nullptr) {
        compare(found, data->typeAheadText, data->typeAheadLength, 0);
    } else {
        std::memcpy(data->typeAheadText, found->name,
                    std::min<std::size_t>(static_cast<std::size_t>(data->typeAheadLength), std::strlen(found->name)));
    }
    // Set before the move, because ListOnVScroll places the caret by this node.
    data->typeAheadNode = found;
    // The code -2 travels as a 16-bit word; ListWindowProc turns it back into a negative number.
    SendMessage(list, WM_LIST_SCROLL_LINE, static_cast<WPARAM>(static_cast<std::uint16_t>(-2)), Position(found));
    PlaceListTypeAheadCaret(list, data, found);
}

}  // namespace

// --- Sort column by Tab -------------------------------------------------------------

int CycleListSortColumn(HWND list, bool backwards)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr || data->columnCount < 2 || !HasSortableListColumn(list))
        return 0;
    int next = data->list.sortColumn + (backwards ? -1 : 1);
    // In a dialog, running off either end returns 0 and OnKeyDown then moves the focus on.
    // Elsewhere it wraps: with 4 columns sorted by 3, Tab goes to 0.
    if (next < 0 || next >= data->columnCount) {
        if (ListInDialog(list))
            return 0;
        next = next < 0 ? data->columnCount - 1 : 0;
    }
    SortListWindow(list, data->header, next);
    SendCommand(GetParent(list), GetDlgCtrlID(list), 7, list);
    return 1;
}

// --- Dragging -------------------------------------------------------------------------

void SetDragItem(HWND list, ItemNode* node)
{
    // Replaces any earlier drag copy, so at most one row is held.
    ClearDragItem();
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr || node == nullptr)
        return;
    // AppendItem and the setters work on the current item list, so that list is put aside while
    // the copy is built and must be popped again at the end.
    if (!PushItemList()) {
        ReportError(32772, 0, 2);
        return;
    }
    ResetItemList();
    // The copy gets the source list's callbacks, so that its item can be compared and searched in
    // the same way.
    SetItemListCompare(data->list.compare);
    SetItemTypeAheadCompare(data->list.typeAheadCompare);
    SetItemFreeCallback(data->list.freeData);
    void* copy = nullptr;
    if (node->data != nullptr) {
        const std::size_t size = GetMemoryBlockSize(node->data);
        // A plain byte copy: pointers inside the block still lead to what the original uses.
        copy = AllocateMemory(size);
        if (copy != nullptr)
            CopyBytes(copy, node->data, size);
    }
    // A successful append hands the data block to the node; otherwise it is still ours to free.
    if (AppendItem(node->name, copy) == nullptr && copy != nullptr)
        FreeMemory(copy);
    StoreItemListState(&g_dragList);
    g_dragListInitialised = true;
    if (!PopItemList())
        ReportError(32773, 0, 1);
}

ItemNode* GetDragItem()
{
    // Null until SetDragItem has stored a row. The node stays owned here and dies with the next
    // ClearDragItem or SetDragItem.
    if (!g_dragListInitialised)
        return nullptr;
    ItemNode* node = g_dragList.head;
    while (node != nullptr && node->previous != nullptr)
        node = node->previous;
    return node;
}

void ClearDragItem()
{
    if (!g_dragListInitialised)
        return;
    // The copy's data goes without the free-data callback: it was never the owner's.
    for (ItemNode* node = GetDragItem(); node != nullptr;) {
        // Read before the node is freed.
        ItemNode* next = node->next;
        FreeItemData(node);
        FreeItemNode(node);
        node = next;
    }
    InitItemListState(&g_dragList);
    g_dragListInitialised = false;
}

int GetDragSourceKindValue() { return g_dragSourceKind; }
void SetDragSourceKindValue(int kind) { g_dragSourceKind = kind; }

int QueryListDrag(HWND list, ItemNode* node, POINT point)
{
    // The parent decides; a nonzero answer allows the drag. The node pointer is passed as it is,
    // for use during the call.
    if (!IsWindow(list) || node == nullptr)
        return 0;
    const int column = HitTestListColumn(list, point.x, true);
    return static_cast<int>(
        SendMessage(GetParent(list), WM_LIST_QUERY_DRAG, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(node)));
}

bool DropKindAllowed(int source, int target)
{
    // A seam that is not set counts as false, so the drop is refused.
    const auto seam = [](const std::function<bool()>& f) { return f && f(); };
    const bool mailOpen = seam(GetFrameworkSeams().mailStoreOpen);
    // The rule depends on the kind of the source list; kinds without a case of their own, -1
    // included, may go anywhere but to the address book.
    switch (source) {
    case 1: return target != kKindRelatedEntries && (target != kKindEmail || mailOpen);
    case 2: return (target >= 0 && target <= 6) || (target == kKindEmail && mailOpen);
    case 6: return target != kKindAddressBook && target != kKindEmail;
    case 10: {
        if (target == kKindAddressBook || target == kKindHotlist)
            return true;
        if (target != kKindContacts && target != kKindDocuments)
            return false;
        // These targets need an entry to attach the item to: a filled address book list or,
        // failing that, a current node in the contacts list.
        bool haveEntry = false;
        // LoadListWindowList switches the current item list, so the caller's is saved around the
        // lookup.
        if (PushItemList()) {
            if (HWND book = GetKindListWindow(kKindAddressBook))
                if (ListWindowData* data = LoadListWindowList(book))
                    haveEntry = data->list.count > 0;
            if (!haveEntry)
                if (HWND contacts = GetKindListWindow(kKindContacts))
                    if (ItemNode** current = GetListWindowCurrentItemRef(contacts))
                        haveEntry = *current != nullptr;
            if (!PopItemList())
                ReportError(32773, 0, 1);
        } else {
            ReportError(32772, 0, 2);
        }
        if (target == kKindContacts)
            return haveEntry;
        return haveEntry && seam(GetFrameworkSeams().emailAllowsDocumentDrop);
    }
    case 11:
        return target == kKindAddressBook || (target >= 2 && target <= 6) || (target == kKindEmail && mailOpen);
    default: return target != kKindAddressBook;
    }
}

int AcceptsDropFromKind(HWND list)
{
    return DropKindAllowed(g_dragSourceKind, GetListWindowKind(list)) ? 1 : 0;
}

int AcceptsEmailDrop(HWND list)
{
    // Allows a drop from the active e-mail window on an address book or contacts list that does
    // not otherwise accept drops, given one of the rights below.
    if (GetActiveWindowKind() != kKindEmail)
        return 0;
    const int kind = GetListWindowKind(list);
    if (kind != kKindAddressBook && kind != kKindContacts)
        return 0;
    const auto& rights = GetFrameworkSeams().rightsWord;
    if (!rights)
        return 0;
    return ((rights(0) & 0x2) || (rights(1) & 0x6) || (rights(5) & 0x2)) ? 1 : 0;
}

// --- Mouse ------------------------------------------------------------------------------

namespace {

// The node in the row under a client point, or null; row gets the row.
ItemNode* NodeUnder(ListWindowData* data, POINT point, int* row)
{
    // row is written as soon as the point has a row, even one below the page; the earlier return
    // leaves it alone. HandleListButtonDown relies on that difference.
    if (data->rowHeight <= 0 || point.y < 0)
        return nullptr;
    *row = point.y / data->rowHeight;
    if (*row >= data->pageRows)
        return nullptr;
    // Space right of the last column counts as empty. The edge is shifted by the horizontal scroll
    // to compare with client points.
    const int right = (data->columnCount > 0 ? data->columns[data->columnCount - 1].rightEdgePx : data->clientWidth) -
                      data->hPosition * data->charWidth;
    if (point.x < 0 || point.x - kListMargin >= right)
        return nullptr;
    return ListNodeAt(data, data->top + *row);
}

void DrawRowGuide(HWND list, ListWindowData* data, int y)
{
    // DrawFocusRect inverts, so drawing the same rectangle again erases it. Passing -1 for y just
    // removes the guide.
    HDC dc = GetDC(list);
    if (g_mouse.guideY >= 0) {
        RECT old{0, g_mouse.guideY, data->clientWidth, g_mouse.guideY + 1};
        DrawFocusRect(dc, &old);
    }
    g_mouse.guideY = y;
    if (y >= 0) {
        RECT now{0, y, data->clientWidth, y + 1};
        DrawFocusRect(dc, &now);
    }
    ReleaseDC(list, dc);
}

void HandleListButtonDown(HWND list, WPARAM wParam, LPARAM lParam)
{
    ListWindowData* data = LoadNumbered(list);
    if (data == nullptr)
        return;
    // Clears what an earlier press may have left of a drag.
    g_mouse.dragging = false;
    g_mouse.dragAsked = false;
    g_mouse.dragAllowed = false;
    if (GetFocus() != list)
        SetFocus(list);
    // A click makes the list's view the active one, as the right button does:
    // the menus, the keys and the print commands are then this list's.
    if (const auto& activate = GetFrameworkSeams().activateDataWindowOf)
        activate(list);
    SendMessage(GetParent(list), WM_LIST_LEFT_BUTTON, wParam, lParam);
    data->buttonDown = 1;
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // The row edge is tested before the rows, since an edge also lies inside a row; a hit starts a
    // height change and leaves the current node alone.
    const int boundary = HitTestListRowEdge(list, point);
    if (boundary >= 0) {
        data->resizedRow = boundary;
        g_mouse.rowResize = true;
        g_mouse.guideY = -1;
        // With the capture, moves and the release arrive even when the pointer leaves the window.
        SetCapture(list);
        return;
    }
    int row = 0;
    ItemNode* node = NodeUnder(data, point, &row);
    if (node == nullptr) {
        // Below the page nothing is pressed. For other misses row is still within the page and
        // buttonDown stays set, so the release still informs the parent.
        if (row >= data->pageRows)
            data->buttonDown = 0;
        return;
    }
    // Moves first: with Shift held this also extends the range to the clicked row.
    ListOnVScroll(list, -1, 0, Position(node));
    // A Ctrl click or a click in the margin toggles the mark. Removing a mark is possible even
    // where setting one is not allowed.
    if ((wParam & MK_CONTROL) || point.x < kListMargin) {
        if (node->flags & kItemMarked)
            node->flags &= static_cast<std::uint8_t>(~kItemMarked);
        else if (MarkingAllowed(data))
            node->flags |= kItemMarked;
        InvalidateListRow(list, Position(node) - data->top, 0, node, 5);
    }
    g_mouse.press = point;
    SetCapture(list);
}

void HandleListMouseMove(HWND list, WPARAM wParam, LPARAM lParam)
{
    ListWindowData* data = LoadNumbered(list);
    if (data == nullptr)
        return;
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Without the button just the cursor changes, to show where a row edge can be pulled.
    if (!(wParam & MK_LBUTTON)) {
        if (HitTestListRowEdge(list, point) >= 0) {
            SetCursor(NamedCursor("HWDDOWN"));
        } else {
            SetCursor(nullptr);
            data->resizedRow = -1;
        }
        return;
    }
    if (g_mouse.rowResize) {
        const int boundary = data->resizedRow;
        // Keeps at least one text line in the row above the guide: boundary 3, rowHeight 20 and
        // lineHeight 16 give a floor of 56, while that row starts at 40.
        const int floor = (boundary - 1) * data->rowHeight + data->lineHeight;
        DrawRowGuide(list, data, std::max(point.y, floor));
        return;
    }
    if (g_mouse.dragging) {
        // A list with its own dragHandler shows its own feedback; otherwise the window under the
        // pointer decides the cursor.
        if (data->dragHandler == nullptr) {
            POINT screen = point;
            ClientToScreen(list, &screen);
            HCURSOR cursor = nullptr;
            if (QueryDropTarget(list, screen) != 0)
                cursor = QueryDropCursor(list, screen);
            SetCursor(cursor != nullptr ? cursor : NamedCursor("STOP"));
        }
        return;
    }
    // The pointer must travel more than one text line before the press counts as a drag.
    const bool moved = std::abs(point.x - g_mouse.press.x) > data->lineHeight ||
                       std::abs(point.y - g_mouse.press.y) > data->lineHeight;
    // Margin presses and moves belong to range marking and so never start a row drag.
    const bool inMargin = point.x < kListMargin || g_mouse.press.x < kListMargin;
    if (!ShiftDown() && !g_mouse.rangeDrag && !inMargin && GetCapture() == list &&
        (data->options & kListRowsDraggable) && data->buttonDown && moved && data->current != nullptr) {
        if (!g_mouse.dragAsked || data->dragHandler == nullptr) {
            g_mouse.dragAllowed = QueryListDrag(list, data->current, point) != 0;
            g_mouse.dragAsked = true;
        }
        if (g_mouse.dragAllowed) {
            g_mouse.dragging = true;
            g_dragSourceKind = GetDragSourceKind(list);
            // A drag carries just the current row, so the marks are dropped.
            UnmarkAllItems();
            InvalidateRect(list, nullptr, false);
            SetDragItem(list, data->current);
            // SetDragItem worked in another item list; this window's is made current again.
            LoadNumbered(list);
            ShowFrameTip(3);
            if (data->dragHandler == nullptr)
                SetCursor(NamedCursor("HAND"));
            else
                data->dragHandler(list, HitTestListColumn(list, point.x, true), &data->current);
            return;
        }
    }
    if (MarkingAllowed(data) && data->buttonDown && (ShiftDown() || inMargin || g_mouse.rangeDrag)) {
        // Remembered until the release, so the range goes on when the pointer leaves the margin.
        if (!ShiftDown())
            g_mouse.rangeDrag = true;
        int target = -1;
        // Above or below the window each move message goes one row further, which scrolls the
        // list. Inside, top 20, rowHeight 20 and y = 65 give row 23.
        if (point.y < 0)
            target = Position(data->current) - 1;
        else if (point.y >= data->clientHeight)
            target = Position(data->current) + 1;
        else
            target = data->top + point.y / data->rowHeight;
        target = std::clamp(target, 0, std::max(0, data->list.count - 1));
        ListOnVScroll(list, -1, 0, target);
    }
}

void HandleListButtonUp(HWND list, WPARAM /*wParam*/, LPARAM lParam)
{
    ListWindowData* data = LoadNumbered(list);
    if (data == nullptr)
        return;
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // The outcomes are tried in order: a drag, a double click, a row height change, and last a
    // plain click or the end of a range.
    if (g_mouse.dragging) {
        g_mouse.dragging = false;
        if (GetActiveWindowKind() == kKindEmail)
            if (const auto& notify = GetFrameworkSeams().notifyEmailDragEnd)
                notify();
        ReleaseCapture();
        SetCursor(nullptr);
        if (data->dragHandler == nullptr) {
            POINT screen = point;
            ClientToScreen(list, &screen);
            // The drop takes screen coordinates, as the target may be another window.
            DropOnTarget(list, screen);
        }
        data->buttonDown = 0;
        return;
    }
    // The first click of the pair has already made the row current, so the open event finds it in
    // data->current.
    if (g_mouse.doubleClick) {
        g_mouse.doubleClick = false;
        data->rangeMode = 0;
        ReleaseCapture();
        if (point.x < kListMargin)
            return;
        int row = 0;
        ItemNode* node = point.x < data->clientWidth && point.y < data->clientHeight ? NodeUnder(data, point, &row)
                                                                                    : nullptr;
        if (node == nullptr) {
            if (data->options & kListNewOnEmptyDoubleClick)
                RaiseListEvent(list, kListEventNew, 0);
        } else {
            const int column = HitTestListColumn(list, point.x, true);
            if ((data->options & kListOpenOnDoubleClick) && data->current != nullptr)
                RaiseListEvent(list, kListEventOpen, column);
            // In a dialog the parent also gets two commands: 2 for the double click and 10 plus
            // the column for where it happened.
            if (ListInDialog(list)) {
                SendCommand(GetParent(list), GetDlgCtrlID(list), 2, list);
                SendCommand(GetParent(list), GetDlgCtrlID(list), static_cast<std::uint16_t>(10 + column), list);
            }
        }
        return;
    }
    if (g_mouse.rowResize) {
        g_mouse.rowResize = false;
        DrawRowGuide(list, data, -1);
        const int boundary = data->resizedRow;
        int height = point.y - (boundary - 1) * data->rowHeight;
        // Rounds the height up so that it holds whole text lines. With lineHeight 16 a height of
        // 40 leaves remainder 5 and grows by 12 to 52; remainders 0 and 1 stay as they are.
        const int remainder = (height - 3) % data->lineHeight;
        if (remainder != 0 && remainder != 1)
            height += data->lineHeight - remainder + 1;
        height = std::min(height, data->clientHeight - 1);
        // Applied after the upper limit, so the smallest height wins in a very low window.
        height = std::max(height, data->lineHeight + 4);
        data->rowHeight = height;
        data->resizedRow = -1;
        ReleaseCapture();
        // Needs the new rowHeight, so it follows the assignment.
        RecomputeListScroll(list);
        RepaintListWindow(list, false);
        SendMessage(GetParent(list), WM_LIST_ROW_HEIGHT_CHANGED, 0, 0);
    } else if (data->buttonDown) {
        SendMessage(GetParent(list), WM_LIST_EVENT, 1, 0);
    }
    g_mouse.rangeDrag = false;
    data->rangeMode = 0;
    data->buttonDown = 0;
    // The resize branch has already let the capture go.
    if (GetCapture() == list)
        ReleaseCapture();
    if (HasMarkedItems())
        ShowFrameTip(2);
}

void HandleListRightButton(HWND list, WPARAM wParam, LPARAM lParam)
{
    ListWindowData* data = LoadNumbered(list);
    if (data == nullptr)
        return;
    SendMessage(GetParent(list), WM_LIST_RIGHT_BUTTON, wParam, lParam);
    // Unlike the left button, this stops when the list's view cannot be made active.
    const auto& activate = GetFrameworkSeams().activateDataWindowOf;
    if (!activate || !activate(list))
        return;
    if (data->rightClickHandler == nullptr)
        return;
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    int row = 0;
    if (ItemNode* node = NodeUnder(data, point, &row)) {
        ListOnVScroll(list, -1, 0, Position(node));
        // Posted, so the parent gets it from its queue and not in the middle of this call.
        PostMessage(GetParent(list), WM_LIST_EVENT, 0, 0);
    }
    // The handler gets the address of the current node and may change it; x is counted from the
    // margin's right edge.
    data->rightClickHandler(list, &data->current, POINT{point.x - kListMargin, point.y});
}

void OnKeyDown(HWND list, WPARAM key, LPARAM keyData)
{
    ListWindowData* data = LoadNumbered(list);
    if (data == nullptr)
        return;
    const bool ctrl = CtrlDown();
    const bool alt = GetKeyState(VK_MENU) < 0;
    switch (key) {
    case VK_TAB:
        // Tab changes the sort column first; when that is refused the focus goes to the next
        // control, or to the previous one with Shift.
        if (!ctrl && !alt && !CycleListSortColumn(list, ShiftDown()))
            SendMessage(GetParent(list), WM_NEXTDLGCTL, ShiftDown() ? 1 : 0, 0);
        break;
    case VK_RETURN:
    case VK_ESCAPE:
        if (ListInDialog(list)) {
            const int id = key == VK_RETURN ? IDOK : IDCANCEL;
            // A list inside a host window has its dialog one level further up.
            HWND dialog = GetParent(data->host ? data->host : list);
            // The command is sent only if the dialog has such a button.
            if (GetDlgItem(dialog, id))
                SendCommand(dialog, id, 0, GetDlgItem(dialog, id));
        }
        break;
    case VK_PRIOR: ListOnVScroll(list, SB_PAGEUP, 0, 0); break;
    case VK_NEXT: ListOnVScroll(list, SB_PAGEDOWN, 0, 0); break;
    case VK_END: ListOnVScroll(list, SB_BOTTOM, 0, 0); break;
    case VK_HOME: ListOnVScroll(list, SB_TOP, 0, 0); break;
    case VK_UP: ListOnVScroll(list, SB_LINEUP, 0, 0); break;
    case VK_DOWN: ListOnVScroll(list, SB_LINEDOWN, 0, 0); break;
    case VK_LEFT:
    case VK_RIGHT:
        if (ctrl) {
            data->rangeMode = 0;
            const bool left = key == VK_LEFT;
            if (data->options & (left ? kListCtrlLeftEvent : kListCtrlRightEvent))
                RaiseListEvent(list, left ? kListEventCtrlLeft : kListEventCtrlRight, 255);
        } else {
            ListOnHScroll(list, key == VK_LEFT ? SB_PAGELEFT : SB_PAGERIGHT, 0, 0);
        }
        break;
    default: break;
    }
    // The parent hears of every key, handled above or not.
    SendMessage(GetParent(list), WM_LIST_KEY, key, keyData);
}

void OnKeyUp(HWND list, WPARAM key)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return;
    switch (key) {
    // Ends the range; the marks it made stay.
    case VK_SHIFT: data->rangeMode = 0; return;
    case VK_LEFT:
    case VK_RIGHT:
        if (!CtrlDown())
            RefreshListHeader(list, false);
        return;
    case VK_RETURN: case VK_ESCAPE: case VK_INSERT: case VK_DELETE: case VK_F4: case VK_F5: case VK_F7: return;
    // Told at the release, so holding a key down sends one event instead of one for each repeat.
    default: SendMessage(GetParent(list), WM_LIST_EVENT, 0, 0); return;
    }
}

void OnMarkCommand(HWND list, int command)
{
    ListWindowData* data = LoadNumbered(list);
    if (data == nullptr)
        return;
    switch (command) {
    case 10080: MarkAllItems(); break;
    case 10081: InvertItemMarks(); break;
    case 10082: UnmarkAllItems(); break;
    case 10083:
        if (data->current != nullptr) {
            if (data->current->flags & kItemMarked)
                data->current->flags &= static_cast<std::uint8_t>(~kItemMarked);
            else if (MarkingAllowed(data))
                data->current->flags |= kItemMarked;
        }
        break;
    default: return;
    }
    // Any row may have changed, so the whole window is repainted.
    InvalidateRect(list, nullptr, false);
}

void OnSortCommand(HWND list, int command, int column)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr || column < 0 || column >= data->columnCount)
        return;
    if (command == 10315 || command == 10316) {
        // 10315 sorts in the list's usual direction and 10316 the other way. With reversedSort 1
        // they give descending 1 and 0.
        const int descending = command == 10315 ? data->reversedSort : (data->reversedSort ? 0 : 1);
        // Flags are compared as true or false, since another nonzero value means the same. An
        // order already in place is not sorted again.
        if (data->list.sorted && data->list.sortColumn == column && (data->list.descending != 0) == (descending != 0))
            return;
        data->list.descending = descending;
    } else if (data->list.sortColumn == column && data->list.sorted) {
        return;
    }
    SortListWindow(list, data->header, column);
}

LRESULT OnDragQueryDrop(HWND list, WPARAM source, LPARAM lParam)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return 0;
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (point.x < 0 || point.y < 0 || point.x >= data->clientWidth + kListMargin || point.y >= data->clientHeight)
        return 0;
    const bool fromHere = HandleFromParam(static_cast<std::intptr_t>(source)) == list;
    // A list may be asked about its own rows even when it does not take drops in general; the kind
    // rules then decide.
    if (!((data->options & kListAcceptsDrops) || fromHere || AcceptsEmailDrop(list)))
        return 0;
    return AcceptsDropFromKind(list);
}

void OnDragDrop(HWND list, LPARAM lParam)
{
    ListWindowData* data = LoadNumbered(list);
    if (data == nullptr)
        return;
    if (!((data->options & kListAcceptsDrops) || AcceptsEmailDrop(list)))
        return;
    // A parent that refuses to activate the window cancels the drop.
    if (SendMessage(GetParent(list), WM_ACTIVATE_DATA_WINDOW, static_cast<WPARAM>(HandleToParam(list)), 0) == 0)
        return;
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    int row = 0;
    // The row under the pointer becomes current before the event, so the drop's receiver finds its
    // target there.
    if (ItemNode* node = NodeUnder(data, point, &row))
        ListOnVScroll(list, -1, 0, Position(node));
    RaiseListEvent(list, kListEventDrop, HitTestListColumn(list, point.x, true));
}

}  // namespace

void ListSetFocusState(HWND list, bool focused)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return;
    if (focused) {
        // A new caret starts hidden; it appears once PlaceListTypeAheadCaret shows it for typed
        // text.
        CreateCaret(list, data->charWidth, data->lineHeight);
        data->typeAheadLength = 0;
        data->typeAheadText[0] = '\0';
    } else {
        ClearListTypeAhead(list);
        // Another window may have taken the caret over already, and then it is not ours to
        // destroy.
        if (GetCaretWindow() == list)
            DestroyCaret();
    }
    if (data->current != nullptr)
        InvalidateListRow(list, data->currentRow, 0, data->current, 0);
    if (ListInDialog(list) && data->host)
        SendCommand(GetParent(data->host), GetDlgCtrlID(data->host), focused ? 4 : 5, data->host);
}

LRESULT ListWindowProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: ListOnPaint(list); return 0;
    // Claims the background as erased, which avoids flicker; the painting is left to WM_PAINT.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: ListOnSize(list, LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam))); return 0;
    case WM_VSCROLL: ListOnVScroll(list, LOWORD(wParam), HIWORD(wParam), 0); return 0;
    case WM_LIST_SCROLL_LINE:
        // The cast restores the sign of the codes -1 and -2, which arrive as 65535 and 65534.
        ListOnVScroll(list, static_cast<std::int16_t>(LOWORD(wParam)), HIWORD(wParam), lParam);
        return 0;
    case WM_HSCROLL: ListOnHScroll(list, LOWORD(wParam), HIWORD(wParam), 0); return 0;
    case WM_LIST_SCROLL_PAGE:
        ListOnHScroll(list, static_cast<std::int16_t>(LOWORD(wParam)), HIWORD(wParam),
                      static_cast<std::int16_t>(HIWORD(wParam)));
        return 0;
    case WM_KEYDOWN: OnKeyDown(list, wParam, lParam); return 0;
    case WM_KEYUP: OnKeyUp(list, wParam); return 0;
    case WM_CHAR: OnTypeAheadChar(list, static_cast<unsigned char>(wParam)); return 0;
    case WM_GETDLGCODE: return 137;
    case WM_SETFOCUS: ListWindowProcBase(list, message, wParam, lParam); ListSetFocusState(list, true); return 0;
    case WM_KILLFOCUS: ListSetFocusState(list, false); return 0;
    case WM_MOUSEACTIVATE: SetFocus(list); return 0;
    case WM_LBUTTONDOWN: HandleListButtonDown(list, wParam, lParam); return 0;
    // The second press of a double click arrives as this message instead of a button-down, so the
    // capture has to be taken here.
    case WM_LBUTTONDBLCLK:
        g_mouse.doubleClick = true;
        SetCapture(list);
        return 0;
    case WM_MOUSEMOVE: HandleListMouseMove(list, wParam, lParam); return 0;
    case WM_LBUTTONUP: HandleListButtonUp(list, wParam, lParam); return 0;
    case WM_RBUTTONDOWN:
        // Ignored while the left button is held, so it cannot cut into a drag or a range.
        if (!(wParam & MK_LBUTTON))
            HandleListRightButton(list, wParam, lParam);
        return 0;
    case WM_LIST_MARK_COMMAND: OnMarkCommand(list, static_cast<int>(wParam)); return 0;
    // Makes the row under the point current and answers with the column there.
    case WM_LIST_MOVE_TO_POINT: {
        ListWindowData* data = LoadNumbered(list);
        if (data == nullptr)
            return 0;
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int row = 0;
        if (ItemNode* node = NodeUnder(data, point, &row))
            ListOnVScroll(list, -1, 0, Position(node));
        UpdateWindow(list);
        return HitTestListColumn(list, point.x, true);
    }
    case WM_DRAG_QUERY_DROP: return OnDragQueryDrop(list, wParam, lParam);
    case WM_DRAG_DROP: OnDragDrop(list, lParam); return 0;
    case WM_DRAG_QUERY_CURSOR: return reinterpret_cast<LRESULT>(NamedCursor("HAND"));
    case WM_SYSCOLORCHANGE:
        if (ListWindowData* data = GetListWindowData(list); data != nullptr && data->systemColours) {
            LoadListSystemColours(list);
            RebuildListBrushes(list);
        }
        return 0;
    case WM_COMMAND: {
        const int command = LOWORD(wParam);
        if (ListWindowData* data = GetListWindowData(list)) {
            if (command == 10024 || command == 10025 || command == 10026) {
                data->rangeMode = 0;
                RaiseListEvent(list, command == 10024 ? 2 : command == 10025 ? 16 : 4, 255);
                return 0;
            }
            if (command >= 10080 && command <= 10083) {
                OnMarkCommand(list, command);
                return 0;
            }
            // The id gives the column: 10130 means column 3. OnSortCommand turns down columns the
            // list does not have.
            if (command >= 10127 && command <= 10138) {
                OnSortCommand(list, command, command - 10127);
                return 0;
            }
            if (command == 10315 || command == 10316) {
                OnSortCommand(list, command, static_cast<int>(lParam));
                return 0;
            }
        }
        return 0;
    }
    case 0x410: return 0;
    default: return ListWindowProcBase(list, message, wParam, lParam);
    }
}

// Must name the same ids that WM_COMMAND handles in ListWindowProc; a new command goes into both.
bool IsListWindowCommand(int command)
{
    return (command >= 10024 && command <= 10026) || (command >= 10080 && command <= 10083) ||
           (command >= 10127 && command <= 10138) || command == 10315 || command == 10316;
}
