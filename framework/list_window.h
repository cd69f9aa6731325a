#pragma once
// The list window: the list control of every data window and of the dialogs that
// show lists. It shows the nodes of one item list as rows of fixed height divided
// into columns, with an optional heading strip (the header window) above it. The
// owner's row painter draws what a row shows; the owner's event procedure decides
// what the user's actions mean.
//
// Windows of the class "ListSelClass" (the list) and "ListHeaderClass" (its
// header), registered by RegisterListWindowClasses. A list window's extra value 0
// holds its ListWindowData, a header's the list window.
//
// The window keeps its own place in the list: the node in its top row and the
// current node, so that painting and scrolling step from there and never walk the
// list from its head.
//
// Every operation on a list window first makes the window's list the current item
// list and stores it back when it changed it; a caller that must keep its own
// current list brackets the call with PushItemList / PopItemList.

#include "framework/item_list.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/window_handle.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kListWindowClass = "ListSelClass";
inline constexpr const char* kListHeaderClass = "ListHeaderClass";
inline constexpr int kListMargin = 20;  // the row-button margin left of the rows

// Column flags.
inline constexpr std::uint32_t kColumnSortable = 0x01;
inline constexpr std::uint32_t kColumnRepaintOnWidth = 0x02;
inline constexpr std::uint32_t kColumnNoResort = 0x04;   // not sortable again while it is the sort column
inline constexpr std::uint32_t kColumnBitmapHeading = 0x20;
inline constexpr std::uint32_t kColumnRightAligned = 0x40;
// A heading colour that stands for the button-text colour.
inline constexpr COLORREF kButtonTextColour = 0xFF0000;

// List window options.
inline constexpr std::uint32_t kListNewOnEmptyDoubleClick = 0x2;
inline constexpr std::uint32_t kListOpenOnDoubleClick = 0x10;
inline constexpr std::uint32_t kListEvent4OnMarked = 0x20;
inline constexpr std::uint32_t kListAcceptsDrops = 0x40;
inline constexpr std::uint32_t kListEvent8OnMarked = 0x80;
inline constexpr std::uint32_t kListEvent16OnMarked = 0x100;
inline constexpr std::uint32_t kListEvent512OnMarked = 0x400;
inline constexpr std::uint32_t kListRowsDraggable = 0x2000;
inline constexpr std::uint32_t kListCtrlLeftEvent = 0x4000;
inline constexpr std::uint32_t kListCtrlRightEvent = 0x8000;  // also: event 0x4000 applies to the marked nodes
inline constexpr std::uint32_t kListMarkingOptions = 0x20 | 0x80 | 0x100 | 0x400;

// The window style bit of a list window that lives in a dialog.
inline constexpr UINT kListInDialogStyle = 0x1000;

// List events.
inline constexpr int kListEventNew = 2;
inline constexpr int kListEventCommand4 = 4;
inline constexpr int kListEventOpen = 16;
inline constexpr int kListEventDrop = 64;
inline constexpr int kListEventCtrlLeft = 0x4000;
inline constexpr int kListEventCtrlRight = 0x8000;

struct ListColumn {
    std::int32_t rightEdge = 0;    // in character widths from the left end of the row
    std::int32_t rightEdgePx = 0;  // the same in pixels; all drawing uses this one
    std::uint32_t flags = 0;
    COLORREF textColour = kButtonTextColour;
    char heading[40] = {};
    void* data = nullptr;          // the owner's (for a bitmap heading, the HBITMAP)
};

// (list window, node, horizontal offset, y of the row's top + 1, drawing context,
// character width, row height - 3, line height, the columns, row in the client area)
using ListRowPainter = void (*)(HWND list, ItemNode* node, int xOffset, int y, HDC dc, int charWidth,
                                int height, int lineHeight, const ListColumn* columns, int row);
// (event code, address of the current-node field, list window, argument 1,
// argument 2, further arguments); returns what the event's raiser hands on.
using ListWindowEventProc = int (*)(int code, ItemNode** current, HWND list, std::intptr_t arg1,
                                    std::intptr_t arg2, void* further);
using ListCreationHook = void (*)(int code, int controlId, HWND list);
using ListColumnSetupProc = void (*)(HWND list);
using ListDestroyHandler = void (*)(HWND list);
using ListRightClickHandler = void (*)(HWND list, ItemNode** current, POINT point);
using ListDragHandler = void (*)(HWND list, int column, ItemNode** current);
using ListColumnOffsetHook = int (*)(int column, HDC dc, int sameColumn);
// hook(node, 0, 0): the column whose right edge a row's separator starts from;
// hook(delta, current, 1): nonzero repaints the list whole instead of scrolling.
using ListRowGroupHook = int (*)(std::intptr_t nodeOrDelta, ItemNode* current, int phase);

