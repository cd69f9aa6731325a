/*
 * Reads the modifier keys' state and loads accelerator tables from the resource module.
 */
#include "shell/accelerators.h"

#include "platform/ui/window_messages.h"

KeyModifiers CurrentKeyModifiers() {
  // GetKeyState sets the top bit while a key is down, making the result negative.
  return KeyModifiers{GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0};
}

std::optional<AcceleratorTable> LoadAcceleratorTable(const ResourceModule& module, const ResourceId& id) {
  const auto bytes = module.Find(RT_ACCELERATOR, id);
  if (!bytes) return std::nullopt;
  return ParseAcceleratorTable(*bytes);
}
