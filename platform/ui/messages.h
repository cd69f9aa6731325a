/*
 * Holds the message structure, the packing helpers and the number tables that let code speak in
 * Windows messages without the Windows headers. A message is a number plus two integers, and the
 * number alone decides how those integers are read: as plain values, as flags, as pointers or as
 * two 16-bit halves. The helpers build such halves and take them apart, and the signed readers
 * must be used where a half can be negative. Many constants share a value across groups, so a code
 * means something only together with its message and the kind of control that sent it. Everything
 * here is a compile-time constant without state, so the names can serve as case labels.
 */
#pragma once
// Window message numbers, notification codes and key codes, with their Windows
// values: code written against window messages passes these numbers as data
// (WM_KEYDOWN 256 inside message 1053's lParam, notification codes in WM_COMMAND's
// wParam), so they must stay what they were. Window, control and dialog styles and
// the standard dialog button ids are in platform/resources/dialog_template.h.

#include "platform/resources/dialog_template.h"
#include "platform/ui/window_handle.h"

#include <cstdint>

// One message as the message pump sees it; `time` and `pt` are left out, nothing
// here reads them.
struct MSG {
    // The one field without an initialiser here: what a default MSG holds in it is up to HWND's
    // own default construction.
    HWND hwnd;
    // Read this before the two parameters, as their layout depends on it.
    UINT message = 0;
    WPARAM wParam = 0;
    // May carry a pointer as well as a number, as WM_DRAWITEM does in owner_draw.cpp, so it must
    // not be narrowed to 32 bits on the way.
    LPARAM lParam = 0;
};

// Packing of two 16-bit halves, as the Windows macros do it.
constexpr std::uint16_t LOWORD(std::uintptr_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
// Takes bits 16 to 31 only; on a 64-bit build the upper half of the value is dropped. For
// 0x030003E9 it gives 0x0300, and LOWORD gives 0x03E9.
constexpr std::uint16_t HIWORD(std::uintptr_t v) { return static_cast<std::uint16_t>((v >> 16) & 0xFFFF); }
// The high half is widened before the shift, since a 16-bit value would otherwise be promoted to
// int and 0x8000 shifted by 16 would not fit. Control 1001 (0x03E9) with EN_CHANGE (0x0300) packs
// to 0x030003E9.
constexpr WPARAM MAKEWPARAM(std::uint16_t low, std::uint16_t high) {
    return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16);
}
// Packs in unsigned 32 bits first, so that a high half of 0x8000 or more shifts without signed
// overflow, and widens to LPARAM last. MAKELPARAM(WM_KEYDOWN, VK_INSERT) is 45 * 65536 + 256 =
// 2949376.
constexpr LPARAM MAKELPARAM(std::uint16_t low, std::uint16_t high) {
    return static_cast<LPARAM>(static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(high) << 16));
}
// Signed coordinates packed in a mouse message's lParam.
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(l))); }
// The cast to a signed 16-bit value restores the sign: a high word of 0xFFF6 reads as -10, where
// HIWORD alone would give 65526. Negative coordinates are normal while a captured mouse is above
// or left of the window.
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(l))); }