// The per-window record. Fields the Part of each operation names; pixels unless
// said otherwise.
struct ListWindowData {
    ItemListState list;  // owner words: 5 the row painter, 6 the event procedure
    int clientWidth = 0;
    int clientHeight = 0;
    int extent = 0;
    int pageRows = 0;      // rows the client area shows, a partly visible last row included
    int currentRow = 0;
    int top = 0;           // position of the node in the top row
    int topLimit = 0;
    int hPosition = 0;     // in character widths
    int hLimit = 0;
    int partialRow = 0;    // height of the partly visible last row, 0 when none
    int buttonDown = 0;
    std::uint32_t options = 0;
    int rangeMode = 0;
    int rangeAnchor = 0;
    int rangeEnd = 0;
    ItemNode* current = nullptr;
    ItemNode* topNode = nullptr;  // the node in the top row (the window's place in the list)
    ItemNode* typeAheadNode = nullptr;
    ListDestroyHandler destroyHandler = nullptr;
    ListCreationHook creationHook = nullptr;
    ListColumnSetupProc columnSetup = nullptr;
    ListRightClickHandler rightClickHandler = nullptr;
    COLORREF colours[6] = {};  // highlight text, highlight, window text, window, button shadow, highlight
    int charWidth = 1;
    int lineHeight = 1;
    int initialLines = 1;
    int rowHeight = 0;
    HFONT font = nullptr;
    HBRUSH backgroundBrush = nullptr;
    HBRUSH highlightBrush = nullptr;
    char fontFace[40] = "MS Sans Serif";
    int fontSize = 8;
    int fontStyle = 0;  // bit 0 bold, bit 1 italic, bit 2 underline
    int drawFlag = 1;
    int systemColours = 1;
    char typeAheadText[81] = {};
    int typeAheadLength = 0;
    int headerLines = 0;
    HWND header;
    int reversedSort = 0;
    int resizedColumn = -1;
    int resizedRow = -1;
    ListRowGroupHook rowGroupHook = nullptr;
    ListDragHandler dragHandler = nullptr;
    ListColumnOffsetHook columnOffsetHook = nullptr;
    int columnsResizable = 1;
    HPEN gridPen = nullptr;
    int topOffset = 0;
    ItemListState secondList;
    HWND externalScrollBar;
    HWND host;
    int controlId = 0;
    std::vector<ListColumn> columns;  // room for at least one
    int columnCount = 0;
};

// Registers "ListSelClass" and "ListHeaderClass" (once; later calls answer true).
bool RegisterListWindowClasses();
// The commands a list window runs on its own rows when its view hands them on
// (WM_COMMAND): new, change and delete (10024 to 10026, raised as list events),
// the marks (10080 to 10083) and the sorts (10127 to 10138, 10315, 10316).
bool IsListWindowCommand(int command);

// --- Creation ---------------------------------------------------------------

struct ListWindowCreation {
    ListCreationHook creationHook = nullptr;
    ListColumnSetupProc columnSetup = nullptr;
    ItemCompare compare = nullptr;
    ListRowPainter painter = nullptr;
    ListWindowEventProc eventProc = nullptr;
    std::intptr_t userWord = 0;
    int headerLines = 0;
    int initialLines = 1;
    int columnCount = 0;
    int controlId = 0;
    ItemNode* firstCurrent = nullptr;
    std::uint32_t options = 0;
    UINT extraStyle = 0;
    int reversedSort = 0;
};
// Takes the current list as the window's list (sorted with the node compare), makes
// the window and its header as large as the host's client area, and answers the list
// window, or null.
HWND CreateListWindow(HWND host, const ListWindowCreation& creation);

// --- Binding ----------------------------------------------------------------

ListWindowData* GetListWindowData(HWND list);  // null for any other window
ListWindowData* LoadListWindowList(HWND list);
ListWindowData* StoreListWindowList(HWND list);
ItemNode** BindListWindowList(HWND list);
ItemNode** GetListWindowCurrentItemRef(HWND list);
ItemNode** GetListTypeAheadItemRef(HWND list);
ItemListState* GetListWindowAuxList(HWND list);
void BindFocusedListWindow();

// --- Columns ----------------------------------------------------------------

void DefineListColumn(HWND list, int n, int rightEdgeChars, COLORREF colour, const char* heading,
                      std::uint32_t flags, void* data);
int SetListColumnCount(HWND list, int n);
int GetListColumnCount(HWND list);
const ListColumn* GetListColumnEdges(HWND list);
int GetListColumnWidthPx(HWND list, int n);
bool GetListColumnHeading(HWND list, int n, std::string* heading);
void SetListColumnHeading(HWND list, int n, const char* text, bool refresh);
void SetListColumnColour(HWND list, int n, COLORREF colour, bool refresh);
void SetListColumnFlags(HWND list, int n, std::uint32_t flags, bool repaint);
int SetListColumnWidth(HWND list, int n, double widthChars, bool repaint);
int HasSortableListColumn(HWND list);

// --- Settings ---------------------------------------------------------------

