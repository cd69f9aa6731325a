/*
 * Carries out the list colour and font commands for the active data window. Both font commands
 * share one path: find the target list, offer its current font in the dialog, set the chosen font
 * on that list, then save it. One saves for that list alone, the other under every listed section
 * before it restyles the other windows' lists. Without a target window, or when the font dialog is
 * cancelled, they return 0 with nothing changed or saved.
 */
#include "toolbars/list_font_commands.h"

#include "core/fields/color_chooser.h"
#include "core/fields/list_appearance.h"
#include "core/fields/list_appearance_seams.h"
#include "framework/window_table.h"
#include "platform/ui/common_dialogs.h"

#include <cstdint>
#include <optional>
#include <string>

namespace {

constexpr int kBold = 1, kItalic = 2, kUnderline = 4;
constexpr int kOwnSection = 0;
constexpr int kCalendarKind = 5;

struct ListFont {
  std::string face = "MS Sans Serif";
  int size = 8;
  int style = kBold;
};

// The font as the lists take it: face and size without a repaint, then the
// style with the one repaint.
void SetListFont(HWND list, const ListFont& font) {
  SetListSetting(list, kPropertyFace, 0, reinterpret_cast<std::intptr_t>(font.face.c_str()), 0);
  SetListSetting(list, kPropertySize, 0, font.size, 0);
  SetListSetting(list, kPropertyStyle, 0, font.style, 1);
}

struct ChosenFont {
  HWND target;
  ListFont font;
};

// Steps shared by the two font commands: the target's font asked for and set.
std::optional<ChosenFont> AskAndSetTargetFont(HWND owner) {
  int kind = -1;
  HWND list;
  if (!GetActiveWindowType(&kind, &list)) return std::nullopt;
  ListFont font;
  std::intptr_t value = 0;
  // The text is copied into the string at once, and the null check is needed because a std::string
  // must not be built from a null pointer. A setting that cannot be read keeps its ListFont
  // default.
  if (GetListSetting(list, kPropertyFace, 0, &value) && value) font.face = reinterpret_cast<const char*>(value);
  if (GetListSetting(list, kPropertySize, 0, &value)) font.size = static_cast<int>(value);
  if (GetListSetting(list, kPropertyStyle, 0, &value)) font.style = static_cast<int>(value);

  FontDialogRequest request{owner, {}, true};
  request.initial.faceName = font.face;
  request.initial.pointSize = font.size;
  request.initial.weight = (font.style & kBold) ? 700 : 400;
  request.initial.italic = (font.style & kItalic) != 0;
  request.initial.underline = (font.style & kUnderline) != 0;
  const std::optional<FontChoice> chosen = ChooseFont(request);
  if (!chosen) return std::nullopt;
  font.face = chosen->faceName;
  font.size = chosen->pointSize;
  // Weight is reduced to one bold bit, cut at 600: a weight of 600 with italic gives 1 | 2 = 3,
  // and that bit goes back to the dialog as 700.
  font.style = (chosen->weight >= 600 ? kBold : 0) | (chosen->italic ? kItalic : 0) | (chosen->underline ? kUnderline : 0);
  SetListFont(list, font);
  return ChosenFont{list, font};
}

}  // namespace

bool GetActiveWindowType(int* kind, HWND* list) {
  *kind = -1;
  *list = HWND();
  *kind = GetActiveWindowKind();
  // A calendar view without a list still succeeds, with the list left null, so true does not
  // promise a usable handle.
  if (CalendarWithoutList(*kind, CurrentCalendarView())) return true;
  if (*kind != -1) *list = GetKindListWindow(*kind);
  return *kind != -1 && IsWindow(*list);
}

int ListWindowNameText(int kind, int calendarView) {
  // Indexed by window kind. Slot 5 is 0 because the calendar's text depends on its view and comes
  // from the switch. Kind 6 gives 2076 but kind 7 gives 2075, so the numbers cannot be computed
  // from the kind.
  static constexpr int kNames[] = {2070, 2071, 2072, 2073, 2074, 0, 2076, 2075, 2077, 2398, 6121, 6120};
  if (kind == kCalendarKind) {
    switch (calendarView) {
      case kCalendarDaily: return 2078;
      case kCalendarWeekly: return 2079;
      case kCalendarMonthly: return 2080;
      case kCalendarTwoMonth: return 2081;
      default: return 0;
    }
  }
  return kind >= 0 && kind < static_cast<int>(std::size(kNames)) ? kNames[kind] : 0;
}

const std::vector<int>& AllListFontSections() {
  // Every list's section but the Related Entries', which keeps its own font.
  static const std::vector<int> sections = {2042, 2052, 2050, 2051, 2053, 2043, 2044,
                                            2045, 2046, 2047, 2048, 2049, 2399, 6101};
  return sections;
}

int ChooseListColors(HWND owner, bool allWindows) {
  int kind = -1;
  HWND list;
  if (!GetActiveWindowType(&kind, &list)) return 0;
  return RunColorChooser(allWindows ? 0 : ListWindowNameText(kind, CurrentCalendarView()), owner, list, allWindows ? 1 : 0);
}

int ChooseListFont(HWND owner) {
  const std::optional<ChosenFont> chosen = AskAndSetTargetFont(owner);
  if (!chosen) return 0;
  SaveListSettings(kListFont, 0, chosen->target, kOwnSection);
  return 1;
}

int ApplyListFontToAll(HWND owner) {
  const std::optional<ChosenFont> chosen = AskAndSetTargetFont(owner);
  if (!chosen) return 0;
  // The target list already carries the new font here, and it is the list passed for each section.
  for (const int section : AllListFontSections()) SaveListSettings(kListFont, 0, chosen->target, section);
  const int calendarView = CurrentCalendarView();
  for (int kind = 0; kind < kWindowKindCount; ++kind) {
    HWND destination;
    if (!CalendarWithoutList(kind, calendarView)) {
      destination = GetKindListWindow(kind);
      if (!destination) continue;
    }
    if (destination == chosen->target) continue;
    SetListFont(destination, chosen->font);
  }
  return 1;
}
