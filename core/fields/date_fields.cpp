/*
 * Lets people type, step and pick dates and times, with one route for run-time screens and one for
 * plain dialogs. The screen callbacks work through the field's bound data block: PvGetField brings
 * in the typed text, the text is checked, and PvPutField shows the result. The plain dialog
 * procedure works on the window text itself and answers messages to validate, get and put a value.
 * Both routes share the parsing, the key steps and the test of whether the focus is still with the
 * field's button or calendar. A check that fails as the focus leaves is remembered in
 * `g_pendingDateField` for the focus messages that follow.
 */
#include "core/fields/date_fields.h"

#include "core/error_report.h"
#include "core/fields/calendar_dropdown.h"
#include "core/fields/field_manager.h"
#include "core/fields/lookup_fields.h"
#include "core/text_store.h"
#include "platform/ui/winctl32.h"

#include <algorithm>
#include <cstring>
#include <string>

using field_internal::CallSaved;

namespace {

// A date field of a plain dialog whose check failed while the focus left it: the
// focus comes back to it, and its button must not be attached twice meanwhile.
HWND g_pendingDateField;

// GetKeyState sets the top bit of its 16-bit result while the key is down, which makes the value
// negative; the toggle bit does not count here.
bool KeyDown(int key) { return GetKeyState(key) < 0; }

std::string LongDateText(const CalendarDate& date) {
  char text[kDateTextSize] = {};
  FormatLongDate(date, text);
  return text;
}

std::string TodayText() {
  const CalendarDate today = GetTodayDate();
  char text[kDateTextSize] = {};
  FormatDateText(text, today.year, today.month, today.day, kDateLongForm | kDateKeepFullYear);
  return text;
}

// Cuts the text to N - 1 bytes so that the terminator fits: in a 4-byte array "March" becomes
// "Mar".
template <std::size_t N>
void CopyText(char (&to)[N], std::string_view text) {
  const std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(to, text.data(), n);
  to[n] = '\0';
}

HWND Param(WPARAM wParam) { return HandleFromParam(static_cast<std::intptr_t>(wParam)); }

// Whether the focus moving between `other` and the field stays with the field's
// drop-down: nowhere, the screen window, the field's button, or its calendar.
bool StaysWithDropDown(HWND field, HWND other, PVSCREEN screen) {
  // Null is what the focus messages carry when the focus goes to or comes from another program;
  // the button then stays as it is.
  if (!other) return true;
  if (screen && other == PvGetScreenWindow(screen)) return true;
  return IsLookupButtonOf(field, other) || IsInCalendarDropDown(field, other);
}

// True means the message was a key message dealt with here; `swallow` alone tells the caller to
// keep it from the default handling. An ordinary letter key gives true with `swallow` false.
bool StepScreenDateKeyOrAltArrow(HWND field, PVSCREEN screen, UINT message, WPARAM wParam, LPARAM lParam,
                                 bool* swallow) {
  const int id = GetDlgCtrlID(field);
  if (message == WM_KEYDOWN) {
    auto* data = static_cast<DateFieldData*>(PvGetFieldData(screen, id));
    *swallow = data && StepScreenDateFieldByKey(static_cast<int>(wParam), screen, id, data);
    return true;
  }
  if (message == WM_SYSKEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && !KeyDown(VK_SHIFT) &&
      !KeyDown(VK_CONTROL)) {
    // The low word carries the message that asked for the drop-down and the high word its key, the
    // same packing as for a double click below.
    SendMessage(PvGetScreenWindow(screen), WM_FIELD_OPEN_DROPDOWN, static_cast<WPARAM>(HandleToParam(field)),
                MAKELPARAM(WM_SYSKEYDOWN, static_cast<std::uint16_t>(wParam)));
    *swallow = true;
    return true;
  }
  return false;
}

// The focus rules of a screen field with a drop-down button of `kind`.
bool HandleDropDownFocus(HWND field, PVSCREEN screen, int kind, UINT message, WPARAM wParam, LPARAM lParam) {
  // True does not stop the message: the callers end the double click and the attach request
  // themselves and pass the focus messages on to the default handling.
  switch (message) {
    case WM_SETFOCUS:
      if (!StaysWithDropDown(field, Param(wParam), screen)) PostAttachDropDownButton(field, Param(wParam), screen, kind);
      return true;
    case WM_KILLFOCUS:
      if (!StaysWithDropDown(field, Param(wParam), screen)) PostLookupButtonFocusLeft(field, Param(wParam), screen);
      return true;
    case WM_LBUTTONDBLCLK:
      if (GetFocus() != field) SetFocus(field);
      // Posted, not sent, so the drop-down opens only after this click has been handled.
      PostMessage(PvGetScreenWindow(screen), WM_FIELD_OPEN_DROPDOWN, static_cast<WPARAM>(HandleToParam(field)),
                  MAKELPARAM(WM_LBUTTONDBLCLK, static_cast<std::uint16_t>(wParam)));
      return true;
    case WM_DROPDOWN_ATTACH_BUTTON:
      AttachLookupButton(field, static_cast<int>(lParam), screen);
      return true;
    default: return false;
  }
}

// The year a typed date without a year takes: −1 (this year) or 0 (none).
void SetDefaultYear(CalendarDate* date, bool keepYear) {
  // A stored year other than 0 stays as the default: with 1985 stored, a typed day and month keep
  // 1985. The parser turns -1 into this year and leaves 0 as 0.
  if (keepYear) {
    if (date->year == 0) date->year = -1;
  } else {
    date->year = 0;
  }
}

}  // namespace