std::uint32_t GetListWindowOptions(HWND list);
void SetListWindowOptions(HWND list, std::uint32_t options);
void SetListWindowDrawFlag(HWND list, int value, bool repaint);
void SetListDestroyHandler(HWND list, ListDestroyHandler handler);
void SetListRightClickHandler(HWND list, ListRightClickHandler handler);
void SetListDragHandler(HWND list, ListDragHandler handler);
void SetListColumnOffsetHook(HWND list, ListColumnOffsetHook hook);
void SetListRowGroupHook(HWND list, ListRowGroupHook hook);
HPEN CreateListGridPen(HWND list, int penStyle);
void AttachListScrollBar(HWND list, HWND scrollBar);
int GetListCharWidth(HWND list);
int GetListLineHeight(HWND list);
int GetListRowLines(HWND list);
void SetListRowLines(HWND list, int lines);
HWND GetListHeaderWindow(HWND list);
int GetListCurrentRow(HWND list);
void MeasureListCells(HDC dc, HFONT font, int n, int m, int* width, int* height);

// Properties by number (font 0 to 3, colours 10 to 15, row height 30, lines per row /
// rows per page 31, column edges 40 to 51): 1 for a known id, 0 otherwise. A set
// sends WM_LIST_PROPERTY_CHANGED (id, refresh) to the parent.
int SetListWindowProperty(HWND list, int id, int keepSystemColours, std::intptr_t value, int refresh);
int GetListWindowProperty(HWND list, int id, int unused, std::intptr_t* value);

void LoadListSystemColours(HWND list);
void RefreshListColours(HWND list, bool deleteOld);
void RebuildListBrushes(HWND list);
void ForwardSysColorChange();
void LayoutListWindow(HWND host, int width, int height, int topOffset);
int EraseListHostBackground(HWND host, HWND list, HDC dc);

// --- Painting, scroll state and header (list_window_paint.cpp) --------------

void UpdateListWindow(HWND list, ItemNode* node, bool recomputeHorizontal, bool erase);
int UpdateListWindowIfChanged(HWND list, ItemNode* node, ItemNode* other, bool erase);
void UpdateListWindowHScroll(HWND list, bool recompute);
void RecomputeListScroll(HWND list);
void RepaintListWindow(HWND list, bool reload);
void ResetListWindowView(HWND list, ItemNode* node, bool erase, bool updateNow);
void ResetListWindowTop(HWND list, ItemNode* node, bool erase, bool updateNow);
void InvalidateListRow(HWND list, int row, int column, ItemNode* node, int phase);
void InvalidateListRows(HWND list, int firstRow, int lastRow, int column);
void GetListCurrentRowRect(HWND list, RECT* rect);
HFONT CreateListFont(HWND list, bool relayout);
void RelayoutListHeader(HWND list);
int HitTestListColumn(HWND list, int x, bool takeOffMargin);
int HitTestListColumnEdge(HWND list, int x);
int HitTestListRowEdge(HWND list, POINT point);
int IsListSortReversed(HWND list);
void WidenListColumn(HWND list, int newRightEdge, int amount, int column);
void SortListWindow(HWND list, HWND header, int column);
void DrawRectBorder(HDC dc, const RECT& rect, COLORREF colour1, COLORREF colour2);
void Draw3DRectBorder(HDC dc, const RECT& rect, COLORREF inner, COLORREF outer1, COLORREF outer2);
// The node at a position, stepped to from the nearest node the window knows.
ItemNode* ListNodeAt(ListWindowData* data, int position);

// --- Input, marking, events, type-ahead, dragging (list_window_input.cpp) ---

int FireListWindowEvent(int code, HWND list, std::intptr_t arg1, std::intptr_t arg2, void* further);
int MarkListRange(HWND list, ItemNode* from, ItemNode* to, ItemNode* end);
void SetListRangeMode(HWND list, int flag);
int IsListRangeMode(HWND list);
void SetListRangeBounds(HWND list, int anchor, int end);
void InvertItemMarks();
int AdvanceItem(ItemNode** node, int* n);
void ClearListTypeAhead(HWND list);
void PlaceListTypeAheadCaret(HWND list, ListWindowData* data, ItemNode* node);
int QueryListDrag(HWND list, ItemNode* node, POINT point);
int AcceptsEmailDrop(HWND list);
int AcceptsDropFromKind(HWND list);
int CycleListSortColumn(HWND list, bool backwards);
// The drop-kind rule: may an item dragged from a view of sourceKind drop on a list
// of window kind targetKind?
bool DropKindAllowed(int sourceKind, int targetKind);

// The drag item: a copy of the dragged node in a list of its own.
void SetDragItem(HWND list, ItemNode* node);
ItemNode* GetDragItem();
void ClearDragItem();
// The view kind of the view that owned the list where the last drag began; -1 none.
int GetDragSourceKindValue();
void SetDragSourceKindValue(int kind);

// Message handlers the class procedure calls (also reachable for tests).
LRESULT ListWindowProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListHeaderProc(HWND header, UINT message, WPARAM wParam, LPARAM lParam);
