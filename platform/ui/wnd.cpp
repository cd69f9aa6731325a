/*
 * Routes a window's messages into C++ handlers. WindowProc first asks OnWndMsg, which tries the
 * message map and then the fixed virtual functions, and hands what neither takes to Default.
 * SendMessage and PostMessage start again at the window's outermost procedure, so a subclass sees
 * those messages before WindowProc does.
 */
#include "platform/ui/wnd.h"

#include <QWidget>

void CWnd::MapMessage(UINT message, MessageEntry handler) { messageMap_[message] = std::move(handler); }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (OnWndMsg(message, wParam, lParam, &result)) return result;
    return Default(message, wParam, lParam);
}

bool CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (auto it = messageMap_.find(message); it != messageMap_.end()) {
        // Copied because a handler may map its own message anew while it runs, which would destroy
        // the function being executed.
        const MessageEntry handler = it->second;
        *result = handler(wParam, lParam);
        return true;
    }
    switch (message) {
    // A command that nobody handles returns false and so still reaches DefWindowProc.
    case WM_COMMAND: *result = 0; return OnCommand(wParam, lParam);
    case WM_TIMER: OnTimer(wParam); *result = 0; return true;
    case WM_CLOSE: OnClose(); *result = 0; return true;
    case WM_DESTROY: OnDestroy(); *result = 0; return true;
    default: return false;
    }
}

bool CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const int code = lParam == 0 ? CN_COMMAND : HIWORD(wParam);
    return OnCmdMsg(id, code, nullptr, false);
}

void CWnd::OnClose() {
    if (QWidget* w = GetWidget()) w->close();
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessage(GetSafeHwnd(), message, wParam, lParam);
}

bool CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessage(GetSafeHwnd(), message, wParam, lParam);
}

LRESULT CWnd::Default(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(GetSafeHwnd(), message, wParam, lParam);
}
