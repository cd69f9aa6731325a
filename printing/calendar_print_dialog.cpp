/*
 * Asks how the calendar is to be printed and hands the answer back in the caller's
 * CalendarPrintOptions. RunCalendarPrintDialog sets both dates to the first one and gives the
 * dialog a pointer to that struct. Clicks on the layout buttons pass through ShowLayout, which
 * decides what else can be chosen, and OnOK gathers the controls into a copy that replaces the
 * caller's struct only once each check has passed.
 */
#include "printing/calendar_print_dialog.h"

#include "core/error_report.h"
#include "core/fields/date_fields.h"
#include "core/fields/date_text.h"
#include "framework/framework_seams.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr PrintOutputButtons kOutput = {107, 110, 108, 109};
constexpr int kCopiesLabel = 102, kCopiesField = 103, kDraftBox = 104, kNoHeaderBox = 105;
constexpr int kMonthButton = 112, kListButton = 113, kDetailsButton = 114, kAddressBox = 115;
constexpr int kFromLabel = 117, kFromField = 118, kToLabel = 119, kToField = 120, kPageSetup = 121;
constexpr int kBadDateMessage = 32995;
// Bit 0 of the user's first rights word offers the address blocks.
constexpr unsigned kAddressRight = 0x1;

std::string LongDate(const CalendarDate& date) {
  char text[kDateTextSize] = {};
  FormatLongDate(date, text);
  return text;
}

// Without an installed rights source the answer is no, and ShowLayout then keeps the address box
// closed.
bool AddressesAllowed() {
  const auto& rights = GetFrameworkSeams().rightsWord;
  return rights && (rights(0) & kAddressRight) != 0;
}

class CalendarPrintDialog : public CDialog {
 public:
  CalendarPrintDialog(QWidget* parent, CalendarPrintOptions* options)
      : CDialog(kCalendarPrintDialog, parent), o_(options) {}

  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    HWND self = GetSafeHwnd();
    CheckDlgButton(self, kOutput.printer, BST_CHECKED);
    SetDlgItemText(self, kCopiesField, "1");
    CheckDlgButton(self, kMonthButton, BST_CHECKED);
    for (int id : {kFromField, kToField}) {
      SetDlgItemText(self, id, LongDate(o_->first));
      SubclassWindow(GetDlgItem(id), &DateFieldProc);
    }
    // Read this before ShowLayout: the month layout disables the mail button, so a later reading
    // would give false and the button could not come back for the list layouts.
    mailOffered_ = IsWindowEnabled(GetDlgItem(kOutput.rtfMail));
    ShowLayout(kMonthButton);
    return true;
  }

  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
      HWND self = GetSafeHwnd();
      ApplyOutputChoice(self, kOutput, id, kCopiesLabel, kCopiesField, kDraftBox);
      if (id == kPageSetup) RunPrintPageSetup(self, kPrintKindReports);
      if (id == kMonthButton || id == kListButton || id == kDetailsButton) ShowLayout(id);
    }
    return CDialog::OnCommand(wParam, lParam);
  }

  void OnOK() override {
    HWND self = GetSafeHwnd();
    // Work on a copy, so that the early returns below leave the caller's options untouched.
    CalendarPrintOptions read = *o_;
    read.layout = IsDlgButtonChecked(self, kDetailsButton) == BST_CHECKED ? 2
                  : IsDlgButtonChecked(self, kListButton) == BST_CHECKED  ? 1
                                                                          : 0;
    if (read.layout != 0) {
      // The range is read only where it is asked for; a wrong date keeps the
      // dialog open on its field.
      for (auto [id, date] : {std::pair{kFromField, &read.first}, std::pair{kToField, &read.last}}) {
        const std::string text = GetDlgItemText(self, id).substr(0, 40);
        CalendarDate parsed{-1, -1, -1};
        // The year starts at -1, so a parse that reports success without setting a positive year
        // is refused as well.
        if (ParseDateTextEx(text.c_str(), &parsed.year, &parsed.month, &parsed.day) != 0 || parsed.year <= 0) {
          ShowErrorMessage(kBadDateMessage);
          SetFocus(GetDlgItem(id));
          return;
        }
        *date = parsed;
      }
    }
    if (!ReadReportOutput(self, kOutput, kCopiesField, kDraftBox, kNoHeaderBox, &read.output)) return;
    // The box counts only with layout 2; for the picture and the plain list the result is false
    // whatever the box holds.
    read.addresses = read.layout == 2 && IsDlgButtonChecked(self, kAddressBox) == BST_CHECKED;
    *o_ = read;
    CDialog::OnOK();
  }

 private:
  // The month picture prints to the printer only and asks no range; the list
  // layouts open the range, the header and the other outputs.
  void ShowLayout(int id) {
    HWND self = GetSafeHwnd();
    const bool range = id != kMonthButton;
    if (!range) {
      // CheckDlgButton changes one button and does not clear its neighbours, so the other outputs
      // are cleared by hand before the printer is ticked.
      for (int output : {kOutput.preview, kOutput.rtfFile, kOutput.rtfMail}) CheckDlgButton(self, output, BST_UNCHECKED);
      CheckDlgButton(self, kOutput.printer, BST_CHECKED);
      UpdatePrintOutputControls(self, kCopiesLabel, kCopiesField, kDraftBox, true, true);
    }
    for (int control : {kNoHeaderBox, kFromLabel, kFromField, kToLabel, kToField, kOutput.rtfFile, kOutput.preview})
      EnableWindow(GetDlgItem(control), range);
    EnableWindow(GetDlgItem(kOutput.rtfMail), range && mailOffered_);
    const bool addresses = id == kDetailsButton && AddressesAllowed();
    EnableWindow(GetDlgItem(kAddressBox), addresses);
    // A disabled box keeps its tick, so it is cleared too; going from details to list and back
    // means ticking it again.
    if (!addresses) CheckDlgButton(self, kAddressBox, BST_UNCHECKED);
  }

  // Borrowed from the caller, so it must outlive the dialog; written only in OnOK.
  CalendarPrintOptions* o_;
  bool mailOffered_ = true;
};

}  // namespace

int RunCalendarPrintDialog(HWND owner, CalendarPrintOptions* options) {
  // Whatever the caller left in last is overwritten, even if the dialog is then cancelled.
  options->last = options->first;
  CalendarPrintDialog dialog(owner.widget(), options);
  return RunPrintOptionDialog(dialog, kCalendarPrintHelpContext);
}
