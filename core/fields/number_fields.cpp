/*
 * Carries numbers between edit fields and program variables, refusing unsuitable keys on the way
 * in and checking ranges before a value is accepted. On run-time screens a callback receives a
 * data block holding both the text buffer and the variable's address, and takes decimals and
 * bounds from the field's tag text. In plain dialogs a window procedure finds the variable through
 * its manager's entry and validates when the focus moves on, posting the error for later.
 * Conversions read and write the window text, so a stored text buffer has to be kept in step with
 * it.
 */
#include "core/fields/number_fields.h"

#include "core/amounts.h"
#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/event_sounds.h"
#include "core/fields/field_manager.h"
#include "core/text_store.h"
#include "platform/ui/winctl32.h"

#include <QLineEdit>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

using field_internal::CallSaved;

namespace {

// GetKeyState sets the high bit while a key is held, which makes its signed result negative.
bool KeyDown(int key) { return GetKeyState(key) < 0; }

// Tab, Enter and Escape belong to the dialog: a field's key filter must not keep
// them from moving the focus, pressing the default button or cancelling.
bool IsDialogKeyChar(unsigned char c) { return c == '\t' || c == '\r' || c == '\n' || c == 0x1B; }

// Equal ends mean a bare caret. A real selection matters because the typed key replaces it, so a
// second '-' or decimal character may be acceptable.
bool HasSelection(HWND field) {
  std::uint32_t start = 0, end = 0;
  SendMessage(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return start != end;
}

// Cuts a long text to N - 1 bytes so that the terminator has room; a 25-byte buffer takes 24
// characters.
template <std::size_t N>
void CopyText(char (&to)[N], std::string_view text) {
  const std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(to, text.data(), n);
  to[n] = '\0';
}

// Text 208 has to take two string arguments, the lower bound first.
std::string RangeMessage(const std::string& lo, const std::string& hi) {
  return FormatText(GetText(208), lo.c_str(), hi.c_str());
}

PVSCREEN ScreenOf(HWND field) { return PvGetScreen(field); }

// Tags are looked for in the first 149 characters, the same cut ReadRangeTag makes; a tag beyond
// that is not found.
std::string ScreenTag(PVSCREEN screen, int fieldId) { return PvGetFieldTag(screen, fieldId).substr(0, 149); }

int ScreenFormatFlags(PVSCREEN screen, int fieldId) {
  return PvGetFieldLeadingZero(screen, fieldId) == 0 ? kNumberNoLeadingZero : 0;
}

// The leading digits of an integer text, as the ordinary integer reading takes them.
bool ReadInteger(std::string_view text, std::int32_t* value) {
  // from_chars accepts neither leading blanks nor a plus sign, so both are passed over by hand.
  std::size_t p = 0;
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
  if (p < text.size() && text[p] == '+') ++p;
  std::int32_t v = 0;
  const auto [end, error] = std::from_chars(text.data() + p, text.data() + text.size(), v);
  // Overflow leaves *value untouched and fails, as for "3000000000". A text with no leading number
  // succeeds as 0, and "12abc" succeeds as 12.
  if (error == std::errc::result_out_of_range) return false;
  *value = error == std::errc() ? v : 0;
  return true;
}

int CountDigits(std::string_view text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

}  // namespace

// Leaves both bounds untouched without the tag, so a caller can preset its defaults. Without a
// comma the upper bound is 0: an argument of "-5" gives -5 to 0.
bool ReadRangeTag(std::string_view tagText, double* lo, double* hi) {
  std::string argument;
  if (!FindFieldTag(tagText.substr(0, 149), "@RANGE", &argument)) return false;
  const std::size_t comma = argument.find(',');
  *lo = std::atof(argument.substr(0, comma).c_str());
  *hi = comma == std::string::npos ? 0 : std::atof(argument.substr(comma + 1).c_str());
  return true;
}

int GetScreenFieldDecimals(PVSCREEN screen, int fieldId) {
  std::string argument;
  if (!FindFieldTag(ScreenTag(screen, fieldId), "@DECP", &argument)) return 0;
  return std::atoi(argument.c_str());
}

int GetScreenFieldRange(PVSCREEN screen, int fieldId, double* lo, double* hi) {
  return ReadRangeTag(ScreenTag(screen, fieldId), lo, hi) ? 0 : 1;
}

// The bounds are clamped before the cast because converting a double outside the integer's range
// is undefined. Fractions are cut toward zero, so 2.7 becomes 2.
int GetFieldIntRange(PVSCREEN screen, int fieldId, std::int32_t* lo, std::int32_t* hi) {
  double l = 0, h = 0;
  if (!ReadRangeTag(ScreenTag(screen, fieldId), &l, &h)) return 1;
  *lo = static_cast<std::int32_t>(std::clamp(l, double{INT32_MIN}, double{INT32_MAX}));
  *hi = static_cast<std::int32_t>(std::clamp(h, double{INT32_MIN}, double{INT32_MAX}));
  return 0;
}

// The block keeps the address, so the variable must live as long as the block is in use. The zero
// before the decimal character is dropped here whatever the field's own setting: 0.5 with two
// decimals and a '.' gives ".50".
void PrepareNumberFieldText(PVSCREEN screen, int fieldId, double* value, NumberFieldData* data) {
  data->value = value;
  CopyText(data->text, FormatNumberText(*value, GetScreenFieldDecimals(screen, fieldId), kNumberNoLeadingZero));
}

void PrepareIntegerFieldText(PVSCREEN, int, std::int32_t* value, IntegerFieldData* data) {
  data->value = value;
  CopyText(data->text, std::to_string(*value));
}

// Refuses in two stages: a character of the wrong kind is dropped silently, while one that is
// right in kind but cannot fit, such as a second '-', plays a sound.
bool FilterNumberKey(bool markModified, HWND field, unsigned char c, LPARAM keyData, bool integer) {
  if (IsDialogKeyChar(c)) return true;
  const bool ctrl = KeyDown(VK_CONTROL);
  if (integer ? IsRefusedIntegerKey(c, static_cast<long>(keyData), ctrl)
              : IsRefusedNumberKey(c, static_cast<long>(keyData), ctrl))
    return false;
  if (markModified) {
    if (const PVSCREEN screen = ScreenOf(field)) PvSetFieldModified(screen, GetDlgCtrlID(field));
  }
  if (NumberKeyFits(GetWindowText(field), HasSelection(field), c, integer)) return true;
  PlayEventSound(0);
  return false;
}

LRESULT NumberFieldCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  const PVSCREEN screen = ScreenOf(field);
  const int id = GetDlgCtrlID(field);
  // lParam is a block pointer just for the PVM messages; for WM_CHAR it holds key data, so data
  // must not be dereferenced there.
  auto* data = reinterpret_cast<NumberFieldData*>(lParam);
  switch (message) {
    case WM_CHAR:
      // Returning without the default handling is what keeps the refused character out of the
      // field.
      if (!FilterNumberKey(true, field, static_cast<unsigned char>(wParam), lParam, false)) return 0;
      break;
    case PVM_VARIABLE_TO_TEXT:
      if (!data || !data->value) break;
      // The variable itself is set to 0, not merely its display, so the zero test for "@BLNK"
      // below also catches a blank amount.
      if (IsBlankAmount(*data->value)) *data->value = 0;
      if (*data->value == 0 && FindFieldTag(ScreenTag(screen, id), "@BLNK"))
        data->text[0] = '\0';
      else
        CopyText(data->text, FormatNumberText(*data->value, GetScreenFieldDecimals(screen, id),
                                              ScreenFormatFlags(screen, id)));
      SetWindowText(field, data->text);
      return 0;
    case PVM_TEXT_TO_VARIABLE:
      if (!data || !data->value) break;
      CopyText(data->text, GetWindowText(field));
      *data->value = ParseFieldNumber(data->text);
      return 0;
    case PVM_VALIDATE: {
      if (!data || !data->value) break;
      const int decimals = GetScreenFieldDecimals(screen, id);
      // These defaults stand when the field has no range tag. With two decimals the limit is about
      // 9,999,999,999,999.99.
      double lo = -AmountLimitFor(decimals), hi = AmountLimitFor(decimals);
      GetScreenFieldRange(screen, id, &lo, &hi);
      CopyText(data->text, GetWindowText(field));
      *data->value = ParseFieldNumber(data->text);
      if (*data->value < lo || *data->value > hi) {
        PvReportFieldError(screen, id,
                           RangeMessage(FormatNumberText(lo, decimals, kNumberGroups),
                                        FormatNumberText(hi, decimals, kNumberGroups)),
                           128);
        return -1;
      }
      // The accepted text is rewritten without thousands separators: with two decimals, "1,234.5"
      // becomes "1234.50" where ',' groups and '.' is the decimal character.
      CopyText(data->text, FormatNumberText(*data->value, decimals, ScreenFormatFlags(screen, id)));
      SetWindowText(field, data->text);
      return 0;
    }
    default: break;
  }
  return PvCallFieldDefault(field, message, wParam, lParam);
}

LRESULT IntegerFieldCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  const PVSCREEN screen = ScreenOf(field);
  const int id = GetDlgCtrlID(field);
  auto* data = reinterpret_cast<IntegerFieldData*>(lParam);
  switch (message) {
    case WM_CHAR: {
      const auto c = static_cast<unsigned char>(wParam);
      if (IsDialogKeyChar(c)) break;
      if (IsRefusedIntegerKey(c, static_cast<long>(lParam), KeyDown(VK_CONTROL))) return 0;
      PvSetFieldModified(screen, id);
      // Among the characters that pass the integer filter, '-' is the one NumberKeyFits can
      // refuse, so the window text is not read for the others.
      if (c == '-' && !NumberKeyFits(GetWindowText(field), HasSelection(field), c, true)) {
        PlayEventSound(0);
        return 0;
      }
      break;
    }
    case PVM_VARIABLE_TO_TEXT:
      if (!data || !data->value) break;
      if (*data->value == 0 && FindFieldTag(ScreenTag(screen, id), "@BLNK")) data->text[0] = '\0';
      else CopyText(data->text, std::to_string(*data->value));
      SetWindowText(field, data->text);
      return 0;
    case PVM_TEXT_TO_VARIABLE: {
      if (!data || !data->value) break;
      // A text with more digits than the field holds is left for the check to
      // refuse; it never reaches the variable cut short.
      const std::string text = GetWindowText(field);
      std::int32_t v = 0;
      // The limit is nine digits, leading zeros included and the sign not counted. Returning here
      // leaves both the variable and the block's text as they were.
      if (CountDigits(text) > static_cast<int>(kIntegerFieldTextSize) - 1 || !ReadInteger(text, &v)) return 0;
      CopyText(data->text, text);
      *data->value = v;
      return 0;
    }
    case PVM_VALIDATE: {
      if (!data || !data->value) break;
      std::int32_t lo = INT32_MIN, hi = INT32_MAX;
      GetFieldIntRange(screen, id, &lo, &hi);
      const std::string text = GetWindowText(field);
      std::int32_t v = 0;
      const bool readable =
          CountDigits(text) <= static_cast<int>(kIntegerFieldTextSize) - 1 && ReadInteger(text, &v);
      // An unreadable text gets the same message as one out of range. An empty text reads as 0, so
      // a range of 1 to 10 refuses it. The variable is assigned after this test, so a refusal
      // keeps its earlier value.
      if (!readable || v < lo || v > hi) {
        PvReportFieldError(screen, id, RangeMessage(std::to_string(lo), std::to_string(hi)), 128);
        return -1;
      }
      *data->value = v;
      // The text is rewritten in plain form: " +007" becomes "7".
      CopyText(data->text, std::to_string(v));
      SetWindowText(field, data->text);
      return 0;
    }
    default: break;
  }
  return PvCallFieldDefault(field, message, wParam, lParam);
}