// Standard window messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUERYENDSESSION = 0x0011;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
inline constexpr UINT WM_ENDSESSION = 0x0016;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETTINGCHANGE = 0x001A;
// The same number under its older name, so one switch cannot have a case for both.
inline constexpr UINT WM_WININICHANGE = WM_SETTINGCHANGE;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_NEXTDLGCTL = 0x0028;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_HELP = 0x0053;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
// Fits in a 16-bit half, as all the key messages do, which is what lets WM_FIELD_OPEN_DROPDOWN
// carry a message number beside a key code.
inline constexpr UINT WM_KEYDOWN = 0x0100;      // 256
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
// Each system key message is its plain counterpart plus 4 (0x0100 and 0x0104, 0x0102 and 0x0106).
// Keys pressed with Alt arrive under these numbers, so a test for WM_KEYDOWN alone misses
// Alt+Down.
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;   // 260
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
// The colour requests: wParam carries the drawing context, lParam the control's handle, and the
// answer is a brush. For its controls, ControlColours in owner_draw.cpp picks the number by the
// control's kind and present state.
inline constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
// Also asked for edit controls that are read-only or disabled, so a handler that means to colour
// labels only must look at the control too.
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
// Each button has three numbers in a row: down, up, double click. The double click is therefore
// the button's down message plus 2, as 0x0207 and 0x0209 for the middle button.
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
// Windows sends this in place of the second WM_LBUTTONDOWN, not in addition to it, so code that
// counts presses has to handle both.
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;  // 515
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_MOUSEHWHEEL = 0x020E;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MDICREATE = 0x0220;
inline constexpr UINT WM_MDIDESTROY = 0x0221;
inline constexpr UINT WM_MDIACTIVATE = 0x0222;
inline constexpr UINT WM_MDIRESTORE = 0x0223;
inline constexpr UINT WM_MDIGETACTIVE = 0x0229;
inline constexpr UINT WM_DROPFILES = 0x0233;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT WM_UNDO = 0x0304;
// From here up to WM_APP a number belongs to the window class that receives it. The same value may
// mean something else to another class, so such messages must go only to windows known to
// understand them.
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// Edit control messages.
inline constexpr UINT EM_GETSEL = 0x00B0;
// wParam is the start and lParam the end of the selection; by the Windows convention 0 and -1
// select the whole text.
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_GETMODIFY = 0x00B8;
inline constexpr UINT EM_SETMODIFY = 0x00B9;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
// A second name for the same number; a switch can list only one of them.
inline constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;

// Button messages and check states.
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTATE = 0x00F3;
inline constexpr UINT BM_SETSTYLE = 0x00F4;
inline constexpr UINT BM_CLICK = 0x00F5;
// Typed WPARAM because BM_SETCHECK takes the state in wParam; BM_GETCHECK answers with the same
// numbers.
inline constexpr WPARAM BST_UNCHECKED = 0;
inline constexpr WPARAM BST_CHECKED = 1;
// Not zero either, so a test for "not BST_UNCHECKED" counts a half-set box as checked. Compare
// with BST_CHECKED where the difference matters.
inline constexpr WPARAM BST_INDETERMINATE = 2;

// Static control messages.
inline constexpr UINT STM_SETICON = 0x0170;
inline constexpr UINT STM_SETIMAGE = 0x0172;

// Combo box messages; CB_ERR answers a bad index.
inline constexpr UINT CB_GETEDITSEL = 0x0140;
inline constexpr UINT CB_LIMITTEXT = 0x0141;
inline constexpr UINT CB_SETEDITSEL = 0x0142;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
// Indexes count from 0, so 0 is the first item and a valid answer; no selection is CB_ERR. Compare
// with CB_ERR instead of testing for zero.
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_FINDSTRING = 0x014C;
inline constexpr UINT CB_SELECTSTRING = 0x014D;
// An index of -1 clears the selection, and Windows then answers CB_ERR although nothing went
// wrong.
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_SHOWDROPDOWN = 0x014F;
inline constexpr UINT CB_GETITEMDATA = 0x0150;
inline constexpr UINT CB_SETITEMDATA = 0x0151;
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
// Signed, so the answer must be kept in a signed type to compare as expected. Item data that was
// itself stored as -1 cannot be told from this error.
inline constexpr LRESULT CB_ERR = -1;

// List box messages; LB_ERR answers a bad index.
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_INSERTSTRING = 0x0181;
inline constexpr UINT LB_DELETESTRING = 0x0182;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
// For multiple-selection lists: wParam is the new state and lParam the index, the reverse of what
// the index-first messages suggest. Single-selection lists use LB_SETCURSEL.
inline constexpr UINT LB_SETSEL = 0x0185;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETSEL = 0x0187;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_SELECTSTRING = 0x018C;
inline constexpr UINT LB_GETTOPINDEX = 0x018E;
inline constexpr UINT LB_FINDSTRING = 0x018F;
// Applies to multiple-selection lists; a single-selection list answers LB_ERR, so check for it
// before sizing a buffer for LB_GETSELITEMS.
inline constexpr UINT LB_GETSELCOUNT = 0x0190;
inline constexpr UINT LB_GETSELITEMS = 0x0191;
inline constexpr UINT LB_SETTOPINDEX = 0x0197;
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_SETITEMDATA = 0x019A;
inline constexpr UINT LB_SETCARETINDEX = 0x019E;
inline constexpr UINT LB_GETCARETINDEX = 0x019F;
inline constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
inline constexpr LRESULT LB_ERR = -1;

