#pragma once
// Owner draw and control colours.
//
// An owner-drawn list box (LBS_OWNERDRAWFIXED / LBS_OWNERDRAWVARIABLE), combo box
// (CBS_OWNERDRAW*), button (BS_OWNERDRAW) or static (SS_OWNERDRAW) asks its parent
// window to measure its items (WM_MEASUREITEM: once for a fixed height, once per
// item for variable heights) and to draw each item that shows (WM_DRAWITEM, with
// a drawing context over the control's painter and the item's rectangle in the
// control's client coordinates). Both carry the control id in wParam and the
// structure's address in lParam; the parent answers nonzero when it drew.
//
// A list or combo box that is owner-drawn without LBS_HASSTRINGS / CBS_HASSTRINGS
// keeps no texts: LB_ADDSTRING's lParam is the item's value, given back in
// itemData, by LB_GETITEMDATA and (as a pointer-sized value) by LB_GETTEXT.
//
// Before a standard control paints, its parent chooses its colours: WM_CTLCOLOR*
// with a drawing context in wParam (whose text and background colours the parent
// may set) and the control in lParam; a brush answered paints the background. An
// answer that is not a live brush leaves the control's colours as they are.
// Push buttons ask with WM_CTLCOLORBTN, edits and combo boxes' edits with
// WM_CTLCOLOREDIT (read-only or disabled edits, statics, check boxes, radio buttons
// and group boxes with WM_CTLCOLORSTATIC), list boxes with WM_CTLCOLORLISTBOX,
// scroll bars with WM_CTLCOLORSCROLLBAR.

#include "platform/ui/drawing_context.h"
#include "platform/ui/messages.h"

inline constexpr UINT ODT_MENU = 1;
inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_COMBOBOX = 3;
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODT_STATIC = 5;

inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;

inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_CHECKED = 0x0008;
inline constexpr UINT ODS_FOCUS = 0x0010;
inline constexpr UINT ODS_DEFAULT = 0x0020;
inline constexpr UINT ODS_COMBOBOXEDIT = 0x1000;

// Item heights of owner-drawn list and combo boxes.
inline constexpr UINT LB_GETITEMRECT = 0x0198;
inline constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
inline constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
inline constexpr UINT LB_ITEMFROMPOINT = 0x01A9;
inline constexpr UINT CB_SETITEMHEIGHT = 0x0153;
inline constexpr UINT CB_GETITEMHEIGHT = 0x0154;

struct MEASUREITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemWidth = 0;
    UINT itemHeight = 0;  // preset to the height of a line of the control's font
    std::uintptr_t itemData = 0;
};

struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;  // 0xFFFFFFFF: an empty list box with the focus, or an empty combo box
    UINT itemAction = ODA_DRAWENTIRE;
    UINT itemState = 0;
    HWND hwndItem;
    HDC hDC = nullptr;
    RECT rcItem;
    std::uintptr_t itemData = 0;
};