int StepDateFieldByKey(HWND field, int key) {
  if (key != VK_PRIOR && key != VK_NEXT && key != VK_UP && key != VK_DOWN) return 0;
  const std::string text = GetWindowText(field).substr(0, 18);
  // Parts of -1 are outside the parser's ranges, so missing parts, or an empty field, start from
  // today: Down in an empty field shows tomorrow.
  CalendarDate date{-1, -1, -1};
  // Answers 1 although nothing changed, so the caller still swallows the stepping key.
  if (ParseDateTextEx(text.c_str(), &date.year, &date.month, &date.day) != 0) return 1;
  StepDateByKey(&date, key, KeyDown(VK_CONTROL));
  SetWindowText(field, LongDateText(date));
  SendCommand(GetParent(field), GetDlgCtrlID(field), FN_DATE_CHANGED, field);
  return 1;
}

int StepScreenDateFieldByKey(int key, PVSCREEN screen, int fieldId, DateFieldData* data) {
  if (key != VK_PRIOR && key != VK_NEXT && key != VK_UP && key != VK_DOWN) return 0;
  // The block's text may lag behind what was typed, so it is fetched before parsing and put back
  // after the step. `data` must not be null; the key handler above checks that.
  PvGetField(screen, fieldId);
  CalendarDate date{-1, -1, -1};
  if (ParseDateTextEx(data->text, &date.year, &date.month, &date.day) != 0) return 1;
  StepDateByKey(&date, key, KeyDown(VK_CONTROL));
  CopyText(data->text, LongDateText(date));
  PvPutField(screen, fieldId);
  const HWND field = PvGetFieldWindow(screen, fieldId);
  SendCommand(PvGetScreenWindow(screen), fieldId, FN_DATE_CHANGED, field);
  return 1;
}

LRESULT DateFieldCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  const PVSCREEN screen = PvGetScreen(field);
  const int id = GetDlgCtrlID(field);
  bool swallow = false;
  if (StepScreenDateKeyOrAltArrow(field, screen, message, wParam, lParam, &swallow)) {
    if (swallow) return 0;
  } else if (HandleDropDownFocus(field, screen, 1, message, wParam, lParam)) {
    if (message == WM_LBUTTONDBLCLK || message == WM_DROPDOWN_ATTACH_BUTTON) return 0;
  } else if (message == PVM_VALIDATE) {
    auto* data = reinterpret_cast<DateFieldData*>(lParam);
    if (!data || !data->date) return PvCallFieldDefault(field, message, wParam, lParam);
    // Moving to the field's own button must not be blocked by an error, or the calendar could not
    // be opened from an empty or half-typed field. Today's date is filled in instead.
    const bool toOwnButton = IsLookupButtonOf(field, GetFocus());
    if (GetWindowText(field).empty() && FindFieldTag(PvGetFieldTag(screen, id), "@MND")) {
      if (!toOwnButton) {
        std::string box;
        FindFieldTag(PvGetFieldTag(screen, id), "@MBOX", &box);
        PvReportFieldError(screen, id, box, 128);
        return -1;
      }
      // This changes only the window; the PvGetField that follows carries the new text into the
      // block, where it is checked like typed text.
      SetWindowText(field, TodayText());
    }
    PvGetField(screen, id);
    // Parsing works on a copy, so a text that is no date leaves the bound date as it was.
    CalendarDate date = *data->date;
    SetDefaultYear(&date, data->keepYear != 0);
    if (ValidateDateValue(&date, data->text, 0)) {
      *data->date = date;
      CopyText(data->text, LongDateText(date));
    } else if (toOwnButton) {
      // Only the text becomes today's date on this path; the bound date keeps its value.
      SetWindowText(field, TodayText());
      PvGetField(screen, id);
    } else {
      PvReportFieldError(screen, id, GetText(32995), 128);
      return -1;
    }
    PvPutField(screen, id);
    return 0;
  }
  return PvCallFieldDefault(field, message, wParam, lParam);
}

