/*
 * Drives two sample dialogs whose fields read and write a values struct that the caller owns. In
 * the plain dialog a field manager holds the list of fields: CreatePlainFieldSampler attaches it,
 * WM_INITDIALOG ties the fields to the values, OK validates and copies the fields back, and
 * DestroyPlainFieldSampler frees it. The screen uses the screen run time instead:
 * LoadScreenFieldSampler binds a data record and a callback to each field, and ScreenSamplerProc
 * answers what the fields send. The values must outlive the window in both cases, since their
 * addresses are handed over.
 */
#include "core/fields/field_sampler.h"

#include "core/fields/calendar_dropdown.h"
#include "core/fields/date_fields.h"
#include "core/fields/lookup_fields.h"
#include "platform/ui/dialog_builder.h"

namespace {

// Numbers run on from 101, so kCity is 103 and kDate 107. They hold for this dialog only: in the
// screen, 103 is kScreenDate.
enum PlainField { kCode = 101, kReference, kCity, kAmount, kCount, kPhone, kDate, kPrivate };
enum ScreenField { kScreenAmount = 101, kScreenCount, kScreenDate, kScreenTime };

// Moves the focus to OK first when it sits in a lookup combo, on a drop-down
// button or in a field with automatic capitals, so those write their text back.
void SettleFocusBeforeOk(HWND dialog) {
  if (IsFocusInLookupCombo() || IsFocusOnLookupButton() || FocusedFieldHasAutoCap()) SetFocus(GetDlgItem(dialog, IDOK));
}

INT_PTR ScreenSamplerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const PVSCREEN screen = PvGetScreen(window);
  switch (message) {
    case WM_FIELD_OPEN_DROPDOWN: {
      const HWND field = HandleFromParam(static_cast<std::intptr_t>(wParam));
      // Other fields get the answer 1 as well, but no calendar opens for them.
      if (GetDlgCtrlID(field) == kScreenDate) OpenCalendarDropDown(window, screen, field, lParam, 1, window);
      return 1;
    }
    case WM_SCREEN_FOCUS_FIRST: PvFocusFirstField(screen); return 1;
    case WM_COMMAND:
      if (LOWORD(wParam) == kDropDownButtonId) {
        OnLookupButtonClick(HIWORD(wParam), HandleFromParam(lParam));
        return 1;
      }
      break;
    default: break;
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

INT_PTR PlainFieldSamplerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* values = reinterpret_cast<FieldSamplerValues*>(lParam);
      LoadDialogFieldList(dialog, kPlainSamplerDialog);
      SetDialogFieldProc(dialog, kAmount, FieldProcKind::kNumber);
      SetDialogFieldProc(dialog, kCount, FieldProcKind::kNumber);
      SetDialogFieldProc(dialog, kPhone, FieldProcKind::kPhone);
      SetDialogFieldProc(dialog, kDate, FieldProcKind::kDate);
      // The caller may pass no values; no field is tied to data here then, and the loop under IDOK
      // passes over entries without a value pointer.
      if (values) {
        SetDialogFieldData(dialog, kCode, values->code);
        SetDialogFieldData(dialog, kReference, values->reference);
        SetDialogFieldData(dialog, kCity, values->city);
        SetDialogFieldData(dialog, kAmount, &values->amount);
        SetDialogFieldData(dialog, kCount, &values->count);
        SetDialogFieldData(dialog, kPhone, values->phone);
        SetDialogFieldData(dialog, kDate, &values->date);
      }
      PutDialogFieldTexts(dialog);
      return 1;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kLookupComboId: OnLookupComboNotify(wParam, HandleFromParam(lParam)); return 1;
        case kDropDownButtonId: OnLookupButtonClick(HIWORD(wParam), HandleFromParam(lParam)); return 1;
        case IDOK: {
          // Focus has to move before the validation, so that text written back on leaving a field
          // is what gets checked and copied.
          SettleFocusBeforeOk(dialog);
          // A failed check leaves the dialog open, and the copying loop below has not run yet.
          if (!ValidateDialogChildren(dialog)) return 1;
          DialogFieldManager* manager = GetDialogFieldManager(dialog);
          // The conditional expression yields a copy of the list, empty without a manager, so
          // field code run by SendMessage cannot disturb the iteration.
          for (const DialogFieldEntry& e : manager ? manager->fields : std::vector<DialogFieldEntry>{})
            if (e.value) SendMessage(GetDlgItem(dialog, e.id), WM_FIELD_GET_VALUE, 0, reinterpret_cast<LPARAM>(e.value));
          EndDialog(dialog, IDOK);
          return 1;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
        default: return 0;
      }
    default: return 0;
  }
}

HWND CreatePlainFieldSampler(HWND owner, FieldSamplerValues* values) {
  DialogFieldManager* manager = CreateDialogFieldManager(0, 0);
  if (!manager) return HWND();
  // The manager must be in place before WM_INITDIALOG reads the field list.
  const HWND dialog = CreateDialogParam(
      nullptr, ResourceId(static_cast<std::uint32_t>(kPlainSamplerDialog)), owner,
      [manager](HWND h, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
        if (m == WM_INITDIALOG) AttachDialogFieldManager(h, manager);
        return PlainFieldSamplerProc(h, m, w, l);
      },
      reinterpret_cast<LPARAM>(values));
  // No window exists to hand to DestroyPlainFieldSampler, so the manager is freed here. On success
  // it stays allocated, even after OK or Cancel, until that function is called.
  if (!dialog) FreeDialogFieldManager(manager);
  return dialog;
}

void DestroyPlainFieldSampler(HWND dialog) {
  DialogFieldManager* manager = GetDialogFieldManager(dialog);
  // The pointer is fetched first, as it is lost once detached. Messages sent while the window is
  // destroyed then find no manager instead of one about to be freed.
  AttachDialogFieldManager(dialog, nullptr);
  DestroyWindow(dialog);
  FreeDialogFieldManager(manager);
}

PVSCREEN LoadScreenFieldSampler(HWND owner, ScreenSamplerValues* v) {
  const PVSCREEN screen = PvLoadScreen(nullptr, kScreenSamplerDialog, owner, &ScreenSamplerProc);
  // Nothing in v has been touched at this point. Past it v is used without a check, so it must not
  // be null.
  if (!screen) return 0;
  PvSetHook(screen, &ScreenKeyHook);
  // Each field follows the same order: its record is prepared from the value, then bound to the
  // control, then the callback that works on it is set.
  PrepareNumberFieldText(screen, kScreenAmount, &v->amount, &v->amountData);
  PvBindField(screen, kScreenAmount, &v->amountData, sizeof v->amountData.text);
  PvSetFieldCallback(screen, kScreenAmount, &NumberFieldCallback);
  PrepareIntegerFieldText(screen, kScreenCount, &v->count, &v->countData);
  PvBindField(screen, kScreenCount, &v->countData, sizeof v->countData.text);
  PvSetFieldCallback(screen, kScreenCount, &IntegerFieldCallback);
  BindDateField(&v->date, &v->dateData, 1);
  PvBindField(screen, kScreenDate, &v->dateData, sizeof v->dateData.text);
  PvSetFieldCallback(screen, kScreenDate, &DateFieldCallback);
  BindTimeField(&v->time, &v->timeData);
  PvBindField(screen, kScreenTime, &v->timeData, sizeof v->timeData.text);
  PvSetFieldCallback(screen, kScreenTime, &TimeDropDownFieldCallback);
  return screen;
}
