/*
 * Creates and destroys list windows and gives access to the data behind them. CreateListWindow
 * fills a ListWindowData and passes it to OnCreate, which keeps its address in the window's extra
 * word; the accessors fetch it from there through GetListWindowData, and OnDestroy frees it. Rows
 * belong to an item list state inside that data, which must be loaded to become the current list
 * and stored again after changes. Columns are kept as right edges in pixels, so a width is the
 * difference of two edges, and widening one column means moving the edges after it.
 */
#include "framework/list_window.h"

#include "core/error_report.h"
#include "core/memory.h"
#include "framework/list_column_fit.h"
#include "framework/private/list_window_internal.h"
#include "framework/window_table.h"
#include "platform/resources/dialog_template.h"
#include "platform/ui/scroll_bars.h"
#include "platform/ui/window_geometry.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The list that last received the focus. It is not cleared when the focus leaves, just when that
// list is destroyed, so a reader must compare it with GetFocus.
HWND g_focusedList;

// Copies at most size - 1 characters and always adds the zero: into 40 bytes, a text of 50
// characters leaves its first 39. A null source gives an empty text. The size must be at least 1.
void CopyText(char* to, std::size_t size, const char* from)
{
    std::size_t n = from != nullptr ? std::min(std::strlen(from), size - 1) : 0;
    if (n > 0)
        std::memcpy(to, from, n);
    to[n] = '\0';
}

void ReportOutOfMemory()
{
    ReportError(32777, 0, 2, 506);
}

// Gives null for null data or an index out of range, which lets callers test both at once. The
// pointer is good until SetListColumnCount replaces the vector.
ListColumn* Column(ListWindowData* data, int n)
{
    return data != nullptr && n >= 0 && n < static_cast<int>(data->columns.size()) ? &data->columns[n] : nullptr;
}

void NotifyPropertyChanged(HWND list, int id, int refresh)
{
    SendMessage(GetParent(list), WM_LIST_PROPERTY_CHANGED, static_cast<WPARAM>(id), refresh);
}

LRESULT OnCreate(HWND list, const CREATESTRUCT* create)
{
    auto* data = static_cast<ListWindowData*>(create->lpCreateParams);
    // Answering -1 makes the creation of the window fail.
    if (data == nullptr)
        return -1;
    // Comes first because the calls below find the data through this word.
    SetWindowLongPtr(list, 0, reinterpret_cast<std::intptr_t>(data));
    LoadListSystemColours(list);
    CopyText(data->fontFace, sizeof data->fontFace, "MS Sans Serif");
    data->fontSize = 8;
    data->fontStyle = 0;
    if (ListInDialog(list))
        SendCommand(GetParent(list), GetDlgCtrlID(list), 6, list);
    // Runs after the default font and colours are set but before the font and brushes are made
    // from them, so what the hook changes is still taken into account.
    if (data->creationHook != nullptr)
        data->creationHook(3, data->controlId, list);
    // No brushes exist yet, hence no deletion of old ones.
    RefreshListColours(list, false);
    CreateListFont(list, false);
    // Follows the font, because DefineListColumn turns characters into pixels with the character
    // width.
    if (data->columnSetup != nullptr)
        data->columnSetup(list);
    if (data->creationHook != nullptr)
        data->creationHook(4, data->controlId, list);
    data->top = 0;
    data->topLimit = 0;
    data->hPosition = 0;
    data->hLimit = 0;
    SetFocus(list);
    return 0;
}

void OnDestroy(HWND list)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return;
    FreeSavedItemList(&data->secondList);
    // FreeItemList works on the current list, so the caller's list is put aside while this
    // window's rows are loaded and freed.
    if (PushItemList()) {
        LoadItemListState(&data->list);
        FreeItemList();
        StoreItemListState(&data->list);
        if (!PopItemList())
            ReportError(32773, 0, 1);
    } else {
        ReportError(32772, 0, 2);
    }
    if (data->gridPen != nullptr)
        DeleteObject(data->gridPen);
    // The handler can still reach the window's data here, but the rows are already freed when the
    // push above succeeded.
    if (data->destroyHandler != nullptr)
        data->destroyHandler(list);
    DeleteObject(data->font);
    DeleteObject(data->backgroundBrush);
    DeleteObject(data->highlightBrush);
    if (g_focusedList == list)
        g_focusedList = HWND();
    // With the word at zero, GetListWindowData answers null for a message that arrives after the
    // data is gone.
    SetWindowLongPtr(list, 0, 0);
    delete data;
}

}  // namespace