// Scroll bar messages (the range and position of a SCROLLBAR control).
inline constexpr UINT SBM_SETPOS = 0x00E0;
inline constexpr UINT SBM_GETPOS = 0x00E1;
inline constexpr UINT SBM_SETRANGE = 0x00E2;
inline constexpr UINT SBM_GETRANGE = 0x00E3;
inline constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
inline constexpr UINT SBM_GETSCROLLINFO = 0x00EA;

// Scroll codes, the low word of WM_HSCROLL / WM_VSCROLL's wParam (the high word
// carries the thumb position for the two thumb codes).
inline constexpr std::uint16_t SB_LINEUP = 0;
// The horizontal and vertical names share their numbers, so one handler can serve both bars, but a
// switch may name only one of each pair.
inline constexpr std::uint16_t SB_LINELEFT = 0;
inline constexpr std::uint16_t SB_LINEDOWN = 1;
inline constexpr std::uint16_t SB_LINERIGHT = 1;
inline constexpr std::uint16_t SB_PAGEUP = 2;
inline constexpr std::uint16_t SB_PAGELEFT = 2;
inline constexpr std::uint16_t SB_PAGEDOWN = 3;
inline constexpr std::uint16_t SB_PAGERIGHT = 3;
// The final position once the thumb is let go, while SB_THUMBTRACK repeats during the drag. The
// position travels in 16 bits, so a longer range does not fit in it.
inline constexpr std::uint16_t SB_THUMBPOSITION = 4;
inline constexpr std::uint16_t SB_THUMBTRACK = 5;
inline constexpr std::uint16_t SB_TOP = 6;
inline constexpr std::uint16_t SB_LEFT = 6;
inline constexpr std::uint16_t SB_BOTTOM = 7;
inline constexpr std::uint16_t SB_RIGHT = 7;
// Only marks the end of the action; a handler that moves on every code must leave this one out.
inline constexpr std::uint16_t SB_ENDSCROLL = 8;

// Notification codes, the high word of WM_COMMAND's wParam.
inline constexpr std::uint16_t BN_CLICKED = 0;
// The small codes overlap between control kinds: 5 is this, CBN_EDITCHANGE and LBN_KILLFOCUS. Find
// out which control sent WM_COMMAND before reading the code.
inline constexpr std::uint16_t BN_DOUBLECLICKED = 5;
inline constexpr std::uint16_t BN_SETFOCUS = 6;
inline constexpr std::uint16_t BN_KILLFOCUS = 7;
// The edit codes start at 0x0100, clear of the small button, combo and list codes.
inline constexpr std::uint16_t EN_SETFOCUS = 0x0100;
inline constexpr std::uint16_t EN_KILLFOCUS = 0x0200;
inline constexpr std::uint16_t EN_CHANGE = 0x0300;
// Despite the higher number it comes before EN_CHANGE: Windows sends it before the altered text is
// shown, and EN_CHANGE after.
inline constexpr std::uint16_t EN_UPDATE = 0x0400;
inline constexpr std::uint16_t EN_MAXTEXT = 0x0501;
inline constexpr std::uint16_t CBN_SELCHANGE = 1;
inline constexpr std::uint16_t CBN_DBLCLK = 2;
inline constexpr std::uint16_t CBN_SETFOCUS = 3;
// 4 is focus lost for a combo box but LBN_SETFOCUS, focus gained, for a list box, so the two kinds
// cannot share one focus handler by number.
inline constexpr std::uint16_t CBN_KILLFOCUS = 4;
inline constexpr std::uint16_t CBN_EDITCHANGE = 5;
inline constexpr std::uint16_t CBN_EDITUPDATE = 6;
// The combo box in owner_draw.cpp sends this before its list opens, and CBN_CLOSEUP after the list
// has closed.
inline constexpr std::uint16_t CBN_DROPDOWN = 7;
inline constexpr std::uint16_t CBN_CLOSEUP = 8;
inline constexpr std::uint16_t CBN_SELENDOK = 9;
inline constexpr std::uint16_t CBN_SELENDCANCEL = 10;
inline constexpr std::uint16_t LBN_SELCHANGE = 1;
inline constexpr std::uint16_t LBN_DBLCLK = 2;
inline constexpr std::uint16_t LBN_SELCANCEL = 3;
inline constexpr std::uint16_t LBN_SETFOCUS = 4;
inline constexpr std::uint16_t LBN_KILLFOCUS = 5;

