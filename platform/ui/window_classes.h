#pragma once
// Window classes registered by name, windows made of them, and their painting.
//
// A window of a registered class is a widget whose class procedure is the
// class's procedure (subclassing works on it as on any window). It keeps its own
// picture (a retained surface of its size): WM_PAINT draws into the surface
// through the drawing context that BeginPaint gives, and the widget shows the
// surface. So GetDC can draw outside WM_PAINT (an inverted guide line stays until
// inverted back) and ScrollWindow moves pixels already drawn.
//
// Messages such a window receives: WM_CREATE (CREATESTRUCT*; -1 fails the
// creation), WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_PAINT, WM_ERASEBKGND (HDC in
// wParam; the default fills the class background), WM_SETFOCUS, WM_KILLFOCUS,
// WM_MOUSEACTIVATE before each button press (wParam the top-level window; the
// default asks the parent, else MA_ACTIVATE; an ...ANDEAT answer swallows the
// press), WM_SETCURSOR (the default asks the parent, then shows the class cursor),
// WM_MOUSEMOVE, the button messages (double clicks only for CS_DBLCLKS classes;
// otherwise a second click is a second WM_?BUTTONDOWN), WM_MOUSEWHEEL and
// WM_MOUSEHWHEEL (the window under the mouse gets them; the default passes them
// to the parent), WM_MOUSELEAVE (after TrackMouseEvent), WM_CAPTURECHANGED,
// WM_CONTEXTMENU (the default passes it to the parent), WM_KEYDOWN, WM_KEYUP,
// WM_CHAR and the WM_SYS* keys, WM_TIMER, WM_HSCROLL and WM_VSCROLL from its own
// scroll bars (scroll_bars.h), and WM_DESTROY (also when Qt deletes it with its
// parent). Coordinates in mouse messages are client coordinates, also outside the
// window while it holds the capture.
//
// The same classes serve dialogs: a dialog template may name a registered window
// class, and the control is a window of that class.

#include "platform/ui/cursors.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/window_messages.h"

#include <string>
#include <string_view>

inline constexpr UINT CS_VREDRAW = 0x0001;   // a change of height repaints the whole window
inline constexpr UINT CS_HREDRAW = 0x0002;   // a change of width repaints the whole window
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_GLOBALCLASS = 0x4000;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASS {
    UINT style = 0;
    WindowProcedure lpfnWndProc;
    int cbClsExtra = 0;
    int cbWndExtra = 0;     // extra window values (GetWindowLongPtr)
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;       // null: the window's procedure sets the cursor
    HBRUSH hbrBackground = nullptr;  // null: WM_ERASEBKGND erases nothing
    std::string lpszClassName;       // compared without regard to case
};

// False when the name is empty, there is no procedure, or the name is taken by a
// registered class or a control class that dialogs know (EDIT, BUTTON, ...).
bool RegisterClass(const WNDCLASS& windowClass);
// Windows already made keep their class.
bool UnregisterClass(std::string_view name);
bool GetClassInfo(std::string_view name, WNDCLASS* windowClass);

struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    int id = 0;  // a child's control id
    HWND hwndParent;
    int cy = 0, cx = 0, y = 0, x = 0;
    UINT style = 0;
    std::string lpszName;
    std::string lpszClass;
    UINT dwExStyle = 0;
};

inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// Makes a window of a registered class, or a control of a class that dialogs know
// (the standard controls, the common controls, registered control classes), as a
// child (WS_CHILD, `id` its control id) or a top-level window owned by `parent`.
// Null with a message naming the class when the class is unknown or WM_CREATE
// answered -1.
HWND CreateWindowEx(UINT exStyle, std::string_view className, std::string_view windowName, UINT style, int x, int y,
                    int width, int height, HWND parent, int id = 0, void* createParam = nullptr,
                    std::string* error = nullptr);

// Extra window values: offsets 0 to cbWndExtra - 4 of a registered class's window
// each hold a pointer-sized value (a pointer fits where the class asked for 4
// bytes); the negative indexes reach the values every window has.
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_ID = -12;
inline constexpr int GWLP_USERDATA = -21;
std::intptr_t GetWindowLongPtr(HWND window, int index);  // 0 for a bad index
std::intptr_t SetWindowLongPtr(HWND window, int index, std::intptr_t value);  // the previous value

// Painting. BeginPaint gives a context clipped to the invalid part, sends
// WM_ERASEBKGND first when an erase was asked for, and validates; EndPaint shows
// what was drawn. Both answer null/false for a window not of a registered class.
struct PAINTSTRUCT {
    HDC hdc = nullptr;
    bool fErase = false;  // the background still needs erasing
    RECT rcPaint;
};
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
bool EndPaint(HWND window, const PAINTSTRUCT* paint);
// A context for the client area outside WM_PAINT. For a window of another kind,
// or none, a context that measures text but draws nowhere. Give it back with
// ReleaseDC.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
bool ValidateRect(HWND window, const RECT* rect);  // null: the whole client area
// False when nothing is invalid; `rect` gets the bounds of the invalid part.
bool GetUpdateRect(HWND window, RECT* rect, bool erase);
// Moves the picture of `scroll` (null: the client area) by (dx, dy), drawing only
// inside `clip` (null: the client area), and invalidates what the move uncovered.
// With no scroll rectangle the child windows move along.
bool ScrollWindow(HWND window, int dx, int dy, const RECT* scroll = nullptr, const RECT* clip = nullptr);

// Mouse capture: every mouse message goes to the capturing window until
// ReleaseCapture or another window takes the capture; the window losing it gets
// WM_CAPTURECHANGED (lParam: the new capture window's handle, or 0).
HWND SetCapture(HWND window);  // returns the window that had it
bool ReleaseCapture();
HWND GetCapture();

// WM_MOUSEACTIVATE answers.
inline constexpr LRESULT MA_ACTIVATE = 1;
inline constexpr LRESULT MA_ACTIVATEANDEAT = 2;
inline constexpr LRESULT MA_NOACTIVATE = 3;
inline constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

inline constexpr UINT TME_LEAVE = 0x0002;
inline constexpr UINT TME_CANCEL = 0x80000000;
struct TRACKMOUSEEVENT {
    UINT dwFlags = TME_LEAVE;
    HWND hwndTrack;
};
// Asks for one WM_MOUSELEAVE when the mouse next leaves the window.
bool TrackMouseEvent(TRACKMOUSEEVENT* track);
