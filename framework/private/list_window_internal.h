#pragma once
// Shared by the files of the list window only.

#include "framework/list_window.h"
#include "platform/ui/window_classes.h"

// Colour slots of ListWindowData::colours.
enum ListColour { kHighlightText = 0, kHighlight, kWindowText, kWindow, kButtonShadow, kButtonHighlight };

inline ListRowPainter RowPainterOf(const ListWindowData* data)
{
    return reinterpret_cast<ListRowPainter>(data->list.ownerWord1);
}
inline ListWindowEventProc EventProcOf(const ListWindowData* data)
{
    return reinterpret_cast<ListWindowEventProc>(data->list.ownerWord2);
}

bool ListInDialog(HWND list);
bool MarkingAllowed(const ListWindowData* data);
// The number of full rows (page rows less a partly visible last one).
inline int FullRows(const ListWindowData* data)
{
    return data->partialRow != 0 ? data->pageRows - 1 : data->pageRows;
}
// The row that the current node may take lowest without the picture scrolling.
inline int LastFullRow(const ListWindowData* data)
{
    return std::max(0, FullRows(data) - 1);
}
// Sets top and topNode together.
void SetListTop(ListWindowData* data, int top);
void SetListVerticalScrollBar(HWND list, ListWindowData* data);
void ComputeTopLimit(ListWindowData* data);

// list_window_paint.cpp
void ListOnPaint(HWND list);
void ListOnSize(HWND list, int width, int height);
void ListOnHScroll(HWND list, int code, int thumb, int step);
void RefreshListHeader(HWND list, bool now);
// list_window_input.cpp
LRESULT ListOnVScroll(HWND list, int code, int thumb, LPARAM position);
void ListSetFocusState(HWND list, bool focused);
