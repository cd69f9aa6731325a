#include "shell/accelerators.h"

#include "platform/ui/window_messages.h"

KeyModifiers CurrentKeyModifiers() {
  return KeyModifiers{GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0};
}

uint32_t MatchAccelerator(const AcceleratorTable& table, const MSG& message, KeyModifiers modifiers) {
  const bool keyDown = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
  const bool character = message.message == WM_CHAR || message.message == WM_SYSCHAR;
  if (!keyDown && !character) return 0;
  for (const Accelerator& entry : table) {
    if (entry.flags & FVIRTKEY) {
      if (!keyDown || entry.key != message.wParam) continue;
      if (((entry.flags & FSHIFT) != 0) != modifiers.shift) continue;
      if (((entry.flags & FCONTROL) != 0) != modifiers.control) continue;
      if (((entry.flags & FALT) != 0) != modifiers.alt) continue;
      return entry.command;
    }
    if (!character || entry.key != message.wParam) continue;
    if (((entry.flags & FALT) != 0) != (message.message == WM_SYSCHAR)) continue;
    return entry.command;
  }
  return 0;
}

bool TranslateAccelerator(HWND window, const AcceleratorTable* table, const MSG& message) {
  if (!table || !window) return false;
  const uint32_t command = MatchAccelerator(*table, message, CurrentKeyModifiers());
  if (command == 0) return false;
  SendMessage(window, WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(command), 1), 0);
  return true;
}

std::optional<AcceleratorTable> LoadAcceleratorTable(const ResourceModule& module, const ResourceId& id) {
  const auto bytes = module.Find(RT_ACCELERATOR, id);
  if (!bytes) return std::nullopt;
  return ParseAcceleratorTable(*bytes);
}