namespace {

// Serves both time callbacks; `dropDown` switches on the button's focus rules and the tolerance
// for a move to the button. The answer to PVM_VALIDATE is 0 for accepted and -1 after a reported
// error.
LRESULT TimeCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam, bool dropDown) {
  const PVSCREEN screen = PvGetScreen(field);
  const int id = GetDlgCtrlID(field);
  if (dropDown && HandleDropDownFocus(field, screen, 0, message, wParam, lParam)) {
    if (message == WM_LBUTTONDBLCLK || message == WM_DROPDOWN_ATTACH_BUTTON) return 0;
    // Focus messages still need the default handling after the button has been seen to.
    return PvCallFieldDefault(field, message, wParam, lParam);
  }
  if (message != PVM_VALIDATE) return PvCallFieldDefault(field, message, wParam, lParam);
  auto* data = reinterpret_cast<TimeFieldData*>(lParam);
  if (!data || !data->time) return PvCallFieldDefault(field, message, wParam, lParam);
  PvGetField(screen, id);
  ClockTime time = *data->time;
  LRESULT result = 0;
  if (ValidateTimeField(&time, data->text, nullptr, 0)) {
    *data->time = time;
    char text[kDateTextSize] = {};
    FormatTimeField(data->time, text);
    CopyText(data->text, text);
  } else if (!(dropDown && IsLookupButtonOf(field, GetFocus()))) {
    // With the focus on the field's own button a bad time passes silently: the result stays 0, and
    // neither the text nor the bound time is changed.
    PvReportFieldError(screen, id, GetText(33022), 128);
    result = -1;
  }
  PvPutField(screen, id);
  return result;
}

}  // namespace

LRESULT TimeFieldCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  return TimeCallback(field, message, wParam, lParam, false);
}

LRESULT TimeDropDownFieldCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  return TimeCallback(field, message, wParam, lParam, true);
}

