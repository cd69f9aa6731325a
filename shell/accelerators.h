#pragma once
// The accelerator tables of the resource module and the key state they are
// matched with (the matching itself is the window layer's TranslateAccelerator).

#include "platform/resources/accelerator_table.h"
#include "platform/resources/resource_module.h"

#include <optional>

// The Shift, Ctrl and Alt keys held with the key message being handled.
struct KeyModifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
};
KeyModifiers CurrentKeyModifiers();

// Nothing when the module has no such table or its bytes are damaged.
std::optional<AcceleratorTable> LoadAcceleratorTable(const ResourceModule& module, const ResourceId& id);
