// Painting, the scroll state and the header window of the list window.

#include "core/error_report.h"
#include "core/event_sounds.h"
#include "core/text_store.h"
#include "framework/framework_seams.h"
#include "framework/private/list_window_internal.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/cursors.h"
#include "platform/ui/menus.h"
#include "platform/ui/scroll_bars.h"
#include "platform/ui/window_geometry.h"

#include <QMenu>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

// Draws the rows and heading strip of a list window and keeps its scroll positions in step with a
// linked list of items. Most entry points fetch the window's ListWindowData, adjust top,
// currentRow, topLimit or hPosition, then set the scroll bars and invalidate; ListOnPaint later
// turns that state into pixels through PaintRows. Item functions work on one current list shared
// by the whole program, so code that paints or moves the top must first make the window's own list
// current, usually through BorrowedList. Heading clicks and drags live in the single g_header
// record between button down and button up, and end in a sort or new column edges.
HBITMAP NamedBitmap(const char* name)
{
    // Loaded once for the program's life, as the platform's shared bitmaps are;
    // tried again while the resource module is not open yet.
    // Never destroyed: a map torn down at exit would leave the bitmaps unreachable.
    static auto& loaded = *new std::map<std::string, HBITMAP>;
    auto it = loaded.find(name);
    if (it != loaded.end())
        return it->second;
    const ResourceModule* module = GetResourceModule();
    HBITMAP bitmap = module != nullptr ? LoadBitmap(module, ResourceId::Named(name)) : nullptr;
    if (bitmap != nullptr)
        loaded.emplace(name, bitmap);
    return bitmap;
}

// A null node counts as position 0, the same as the first item, so callers that must tell the two
// apart test the pointer themselves.
int Position(const ItemNode* node)
{
    return node != nullptr ? node->position : 0;
}

// Measured in pixels from the left end of the rows before horizontal scrolling; callers add
// HorizontalOffset to get a place on screen.
int LastColumnEdge(const ListWindowData* data)
{
    return data->columnCount > 0 ? data->columns[data->columnCount - 1].rightEdgePx : 0;
}

// hPosition counts average character widths, not pixels. Scrolled by 3 with a charWidth of 8, the
// rows are drawn 24 pixels to the left, so the result is -24.
int HorizontalOffset(const ListWindowData* data)
{
    return -data->hPosition * data->charWidth;
}

// The right end of the rows: the last column's edge, or the client width when the
// list has no columns.
int RowRightEnd(const ListWindowData* data)
{
    return data->columnCount > 0 ? LastColumnEdge(data) + HorizontalOffset(data) : data->clientWidth;
}

// FillRect leaves out the right and bottom edges, so a line one pixel wide is asked for as x to x
// + 1. The brush belongs to this call and is deleted here.
void FillColour(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    RECT rect{left, top, right, bottom};
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// System colour brushes are shared by the system, so unlike the brush in FillColour this one is
// not deleted.
void FillSys(HDC dc, int left, int top, int right, int bottom, int colourIndex)
{
    RECT rect{left, top, right, bottom};
    FillRect(dc, &rect, GetSysColorBrush(colourIndex));
}

// Makes the window's list current and numbered, keeping the caller's list; the
// destructor puts the caller's back.
class BorrowedList {
public:
    // When the push fails the error is reported and data() stays null, so users of this class test
    // data() before they touch the list.
    explicit BorrowedList(HWND list)
    {
        pushed_ = PushItemList() != 0;
        if (!pushed_) {
            ReportError(32772, 0, 2);
            return;
        }
        data_ = LoadListWindowList(list);
        // Positions are needed to find rows, so an unnumbered list is numbered once and the result
        // stored back with the window. Later borrowings then skip the walk.
        if (data_ != nullptr && !data_->list.numbered) {
            NumberItems(0);
            StoreItemListState(&data_->list);
        }
    }
    ~BorrowedList()
    {
        // Pops only what the constructor pushed; after a failed push the caller's list was never
        // put aside and a pop would take away somebody else's entry.
        if (pushed_ && !PopItemList())
            ReportError(32773, 0, 1);
    }
    // Copying is barred because the destructor pops: two objects for one push would pop twice.
    BorrowedList(const BorrowedList&) = delete;
    BorrowedList& operator=(const BorrowedList&) = delete;
    ListWindowData* data() const { return data_; }

private:
    bool pushed_ = false;
    ListWindowData* data_ = nullptr;
};

// Paints rows firstRow up to but not including endRow, counted from the top of the window. It
// changes the font, the origin and the colours of the device context without putting them back, so
// ListOnPaint wraps the call in SaveDC and RestoreDC.
void PaintRows(HWND list, ListWindowData* data, HDC dc, int firstRow, int endRow, bool focused)
{
    const int right = RowRightEnd(data);
    const int hx = HorizontalOffset(data);
    const int rowHeight = data->rowHeight;
    SelectObject(dc, data->font);
    SetBkMode(dc, TRANSPARENT);
    // From here x = 0 is the first pixel right of the row buttons; the buttons themselves are
    // drawn at negative x.
    SetViewportOrgEx(dc, kListMargin, 0);

    // Right of the last column come two pixels in the list's background and then button face up to
    // the window's edge. Without columns the rows already run to the client width and there is
    // nothing to fill.
    if (data->columnCount > 0) {
        RECT strip{right, firstRow * rowHeight, right + 2, endRow * rowHeight + 1};
        FillRect(dc, &strip, data->backgroundBrush);
        FillSys(dc, right + 2, firstRow * rowHeight, data->clientWidth, endRow * rowHeight + 1, COLOR_BTNFACE);
    }

    ItemNode* node = data->topNode;
    // The top node is row 0, so the walk skips the rows above the damaged part. If the list ends
    // first, node stays null and the remaining rows are painted blank, with their grid and
    // buttons.
    for (int r = 0; r < firstRow && node != nullptr; ++r)
        node = node->next;
    ListRowPainter painter = RowPainterOf(data);
    HBITMAP select = NamedBitmap("SELECT");
    for (int row = firstRow; row < endRow; ++row, node = node != nullptr ? node->next : nullptr) {
        const int y = row * rowHeight;
        const bool marked = node != nullptr && (node->flags & kItemMarked) != 0;
        // A marked row is highlighted with or without the focus; the current row only while the
        // window has it.
        const bool highlighted = marked || (node != nullptr && node == data->current && focused);
        RECT rowRect{-1, y, right, y + rowHeight};
        FillRect(dc, &rowRect, highlighted ? data->highlightBrush : data->backgroundBrush);
        SetTextColor(dc, data->colours[highlighted ? kHighlightText : kWindowText]);
        SetBkColor(dc, data->colours[highlighted ? kHighlight : kWindow]);

        if (node != nullptr && painter != nullptr) {
            // The painter gets its own saved state, so its clip and any colours or fonts it
            // selects do not leak into the grid lines and the next row.
            const int saved = SaveDC(dc);
            // The clip starts one character in from the margin, which keeps text scrolled to the
            // left from running over the row button. The std::max keeps the rectangle from turning
            // inside out when the columns are scrolled almost out of view.
            IntersectClipRect(dc, data->charWidth, y, std::max(right, data->charWidth), y + rowHeight);
            painter(list, node, hx, y + 1, dc, data->charWidth, rowHeight - 3, data->lineHeight, data->columns.data(),
                    row);
            RestoreDC(dc, saved);
        }

        for (int c = 0; c < data->columnCount; ++c) {
            const int x = data->columns[c].rightEdgePx + hx;
            FillSys(dc, x, y, x + 1, y + rowHeight, COLOR_BTNFACE);
        }
        int separatorStart = 0;
        // The hook may name a column up to whose right edge the line above this row is left out,
        // so those cells look joined to the row above. With 0 or a column out of range the line
        // spans the whole row.
        if (node != nullptr && data->rowGroupHook != nullptr) {
            const int column = data->rowGroupHook(reinterpret_cast<std::intptr_t>(node), nullptr, 0);
            if (column > 0 && column < data->columnCount)
                separatorStart = data->columns[column].rightEdgePx + hx;
        }
        // The separator lies on the row's own first pixel line, which is why the rectangles
        // invalidated for a row reach one pixel past its bottom.
        FillSys(dc, separatorStart, y, right, y + 1, COLOR_BTNFACE);

        // The row button in the margin.
        FillColour(dc, -kListMargin, y, 0, y + rowHeight,
                   marked ? data->colours[kButtonShadow] : GetSysColor(COLOR_BTNFACE));
        // A marked row swaps its colours: the face takes the shadow colour and the edges the
        // darker window frame, so the button looks pushed in.
        const COLORREF edge = marked ? GetSysColor(COLOR_WINDOWFRAME) : data->colours[kButtonShadow];
        FillColour(dc, -kListMargin, y, 0, y + 1, edge);
        FillColour(dc, -kListMargin, y + rowHeight - 1, 0, y + rowHeight, edge);
        FillColour(dc, -1, y, 0, y + rowHeight, edge);
        FillColour(dc, -kListMargin, y + 1, -1, y + 2, data->colours[kButtonHighlight]);

        // Only the current row carries this bitmap in its margin, whether or not the window has
        // the focus.
        if (node != nullptr && node == data->current && select != nullptr) {
            BITMAP info;
            GetObject(select, sizeof info, &info);
            HDC memory = CreateCompatibleDC(dc);
            HBITMAP old = SelectObject(memory, select);
            // SRCAND leaves the button visible where the bitmap is white and darkens it elsewhere.
            // The picture is centred in the row: in a 20 pixel row a bitmap 14 high starts 3
            // pixels down.
            BitBlt(dc, -16, y + (rowHeight - info.bmHeight) / 2, info.bmWidth, info.bmHeight, memory, 0, 0, SRCAND);
            // The bitmap is shared through NamedBitmap, so it is taken out of the memory context
            // before that is deleted and is not deleted itself.
            SelectObject(memory, old);
            DeleteDC(memory);
        }
    }
}

}  // namespace

