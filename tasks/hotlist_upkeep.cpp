#include "tasks/hotlist_upkeep.h"

#include "framework/window_table.h"

namespace {

int presetTaskText = 0;

bool HotlistOpen() { return static_cast<bool>(GetWindowTableSlot(kKindHotlist)); }

}  // namespace

int UpdateHotlistTask(int, std::int32_t) { return HotlistOpen() ? -1 : -1; }

int UpdateHotlistAppointment(int, std::int32_t) { return -1; }

int RefreshHotlistEntryItems(const ItemNode*, const char*) { return -1; }

int RemoveHotlistEntryItems(const char*, std::uint16_t) { return -1; }

int SendCommandToHotlist(HWND, unsigned command) {
  constexpr unsigned kTaskForCallCommand = 10235;
  constexpr unsigned kTaskForMailCommand = 10236;
  SetPresetTaskText(command == kTaskForCallCommand ? 2299 : command == kTaskForMailCommand ? 2300 : 0);
  return 0;
}

int TakePresetTaskText() {
  const int text = presetTaskText;
  presetTaskText = 0;
  return text;
}

void SetPresetTaskText(int textNumber) { presetTaskText = textNumber; }
