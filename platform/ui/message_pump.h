#pragma once
// The message pump's share of Windows and the class library, over Qt's event loop:
//  - idle processing: whenever the queue has run empty after a message (input, a
//    posted message, a timer), the idle handler runs once with the pass count 0,
//    then again with 1, 2, ... while it answers true and nothing else is waiting;
//    the window system's input that arrives during a pass is handled before the
//    next pass (the passes are posted behind it);
//  - message-filter hooks (WH_MSGFILTER): see the input messages of dialog boxes
//    before anyone else and can swallow them;
//  - PreTranslateMessage: key and mouse-button messages are offered to every
//    window from the one they are for up through its parents (the class library's
//    pre-translation walk), then to the application; a true answer swallows them.
// Modal loops (QDialog::exec, message boxes) keep Qt's event loop running, so all
// of this goes on inside them.

#include "platform/ui/messages.h"

#include <functional>

// Implemented by the class library's windows (CWnd) and application (CWinApp).
class MessagePreTranslator {
public:
    virtual ~MessagePreTranslator() = default;
    virtual bool PreTranslateMessage(MSG* message) = 0;
};

// Installs the pump's application event filter; called by everything below, and by
// the application object. Needs a QApplication.
void InstallMessagePump();

using IdleHandler = std::function<bool(long passCount)>;
// Returns the previous handler.
IdleHandler SetIdleHandler(IdleHandler handler);
// Starts idle processing again from pass 0 once the queue is empty (what any
// message does).
void RequestIdle();

// The application that is offered messages after the window walk (null for none).
void SetApplicationPreTranslator(MessagePreTranslator* application);

inline constexpr int MSGF_DIALOGBOX = 0;
using MessageFilterHook = std::function<bool(int code, const MSG& message)>;
// Hooks run newest first; each returns true to swallow. The id removes it.
int AddMessageFilterHook(MessageFilterHook hook);
void RemoveMessageFilterHook(int id);

// Keyboard or mouse input is queued and not yet handled (the window system's
// queue holds events): a long step yields to it. False without a QApplication.
bool IsInputWaiting();

// Handles everything waiting in the queue and returns (busy steps): input,
// posted messages, timers and painting; an idle pass that comes due waits until
// it returns, as long work is no idle time.
void PumpWaitingMessages();

// Handles messages as they arrive for `milliseconds`, or until `stop` answers true
// (asked after each batch). While nothing is waiting it sleeps in the queue's own
// wait, woken by the next message or the deadline: it never spins the processor.
void PumpMessagesFor(int milliseconds, const std::function<bool()>& stop);