// Finds the largest top that still fills the window. With 10 items and pageRows 4 the limit is 6;
// if the fourth row is cut off, one more is allowed, giving 7, so that the last item can be seen
// in full. pageRows, partialRow and the item count must be up to date first.
void ComputeTopLimit(ListWindowData* data)
{
    const int count = data->list.count;
    data->topLimit = count <= 1 ? 0 : std::max(0, count + (data->partialRow != 0 ? 1 : 0) - data->pageRows);
}

// Needs a numbered list, since both the choice of start and the walk go by node->position. Returns
// null for a position outside the list.
ItemNode* ListNodeAt(ListWindowData* data, int position)
{
    const int count = data->list.count;
    if (position < 0 || position >= count)
        return nullptr;
    // Start from whichever known node lies nearest: the ends, the top row, the
    // current node.
    ItemNode* start = data->list.head;
    // Backs up to the node without a predecessor, whose distance to the target is the position
    // itself. That is the value the other candidates have to beat.
    while (start != nullptr && start->previous != nullptr)
        start = start->previous;
    int distance = position;
    for (ItemNode* candidate : {data->topNode, data->current, data->list.tail}) {
        if (candidate == nullptr)
            continue;
        // In a list of 100, position 95 is four steps from the tail at 99 and 95 from the start,
        // so the walk begins at the tail.
        const int d = std::abs(position - candidate->position);
        if (d < distance) {
            distance = d;
            start = candidate;
        }
    }
    ItemNode* node = start;
    // At most one of the two loops moves: the first when the start lies before the target, the
    // second when it lies after.
    while (node != nullptr && node->position < position)
        node = node->next;
    while (node != nullptr && node->position > position)
        node = node->previous;
    return node;
}

// Does not clamp: the caller keeps top between 0 and topLimit. For an empty list topNode becomes
// null while top keeps the number, which lets ListOnPaint look the node up again later.
void SetListTop(ListWindowData* data, int top)
{
    data->topNode = ListNodeAt(data, top);
    data->top = top;
}

void SetListVerticalScrollBar(HWND list, ListWindowData* data)
{
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // A scroll bar's thumb stops at nMax - nPage + 1, so the range is widened by a page to make
    // that equal topLimit. With topLimit 7 and pageRows 4, nMax is 10 and the thumb stops at 7.
    info.nMax = data->topLimit + data->pageRows - 1;
    info.nPage = static_cast<UINT>(std::max(0, data->pageRows));
    info.nPos = data->top;
    // With nothing to scroll, an empty range makes the standard bar disappear.
    if (data->topLimit == 0)
        info.nMax = 0, info.nPage = 0;
    SetScrollInfo(list, SB_VERT, &info, true);
}