// Entry point for date fields of plain dialogs. Messages that no case answers reach the field's
// earlier procedure through CallSaved; those answered with a plain return do not.
LRESULT DateFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  DialogFieldManager* manager = nullptr;
  // Without an entry there is nothing left to do but hand back `result`.
  DialogFieldEntry* entry = field_internal::EnterFieldProc(field, true, message, wParam, lParam, &result, &manager);
  if (!entry) return result;
  const HWND dialog = GetParent(field);
  const bool shift = KeyDown(VK_SHIFT), ctrl = KeyDown(VK_CONTROL), alt = KeyDown(VK_MENU);
  auto openCalendar = [&](LPARAM request) { OpenCalendarDropDown(dialog, 0, field, request, 0, dialog); };
  switch (message) {
    case WM_SETFOCUS: {
      ShowFieldHelpText(field);
      const HWND previous = Param(wParam);
      if (previous && IsLookupButtonOf(field, previous)) {
        if (g_pendingDateField == field) g_pendingDateField = HWND();
      } else if (!(previous && IsInCalendarDropDown(field, previous))) {
        // After a failed check the focus visits the next field and comes back. The next field sees
        // the pending one as `previous` and attaches no button; the pending field then clears the
        // mark and attaches none either, since its button was never removed.
        if (previous != g_pendingDateField || !previous) {
          if (g_pendingDateField == field) g_pendingDateField = HWND();
          else PostMessage(field, WM_DROPDOWN_ATTACH_BUTTON, 0, 1);
        }
      }
      break;
    }
    case WM_KILLFOCUS: {
      const HWND next = Param(wParam);
      // The earlier procedure sees the loss of focus first; its answer is kept and returned after
      // the checks.
      const LRESULT r = CallSaved(entry, field, message, wParam, lParam);
      // The check runs last because it can rewrite the text and post an error. It is left out for
      // Cancel, so a dialog can be closed over a bad date, and for windows outside this dialog.
      if (next && next != field && IsChild(dialog, next) && GetDlgCtrlID(next) != IDCANCEL &&
          !IsLookupButtonOf(field, next) && SendMessage(field, WM_FIELD_VALIDATE, 1, 0) != 0) {
        g_pendingDateField = field;
      } else if (!StaysWithDropDown(field, next, 0)) {
        // The button is looked up by an id that is the same for each field, so it is removed only
        // if it belongs to this one.
        if (const HWND button = GetDlgItem(dialog, kDropDownButtonId); button && IsLookupButtonOf(field, button))
          PostMessage(button, WM_DROPDOWN_REMOVE_BUTTON);
      }
      return r;
    }
    case WM_KEYDOWN:
      if (StepDateFieldByKey(field, static_cast<int>(wParam))) return 0;
      // Only the bare key opens the calendar; Shift+Insert and Ctrl+Insert remain the edit
      // control's paste and copy.
      if (wParam == VK_INSERT && !shift && !ctrl && !alt) {
        openCalendar(MAKELPARAM(WM_KEYDOWN, VK_INSERT));
        return 0;
      }
      break;
    case WM_SYSKEYDOWN:
      if ((wParam == VK_UP || wParam == VK_DOWN) && !shift && !ctrl) {
        openCalendar(MAKELPARAM(WM_SYSKEYDOWN, static_cast<std::uint16_t>(wParam)));
        return 0;
      }
      break;
    case WM_LBUTTONDBLCLK: openCalendar(MAKELPARAM(WM_LBUTTONDBLCLK, static_cast<std::uint16_t>(wParam))); return 0;
    case WM_RBUTTONDOWN: {
      const HWND focus = GetFocus();
      // A right click moves no further while the focused field holds a value that fails its check.
      if (focus && SendMessage(focus, WM_FIELD_VALIDATE, 1, 0) != 0) return 0;
      break;
    }
    case WM_FIELD_VALIDATE: {
      if (IsLookupButtonOf(field, GetFocus())) return 0;
      const auto* attached = static_cast<const CalendarDate*>(entry->value);
      CalendarDate date = attached ? *attached : CalendarDate{-1, -1, -1};
      // 0 leaves a missing year as 0, while -1 makes it this year. This year is taken only if
      // `state` is set and the attached date is absent or has year 0.
      date.year = (attached && attached->year != 0) || entry->state == 0 ? 0 : -1;
      const std::string text = GetWindowText(field).substr(0, 38);
      if (!ValidateDateValue(&date, text.c_str(), 0)) {
        // Both messages are posted because the focus may be changing right now; the focus returns
        // first, then the error shows. An lParam of 1 says that wParam is a window handle.
        if (wParam == 1) PostMessage(dialog, WM_NEXTDLGCTL, static_cast<WPARAM>(HandleToParam(field)), 1);
        // The error message carries no text of its own, so the words wait in the manager until
        // WM_FIELD_SHOW_ERROR is handled.
        CopyText(manager->message, GetText(32995));
        PostMessage(field, WM_FIELD_SHOW_ERROR, static_cast<WPARAM>(HandleToParam(field)), 0);
        return 1;
      }
      const std::string shown = LongDateText(date);
      if (shown != GetWindowText(field)) SetWindowText(field, shown);
      return 0;
    }
    case WM_FIELD_SHOW_ERROR: ShowInfoText("%s", manager->message); return 0;
    case WM_FIELD_PUT_VALUE:
      if (lParam) SetWindowText(field, LongDateText(*reinterpret_cast<const CalendarDate*>(lParam)));
      return 0;
    case WM_FIELD_GET_VALUE: {
      if (!lParam) return 0;
      auto* date = reinterpret_cast<CalendarDate*>(lParam);
      // The caller's month and day fill in for parts not typed, and the caller's date is written
      // only when the text is valid.
      CalendarDate parsed = *date;
      parsed.year = date->year != 0 || entry->state == 0 ? 0 : -1;
      const std::string text = GetWindowText(field).substr(0, 38);
      if (ValidateDateValue(&parsed, text.c_str(), 0)) {
        *date = parsed;
        SetWindowText(field, LongDateText(parsed));
      }
      return 0;
    }
    case WM_DROPDOWN_ATTACH_BUTTON: AttachLookupButton(field, static_cast<int>(lParam), 0); return 0;
    default: break;
  }
  return CallSaved(entry, field, message, wParam, lParam);
}