bool ListInDialog(HWND list)
{
    return (GetWindowStyle(list) & kListInDialogStyle) != 0;
}

bool MarkingAllowed(const ListWindowData* data)
{
    return (data->options & kListMarkingOptions) != 0;
}

LRESULT ListWindowProcBase(HWND list, UINT message, WPARAM wParam, LPARAM lParam);

// Handles creation, destruction and focus tracking. WM_SETFOCUS is noted and then still passed on
// to the default handling.
LRESULT ListWindowProcBase(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: return OnCreate(list, reinterpret_cast<const CREATESTRUCT*>(lParam));
    case WM_DESTROY: OnDestroy(list); return 0;
    case WM_SETFOCUS: g_focusedList = list; break;
    default: break;
    }
    return DefWindowProc(list, message, wParam, lParam);
}

bool RegisterListWindowClasses()
{
    WNDCLASS probe;
    // The list class stands for both classes, since they are registered together below; the header
    // class is tried only if the list class succeeded.
    if (GetClassInfo(kListWindowClass, &probe))
        return true;
    WNDCLASS list;
    list.style = CS_DBLCLKS;
    list.lpfnWndProc = &ListWindowProc;
    list.cbWndExtra = 4;
    list.lpszClassName = kListWindowClass;
    WNDCLASS header;
    header.style = CS_DBLCLKS;
    header.lpfnWndProc = &ListHeaderProc;
    header.cbWndExtra = 4;
    header.lpszClassName = kListHeaderClass;
    return RegisterClass(list) && RegisterClass(header);
}

// Turns the item list that is current at the call into the new window's own list. On failure the
// data is freed and an empty handle returned.
HWND CreateListWindow(HWND host, const ListWindowCreation& creation)
{
    RegisterListWindowClasses();
    ListWindowData* data = nullptr;
    try {
        data = new ListWindowData;
        // At least one column is kept even for a count of 0, so the vector is never empty.
        data->columns.resize(std::max(1, creation.columnCount));
    } catch (const std::bad_alloc&) {
        // If the allocation itself failed this deletes null, which does nothing; if resizing the
        // columns failed, it frees the data.
        delete data;
        ReportOutOfMemory();
        return {};
    }
    SortItemList();
    StoreItemListState(&data->list);
    data->list.sorted = 1;
    data->list.numbered = 1;
    data->list.compare = creation.compare;
    data->list.ownerWord1 = reinterpret_cast<std::uintptr_t>(creation.painter);
    data->list.ownerWord2 = reinterpret_cast<std::uintptr_t>(creation.eventProc);
    data->list.userWord = creation.userWord;
    data->list.sortColumn = 0;
    data->list.descending = 0;
    // Without a chosen first node, the head of the adopted list becomes current.
    data->current = creation.firstCurrent != nullptr ? creation.firstCurrent : data->list.head;
    data->columnCount = creation.columnCount;
    data->options = creation.options;
    data->headerLines = creation.headerLines;
    data->initialLines = std::max(1, creation.initialLines);
    data->reversedSort = creation.reversedSort;
    data->creationHook = creation.creationHook;
    data->columnSetup = creation.columnSetup;
    data->controlId = creation.controlId;
    data->host = host;
    InitItemListState(&data->secondList);
    // The state was edited after it was stored, so it is loaded again to give the current list the
    // same compare and owner words before the creation hooks run.
    LoadItemListState(&data->list);

    RECT client{};
    GetClientRect(host, &client);
    // WM_CREATE runs inside this call and receives the data as its creation parameter, so the line
    // height used below is read only afterwards.
    HWND list = CreateWindowEx(0, kListWindowClass, "", WS_CHILD | WS_VSCROLL | WS_HSCROLL | creation.extraStyle, 0, 0,
                               client.right, client.bottom, host, creation.controlId, data);
    if (!list) {
        delete data;
        return {};
    }
    if (creation.headerLines != 0) {
        // One header line of 16 pixels gives 1 * 16 + 7 = 23 pixels.
        const int height = creation.headerLines * data->lineHeight + 7;
        data->header = CreateWindowEx(0, kListHeaderClass, "", WS_CHILD | WS_VISIBLE, 0, 0, client.right, height,
                                      host, creation.controlId, reinterpret_cast<void*>(HandleToParam(list)));
    }
    LayoutListWindow(host, client.right, client.bottom, 0);
    // A list created without WS_VISIBLE is shown only now, after it has its final place below the
    // header.
    if ((creation.extraStyle & WS_VISIBLE) == 0)
        ShowWindow(list, true);
    return list;
}