namespace {

// After the owner changed the list (the window's list current): number it, find the
// top node again, and put the node, when given, in the current row or the lowest
// full row above it.
void PlaceListTop(ListWindowData* data, ItemNode* node)
{
    if (!data->list.numbered) {
        NumberItems(0);
        StoreItemListState(&data->list);
    }
    // The owner may have removed the old top node. ListNodeAt reads topNode as a possible start,
    // so it must be cleared before the lookup.
    data->topNode = nullptr;
    ComputeTopLimit(data);
    int top = data->top;
    // Keeps the node on the row the cursor was on if possible. Item 12 with currentRow 3 gives top
    // 9; if currentRow were 8 but the last full row 5, top would be 7. SetListTop then gets the
    // value clamped to the valid range.
    if (node != nullptr)
        top = Position(node) - std::max(0, std::min(data->currentRow, LastFullRow(data)));
    SetListTop(data, std::clamp(top, 0, data->topLimit));
}

}  // namespace

// Stores the list that is current as this window's list, so the caller must have made the window's
// own list current. The order matters: the top is placed first, because the scroll bar, the
// current row and the repaint all depend on it.
void UpdateListWindow(HWND list, ItemNode* node, bool recomputeHorizontal, bool erase)
{
    ListWindowData* data = StoreListWindowList(list);
    if (data == nullptr)
        return;
    PlaceListTop(data, node);
    SetListVerticalScrollBar(list, data);
    // Without a node, the row is worked out from the window's current item, which may now lie
    // above or below the visible rows.
    ItemNode* shown = node != nullptr ? node : data->current;
    data->currentRow = shown != nullptr ? Position(shown) - data->top : 0;
    UpdateListWindowHScroll(list, recomputeHorizontal);
    InvalidateRect(list, nullptr, erase);
}

// A variant of UpdateListWindow that avoids needless repaints and returns 1 when it invalidated
// the window, 0 when not. The same condition holds: the window's list must be current, as it is
// stored here.
int UpdateListWindowIfChanged(HWND list, ItemNode* node, ItemNode* other, bool erase)
{
    ListWindowData* data = StoreListWindowList(list);
    if (data == nullptr)
        return 0;
    const int oldRow = data->currentRow;
    const int oldTop = data->top;
    const int oldLimit = data->topLimit;
    PlaceListTop(data, node);
    // The vertical bar shows only top and topLimit, so it is left alone while both are unchanged.
    if (data->top != oldTop || data->topLimit != oldLimit)
        SetListVerticalScrollBar(list, data);
    ItemNode* shown = node != nullptr ? node : data->current;
    data->currentRow = shown != nullptr ? Position(shown) - data->top : 0;
    // The upper bound uses pageRows, which includes a row cut off at the bottom; a change to that
    // row still needs painting.
    const bool otherVisible = other != nullptr && Position(other) >= data->top &&
                              Position(other) < data->top + data->pageRows;
    // Passing the same pointer for other and node forces a repaint, and so does passing null for
    // both.
    if (data->currentRow != oldRow || data->top != oldTop || other == node || otherVisible) {
        InvalidateRect(list, nullptr, erase);
        return 1;
    }
    return 0;
}

// With recompute false the limits stay as they are and only the bar is brought up to date, as
// after a scroll step. Pass true whenever column edges, character width or client width have
// changed.
void UpdateListWindowHScroll(HWND list, bool recompute)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return;
    if (data->current == nullptr) {
        data->hLimit = 0;
        data->hPosition = 0;
    } else if (recompute) {
        data->extent = LastColumnEdge(data) + data->charWidth;
        // Turns the overhang from pixels into whole characters. With the last edge at 600 and
        // charWidth 8 the extent is 608; in a client width of 400 that leaves 208 pixels plus the
        // margin, divided by 8.
        data->hLimit = std::max(0, (data->extent - data->clientWidth + kListMargin) / data->charWidth);
        data->hPosition = std::min(data->hPosition, data->hLimit);
        // At the limit, the position may just have been cut back by the line above, which moves
        // every column, so the rows are painted again.
        if (data->hPosition == data->hLimit && data->hLimit != 0)
            InvalidateRect(list, nullptr, false);
    }
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    const int page = data->clientWidth / data->charWidth;
    if (data->hLimit > 0) {
        // Widened by a page for the same reason as the vertical bar: limit 28 and page 50 give
        // nMax 77, and the thumb stops at 28.
        info.nMax = data->hLimit + page - 1;
        info.nPage = static_cast<UINT>(page);
        info.nPos = data->hPosition;
    }
    if (data->externalScrollBar && IsWindowVisible(list)) {
        // SIF_DISABLENOSCROLL greys the separate control when there is nothing to scroll, instead
        // of hiding it.
        info.fMask |= SIF_DISABLENOSCROLL;
        SetScrollInfo(data->externalScrollBar, SB_CTL, &info, true);
        SCROLLINFO empty;
        empty.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        SetScrollInfo(list, SB_HORZ, &empty, true);
    } else {
        SetScrollInfo(list, SB_HORZ, &info, true);
    }
}

// Works everything out again from clientHeight and rowHeight, which must be set before. Does
// nothing until a font has given the rows a height.
void RecomputeListScroll(HWND list)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr || data->rowHeight <= 0)
        return;
    // pageRows counts a row cut off at the bottom, while partialRow holds its visible pixels. A
    // height of 105 with rows of 20 gives 6 rows and a partial height of 5.
    data->pageRows = data->clientHeight / data->rowHeight + (data->clientHeight % data->rowHeight != 0 ? 1 : 0);
    data->partialRow = data->clientHeight % data->rowHeight;
    ComputeTopLimit(data);
    if (data->top > data->topLimit)
        SetListTop(data, data->topLimit);
    // Can come out negative or beyond the page when the current item is scrolled out of view; the
    // test further down looks for just that.
    data->currentRow = data->current != nullptr ? Position(data->current) - data->top : 0;
    SetListVerticalScrollBar(list, data);
    UpdateListWindowHScroll(list, true);
    if (data->current != nullptr && (data->currentRow < 0 || data->currentRow > LastFullRow(data))) {
        // Placing the top stores the current list as the window's: a property or size
        // change comes with any list current (another window's, or none), which the
        // window would take for its own and lose its rows.
        BorrowedList borrowed(list);
        if (borrowed.data() != nullptr)
            UpdateListWindow(list, data->current, false, false);
    }
}

// Goes through a message so that the header repaints itself; now set to true makes it paint before
// the call returns, otherwise it waits for its next paint message.
void RefreshListHeader(HWND list, bool now)
{
    ListWindowData* data = GetListWindowData(list);
    if (data != nullptr && data->header)
        SendMessage(data->header, WM_LIST_HEADER_REFRESH, now ? 1 : 0, 0);
}