// WM_GETDLGCODE answers.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
// These answers are bits to be combined with "or": a control that wants arrows and Tab answers
// 0x0001 | 0x0002 = 0x0003.
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// The same bit as DLGC_WANTALLKEYS, so an answer cannot tell the two apart.
inline constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// WM_SIZE's wParam; WM_SETCURSOR's hit-test code (lParam's low word).
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;
inline constexpr std::uint16_t HTCLIENT = 1;
// One notch of the wheel (the high word of WM_MOUSEWHEEL's wParam, signed).
inline constexpr int WHEEL_DELTA = 120;
// The delta is signed: a wParam of 0xFF880000 has the high word 0xFF88, which reads as -120, one
// notch back. Fine-grained wheels can report less than a notch, so dividing by WHEEL_DELTA without
// keeping the remainder loses movement.
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<std::int16_t>(HIWORD(w)); }

// WM_ACTIVATE's low word.
inline constexpr std::uint16_t WA_INACTIVE = 0;
inline constexpr std::uint16_t WA_ACTIVE = 1;
// Activation has two non-zero codes, so test against WA_INACTIVE. Take LOWORD first, because the
// high word tells whether the window is minimised.
inline constexpr std::uint16_t WA_CLICKACTIVE = 2;

// Mouse message key state (wParam).
inline constexpr WPARAM MK_LBUTTON = 0x0001;
// Bits, not a list of values: Shift with the left button held is 0x0005. Test with "and", not for
// equality.
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

// Virtual key codes (wParam of WM_KEYDOWN). Letters and digits are their capital
// ASCII codes ('A' 0x41, '0' 0x30).
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_CANCEL = 0x03;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_CLEAR = 0x0C;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
// The Alt key.
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
// Page Up; VK_NEXT is Page Down.
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
// The arrows run left, up, right, down from 0x25 to 0x28, so one range test covers all four.
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_SELECT = 0x29;
inline constexpr int VK_PRINT = 0x2A;
inline constexpr int VK_SNAPSHOT = 0x2C;
// Key codes are not characters: 45 is also the code of '-' and VK_DELETE's 0x2E that of '.'. Never
// compare a WM_CHAR value with them.
inline constexpr int VK_INSERT = 0x2D;  // 45
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_HELP = 0x2F;
inline constexpr int VK_NUMPAD0 = 0x60;
// The keypad digits are consecutive although only three are named: digit n is VK_NUMPAD0 + n, so 5
// is 0x65.
inline constexpr int VK_NUMPAD1 = 0x61;
inline constexpr int VK_NUMPAD9 = 0x69;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SEPARATOR = 0x6C;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_F3 = 0x72;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F5 = 0x74;
inline constexpr int VK_F6 = 0x75;
inline constexpr int VK_F7 = 0x76;
inline constexpr int VK_F8 = 0x77;
inline constexpr int VK_F9 = 0x78;
// Windows reports F10 through WM_SYSKEYDOWN even without Alt, so a handler of WM_KEYDOWN alone
// does not see it.
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F11 = 0x7A;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;

// WM_SYSCOMMAND commands.
inline constexpr WPARAM SC_SIZE = 0xF000;
// Windows uses the low four bits of the command itself, so mask wParam with 0xFFF0 before
// comparing: 0xF012 becomes 0xF010, this command.
inline constexpr WPARAM SC_MOVE = 0xF010;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_RESTORE = 0xF120;