// --- Binding ----------------------------------------------------------------

ListWindowData* GetListWindowData(HWND list)
{
    // The class check keeps the extra word of some other kind of window from being read as a data
    // pointer.
    if (!list || GetClassName(list) != kListWindowClass)
        return nullptr;
    return reinterpret_cast<ListWindowData*>(GetWindowLongPtr(list, 0));
}

// Replaces the current item list without saving it; a caller that still needs the old one must
// push it first.
ListWindowData* LoadListWindowList(HWND list)
{
    ListWindowData* data = GetListWindowData(list);
    if (data != nullptr)
        LoadItemListState(&data->list);
    return data;
}

ListWindowData* StoreListWindowList(HWND list)
{
    ListWindowData* data = GetListWindowData(list);
    if (data != nullptr)
        StoreItemListState(&data->list);
    return data;
}

// Unlike GetListWindowCurrentItemRef, this also makes the window's list the current one. The
// returned address lies inside the window's data and ends with the window.
ItemNode** BindListWindowList(HWND list)
{
    ListWindowData* data = LoadListWindowList(list);
    return data != nullptr ? &data->current : nullptr;
}

ItemNode** GetListWindowCurrentItemRef(HWND list)
{
    ListWindowData* data = GetListWindowData(list);
    return data != nullptr ? &data->current : nullptr;
}

// Loads the window's list as a side effect, as BindListWindowList does.
ItemNode** GetListTypeAheadItemRef(HWND list)
{
    ListWindowData* data = LoadListWindowList(list);
    return data != nullptr ? &data->typeAheadNode : nullptr;
}

ItemListState* GetListWindowAuxList(HWND list)
{
    ListWindowData* data = GetListWindowData(list);
    return data != nullptr ? &data->secondList : nullptr;
}

void BindFocusedListWindow()
{
    // Does nothing when the focus has moved on, so the current list then stays as it is.
    if (g_focusedList && GetFocus() == g_focusedList)
        LoadListWindowList(g_focusedList);
}

// --- Columns ----------------------------------------------------------------

void DefineListColumn(HWND list, int n, int rightEdgeChars, COLORREF colour, const char* heading,
                      std::uint32_t flags, void* columnData)
{
    ListWindowData* data = GetListWindowData(list);
    ListColumn* column = Column(data, n);
    if (column == nullptr)
        return;
    column->rightEdge = rightEdgeChars;
    // Edges count from the left side of the list. At 8 pixels a character, right edges of 10 and
    // 25 characters become 80 and 200 pixels, which makes the second column 120 wide.
    column->rightEdgePx = rightEdgeChars * data->charWidth;
    column->textColour = colour;
    CopyText(column->heading, sizeof column->heading, heading);
    column->flags = flags;
    column->data = columnData;
}

int SetListColumnCount(HWND list, int n)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr || n < 0)
        return 0;
    try {
        // The new columns are allocated before the swap, so running out of memory leaves the old
        // ones in place. After a success the old headings, edges and flags are gone and the
        // columns must be defined anew.
        std::vector<ListColumn> columns(static_cast<std::size_t>(std::max(1, n)));
        data->columns.swap(columns);
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory();
        return 0;
    }
    data->columnCount = n;
    // The former sort column might not exist under the new count.
    data->list.sortColumn = 0;
    return 1;
}