void RepaintListWindow(HWND list, bool reload)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return;
    // Reload also recalculates the scroll limits. Without it the call only repaints, which
    // RelayoutListHeader relies on after doing the calculation itself.
    if (reload) {
        BorrowedList borrowed(list);
        if (borrowed.data() != nullptr) {
            UpdateListWindowHScroll(list, true);
            RecomputeListScroll(list);
        }
    }
    InvalidateRect(list, nullptr, true);
    if (data->externalScrollBar)
        InvalidateRect(GetParent(data->externalScrollBar), nullptr, true);
    RefreshListHeader(list, false);
}

// Makes node the current item and scrolls to it, dropping any range selection mode and typed
// search text. UpdateListWindow stores the current list, so the window's list has to be current on
// entry.
void ResetListWindowTop(HWND list, ItemNode* node, bool erase, bool updateNow)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return;
    data->rangeMode = 0;
    ClearListTypeAhead(list);
    // Must come before the update: the horizontal scroll code resets its position when there is no
    // current item, and a null node falls back to this field.
    data->current = node;
    UpdateListWindow(list, node, true, erase);
    if (updateNow)
        UpdateWindow(list);
    RefreshListHeader(list, false);
}

void ResetListWindowView(HWND list, ItemNode* node, bool erase, bool updateNow)
{
    // PlaceListTop tries to keep the node on currentRow. Zeroing it first brings the node to the
    // top row, as far as topLimit allows.
    if (ListWindowData* data = GetListWindowData(list))
        data->currentRow = 0;
    ResetListWindowTop(list, node, erase, updateNow);
}

// column is a distance in characters from the window's left edge, not an index into the columns.
// Phase 5 paints at once instead of waiting for the next paint message.
void InvalidateListRow(HWND list, int row, int column, ItemNode* /*node*/, int phase)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return;
    RECT rect{column * data->charWidth, row * data->rowHeight, data->clientWidth, (row + 1) * data->rowHeight + 1};
    InvalidateRect(list, &rect, false);
    if (phase == 5)
        UpdateWindow(list);
}

// Both rows are included. The extra pixel at the bottom covers the separator that belongs to the
// row below.
void InvalidateListRows(HWND list, int firstRow, int lastRow, int column)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return;
    RECT rect{column * data->charWidth, firstRow * data->rowHeight, data->clientWidth,
              (lastRow + 1) * data->rowHeight + 1};
    InvalidateRect(list, &rect, false);
}

// Gives client coordinates, so the margin that PaintRows hides in its viewport origin is added
// here. The rectangle is left untouched when the window has no data.
void GetListCurrentRowRect(HWND list, RECT* rect)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr || rect == nullptr)
        return;
    const int y = data->currentRow * data->rowHeight;
    *rect = RECT{HorizontalOffset(data) + kListMargin, y, RowRightEnd(data) + kListMargin, y + data->rowHeight};
}

// Replaces the window's font from fontFace, fontSize and fontStyle, then derives every measure
// that depends on it. The window owns the font returned, and the next call deletes it, so callers
// must not keep or delete it.
HFONT CreateListFont(HWND list, bool relayout)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return nullptr;
    // Keeps the number of text lines per row across a font change. Rows of 36 with a line height
    // of 16 hold 2 lines; if the new line height is 20 they become 44. Before the first font,
    // initialLines decides.
    const int lines =
        data->rowHeight > 0 ? std::max(1, (data->rowHeight - 4) / data->lineHeight) : data->initialLines;
    HDC dc = GetDC(list);
    LOGFONT logical;
    // There are 72 points to the inch, and a negative height asks for character height rather than
    // cell height. At 96 dots per inch, 10 points give 13.3 and so -13.
    logical.lfHeight = -static_cast<int>(data->fontSize * GetDeviceCaps(dc, LOGPIXELSY) / 72.0 + 0.5);
    logical.lfWeight = (data->fontStyle & 1) ? 700 : 400;
    logical.lfItalic = (data->fontStyle & 2) ? 1 : 0;
    logical.lfUnderline = (data->fontStyle & 4) ? 1 : 0;
    std::strncpy(logical.lfFaceName, data->fontFace, sizeof logical.lfFaceName - 1);
    if (data->font != nullptr)
        DeleteObject(data->font);
    data->font = CreateFontIndirect(&logical);
    HFONT old = SelectObject(dc, data->font);
    // The system may have substituted another typeface, so the face actually in use is written
    // back; fontStyle is likewise rebuilt below from the real metrics.
    GetTextFace(dc, sizeof data->fontFace, data->fontFace);
    TEXTMETRIC metrics;
    GetTextMetrics(dc, &metrics);
    // The font has to leave the context before release, as it stays in use by the window.
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    // At least 1, because charWidth and lineHeight are used as divisors elsewhere.
    data->charWidth = std::max(1, metrics.tmAveCharWidth);
    data->lineHeight = std::max(1, metrics.tmHeight + metrics.tmExternalLeading);
    data->rowHeight = lines * data->lineHeight + 4;
    data->fontStyle = (metrics.tmWeight > 500 ? 1 : 0) | (metrics.tmItalic ? 2 : 0) | (metrics.tmUnderlined ? 4 : 0);
    // rightEdge is kept in characters, so the pixel edges are worked out afresh for the new
    // character width, replacing whatever they held.
    for (ListColumn& column : data->columns)
        column.rightEdgePx = column.rightEdge * data->charWidth;
    if (relayout)
        RelayoutListHeader(list);
    return data->font;
}

// Puts the header at topOffset across the host and the list directly below it, with no negative
// height when the host is too low for both. The scroll state follows, because the visible rows
// depend on the font as well as on the size.
void RelayoutListHeader(HWND list)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return;
    if (data->header) {
        RECT host{};
        GetClientRect(data->host, &host);
        const int height = data->lineHeight + 7;
        MoveWindow(data->header, 0, data->topOffset, host.right, height);
        MoveWindow(list, 0, data->topOffset + height, host.right, std::max(0, host.bottom - data->topOffset - height));
    }
    RecomputeListScroll(list);
    RepaintListWindow(list, false);
}

