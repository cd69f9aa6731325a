// The list font and colour commands of the main frame, and the list appearance's
// reach into the window framework: the lists' properties and the list of each
// open data window kind.

#include "shell/list_settings.h"

#include "core/fields/list_appearance_seams.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "shell/command_owners.h"
#include "toolbars/list_font_commands.h"

namespace {

constexpr UINT kColoursForAllCommand = 10248;
constexpr int kListFaceBufferSize = 40;

}  // namespace

void InstallListAppearance() {
  ListAppearanceSeams seams;
  seams.setListProperty = [](HWND list, int property, int defaults, std::intptr_t value, int redraw) {
    return SetListWindowProperty(list, property, defaults, value, redraw);
  };
  // The list copies its face into the caller's buffer; the appearance code takes
  // the face's address.
  seams.getListProperty = [](HWND list, int property, std::intptr_t* value) {
    if (property != kPropertyFace) return GetListWindowProperty(list, property, 0, value);
    static char face[kListFaceBufferSize];
    std::intptr_t buffer = reinterpret_cast<std::intptr_t>(face);
    if (!GetListWindowProperty(list, property, 0, &buffer)) return 0;
    *value = buffer;
    return 1;
  };
  seams.calendarView = [] {
    const auto& sources = GetCommandStateSources();
    return GetWindowTableSlot(kKindCalendar) && sources.calendarViewType ? sources.calendarViewType() : 0;
  };
  seams.listWindowOfKind = [](int kind) { return GetKindListWindow(kind); };
  SetListAppearanceSeams(std::move(seams));

  // Each works on the active data window's list; without one they do nothing.
  SetCommandOwner(CommandOwner::kListColors, [](HWND frame, UINT command, LPARAM) {
    return ChooseListColors(frame, command == kColoursForAllCommand);
  });
  SetCommandOwner(CommandOwner::kListFont, [](HWND frame, UINT, LPARAM) { return ChooseListFont(frame); });
  SetCommandOwner(CommandOwner::kListFontToAll, [](HWND frame, UINT, LPARAM) { return ApplyListFontToAll(frame); });
}
