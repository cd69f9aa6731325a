#pragma once
// Window messages over Qt widgets.
//
// Every window (any QWidget) has a window procedure: the newest procedure that
// SubclassWindow installed, which passes what it leaves to the procedure it
// replaced (CallWindowProc), down to the window's class procedure. The class
// procedure is the widget's own MessageHandler when it implements one, otherwise
// the standard control procedure of its kind (an edit, button, combo box, list box,
// static or scroll bar answers the standard control messages over its Qt widget),
// which ends in DefWindowProc.
//
// Input reaches a window's procedure as messages only while the window is
// subclassed (or belongs to a dialog run-time screen): its Qt key, mouse and focus
// events are translated to WM_KEYDOWN/WM_CHAR/WM_SYSKEYDOWN, WM_LBUTTONDOWN...,
// WM_SETFOCUS/WM_KILLFOCUS. An input message that does not reach DefWindowProc is
// swallowed: Qt never sees the event, which is what a subclass procedure that does
// not pass a key on does on Windows.
//
// Window handles travel inside wParam/lParam as numbers (HandleToParam) that are
// looked up again (HandleFromParam): a destroyed window's number finds nothing.

#include "platform/ui/messages.h"
#include "platform/ui/window_handle.h"

#include <functional>
#include <string>
#include <string_view>

// Implemented by widgets that answer messages themselves (the class procedure of
// their window). Unhandled messages go to DefWindowProc(this window, ...).
class MessageHandler {
public:
    virtual ~MessageHandler() = default;
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

using WindowProcedure = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Synchronous: runs the window's procedure now and returns its answer; 0 for a
// window that no longer exists.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Queued: delivered through Qt's event loop after the events already queued, in
// the order posted; dropped when the window is destroyed before. False for a
// window that does not exist.
bool PostMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// Installs a procedure in front of the window's current one and returns the one it
// replaced, which the new procedure calls (CallWindowProc) for what it leaves.
// An empty result when the window does not exist.
WindowProcedure SubclassWindow(HWND window, WindowProcedure procedure);
// The same for a Qt control that handles its own mouse and keys (a tree, a
// combo): the procedure sees only the messages sent or posted to it, and the
// control's input stays with Qt.
WindowProcedure SubclassQtControl(HWND window, WindowProcedure procedure);
// Lets `hook` see the window's input messages (translated from Qt's events) before
// its procedure; a true answer swallows the message. An empty hook removes it.
void SetWindowInputHook(HWND window, std::function<bool(const MSG&)> hook);
// Puts back a procedure that SubclassWindow returned (removing later ones).
void RestoreWindowProc(HWND window, WindowProcedure previous);
LRESULT CallWindowProc(const WindowProcedure& procedure, HWND window, UINT message, WPARAM wParam,
                       LPARAM lParam);
// The class procedure of the window, bypassing every subclass.
LRESULT CallClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Default handling: texts, closing, dialog focus moves, and for input messages
// "let the widget have the event".
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Handles as message parameters.
LPARAM HandleToParam(HWND window);
HWND HandleFromParam(std::intptr_t value);

// WM_COMMAND with (id, notification) in wParam and the control in lParam, sent
// to `target` (a control's dialog or parent window).
LRESULT SendCommand(HWND target, int id, std::uint16_t notification, HWND control);
// The control tells its parent window (a control's notifications go there).
LRESULT NotifyParent(HWND control, std::uint16_t notification);

// Control ids, class names, styles and one user value per window (GWL_ID,
// the class name, GWL_STYLE, GWLP_USERDATA).
void SetDlgCtrlID(HWND window, int id);
int GetDlgCtrlID(HWND window);  // 0 when it has none
HWND GetDlgItem(HWND dialog, int id);  // searches all descendants, nearest first
std::string GetClassName(HWND window);  // "EDIT", "BUTTON", ..., or a custom name
void SetClassName(HWND window, std::string_view name);
UINT GetWindowStyle(HWND window);
void SetWindowStyle(HWND window, UINT style);
std::intptr_t GetWindowUserData(HWND window);
std::intptr_t SetWindowUserData(HWND window, std::intptr_t value);  // returns the old value
HWND GetParent(HWND window);
bool IsChild(HWND parent, HWND window);
HWND GetFocus();
HWND SetFocus(HWND window);  // returns the window that had the focus
bool ShowWindow(HWND window, bool show);  // returns whether it was visible
bool DestroyWindow(HWND window);

// Window texts in Windows-1252 (WM_SETTEXT / WM_GETTEXT through the procedure).
bool SetWindowText(HWND window, std::string_view text);
std::string GetWindowText(HWND window);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
bool SetDlgItemText(HWND dialog, int id, std::string_view text);
std::string GetDlgItemText(HWND dialog, int id);
bool SetDlgItemInt(HWND dialog, int id, int value);
int GetDlgItemInt(HWND dialog, int id, bool* translated = nullptr);
bool CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);

// Key state while a translated input message is handled (the state that came with
// it), otherwise the keyboard's: negative (high bit) when the key is down. Knows
// VK_SHIFT, VK_CONTROL and VK_MENU.
short GetKeyState(int virtualKey);

// The virtual key code of a Qt key (0 when it has none) and back.
int VirtualKeyFromQtKey(int qtKey, bool keypad);