// Set takeOffMargin when x is a client coordinate; otherwise x must already count from the end of
// the margin. A miss also returns 0, so the result alone does not prove that x lies in the first
// column.
int HitTestListColumn(HWND list, int x, bool takeOffMargin)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return 0;
    if (takeOffMargin)
        x -= kListMargin;
    const int hx = HorizontalOffset(data);
    int left = hx;
    for (int c = 0; c < data->columnCount; ++c) {
        const int right = data->columns[c].rightEdgePx + hx;
        if (x >= left && x < right)
            return c;
        left = right;
    }
    return 0;
}

// x counts from the end of the margin, and one pixel either side of an edge still hits.
int HitTestListColumnEdge(HWND list, int x)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr || !data->columnsResizable)
        return -1;
    // Searched from the right because a column dragged to zero width shares its edge with its left
    // neighbour. The collapsed one is found first and can be pulled open again.
    for (int c = data->columnCount - 1; c >= 0; --c)
        if (std::abs(data->columns[c].rightEdgePx + HorizontalOffset(data) - x) <= 1)
            return c;
    return -1;
}

// Answers only inside the margin of row buttons. The result is the number of rows above the edge:
// with rows of 20, y = 41 gives 2, the line below the second row.
int HitTestListRowEdge(HWND list, POINT point)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr || point.x - kListMargin > 0)
        return -1;
    for (int b = 1; b <= data->pageRows; ++b)
        if (std::abs(b * data->rowHeight - point.y) <= 1)
            return b;
    return -1;
}

// Two settings can each turn the order round, and both together cancel out; the result is 1 when
// exactly one of them is set.
int IsListSortReversed(HWND list)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return 0;
    return (data->list.descending != 0) != (data->reversedSort != 0) ? 1 : 0;
}

// newRightEdge is in unscrolled pixels and amount must be the change it makes, since the columns
// to the right and the pixels on screen are both moved by amount.
void WidenListColumn(HWND list, int newRightEdge, int amount, int column)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr || column < 0 || column >= data->columnCount)
        return;
    const int oldEdge = data->columns[column].rightEdgePx;
    data->columns[column].rightEdgePx = newRightEdge;
    for (int c = column + 1; c < data->columnCount; ++c)
        data->columns[c].rightEdgePx += amount;
    // Starts at the old edge, so what is already painted right of it is shifted instead of drawn
    // again. The old edge has to be read before the column is changed.
    RECT moved{oldEdge + HorizontalOffset(data) + kListMargin, 0, data->clientWidth, data->clientHeight};
    ScrollWindow(list, amount, 0, &moved, &moved);
    // Shifting leaves the column's own cells as they were. That will not do where their content
    // depends on the width, as with right alignment, so such a column is repainted from its left
    // edge.
    if (data->columns[column].flags & (kColumnRepaintOnWidth | kColumnRightAligned)) {
        const int left = column > 0 ? data->columns[column - 1].rightEdgePx : 0;
        RECT whole{left + HorizontalOffset(data) + kListMargin, 0, data->clientWidth, data->clientHeight};
        InvalidateRect(list, &whole, false);
    }
    UpdateWindow(list);
}

// Sorts by the given column in the direction already stored in the window's list, so a caller that
// wants to turn the order changes it first. The caller's list is not put aside here; the window's
// list is current from LoadListWindowList on.
void SortListWindow(HWND list, HWND header, int column)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return;
    ClearListTypeAhead(list);
    LoadListWindowList(list);
    SetItemSortColumn(column);
    SetItemListSorted(0);
    HCURSOR previous = SetCursor(LoadStandardCursor(IDC_WAIT));
    // Address book lists get a chance to prepare for the column before the sort runs, if a handler
    // is installed.
    if (GetListWindowKind(list) == kKindAddressBook && GetFrameworkSeams().prepareAddressBookSort)
        GetFrameworkSeams().prepareAddressBookSort(list, column);
    SortItemList();
    SetCursor(previous);
    // The sorted list is stored before the update, which then finds the current item at its new
    // position and keeps it in view.
    StoreListWindowList(list);
    UpdateListWindow(list, data->current, false, false);
    if (header)
        SendMessage(header, WM_LIST_HEADER_REFRESH, 0, 0);
}

// colour1 is used for the top and left, colour2 for the right and bottom. The second pair is drawn
// last and takes the corners at the top right and bottom left. All lines lie within the rectangle.
void DrawRectBorder(HDC dc, const RECT& rect, COLORREF colour1, COLORREF colour2)
{
    FillColour(dc, rect.left, rect.top, rect.right, rect.top + 1, colour1);
    FillColour(dc, rect.left, rect.top, rect.left + 1, rect.bottom, colour1);
    FillColour(dc, rect.right - 1, rect.top, rect.right, rect.bottom, colour2);
    FillColour(dc, rect.left, rect.bottom - 1, rect.right, rect.bottom, colour2);
}

// The second frame lies one pixel outside the rectangle, so the caller needs that much room on
// every side.
void Draw3DRectBorder(HDC dc, const RECT& rect, COLORREF inner, COLORREF outer1, COLORREF outer2)
{
    DrawRectBorder(dc, rect, GetSysColor(COLOR_WINDOWFRAME), inner);
    RECT outside{rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1};
    DrawRectBorder(dc, outside, outer1, outer2);
}

// --- Class procedure parts ------------------------------------------------------

