#pragma once
// The common controls that dialog templates and windows name, over Qt widgets:
// the tab control (SysTabControl32), the tree view (SysTreeView32), the animation
// control (SysAnimate32), the progress bar (msctls_progress32) and the spin
// control (msctls_updown32). Each answers its messages through its class
// procedure and tells its parent by WM_NOTIFY (wParam the control id, lParam an
// NMHDR or a structure that begins with one).
//
// The animation control does not decode video clips: while it plays it shows a
// busy bar, which is what the program uses it for (the status bar's busy sign).
//
// Tree items are handles that the tree checks before use: an item deleted or of
// another tree is refused (0), never followed.

#include "platform/ui/messages.h"

#include <cstdint>

inline constexpr char kTabControlClass[] = "SysTabControl32";
inline constexpr char kTreeViewClass[] = "SysTreeView32";
inline constexpr char kAnimateClass[] = "SysAnimate32";
inline constexpr char kProgressClass[] = "msctls_progress32";
inline constexpr char kUpDownClass[] = "msctls_updown32";

struct NMHDR {
    HWND hwndFrom;
    std::uintptr_t idFrom = 0;
    UINT code = 0;
};

// Notification codes are negative numbers carried as UINT.
constexpr UINT NotificationCode(int code) { return static_cast<UINT>(code); }
inline constexpr UINT NM_CLICK = NotificationCode(-2);
inline constexpr UINT NM_DBLCLK = NotificationCode(-3);
inline constexpr UINT NM_RCLICK = NotificationCode(-5);
inline constexpr UINT TCN_SELCHANGE = NotificationCode(-551);
inline constexpr UINT TCN_SELCHANGING = NotificationCode(-552);  // a nonzero answer keeps the tab
inline constexpr UINT TVN_SELCHANGED = NotificationCode(-402);
inline constexpr UINT TVN_DELETEITEM = NotificationCode(-404);
inline constexpr UINT TVN_ITEMEXPANDED = NotificationCode(-406);
inline constexpr UINT UDN_DELTAPOS = NotificationCode(-722);     // a nonzero answer keeps the position

// Tab control.
inline constexpr UINT TCM_GETITEMCOUNT = 0x1304;
inline constexpr UINT TCM_GETITEM = 0x1305;
inline constexpr UINT TCM_SETITEM = 0x1306;
inline constexpr UINT TCM_INSERTITEM = 0x1307;
inline constexpr UINT TCM_DELETEITEM = 0x1308;
inline constexpr UINT TCM_DELETEALLITEMS = 0x1309;
inline constexpr UINT TCM_GETITEMRECT = 0x130A;
inline constexpr UINT TCM_GETCURSEL = 0x130B;
inline constexpr UINT TCM_SETCURSEL = 0x130C;
inline constexpr UINT TCIF_TEXT = 0x0001;
inline constexpr UINT TCIF_IMAGE = 0x0002;
inline constexpr UINT TCIF_PARAM = 0x0008;
struct TCITEM {
    UINT mask = 0;
    UINT dwState = 0;
    UINT dwStateMask = 0;
    char* pszText = nullptr;  // Windows-1252; TCM_GETITEM fills cchTextMax bytes at most
    int cchTextMax = 0;
    int iImage = -1;
    LPARAM lParam = 0;
};

