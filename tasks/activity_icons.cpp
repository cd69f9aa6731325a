/*
 * Fills, reads, draws and sizes an owner-drawn icon list, and fills and reads a combo box of alarm
 * lead units. An item's position is its value in both controls: the drawing code looks up the
 * bitmap by item number, and the selection index is returned as the icon or unit. The screen
 * passes its messages to the handler, which sets the item height and forwards drawing. A missing
 * or out-of-range selection falls back to the first choice instead of reporting an error.
 */
#include "tasks/activity_icons.h"

#include "core/text_store.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"
#include "tasks/alarm_lead.h"
#include "tasks/list_bitmaps.h"

namespace {

constexpr int kFirstUnitText = 2730;
constexpr int kIconFieldWidth = 222;
constexpr int kIconFieldHeight = 20;
constexpr int kIconItemHeight = 20;
constexpr COLORREF kTransparent = 0xFF00FF;
// Larger fonts than these draw the icons scaled to the font.
constexpr int kLargeFontWidth = 12;
constexpr int kLargeFontHeight = 29;

// Combo boxes and list boxes use different message numbers for the same request; any class other
// than COMBOBOX is treated as a list box.
bool IsCombo(HWND control) { return GetClassName(control) == "COMBOBOX"; }

}  // namespace

void FillActivityIconList(HWND list, int selected) {
  const bool combo = IsCombo(list);
  // Items are appended without clearing, so the list must be empty beforehand: a second fill would
  // add items 10 to 19, which are never drawn.
  for (int i = 0; i < kActivityIconCount; ++i) SendMessage(list, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, i);
  if (selected < 0 || selected >= kActivityIconCount) selected = 0;
  SendMessage(list, combo ? CB_SETCURSEL : LB_SETCURSEL, selected, 0);
}

int SelectedActivityIcon(HWND list) {
  const auto selected = static_cast<int>(SendMessage(list, IsCombo(list) ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
  return selected >= 0 && selected < kActivityIconCount ? selected : 0;
}

void DrawActivityIconItem(const DRAWITEMSTRUCT* draw) {
  // Windows passes itemID -1 for an empty control; as an unsigned number it is huge, so this test
  // rejects it too.
  if (draw == nullptr || draw->itemID >= static_cast<UINT>(kActivityIconCount)) return;
  RECT rect = draw->rcItem;
  FillRect(draw->hDC, &rect, GetSysColorBrush(COLOR_WINDOW));
  const bool framed = (draw->itemState & ODS_SELECTED) && IsWindowEnabled(draw->hwndItem);
  RECT frame{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
  FrameRect(draw->hDC, &frame, GetSysColorBrush(framed ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  HBITMAP icon = GetListBitmap(static_cast<int>(draw->itemID));
  if (icon == nullptr) return;
  BITMAP size{};
  if (GetObject(icon, sizeof size, &size) == 0) return;
  int width = size.bmWidth;
  int height = size.bmHeight;
  TEXTMETRIC metrics;
  // Both limits must be exceeded: a font 14 wide and 32 high gives a 28 by 32 icon, while 14 by 29
  // keeps the bitmap's size.
  if (GetTextMetrics(draw->hDC, &metrics) && metrics.tmAveCharWidth > kLargeFontWidth &&
      metrics.tmHeight > kLargeFontHeight) {
    width = metrics.tmAveCharWidth * 2;
    height = metrics.tmHeight;
  }
  HDC source = CreateCompatibleDC(draw->hDC);
  HGDIOBJ previous = SelectObject(source, icon);
  TransparentBlt(draw->hDC, rect.left + 2, rect.top + 3, width, height, source, 0, 0, size.bmWidth,
                 size.bmHeight, kTransparent);
  // The icon must leave the DC before that is deleted; the bitmap itself is not deleted here.
  SelectObject(source, previous);
  DeleteDC(source);
}

bool HandleActivityIconListMessage(int listId, UINT message, WPARAM wParam, LPARAM lParam) {
  // Both owner-draw messages carry the control's id in wParam, so lParam is only cast for this
  // list.
  if (wParam != static_cast<WPARAM>(listId)) return false;
  if (message == WM_MEASUREITEM) {
    reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = kIconItemHeight;
    return true;
  }
  if (message == WM_DRAWITEM) {
    DrawActivityIconItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return true;
  }
  return false;
}

void SizeActivityIconField(PVSCREEN screen, int fieldId) {
  HWND field = PvGetFieldWindow(screen, fieldId);
  if (!IsWindow(field)) return;
  MoveWindow(field, PvGetFieldLeft(screen, fieldId), PvGetFieldTop(screen, fieldId), kIconFieldWidth,
             kIconFieldHeight, true);
}

void FillAlarmLeadUnitCombo(HWND combo, int unit) {
  for (int i = kLeadMinutes; i <= kLeadWeeks; ++i) {
    const char* text = GetText(kFirstUnitText + i);
    // A missing text still adds an item, otherwise later units would move up and their positions
    // no longer match their numbers.
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : ""));
  }
  SendMessage(combo, CB_SETCURSEL, unit >= kLeadMinutes && unit <= kLeadWeeks ? unit : kLeadMinutes, 0);
}

int SelectedAlarmLeadUnit(HWND combo) {
  const auto unit = static_cast<int>(SendMessage(combo, CB_GETCURSEL, 0, 0));
  return unit >= kLeadMinutes && unit <= kLeadWeeks ? unit : kLeadMinutes;
}
