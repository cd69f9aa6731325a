/*
 * Applies, stores and resets the look of the data windows' lists, and keeps a simpler
 * comma-separated column store for other lists. Font, colours and layout are chosen by bit flags:
 * loading takes what is stored and hands the parts reported missing to the same default routine
 * the reset uses. Open lists are found through the list appearance's seams, so until those are
 * installed every kind counts as not open. The current Calendar view decides that kind's columns
 * and sub-key, and a view without a list works with a null window.
 */
#include "shell/list_settings.h"

#include "core/date_time.h"
#include "core/fields/list_appearance_seams.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "framework/window_table.h"
#include "platform/ui/drawing_context.h"

#include <QFont>
#include <QFontMetrics>
#include <cstdlib>

namespace {

constexpr int kColumnStoreValueText = 2056;
constexpr const char* kDefaultFace = "MS Sans Serif";
constexpr int kDefaultSize = 8;
// The order matches the six consecutive colour properties that start at kPropertySelectedText.
// ApplyDefaultsTo pairs the two by index, so reordering one side alone would swap colours.
constexpr int kSystemColours[] = {COLOR_HIGHLIGHTTEXT, COLOR_HIGHLIGHT, COLOR_WINDOWTEXT,
                                  COLOR_WINDOW,        COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
constexpr int kMaxStoredValue = 254;

HWND KindList(int kind) {
  const auto& seams = GetListAppearanceSeams();
  return seams.listWindowOfKind ? seams.listWindowOfKind(kind) : HWND();
}

// False for the kinds whose columns come from the column set-up. They have no default edges, so
// giving them the default layout would write 0 to every column position.
bool OwnColumns(int kind) { return kind != kKindAddressBook && kind != kKindContacts && kind != kKindRelatedEntries; }

// The average character width and the line height of the default list font.
void DefaultFontCells(int* charWidth, int* lineHeight) {
  // Measured at run time, because 8 points cover a different number of pixels from screen to
  // screen.
  QFont font(QString::fromLatin1(kDefaultFace));
  font.setPointSize(kDefaultSize);
  const QFontMetrics metrics(font);
  *charWidth = metrics.averageCharWidth();
  *lineHeight = metrics.height() + metrics.leading();
}

// `list` is null for a Calendar view without a list, which takes font and colours but no layout.
// Within each part only the final setting passes 1 as its last argument, so a new setting belongs
// before it.
void ApplyDefaultsTo(int parts, int kind, HWND list, int view, int followsSystem) {
  if (parts & kListFont) {
    SetListSetting(list, kPropertyFace, 0, reinterpret_cast<std::intptr_t>(kDefaultFace), 0);
    SetListSetting(list, kPropertySize, 0, kDefaultSize, 0);
    SetListSetting(list, kPropertyStyle, 0, 0, 1);
  }
  if (parts & kListColours) {
    for (int i = 0; i < 6; ++i)
      SetListSetting(list, kPropertySelectedText + i, followsSystem, static_cast<std::intptr_t>(GetSysColor(kSystemColours[i])),
                     i == 5 ? 1 : 0);
  }
  if ((parts & kListLayout) && OwnColumns(kind) && !CalendarWithoutList(kind, view)) {
    int charWidth = 0, lineHeight = 0;
    DefaultFontCells(&charWidth, &lineHeight);
    const std::vector<int> edges = DefaultColumnEdges(kind, view, CompactDates != 0);
    // Positions beyond the default edges are set to 0, so no column of an earlier layout remains.
    // With characters 6 pixels wide, an edge of 24 becomes 144.
    for (int c = 0; c < kColumnPositions; ++c)
      SetListSetting(list, kPropertyFirstColumn + c, 0, c < static_cast<int>(edges.size()) ? edges[c] * charWidth : 0, 0);
    // Two lines of 13 pixels give 2 * 13 + 4 = 30.
    SetListSetting(list, kPropertyRowHeight, 0, DefaultRowLines(kind, view) * lineHeight + 4, 1);
  }
}

}  // namespace

std::vector<int> DefaultColumnEdges(int kind, int calendarView, bool shortDates) {
  // The right edge of a leading date column, which shifts the edges after it. Notes gets 11, 22,
  // 32, 80, 90 with short dates and 21, 32, 42, 90, 100 with long ones.
  const int d = shortDates ? 11 : 21;
  switch (kind) {
    case kKindUserFields: return {24, 49};
    case kKindNotes:
    case kKindDocuments: return {d, d + 11, d + 21, d + 69, d + 79};
    case kKindCalendar:
      if (calendarView == kCalendarDaily) return {12, 32, 49, 67, 81, 86};
      if (calendarView == kCalendarWeekly) return {11, 22, 33, 44, 55, 66, 76, 86};
      return {};
    case kKindHotlist: return {d, d + 11, d + 16, d + 36, d + 49, d + 62, d + 76, d + 81};
    case kKindJournal: return {d, d + 11, d + 21, d + 65};
    case kKindIncomeExpense: return {35, 58, 81};
    case kKindOpportunities:
    case kKindEmail: return {9, 24, 49, 59, 74, 99};
    default: return {};
  }
}

int DefaultRowLines(int kind, int calendarView) {
  switch (kind) {
    case kKindUserFields:
    case kKindIncomeExpense: return 1;
    case kKindCalendar: return calendarView == kCalendarDaily || calendarView == kCalendarWeekly ? 2 : 0;
    case kKindNotes:
    case kKindDocuments:
    case kKindHotlist:
    case kKindJournal:
    case kKindOpportunities:
    case kKindEmail: return 2;
    default: return 0;
  }
}

void SaveKindListSettings(int kind, const std::string& prefix) {
  if (kind < 0 || kind >= kWindowKindCount) return;
  const int view = CurrentCalendarView();
  const int subKeyText = ListKindSubKeyText(ListKindOfWindowKind(kind, view));
  if (!subKeyText) return;
  // A null list is valid only for a Calendar view without one; for other kinds it means the window
  // is not open, and nothing is stored.
  HWND list = CalendarWithoutList(kind, view) ? HWND() : KindList(kind);
  if (!list && !CalendarWithoutList(kind, view)) return;
  SaveListSettingsWithPrefix(kListFont | kListColours | kListLayout, 0, list, subKeyText, prefix);
}

int LoadKindListSettings(int parts, int kind, HWND list, const std::string& prefix) {
  if (kind < 0 || kind >= kWindowKindCount) return 0;
  const int view = CurrentCalendarView();
  if (CalendarWithoutList(kind, view)) list = HWND();
  else if (!list || !IsWindow(list)) return 0;
  int missing = 0;
  if (!LoadListSettingsWithPrefix(parts, ListKindOfWindowKind(kind, view), list, prefix, &missing)) return 0;
  // `missing` holds the bits of the parts without stored values, so parts that were loaded keep
  // them.
  if (missing) ApplyDefaultsTo(missing, kind, list, view, 0);
  return 1;
}

void ApplyDefaultListSettings(int parts, int kind, int followsSystem) {
  const int view = CurrentCalendarView();
  for (int k = 0; k < kWindowKindCount; ++k) {
    if (kind != -1 && k != kind) continue;
    if (CalendarWithoutList(k, view)) {
      ApplyDefaultsTo(parts, k, HWND(), view, followsSystem);
      continue;
    }
    if (HWND list = KindList(k)) ApplyDefaultsTo(parts, k, list, view, followsSystem);
  }
}

void ResetAllListSettings() {
  constexpr int kSubKeys[] = {2042, 2052, 2050, 2051, 2053, 2043, 2044, 2045, 2046, 6122, 2047, 2048, 2049, 2399, 6101};
  for (const int subKeyText : kSubKeys)
    SaveListSettings(kListFont | kListColours | kListLayout, 1, HWND(), subKeyText);
  ApplyDefaultListSettings(kListFont | kListColours | kListLayout, -1, 1);
}

int SaveListColumnWidths(HWND host, int subKeyText, int /*mark*/) {
  HWND list = GetFirstChildWindow(host);
  if (!list) return 0;
  std::string text;
  std::intptr_t value = 0;
  GetListSetting(list, kPropertyRowHeight, 0, &value);
  text = std::to_string(static_cast<int>(value));
  for (int c = 0; c < kColumnPositions; ++c) {
    // Cleared on each pass, so a position that yields no value is stored as 0 and not as the edge
    // before it.
    value = 0;
    GetListSetting(list, kPropertyFirstColumn + c, 0, &value);
    text += ", " + std::to_string(static_cast<int>(value));
  }
  const std::string subKey = Text(subKeyText);
  WriteRegistryString(kUserScope, subKey.c_str(), Text(kColumnStoreValueText).c_str(), text.c_str());
  return 1;
}

int LoadListColumnWidths(HWND host, int subKeyText, int mark, int layoutOnLast) {
  HWND list = GetFirstChildWindow(host);
  if (!list) return 1;
  const std::string subKey = Text(subKeyText);
  char stored[kMaxStoredValue + 1] = {};
  if (ReadRegistryString(kUserScope, subKey.c_str(), Text(kColumnStoreValueText).c_str(), "", stored, kMaxStoredValue) <= 0)
    return 1;
  const char* at = stored;
  // Reads one number and moves past it; false when no digits follow. "30, 66" gives 30, then 66,
  // then false.
  auto next = [&at](long* value) {
    while (*at == ' ' || *at == ',') ++at;
    char* end = nullptr;
    *value = std::strtol(at, &end, 10);
    if (end == at) return false;
    at = end;
    return true;
  };
  long value = 0;
  if (!next(&value)) return 0;
  SetListSetting(list, kPropertyRowHeight, mark, value, 0);
  long previous = 0;
  for (int c = 0; c < kColumnPositions; ++c) {
    // Equal edges pass: 66, 66 makes a column without width, while 66, 60 ends the load with 66
    // already set.
    if (!next(&value) || value <= 0 || value < previous) return 0;
    SetListSetting(list, kPropertyFirstColumn + c, mark, value, c == kColumnPositions - 1 ? layoutOnLast : 0);
    previous = value;
  }
  return 1;
}