int GetListColumnCount(HWND list)
{
    ListWindowData* data = GetListWindowData(list);
    return data != nullptr ? data->columnCount : 0;
}

const ListColumn* GetListColumnEdges(HWND list)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return nullptr;
    for (ListColumn& column : data->columns)
        column.rightEdge = column.rightEdgePx / data->charWidth;
    return data->columns.data();
}

int GetListColumnWidthPx(HWND list, int n)
{
    ListWindowData* data = GetListWindowData(list);
    const ListColumn* column = Column(data, n);
    if (column == nullptr)
        return 0;
    // The first column starts at 0, so its edge is its width; for edges 80 and 200, column 1 is
    // 120 wide.
    return n == 0 ? column->rightEdgePx : column->rightEdgePx - data->columns[n - 1].rightEdgePx;
}

void SpreadListColumns(HWND list)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr || data->columnCount <= 0)
        return;
    RECT client{};
    GetClientRect(list, &client);
    const int total = data->columns[data->columnCount - 1].rightEdgePx;
    // The lower limit applies to the columns together: three columns at 8 pixels a character need
    // at least 3 * 4 * 8 = 96.
    const int width = std::max<int>(client.right - client.left, data->columnCount * 4 * data->charWidth);
    // This also rules out a division by zero below when no edge has been set.
    if (total <= 0 || width == total)
        return;
    for (int c = 0; c < data->columnCount; ++c) {
        ListColumn& column = data->columns[c];
        // Edges are scaled rather than widths, so rounding does not add up and the last edge lands
        // exactly on the new width. Edges 100 and 200 in a list 300 wide become 150 and 300. The
        // product is formed in 64 bits to avoid overflow.
        column.rightEdgePx = static_cast<int>(static_cast<long long>(column.rightEdgePx) * width / total);
        column.rightEdge = column.rightEdgePx / data->charWidth;
    }
    RefreshListHeader(list, false);
    InvalidateRect(list, nullptr, true);
}

int FitListColumnToTexts(HWND list, int n, int leadPx, const std::vector<std::string>& texts)
{
    ListWindowData* data = GetListWindowData(list);
    if (Column(data, n) == nullptr)
        return 0;
    HDC dc = GetDC(list);
    // The texts must be measured in the list's own font; the font selected before is put back
    // ahead of releasing the context.
    HFONT old = data->font != nullptr ? SelectObject(dc, data->font) : nullptr;
    int widest = 0;
    for (const std::string& text : texts) {
        SIZE size{};
        GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
        widest = std::max<int>(widest, size.cx);
    }
    if (old != nullptr)
        SelectObject(dc, old);
    ReleaseDC(list, dc);
    // Half a character is added as a margin: a lead of 16, a widest text of 60 and a character
    // width of 8 need 16 + 60 + 4 = 80 pixels.
    const int needed = leadPx + widest + data->charWidth / 2;
    const int width = GetListColumnWidthPx(list, n);
    if (width >= needed)
        return width;
    // Moving this edge and the later ones by the same amount keeps the widths of the columns after
    // it.
    for (int c = n; c < data->columnCount; ++c)
        data->columns[c].rightEdgePx += needed - width;
    UpdateListWindowHScroll(list, true);
    RefreshListHeader(list, false);
    return needed;
}

bool GetListColumnHeading(HWND list, int n, std::string* heading)
{
    const ListColumn* column = Column(GetListWindowData(list), n);
    if (column == nullptr)
        return false;
    *heading = column->heading;
    return true;
}

void SetListColumnHeading(HWND list, int n, const char* text, bool refresh)
{
    ListColumn* column = Column(GetListWindowData(list), n);
    if (column == nullptr)
        return;
    // A null text empties the heading, and one too long for the field is cut.
    CopyText(column->heading, sizeof column->heading, text);
    if (refresh)
        RefreshListHeader(list, false);
}

