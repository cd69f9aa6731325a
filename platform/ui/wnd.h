#pragma once
// CWnd: what the class library's windows share, as a mix-in beside their QWidget
// base (class CView : public QWidget, public CWnd). The window procedure is the
// message map: OnWndMsg looks in the table of MapMessage entries, then turns the
// messages below into virtual functions, and leaves the rest to DefWindowProc.
//   WM_COMMAND → OnCommand → OnCmdMsg (command routing, command_target.h)
//   WM_TIMER → OnTimer, WM_CLOSE → OnClose, WM_DESTROY → OnDestroy
// PreTranslateMessage sees key and mouse-button messages of the window and of its
// children first (message_pump.h).

#include "platform/ui/command_target.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

#include <functional>
#include <map>

class QWidget;

class CWnd : public CCmdTarget, public MessageHandler, public MessagePreTranslator {
public:
    using MessageEntry = std::function<LRESULT(WPARAM wParam, LPARAM lParam)>;

    // The QWidget this object also is.
    virtual QWidget* GetWidget() = 0;
    HWND GetSafeHwnd() { return HWND(GetWidget()); }

    // ON_MESSAGE: a handler for one message number (private messages and the like).
    void MapMessage(UINT message, MessageEntry handler);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // LOWORD(wParam) the id, HIWORD the code (a menu or accelerator: lParam 0, code
    // CN_COMMAND). True when handled.
    virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
    virtual void OnTimer(std::uintptr_t id) {}
    virtual void OnClose();
    virtual void OnDestroy() {}
    bool PreTranslateMessage(MSG* message) override { return false; }

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // The default procedure of the window (what a handler calls to pass a message on).
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

private:
    std::map<UINT, MessageEntry> messageMap_;
};