void ListOnPaint(HWND list)
{
    PAINTSTRUCT paint;
    HDC windowDc = BeginPaint(list, &paint);
    if (windowDc == nullptr)
        return;
    {
        BorrowedList borrowed(list);
        ListWindowData* data = borrowed.data();
        if (data != nullptr && data->rowHeight > 0) {
            // The top node may have been missing when the top was last set; it is looked up again
            // now that the window's list is current.
            if (data->topNode == nullptr && data->list.count > 0)
                SetListTop(data, data->top);
            // Only rows touching the damaged area are painted. With rows of 20 and damage from 30
            // to 70 these are rows 1 to 3: the start is rounded down, the end up to 4 and left
            // out.
            const int firstRow = std::max(0, paint.rcPaint.top / data->rowHeight);
            const int endRow = std::min(data->pageRows, (paint.rcPaint.bottom + data->rowHeight - 1) / data->rowHeight);
            const bool whole = paint.rcPaint.left <= 0 && paint.rcPaint.top <= 0 &&
                               paint.rcPaint.right >= data->clientWidth && paint.rcPaint.bottom >= data->clientHeight;
            const bool focused = GetFocus() == list;
            HDC memory = nullptr;
            HBITMAP bitmap = nullptr;
            HBITMAP oldBitmap = nullptr;
            // A full repaint without erasing is drawn in memory and copied in one go, which avoids
            // flicker. Partial repaints, and a full one for which no bitmap could be made, go
            // straight to the window.
            if (whole && !paint.fErase) {
                // One pixel higher than the rows, because PaintRows fills the strip beside the
                // last column that far.
                bitmap = CreateCompatibleBitmap(windowDc, data->clientWidth, data->pageRows * data->rowHeight + 1);
                if (bitmap != nullptr) {
                    memory = CreateCompatibleDC(windowDc);
                    oldBitmap = SelectObject(memory, bitmap);
                    RECT all{0, 0, data->clientWidth, data->pageRows * data->rowHeight + 1};
                    FillRect(memory, &all, data->backgroundBrush);
                }
            }
            HDC dc = memory != nullptr ? memory : windowDc;
            const int saved = SaveDC(dc);
            PaintRows(list, data, dc, firstRow, endRow, focused);
            // Also undoes the shifted origin, which must happen before the copy below: BitBlt
            // reads the memory context from 0, 0 and would otherwise miss the margin.
            RestoreDC(dc, saved);
            if (memory != nullptr) {
                BitBlt(windowDc, 0, 0, data->clientWidth, data->clientHeight, memory, 0, 0, SRCCOPY);
                // A bitmap cannot be deleted while it is selected, so the original goes back
                // first.
                SelectObject(memory, oldBitmap);
                DeleteDC(memory);
                DeleteObject(bitmap);
            }
        }
    }
    EndPaint(list, &paint);
}

void ListOnSize(HWND list, int width, int height)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr || data->rowHeight <= 0)
        return;
    data->clientWidth = width;
    data->clientHeight = height;
    bool stretched = false;
    data->pageRows = height / data->rowHeight + (height % data->rowHeight != 0 ? 1 : 0);
    // Here the height is no more than one row. The row is fitted to the window, less one pixel,
    // but not below one line of text plus 4: at height 40 and line height 16 it becomes 39. The
    // parent must answer that it is shown.
    if (data->pageRows == 1 && height != 0 && SendMessage(GetParent(list), WM_QUERY_SHOWN, 0, 0) != 0) {
        data->rowHeight = std::max(height - 1, data->lineHeight + 4);
        stretched = true;
    }
    // UpdateListWindow stores the list that is current, and a size message can arrive while
    // another window's list is.
    BorrowedList borrowed(list);
    const int oldRow = data->currentRow;
    RecomputeListScroll(list);
    // A cursor that was below the new last full row is brought back into view, and a changed row
    // height needs everything laid out again.
    if (stretched || oldRow > LastFullRow(data))
        UpdateListWindow(list, data->current, false, false);
    if (data->typeAheadLength > 0 && data->currentRow >= data->pageRows)
        ClearListTypeAhead(list);
}

// Works in characters: a line is 1 and a page 8. Code -2 moves by step and, unlike the scroll bar
// codes, keeps the typed search text.
void ListOnHScroll(HWND list, int code, int thumb, int step)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return;
    if (code != -2)
        ClearListTypeAhead(list);
    int delta = 0;
    switch (code) {
    case SB_LINELEFT: delta = -1; break;
    case SB_LINERIGHT: delta = 1; break;
    case SB_PAGELEFT: delta = -8; break;
    case SB_PAGERIGHT: delta = 8; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: delta = thumb - data->hPosition; break;
    case SB_LEFT: delta = -data->hPosition; break;
    case SB_RIGHT: delta = data->hLimit - data->hPosition; break;
    case -2: delta = step; break;
    case SB_ENDSCROLL: RefreshListHeader(list, false); return;
    default: return;
    }
    // Reduces the step to what the limits allow. At position 5 with limit 10, a page of 8 becomes
    // 5; at the limit it becomes 0 and nothing is moved.
    delta = std::clamp(data->hPosition + delta, 0, data->hLimit) - data->hPosition;
    if (delta == 0)
        return;
    // Changed before any painting, since the strip uncovered by ScrollWindow is drawn with the new
    // offset.
    data->hPosition += delta;
    // Begins where PaintRows starts its clip for row text, so the row buttons stay in place while
    // the content moves.
    RECT moved{kListMargin + data->charWidth, 0, data->clientWidth, data->clientHeight};
    ScrollWindow(list, -delta * data->charWidth, 0, &moved, &moved);
    UpdateListWindowHScroll(list, false);
    UpdateWindow(list);
    RefreshListHeader(list, false);
}

// --- The header window ---------------------------------------------------------

