#pragma once
// Accelerator tables at work: a key message of the message loop that matches an
// entry of a table becomes WM_COMMAND with the entry's command (high word 1, as an
// accelerator sends it) to the window the table serves.

#include "platform/resources/accelerator_table.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/messages.h"

#include <cstdint>
#include <optional>

// The Shift, Ctrl and Alt keys held with a key message.
struct KeyModifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
};
// As GetKeyState reports them while the message is handled.
KeyModifiers CurrentKeyModifiers();

// The command of the first entry that matches, 0 when none. Virtual-key entries
// match WM_KEYDOWN and WM_SYSKEYDOWN with exactly their Shift, Ctrl and Alt;
// character entries match WM_CHAR (WM_SYSCHAR with Alt) of their character.
uint32_t MatchAccelerator(const AcceleratorTable& table, const MSG& message, KeyModifiers modifiers);

// MatchAccelerator with the current modifiers; on a match sends the command to
// `window` and answers true (the message is consumed).
bool TranslateAccelerator(HWND window, const AcceleratorTable* table, const MSG& message);

// Nothing when the module has no such table or its bytes are damaged.
std::optional<AcceleratorTable> LoadAcceleratorTable(const ResourceModule& module, const ResourceId& id);