void SetListColumnColour(HWND list, int n, COLORREF colour, bool refresh)
{
    ListColumn* column = Column(GetListWindowData(list), n);
    if (column == nullptr)
        return;
    column->textColour = colour;
    if (refresh)
        RefreshListHeader(list, false);
}

void SetListColumnFlags(HWND list, int n, std::uint32_t flags, bool repaint)
{
    ListColumn* column = Column(GetListWindowData(list), n);
    if (column == nullptr)
        return;
    column->flags = flags;
    if (repaint)
        RepaintListWindow(list, false);
}

int SetListColumnWidth(HWND list, int n, double widthChars, bool repaint)
{
    ListWindowData* data = GetListWindowData(list);
    if (Column(data, n) == nullptr)
        return 0;
    const int width = static_cast<int>(widthChars * data->charWidth);
    const int difference = width - GetListColumnWidthPx(list, n);
    // Later edges move along, so their columns keep their widths. Setting a column of 80 pixels to
    // 12.5 characters of 8 gives 100, and each edge from this one on moves by 20.
    for (std::size_t c = static_cast<std::size_t>(n); c < data->columns.size(); ++c)
        data->columns[c].rightEdgePx += difference;
    UpdateListWindowHScroll(list, true);
    if (repaint)
        RepaintListWindow(list, false);
    return width;
}

int HasSortableListColumn(HWND list)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return 0;
    // Indexing up to columnCount is within bounds, because creation and SetListColumnCount both
    // size the vector to at least that count.
    for (int c = 0; c < data->columnCount; ++c)
        if (data->columns[c].flags & kColumnSortable)
            return 1;
    return 0;
}

// --- Settings ---------------------------------------------------------------

std::uint32_t GetListWindowOptions(HWND list)
{
    ListWindowData* data = GetListWindowData(list);
    return data != nullptr ? data->options : 0;
}

void SetListWindowOptions(HWND list, std::uint32_t options)
{
    if (ListWindowData* data = GetListWindowData(list))
        data->options = options;
}

void SetListWindowDrawFlag(HWND list, int value, bool repaint)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return;
    // The value is compared before it is overwritten, so setting the same one again causes no
    // repaint.
    const bool changed = data->drawFlag != value;
    data->drawFlag = value;
    if (changed && repaint)
        RepaintListWindow(list, false);
}

void SetListDestroyHandler(HWND list, ListDestroyHandler handler)
{
    if (ListWindowData* data = GetListWindowData(list))
        data->destroyHandler = handler;
}

void SetListRightClickHandler(HWND list, ListRightClickHandler handler)
{
    if (ListWindowData* data = GetListWindowData(list))
        data->rightClickHandler = handler;
}

void SetListDragHandler(HWND list, ListDragHandler handler)
{
    if (ListWindowData* data = GetListWindowData(list))
        data->dragHandler = handler;
}

void SetListColumnOffsetHook(HWND list, ListColumnOffsetHook hook)
{
    if (ListWindowData* data = GetListWindowData(list))
        data->columnOffsetHook = hook;
}

void SetListRowGroupHook(HWND list, ListRowGroupHook hook)
{
    if (ListWindowData* data = GetListWindowData(list))
        data->rowGroupHook = hook;
}

HPEN CreateListGridPen(HWND list, int penStyle)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return nullptr;
    // The window owns its pen: a new one replaces the old, and OnDestroy deletes the last. Callers
    // must not delete the returned pen or keep it past the next call.
    if (data->gridPen != nullptr)
        DeleteObject(data->gridPen);
    data->gridPen = CreatePen(penStyle, 1, data->colours[kButtonShadow]);
    return data->gridPen;
}

void AttachListScrollBar(HWND list, HWND scrollBar)
{
    if (ListWindowData* data = GetListWindowData(list))
        data->externalScrollBar = scrollBar;
}

int GetListCharWidth(HWND list)
{
    ListWindowData* data = GetListWindowData(list);
    return data != nullptr ? data->charWidth : 0;
}

int GetListLineHeight(HWND list)
{
    ListWindowData* data = GetListWindowData(list);
    return data != nullptr ? data->lineHeight : 0;
}