namespace {

// State of one mouse action on a heading, from button down to button up. pressed and resizing are
// not set together by a click: an edge starts resizing, a heading starts pressed.
struct HeaderTracking {
    bool pressed = false;
    bool inside = false;
    int column = -1;
    // The heading's rectangle as it was at the press; move and release are tested against it.
    RECT cell{};
    bool resizing = false;
    // Where the guide line is drawn at present, or -1 when there is none.
    int guideX = -1;
    HWND guideList;
};
// Shared by all header windows. That works because the header with the mouse capture is the one
// that receives the moves and the release.
HeaderTracking g_header;

// Slot 0 of the header's window data holds the list's handle, put there when ListHeaderProc
// handles WM_CREATE.
HWND ListOfHeader(HWND header)
{
    return HandleFromParam(GetWindowLongPtr(header, 0));
}

// In header coordinates, margin and scrolling included. column must be valid; the cell runs from
// the previous column's right edge to its own.
RECT HeadingCell(const ListWindowData* data, int column, int height)
{
    const int hx = HorizontalOffset(data);
    const int left = column > 0 ? data->columns[column - 1].rightEdgePx : 0;
    return RECT{left + hx + kListMargin, 0, data->columns[column].rightEdgePx + hx + kListMargin, height};
}

void DrawButtonFrame(HDC dc, RECT rect, bool pressed)
{
    DrawEdge(dc, &rect, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
}

// The background is filled even when the list has no data, because ListHeaderProc suppresses the
// separate erase.
void PaintHeader(HWND header)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(header, &paint);
    if (dc == nullptr)
        return;
    {
        HWND list = ListOfHeader(header);
        BorrowedList borrowed(list);
        ListWindowData* data = borrowed.data();
        RECT client{};
        GetClientRect(header, &client);
        FillSys(dc, 0, 0, client.right, client.bottom, COLOR_BTNFACE);
        if (data != nullptr) {
            SelectObject(dc, data->font);
            SetBkMode(dc, TRANSPARENT);
            const bool anySortable = HasSortableListColumn(list) != 0;
            int right = kListMargin;
            for (int c = 0; c < data->columnCount; ++c) {
                const ListColumn& column = data->columns[c];
                RECT cell = HeadingCell(data, c, client.bottom);
                right = cell.right;
                const bool pressed = g_header.pressed && g_header.inside && g_header.column == c &&
                                     ListOfHeader(header) == list;
                // Saved for each heading, since the clip that keeps a long text inside its cell
                // must not limit the next cell or the frame drawn after the restore.
                const int saved = SaveDC(dc);
                IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
                SetTextColor(dc, column.textColour == kButtonTextColour ? GetSysColor(COLOR_BTNTEXT) : column.textColour);
                // A pressed heading draws its content further right and 2 pixels lower, to go with
                // the sunken frame.
                const int textX = cell.left + (pressed ? data->charWidth : 3);
                const int textY = pressed ? 5 : 3;
                int textWidth = 0;
                if ((column.flags & kColumnBitmapHeading) && column.data != nullptr) {
                    auto* bitmap = static_cast<HBITMAP>(column.data);
                    BITMAP info;
                    GetObject(bitmap, sizeof info, &info);
                    HDC memory = CreateCompatibleDC(dc);
                    HBITMAP old = SelectObject(memory, bitmap);
                    // Pixels in pure magenta are treated as transparent, so the button face shows
                    // through.
                    TransparentBlt(dc, textX, textY, info.bmWidth, info.bmHeight, memory, 0, 0, info.bmWidth,
                                   info.bmHeight, RGB(255, 0, 255));
                    SelectObject(memory, old);
                    DeleteDC(memory);
                    textWidth = info.bmWidth;
                } else {
                    TextOut(dc, textX, textY, column.heading, -1);
                    SIZE size{};
                    GetTextExtentPoint32(dc, column.heading, -1, &size);
                    textWidth = size.cx;
                }
                // The arrow stands just after the text or bitmap: with text 50 wide in an
                // unpressed cell it begins 3 + 50 + 7 = 60 pixels from the cell's left edge.
                if (data->list.sorted && data->list.sortColumn == c && anySortable) {
                    HBITMAP arrow = NamedBitmap(IsListSortReversed(list) ? "DNSORT" : "UPSORT");
                    if (arrow != nullptr) {
                        BITMAP info;
                        GetObject(arrow, sizeof info, &info);
                        HDC memory = CreateCompatibleDC(dc);
                        HBITMAP old = SelectObject(memory, arrow);
                        const int x = textX + textWidth + (pressed ? data->charWidth + 4 : 7);
                        const int y = (client.bottom - info.bmHeight) / 2 + (pressed ? 2 : 0);
                        TransparentBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, info.bmWidth,
                                       info.bmHeight, RGB(255, 0, 255));
                        SelectObject(memory, old);
                        DeleteDC(memory);
                    }
                }
                RestoreDC(dc, saved);
                DrawButtonFrame(dc, cell, pressed);
            }
            DrawButtonFrame(dc, RECT{0, 0, kListMargin, client.bottom}, false);
            // An empty button fills the space right of the last column, so the strip looks
            // complete.
            if (right < client.right)
                DrawButtonFrame(dc, RECT{right, 0, client.right, client.bottom}, false);
        }
    }
    EndPaint(header, &paint);
}

// DrawFocusRect inverts pixels, so drawing the same line twice removes it. The old line is
// therefore drawn again before the new one, and x = -1 only removes. Header x values fit the list
// as well, since RelayoutListHeader gives both windows the same left edge.
void DrawGuide(HWND list, int x)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return;
    HDC dc = GetDC(list);
    if (g_header.guideX >= 0) {
        RECT old{g_header.guideX, 0, g_header.guideX + 1, data->clientHeight};
        DrawFocusRect(dc, &old);
    }
    g_header.guideX = x;
    if (x >= 0) {
        RECT now{x, 0, x + 1, data->clientHeight};
        DrawFocusRect(dc, &now);
    }
    ReleaseDC(list, dc);
}

// Besides being sortable, a column flagged kColumnNoResort must not be the present sort column, so
// its order cannot be turned by clicking it again.
bool ColumnQualifies(const ListWindowData* data, int c)
{
    const std::uint32_t flags = data->columns[c].flags;
    if (!(flags & kColumnSortable))
        return false;
    return !((flags & kColumnNoResort) && c == data->list.sortColumn);
}

// The column whose heading cell holds the point; -1 for none.
int HeadingAt(const ListWindowData* data, int x, int height)
{
    for (int c = 0; c < data->columnCount; ++c) {
        RECT cell = HeadingCell(data, c, height);
        if (x >= cell.left && x < cell.right)
            return c;
    }
    return -1;
}

void HeaderButtonDown(HWND header, int x, int y)
{
    HWND list = ListOfHeader(header);
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr || x < kListMargin)
        return;
    if (ListInDialog(list))
        SetFocus(list);
    // Edges are tested before headings because the pixels around an edge also belong to the cells
    // beside it.
    const int edge = HitTestListColumnEdge(list, x - kListMargin);
    if (edge >= 0) {
        data->resizedColumn = edge;
        g_header.resizing = true;
        // Cleared before the first guide is drawn, or DrawGuide would try to remove a line left
        // over in the record and so paint one.
        g_header.guideX = -1;
        // With the capture the header keeps getting moves and the release even when the mouse
        // leaves it.
        SetCapture(header);
        DrawGuide(list, x);
        return;
    }
    if (!HasSortableListColumn(list)) {
        PlayEventSound(0);
        return;
    }
    RECT client{};
    GetClientRect(header, &client);
    const int c = HeadingAt(data, x, client.bottom);
    if (c < 0 || !ColumnQualifies(data, c))
        return;
    (void)y;
    g_header.pressed = true;
    g_header.inside = true;
    g_header.column = c;
    g_header.cell = HeadingCell(data, c, client.bottom);
    SetCapture(header);
    InvalidateRect(header, nullptr, false);
    UpdateWindow(header);
}