// Tree view.
struct TreeItemTag;
using HTREEITEM = TreeItemTag*;
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFD));
inline constexpr UINT TVM_INSERTITEM = 0x1100;
inline constexpr UINT TVM_DELETEITEM = 0x1101;
inline constexpr UINT TVM_EXPAND = 0x1102;
inline constexpr UINT TVM_GETCOUNT = 0x1105;
inline constexpr UINT TVM_GETNEXTITEM = 0x110A;
inline constexpr UINT TVM_SELECTITEM = 0x110B;
inline constexpr UINT TVM_GETITEM = 0x110C;
inline constexpr UINT TVM_SETITEM = 0x110D;
inline constexpr UINT TVIF_TEXT = 0x0001;
inline constexpr UINT TVIF_PARAM = 0x0004;
inline constexpr UINT TVIF_STATE = 0x0008;
inline constexpr UINT TVIF_HANDLE = 0x0010;
inline constexpr UINT TVIF_CHILDREN = 0x0040;
inline constexpr UINT TVIS_SELECTED = 0x0002;
inline constexpr UINT TVIS_EXPANDED = 0x0020;
inline constexpr WPARAM TVGN_ROOT = 0x0000;
inline constexpr WPARAM TVGN_NEXT = 0x0001;
inline constexpr WPARAM TVGN_PREVIOUS = 0x0002;
inline constexpr WPARAM TVGN_PARENT = 0x0003;
inline constexpr WPARAM TVGN_CHILD = 0x0004;
inline constexpr WPARAM TVGN_CARET = 0x0009;
inline constexpr WPARAM TVE_COLLAPSE = 0x0001;
inline constexpr WPARAM TVE_EXPAND = 0x0002;
inline constexpr WPARAM TVE_TOGGLE = 0x0003;
inline constexpr UINT TVC_UNKNOWN = 0x0000;
inline constexpr UINT TVC_BYMOUSE = 0x0001;
struct TVITEM {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    char* pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    int iSelectedImage = 0;
    int cChildren = 0;
    LPARAM lParam = 0;
};
struct TVINSERTSTRUCT {
    HTREEITEM hParent = nullptr;  // null or TVI_ROOT: a top-level item
    HTREEITEM hInsertAfter = nullptr;  // an item, TVI_FIRST, TVI_LAST (null) or TVI_SORT
    TVITEM item;
};
struct NMTREEVIEW {
    NMHDR hdr;
    UINT action = 0;
    TVITEM itemOld;
    TVITEM itemNew;
};

// Animation control.
inline constexpr UINT ACM_OPEN = 0x0464;  // lParam: the clip's resource (nonzero), or 0 to close
inline constexpr UINT ACM_PLAY = 0x0465;
inline constexpr UINT ACM_STOP = 0x0466;

// Progress bar.
inline constexpr UINT PBM_SETRANGE = 0x0401;  // lParam MAKELPARAM(min, max); the previous range back
inline constexpr UINT PBM_SETPOS = 0x0402;    // the previous position back
inline constexpr UINT PBM_DELTAPOS = 0x0403;
inline constexpr UINT PBM_SETSTEP = 0x0404;
inline constexpr UINT PBM_STEPIT = 0x0405;    // past the end it starts again at the minimum
inline constexpr UINT PBM_SETRANGE32 = 0x0406;
inline constexpr UINT PBM_GETRANGE = 0x0407;  // wParam nonzero: the minimum, else the maximum
inline constexpr UINT PBM_GETPOS = 0x0408;

// Spin control; it sends UDN_DELTAPOS first, then WM_VSCROLL (WM_HSCROLL with
// UDS_HORZ) SB_THUMBPOSITION with the new position to its parent.
inline constexpr UINT UDM_SETRANGE = 0x0465;  // lParam MAKELPARAM(max, min)
inline constexpr UINT UDM_GETRANGE = 0x0466;
inline constexpr UINT UDM_SETPOS = 0x0467;
inline constexpr UINT UDM_GETPOS = 0x0468;    // high word nonzero when the position is not valid
inline constexpr UINT UDM_SETBUDDY = 0x0469;  // wParam the buddy's handle (HandleToParam)
inline constexpr UINT UDM_GETBUDDY = 0x046A;
inline constexpr UINT UDS_WRAP = 0x0001;
inline constexpr UINT UDS_SETBUDDYINT = 0x0002;
inline constexpr UINT UDS_HORZ = 0x0040;
struct NMUPDOWN {
    NMHDR hdr;
    int iPos = 0;
    int iDelta = 0;
};
