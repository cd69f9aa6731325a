#pragma once
// Subclass procedures owned by a control object. The window may outlive the
// object (or the other way round), so each procedure holds only a weak token: once
// the object is gone, the procedure passes everything on unchanged.

#include "platform/ui/window_messages.h"

#include <functional>
#include <memory>
#include <optional>

// Answers the message (a value) or leaves it to the previous procedure (nothing).
using SubclassHandler = std::function<std::optional<LRESULT>(const WindowProcedure& previous, HWND window,
                                                             UINT message, WPARAM wParam, LPARAM lParam)>;

void SubclassWhileAlive(HWND window, std::weak_ptr<void> alive, SubclassHandler handler);

// The parent's messages about `control` (WM_MEASUREITEM / WM_DRAWITEM for its id,
// WM_CTLCOLOR* and WM_COMMAND from it) reach `handler` first, as the class library
// reflects them to the control.
void ReflectParentMessages(HWND control, std::weak_ptr<void> alive,
                           std::function<std::optional<LRESULT>(UINT message, WPARAM wParam, LPARAM lParam)> handler);