void HeaderMouseMove(HWND header, int x, int y, WPARAM buttons)
{
    HWND list = ListOfHeader(header);
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return;
    if (g_header.pressed) {
        const bool inside = x >= g_header.cell.left && x < g_header.cell.right && y >= g_header.cell.top &&
                            y < g_header.cell.bottom;
        // Repaints only when the mouse crosses the cell's border, so the button springs up and
        // goes down without being redrawn on each move.
        if (inside != g_header.inside) {
            g_header.inside = inside;
            InvalidateRect(header, nullptr, false);
            UpdateWindow(header);
        }
        return;
    }
    if (g_header.resizing && (buttons & MK_LBUTTON)) {
        const int c = data->resizedColumn;
        // The guide stops at the column's own left edge, so a column can shrink to nothing but not
        // below.
        const int left = (c > 0 ? data->columns[c - 1].rightEdgePx : 0) + HorizontalOffset(data) + kListMargin;
        DrawGuide(list, std::max(x, left));
        return;
    }
    if (HitTestListColumnEdge(list, x - kListMargin) >= 0) {
        SetCursor(LoadCursorResource(GetResourceModule(), ResourceId::Named("SPLIT")));
    } else {
        data->resizedColumn = -1;
        SetCursor(nullptr);
        if (GetCapture() == header)
            ReleaseCapture();
    }
}

void HeaderButtonUp(HWND header, int x, int y)
{
    HWND list = ListOfHeader(header);
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return;
    if (g_header.pressed) {
        // Cleared before the repaint so that the heading is drawn raised again, and before the
        // sort, which refreshes the header too.
        g_header.pressed = false;
        ReleaseCapture();
        const int c = g_header.column;
        const bool inside = x >= g_header.cell.left && x < g_header.cell.right && y >= g_header.cell.top &&
                            y < g_header.cell.bottom;
        InvalidateRect(header, nullptr, false);
        // Letting go outside the heading cancels the click.
        if (inside) {
            // A click on the column already sorted turns the order; another column keeps the
            // direction in use. This has to be set before SortListWindow, which loads the list
            // with this field.
            if (data->list.sorted && data->list.sortColumn == c)
                data->list.descending = data->list.descending ? 0 : 1;
            SortListWindow(list, header, c);
            if (ListInDialog(list))
                SendCommand(data->host, GetDlgCtrlID(list), 7, list);
        }
        return;
    }
    if (g_header.resizing) {
        g_header.resizing = false;
        // Removes the guide before the list is repainted; inverted afterwards, it would leave a
        // line behind.
        DrawGuide(list, -1);
        ReleaseCapture();
        const int c = data->resizedColumn;
        if (c >= 0 && c < data->columnCount) {
            const int left = c > 0 ? data->columns[c - 1].rightEdgePx : 0;
            // Turns the mouse position into an unscrolled edge. With hPosition 3 and charWidth 8
            // the offset is -24, so 24 is added after the margin is taken off. The result is not
            // allowed left of the column's start.
            const int newEdge = std::max(left, x - kListMargin - HorizontalOffset(data));
            const int delta = newEdge - data->columns[c].rightEdgePx;
            // Every column from this one on moves by the same distance, so those to the right keep
            // their widths.
            for (int k = c; k < data->columnCount; ++k)
                data->columns[k].rightEdgePx += delta;
            UpdateListWindowHScroll(list, true);
            InvalidateRect(list, nullptr, false);
            UpdateWindow(list);
            RefreshListHeader(list, false);
        }
        data->resizedColumn = -1;
        // The mouse may have stopped on an edge, where the split cursor must stay although the
        // drag is over.
        SetCursor(HitTestListColumnEdge(list, x - kListMargin) >= 0
                      ? LoadCursorResource(GetResourceModule(), ResourceId::Named("SPLIT"))
                      : nullptr);
    }
}

// Offers the two sort orders for the heading under the mouse, under the same conditions as a left
// click. Nothing appears unless a handler is installed and it reports the list's window as
// activated.
void HeaderRightButton(HWND header, int x)
{
    HWND list = ListOfHeader(header);
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return;
    const auto& activate = GetFrameworkSeams().activateDataWindowOf;
    if (!activate || !activate(list))
        return;
    RECT client{};
    GetClientRect(header, &client);
    const int c = HeadingAt(data, x, client.bottom);
    if (!HasSortableListColumn(list) || c < 0 || !ColumnQualifies(data, c))
        return;
    QMenu menu;
    QAction* natural = menu.addAction(AnsiToQString(GetText(5920)));
    QAction* other = menu.addAction(AnsiToQString(GetText(5921)));
    natural->setData(10315);
    other->setData(10316);
    // The check mark shows the order in force, and only on the column the list is sorted by.
    if (data->list.sorted && data->list.sortColumn == c) {
        QAction* present = IsListSortReversed(list) ? other : natural;
        present->setCheckable(true);
        present->setChecked(true);
    }
    // The chosen command is carried out by the list window for the column under
    // the mouse.
    POINT at{x, client.bottom};
    // The menu opens at the mouse's x but on the header's lower edge, so the heading stays
    // visible.
    ClientToScreen(header, &at);
    const UINT command = TrackPopupMenu(&menu, at.x, at.y, header, false);
    // The column travels in lParam; a closed menu without a choice sends nothing.
    if (command == 10315 || command == 10316)
        SendMessage(list, WM_COMMAND, command, c);
}

}  // namespace

LRESULT ListHeaderProc(HWND header, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
        // The creator passes the list's handle as the creation parameter; ListOfHeader reads it
        // back from here for every later message.
        SetWindowLongPtr(header, 0, reinterpret_cast<std::intptr_t>(create->lpCreateParams));
        return 0;
    }
    // Claims the erase as done, because PaintHeader fills the whole strip itself and a separate
    // erase would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintHeader(header); return 0;
    case WM_LIST_HEADER_REFRESH:
        InvalidateRect(header, nullptr, false);
        if (wParam != 0)
            UpdateWindow(header);
        return 0;
    // In a dialog the host is told of a double click with code 8, while a sort by click reports
    // code 7. Elsewhere the double click is swallowed.
    case WM_LBUTTONDBLCLK:
        if (HWND list = ListOfHeader(header); ListInDialog(list))
            if (ListWindowData* data = GetListWindowData(list))
                SendCommand(data->host, GetDlgCtrlID(list), 8, list);
        return 0;
    case WM_LBUTTONDOWN: HeaderButtonDown(header, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    case WM_MOUSEMOVE: HeaderMouseMove(header, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), wParam); return 0;
    case WM_LBUTTONUP: HeaderButtonUp(header, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    case WM_RBUTTONDOWN:
        // Ignored while the left button is down, so that no menu opens in the middle of a press or
        // a column drag.
        if (!(wParam & MK_LBUTTON))
            HeaderRightButton(header, GET_X_LPARAM(lParam));
        return 0;
    default: return DefWindowProc(header, message, wParam, lParam);
    }
}
