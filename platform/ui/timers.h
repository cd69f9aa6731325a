#pragma once
// Window timers (WM_TIMER) over QTimer. A timer belongs to its window and stops
// with it. Each tick is delivered from the event loop, like a posted message, to the
// timer procedure when one was given, otherwise to the window procedure as WM_TIMER
// (wParam the timer id); it also starts idle processing again, as a message does.

#include "platform/ui/messages.h"

#include <cstdint>
#include <functional>

// (window, WM_TIMER, timer id, milliseconds since the program started)
using TimerProcedure = std::function<void(HWND, UINT, std::uintptr_t, std::uint32_t)>;

// Starts or restarts timer `id` of the window; returns the id, 0 on failure. A
// null window gets a thread timer with an id of the layer's choosing (`id` is
// ignored), which needs a procedure.
std::uintptr_t SetTimer(HWND window, std::uintptr_t id, UINT milliseconds, TimerProcedure procedure = {});
bool KillTimer(HWND window, std::uintptr_t id);