int GetListRowLines(HWND list)
{
    ListWindowData* data = GetListWindowData(list);
    // Undoes SetListRowLines: a row of 36 pixels with lines of 16 gives (36 - 4) / 16 = 2. A row
    // too low for one line still counts as 1.
    return data != nullptr ? std::max(1, (data->rowHeight - 4) / data->lineHeight) : 0;
}

void SetListRowLines(HWND list, int lines)
{
    if (ListWindowData* data = GetListWindowData(list))
        data->rowHeight = lines * data->lineHeight + 4;
}

HWND GetListHeaderWindow(HWND list)
{
    ListWindowData* data = GetListWindowData(list);
    return data != nullptr ? data->header : HWND();
}

int GetListCurrentRow(HWND list)
{
    ListWindowData* data = GetListWindowData(list);
    return data != nullptr ? data->currentRow : 0;
}

// Measures n average characters across and m lines down. With a width of 8 and a line of 16
// pixels, 5 characters and 2 lines give 40 by 36, including the 4 pixels a row adds. Either result
// pointer may be null.
void MeasureListCells(HDC dc, HFONT font, int n, int m, int* width, int* height)
{
    HFONT old = SelectObject(dc, font);
    TEXTMETRIC metrics;
    GetTextMetrics(dc, &metrics);
    SelectObject(dc, old);
    if (width != nullptr)
        *width = n * metrics.tmAveCharWidth;
    if (height != nullptr)
        *height = m * (metrics.tmHeight + metrics.tmExternalLeading) + 4;
}

// --- Properties ---------------------------------------------------------------

namespace {

// With refresh at 0 the scroll range stays as it was, which lets a caller change several
// properties and recompute once at the end.
void AfterRowHeightChange(HWND list, int refresh)
{
    if (refresh) {
        RecomputeListScroll(list);
        RepaintListWindow(list, false);
    }
}

}  // namespace

// Sets one property by number: 0 to 2 the font, 10 to 15 the colours, 30 and 31 the row height, 40
// to 51 the column edges. An unknown number or a missing column answers 0, and the parent is not
// notified.
int SetListWindowProperty(HWND list, int id, int keepSystemColours, std::intptr_t value, int refresh)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr || !IsWindow(list))
        return 0;
    switch (id) {
    case 0:
        // For the font face the value is the address of a text, not a number.
        CopyText(data->fontFace, sizeof data->fontFace, reinterpret_cast<const char*>(value));
        if (refresh)
            CreateListFont(list, true);
        break;
    case 1:
    case 2:
        (id == 1 ? data->fontSize : data->fontStyle) = static_cast<int>(value);
        if (refresh)
            CreateListFont(list, true);
        break;
    case 10: case 11: case 12: case 13: case 14: case 15:
        // The number less 10 is the colour slot, so 12 sets slot 2. Without refresh the existing
        // brushes keep the former colour until they are rebuilt.
        data->colours[id - 10] = static_cast<COLORREF>(value);
        data->systemColours = keepSystemColours != 0 ? 1 : 0;
        if (refresh)
            RebuildListBrushes(list);
        break;
    case 30:
        data->rowHeight = static_cast<int>(value);
        AfterRowHeightChange(list, refresh);
        break;
    case 31:
        data->rowHeight = static_cast<int>(value) * data->lineHeight + 4;
        AfterRowHeightChange(list, refresh);
        break;
    default:
        if (id >= 40 && id <= 51) {
            // The count is checked as well as the vector, which holds one column even when the
            // count is 0.
            ListColumn* column = id - 40 < data->columnCount ? Column(data, id - 40) : nullptr;
            if (column == nullptr)
                return 0;
            // Moves this edge alone, so the next column gives or takes the difference. With edges
            // at 80 and 200, moving the first to 100 narrows the second column from 120 to 100.
            column->rightEdgePx = static_cast<int>(value);
            if (refresh) {
                UpdateListWindowHScroll(list, true);
                AfterRowHeightChange(list, refresh);
            }
            break;
        }
        return 0;
    }
    // The parent is told even without a refresh and receives the refresh value, so it can decide
    // whether to redraw.
    NotifyPropertyChanged(list, id, refresh);
    return 1;
}