// The program's private messages of the core and the window framework (decimal
// where the owners write them so). Notification 1524 rides in WM_COMMAND.
inline constexpr UINT WM_ENTRY_LIST_EVENT = 0x401;       // list event to its view
inline constexpr UINT WM_LIST_SCROLL_LINE = 0x402;       // the list's own scrolling
inline constexpr UINT WM_LIST_SCROLL_PAGE = 0x403;
inline constexpr UINT WM_LIST_HEADER_REFRESH = 0x405;
inline constexpr UINT WM_LIST_EVENT = 0x406;             // to the host; lParam the event
inline constexpr UINT WM_LOADER_STEP = 0x407;
inline constexpr UINT WM_LIST_MARK_COMMAND = 0x40A;      // mark commands 10080 to 10083
inline constexpr UINT WM_QUERY_SHOWN = 0x445;
inline constexpr UINT WM_LIST_MOVE_TO_POINT = 0x446;
inline constexpr UINT WM_TAB_CHOSEN = 0x7E8;
inline constexpr UINT WM_ACTIVATE_DATA_WINDOW = 0x7E9;
inline constexpr UINT WM_DRAG_QUERY_DROP = 0x7EA;
inline constexpr UINT WM_DRAG_DROP = 0x7EB;
inline constexpr UINT WM_LIST_QUERY_DRAG = 0x7ED;
inline constexpr UINT WM_LIST_KEY = 0x7F2;
inline constexpr UINT WM_LIST_ROW_HEIGHT_CHANGED = 0x7F3;
inline constexpr UINT WM_LIST_LEFT_BUTTON = 0x7F4;
inline constexpr UINT WM_LIST_RIGHT_BUTTON = 0x7F5;
inline constexpr UINT WM_LIST_PROPERTY_CHANGED = 0x7F6;
inline constexpr UINT WM_FRAME_DESTROYING = 0x801;
inline constexpr UINT WM_DRAG_QUERY_CURSOR = 0x814;
// For Insert pressed in a field, lParam is 2949376: LOWORD gives 256, WM_KEYDOWN, and HIWORD gives
// 45, VK_INSERT.
inline constexpr UINT WM_FIELD_OPEN_DROPDOWN = 1053;     // lParam MAKELPARAM(asking message, key)
inline constexpr UINT WM_SCREEN_FOCUS_FIRST = 1088;
// 2030 to 2033 are 0x7EE to 0x7F1 and exactly fill the gap between WM_LIST_QUERY_DRAG (0x7ED) and
// WM_LIST_KEY (0x7F2). Convert between the two notations before adding a number here.
inline constexpr UINT WM_FIELD_VALIDATE = 2030;
inline constexpr UINT WM_FIELD_SHOW_ERROR = 2031;
inline constexpr UINT WM_FIELD_PUT_VALUE = 2032;
inline constexpr UINT WM_FIELD_GET_VALUE = 2033;
inline constexpr UINT WM_LOOKUP_CLOSE_COMBO = 2058;
inline constexpr UINT WM_DROPDOWN_REMOVE_BUTTON = 2059;
inline constexpr UINT WM_LOOKUP_SET_EDIT_TEXT = 2060;
inline constexpr UINT WM_DROPDOWN_ATTACH_BUTTON = 2061;
// The class library's request for F1 help on a window or dialog.
inline constexpr UINT WM_COMMANDHELP = 0x0365;
// 16 bits wide because it travels in a high word; at 0x05F4 it lies above the standard
// notification codes listed here.
inline constexpr std::uint16_t FN_DATE_CHANGED = 1524;

// The dialog run time's field messages to field callbacks (platform/ui/dialog_runtime.h).
inline constexpr UINT PVM_VARIABLE_TO_TEXT = 3328;  // show the bound variable
inline constexpr UINT PVM_TEXT_TO_VARIABLE = 3329;  // store the text into the variable
// The answer reads opposite to a bool: failure is the non-zero one, so compare with 0 explicitly.
inline constexpr UINT PVM_VALIDATE = 3333;          // 0 passes, -1 fails and keeps the focus
