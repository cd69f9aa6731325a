#pragma once
// The list host: a control of class "CrvListSel" that a dialog places by class name
// in its template. It holds one list window (one column, a one-line header) and
// lets the dialog fill, read, mark and sort it through the messages below, and
// turns the list's notifications into WM_COMMAND notifications of its own id.
//
// Positions are 0-based. The messages marked "own list" keep the caller's current
// item list: the host saves it, works on its own list and restores it (a full save
// stack is reported as 32772 and answers -1; an empty one as 32773).
#include "framework/list_window.h"
#include "platform/ui/window_handle.h"

inline constexpr const char* kListHostClass = "CrvListSel";

enum ListHostMessage : UINT {
    kHostAppend = 1051,           // own list; lParam a data block the list takes over → position
    kHostCurrentPosition = 1052,  // own list → position of the current node (0 when none)
    kHostDataAt = 1053,           // own list; wParam position → data block, -1 when none
    kHostFreeAll = 1054,          // own list
    kHostMarkedCount = 1055,      // own list
    kHostCount = 1056,            // own list
    kHostIsMarked = 1057,         // own list; wParam position → 1, 0, -1 when none
    kHostSetRowPainter = 1058,
    kHostSetCompare = 1059,
    kHostSetColumnCount = 1060,   // own list
    kHostShowFromFirst = 1061,    // own list
    kHostSetProperty = 1062,      // own list; wParam id, lParam value
    kHostRebuildBrushes = 1063,   // own list
    kHostSortColumn = 1064,       // own list
    kHostSetProperty2 = 1065,     // as 1062
    kHostGetHeading = 1066,       // own list; wParam column, lParam buffer of 40 bytes
    kHostSetHeading = 1067,       // own list; wParam column, lParam text
    kHostColumnWidth = 1068,      // own list; wParam column → pixels
    kHostSetColumnWidth = 1069,   // own list; wParam column, lParam pixels
    kHostRowHeight = 1070,        // own list
    kHostSetRowHeight = 1071,     // own list; wParam pixels
    kHostCharWidth = 1072,        // own list
    kHostLineHeight = 1073,       // own list
    kHostRowLines = 1074,         // own list
    kHostSetRowLines = 1075,      // own list; wParam lines
    kHostSort = 1076,             // own list
    kHostShowAt = 1077,           // own list; wParam position
    kHostSetTypeAheadCompare = 1078,
    kHostSetOptions = 1079,
    kHostSetEventProc = 1080,
    kHostAppend2 = 1081,          // as 1051
    kHostCurrentPosition2 = 1082, // as 1052
    kHostShowAt2 = 1083,          // as 1077
    kHostDeleteAt = 1084,         // own list; wParam position → nodes left, -1 when none
    kHostMark = 1085,             // own list; wParam 1 mark / 0 unmark, lParam position or -1 all
    kHostShowFromCurrent = 1086,  // own list
    kHostRebuildFont = 1087,      // own list
    kHostSetRightClickHandler = 1088,
    kHostSetColumnOffsetHook = 1089,
    kHostRowsPerPage = 1091,      // own list
    kHostSetFreeCallback = 1092,
};

// Registers "CrvListSel" (and the list window's classes); later calls answer true.
bool RegisterListHostClass();
LRESULT ListHostProc(HWND host, UINT message, WPARAM wParam, LPARAM lParam);
