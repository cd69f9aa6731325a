// The list font and colour commands of the main frame, and the list appearance's
// reach into the window framework: the lists' properties and the list of each
// open data window kind.

#include "shell/list_settings.h"

#include "core/fields/color_chooser.h"
#include "core/fields/list_appearance_seams.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/common_dialogs.h"
#include "shell/command_owners.h"

namespace {

constexpr UINT kColoursForAllCommand = 10248;
constexpr int kListFaceBufferSize = 40;
constexpr int kBold = 1, kItalic = 2, kUnderline = 4;
constexpr int kAllFontSubKeys[] = {2042, 2052, 2050, 2051, 2053, 2043, 2044, 2045, 2046, 6122, 2047, 2048, 2049, 2399, 6101};

// The list the commands work on: the active window's, else the first open one.
HWND TargetList() {
  if (HWND list = GetKindListWindow(GetActiveWindowKind())) return list;
  for (int kind = 0; kind < kWindowKindCount; ++kind)
    if (HWND list = GetKindListWindow(kind)) return list;
  return HWND();
}

std::optional<FontChoice> AskListFont(HWND owner, HWND list) {
  FontDialogRequest request{owner, {}, false};
  std::intptr_t value = 0;
  if (GetListSetting(list, kPropertyFace, 0, &value) && value)
    request.initial.faceName = reinterpret_cast<const char*>(value);
  if (GetListSetting(list, kPropertySize, 0, &value) && value > 0) request.initial.pointSize = static_cast<int>(value);
  if (GetListSetting(list, kPropertyStyle, 0, &value)) {
    request.initial.weight = (value & kBold) ? 700 : 400;
    request.initial.italic = (value & kItalic) != 0;
    request.initial.underline = (value & kUnderline) != 0;
  }
  return ChooseFont(request);
}

void SetListFont(HWND list, const FontChoice& font) {
  const int style = (font.weight >= 600 ? kBold : 0) | (font.italic ? kItalic : 0) | (font.underline ? kUnderline : 0);
  SetListSetting(list, kPropertyFace, 0, reinterpret_cast<std::intptr_t>(font.faceName.c_str()), 0);
  SetListSetting(list, kPropertySize, 0, font.pointSize, 0);
  SetListSetting(list, kPropertyStyle, 0, style, 1);
}

// 10249 the active list's font; 10250 the same font for every list.
int ChooseListFont(HWND frame, bool forAll) {
  HWND list = TargetList();
  if (!list) return 0;
  const std::optional<FontChoice> font = AskListFont(frame, list);
  if (!font) return 0;
  SetListFont(list, *font);
  SaveListSettings(kListFont, 0, list, 0);
  if (forAll) {
    for (const int subKeyText : kAllFontSubKeys) SaveListSettings(kListFont, 0, list, subKeyText);
    for (int kind = 0; kind < kWindowKindCount; ++kind)
      if (HWND other = GetKindListWindow(kind); other && other != list) SetListFont(other, *font);
  }
  return 1;
}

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

  SetCommandOwner(CommandOwner::kListColors, [](HWND frame, UINT command, LPARAM) {
    HWND list = TargetList();
    return list ? RunColorChooser(0, frame, list, command == kColoursForAllCommand ? 1 : 0) : 0;
  });
  SetCommandOwner(CommandOwner::kListFont, [](HWND frame, UINT, LPARAM) { return ChooseListFont(frame, false); });
  SetCommandOwner(CommandOwner::kListFontToAll, [](HWND frame, UINT, LPARAM) { return ChooseListFont(frame, true); });
}
