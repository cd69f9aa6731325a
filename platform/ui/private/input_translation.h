#pragma once
// Qt input events as the Windows messages they stand for, and their dispatch
// through a window's hook and procedure with "swallowed unless the default
// procedure was reached".

#include "platform/ui/messages.h"

#include <QEvent>
#include <QWidget>
#include <functional>

// The middle button's double click (0x0209); the application shell keeps its own
// name for it, so the layer does not export one.
inline constexpr UINT kMiddleButtonDoubleClick = 0x0209;

// Up to two messages for one event (a key press gives WM_KEYDOWN and WM_CHAR);
// 0 when the event is not translated for this receiver (also when it is a copy of
// a mouse event propagated from a child, or a key event that is not the focus
// window's).
int TranslateInputEvent(QWidget* receiver, QEvent* event, MSG out[2]);

// Runs `deliver` for each message with the event's key state in force (GetKeyState)
// and returns true when the event is to be swallowed: `deliver` answered true (a
// hook took it), or a message never reached DefWindowProc's input default.
bool DispatchInputMessages(QEvent* event, const MSG* messages, int count,
                           const std::function<bool(const MSG&)>& deliver);

// Every focus-out of any widget (the message pump sees them all), so that
// WM_SETFOCUS can name the window that lost the focus.
void NoteFocusLeaving(QWidget* widget);

// Called by DefWindowProc for input messages.
void NoteInputDefaultReached();