// Reads a property into *value. For number 0, *value must already hold the address of a buffer as
// large as the font face field.
int GetListWindowProperty(HWND list, int id, int /*unused*/, std::intptr_t* value)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr || value == nullptr)
        return 0;
    switch (id) {
    case 0:
        // The caller's buffer takes the face (at most 39 characters and the zero).
        CopyText(reinterpret_cast<char*>(*value), sizeof data->fontFace, data->fontFace);
        return 1;
    case 1: *value = data->fontSize; return 1;
    case 2: *value = data->fontStyle; return 1;
    case 3: *value = reinterpret_cast<std::intptr_t>(data->font); return 1;
    case 10: case 11: case 12: case 13: case 14: case 15: *value = data->colours[id - 10]; return 1;
    case 30: *value = static_cast<std::int16_t>(data->rowHeight); return 1;
    // Reading 31 gives the rows on a page, whereas setting 31 takes a row height in lines.
    case 31: *value = static_cast<std::int16_t>(data->pageRows); return 1;
    default:
        if (id >= 40 && id <= 51) {
            if (id - 40 >= data->columnCount)
                return 0;
            *value = data->columns[id - 40].rightEdgePx;
            return 1;
        }
        return 0;
    }
}

// --- Colours and layout ---------------------------------------------------------

void LoadListSystemColours(HWND list)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return;
    // The order here fixes the colour slots, which the property numbers 10 to 15 and the brush
    // code index; it must not be rearranged on its own.
    const int indexes[6] = {COLOR_HIGHLIGHTTEXT, COLOR_HIGHLIGHT, COLOR_WINDOWTEXT,
                            COLOR_WINDOW,        COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
    for (int i = 0; i < 6; ++i)
        data->colours[i] = GetSysColor(indexes[i]);
}

void RefreshListColours(HWND list, bool deleteOld)
{
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return;
    // Old brushes are deleted before their handles are overwritten, or they could no longer be
    // freed. On first creation there are none, and OnCreate passes false.
    if (deleteOld) {
        DeleteObject(data->backgroundBrush);
        DeleteObject(data->highlightBrush);
    }
    data->backgroundBrush = CreateSolidBrush(data->colours[kWindow]);
    data->highlightBrush = CreateSolidBrush(data->colours[kHighlight]);
}

void RebuildListBrushes(HWND list)
{
    RefreshListColours(list, true);
    RepaintListWindow(list, false);
}

void ForwardSysColorChange()
{
    for (int kind = 0; kind < kWindowKindCount; ++kind)
        if (HWND list = GetKindListWindow(kind))
            SendMessage(list, WM_SYSCOLORCHANGE);
}

void LayoutListWindow(HWND host, int width, int height, int topOffset)
{
    HWND list;
    // Looks for the list by class, so the header or another child of the host is not taken for it.
    // A host without a widget has no children to search, and nothing is moved.
    for (QObject* child : host.widget() != nullptr ? host.widget()->children() : QObjectList{})
        if (auto* widget = qobject_cast<QWidget*>(child); widget != nullptr && GetClassName(widget) == kListWindowClass)
            list = widget;
    ListWindowData* data = GetListWindowData(list);
    if (data == nullptr)
        return;
    data->topOffset = topOffset;
    int listTop = topOffset;
    if (data->header) {
        RECT headerRect{};
        GetClientRect(data->header, &headerRect);
        // The header gets the new width but keeps its height.
        MoveWindow(data->header, 0, topOffset, width, headerRect.bottom);
        listTop += headerRect.bottom;
    }
    // The list takes what the header leaves: with a header of 23 pixels in a host 200 high it
    // starts at 23 and is 177 high. A host lower than its header gives a height of 0, not a
    // negative one.
    MoveWindow(list, 0, listTop, width, std::max(0, height - listTop));
}

int EraseListHostBackground(HWND /*host*/, HWND list, HDC /*dc*/)
{
    // Reports the background as handled while the list exists; without a list the answer is 0.
    return IsWindow(list) ? 1 : 0;
}