int ValidateNumberRange(HWND field, double* value, int decimals, double lo, double hi, char* message,
                        std::size_t messageSize) {
  const std::string text = GetWindowText(field).substr(0, 21);
  // This looks at the value from before the reading: an empty text over a nonzero value goes on,
  // is read as 0 and, if 0 is in range, is shown as a formatted zero.
  if (text.empty() && *value == 0 && lo <= 0 && 0 <= hi) return 1;
  *value = ParseFieldNumber(text);
  if (*value < lo || *value > hi) {
    const std::string m =
        RangeMessage(FormatNumberText(lo, decimals, kNumberGroups), FormatNumberText(hi, decimals, kNumberGroups));
    // With a size of 0 nothing is written; the unsigned messageSize - 1 would otherwise wrap to a
    // huge length.
    if (messageSize > 0) {
      const std::size_t n = std::min(m.size(), messageSize - 1);
      std::memcpy(message, m.data(), n);
      message[n] = '\0';
    }
    return 0;
  }
  const std::string shown = FormatNumberText(*value, decimals, kNumberGroups);
  // Writes just when the text differs, so a field already in its final form is not set again.
  if (shown != GetWindowText(field)) SetWindowText(field, shown);
  return 1;
}

LRESULT NumberFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  DialogFieldManager* manager = nullptr;
  DialogFieldEntry* entry = field_internal::EnterFieldProc(field, true, message, wParam, lParam, &result, &manager);
  // Without an entry there is nothing to handle here, and result is the answer to give.
  if (!entry) return result;
  const HWND dialog = GetParent(field);
  const int id = GetDlgCtrlID(field);
  switch (message) {
    case WM_SETFOCUS: ShowFieldHelpText(field); break;
    case WM_KILLFOCUS: {
      const HWND next = HandleFromParam(static_cast<std::intptr_t>(wParam));
      // The control finishes its own loss of focus before validation may rewrite its text. The
      // result is kept and returned, so the saved procedure does not run a second time below.
      const LRESULT r = CallSaved(entry, field, message, wParam, lParam);
      // wParam names the window gaining the focus. Validation is skipped when that is null,
      // outside this dialog or the Cancel button, so a bad number does not stop the user from
      // cancelling.
      if (next && next != field && IsChild(dialog, next) && GetDlgCtrlID(next) != IDCANCEL)
        SendMessage(field, WM_FIELD_VALIDATE, 1, 0);
      return r;
    }
    case WM_CHAR:
      if (!FilterNumberKey(false, field, static_cast<unsigned char>(wParam), lParam, false)) return 0;
      break;
    case WM_FIELD_VALIDATE: {
      const int decimals = GetFieldDecimals(dialog, id);
      double lo = -AmountLimitFor(decimals), hi = AmountLimitFor(decimals);
      GetFieldRange(dialog, id, &lo, &hi);
      // Stands in for a field with no bound variable. As it starts at 0, an empty text there may
      // stay empty when 0 is within the bounds.
      double scratch = 0;
      double* value = entry->value ? static_cast<double*>(entry->value) : &scratch;
      // The results are opposite: ValidateNumberRange gives 1 for valid, this message answers 0
      // for valid and 1 for refused.
      if (ValidateNumberRange(field, value, decimals, lo, hi, manager->message, sizeof manager->message)) return 0;
      // wParam is 1 when the field is losing the focus. The move back is posted because the focus
      // change is still under way; the final 1 makes WM_NEXTDLGCTL read wParam as a window handle.
      // The error is posted after it, its text waiting in manager->message.
      if (wParam == 1) PostMessage(dialog, WM_NEXTDLGCTL, static_cast<WPARAM>(HandleToParam(field)), 1);
      PostMessage(field, WM_FIELD_SHOW_ERROR, static_cast<WPARAM>(HandleToParam(field)), 0);
      return 1;
    }
    // The message goes through "%s" so that a percent sign in it is not taken as a format.
    case WM_FIELD_SHOW_ERROR: ShowInfoText("%s", manager->message); return 0;
    case WM_FIELD_PUT_VALUE:
      if (lParam)
        SetWindowText(field, FormatNumberText(*reinterpret_cast<const double*>(lParam), GetFieldDecimals(dialog, id),
                                              kNumberNoLeadingZero));
      return 0;
    case WM_FIELD_GET_VALUE:
      // Reads the text as it stands, with no range check; a caller that needs a checked number
      // sends WM_FIELD_VALIDATE first.
      if (lParam) *reinterpret_cast<double*>(lParam) = ParseFieldNumber(GetWindowText(field));
      return 0;
    default: break;
  }
  return CallSaved(entry, field, message, wParam, lParam);
}

LRESULT PhoneFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  DialogFieldEntry* entry = field_internal::EnterFieldProc(field, true, message, wParam, lParam, &result);
  if (!entry) return result;
  switch (message) {
    case WM_SETFOCUS: ShowFieldHelpText(field); break;
    case WM_KILLFOCUS: {
      const std::string text = GetWindowText(field);
      // With the mask "(###) ###-####", "5551234567" becomes "(555) 123-4567". Leaving the field
      // again changes nothing, since a text containing brackets or blanks between digits is
      // returned as typed.
      const std::string shown = FormatPhoneNumber(text, GetPhoneMask());
      if (shown != text) SetWindowText(field, shown);
      break;
    }
    default:
      if (field_internal::AnswerTextValueMessage(*entry, field, message, lParam)) return 0;
      break;
  }
  return CallSaved(entry, field, message, wParam, lParam);
}
