// The print dialog of the reports over a range of projected dates (332).

#include <algorithm>

#include "core/error_report.h"
#include "core/fields/date_text.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "printing/list_print_dialogs.h"

namespace {

constexpr PrintOutputButtons kOutput = {107, 110, 108, 109};
constexpr int kCopiesLabel = 102, kCopiesField = 103, kDraftBox = 104, kNoHeaderBox = 105, kPageSetup = 116;
constexpr int kFromField = 113, kToField = 115, kAllDatesBox = 117;
constexpr int kStartAfterEnd = 32876;
constexpr uint16_t kDateRangeHelpContext = 55028;

std::string DateText(CalendarDate date)
{
    char text[64] = {};
    FormatDate(date, text, 0);
    return text;
}

// Empty text is refused without asking the parser, and *date is written only on success.
bool ParseDate(const std::string& text, CalendarDate* date)
{
    int year = 0, month = 0, day = 0;
    if (text.empty() || ParseDateTextEx(text.c_str(), &year, &month, &day) != 0) return false;
    *date = CalendarDate{year, month, day};
    return true;
}

// Asks for a date range and the output. As long as OnOK refuses the input, the dialog stays open
// and the caller's options keep their old values.
class DateRangePrintDialog : public CDialog {
public:
    DateRangePrintDialog(QWidget* parent, DateRangePrintOptions* options)
        : CDialog(kDateRangePrintDialog, parent), o_(options)
    {
    }
    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        HWND self = GetSafeHwnd();
        CheckDlgButton(self, kOutput.printer, BST_CHECKED);
        SetDlgItemText(self, kCopiesField, "1");
        // The current month, from its first to its last day.
        const CalendarDate today = GetTodayDate();
        SetDlgItemText(self, kFromField, DateText({today.year, today.month, 1}));
        // The last day follows month and year: in February 2024 the fields run from the 1st to the
        // 29th, in February 2023 to the 28th.
        SetDlgItemText(self, kToField, DateText({today.year, today.month, DaysInMonth(today.month, today.year)}));
        return true;
    }
    bool OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        const int id = LOWORD(wParam);
        if (HIWORD(wParam) == BN_CLICKED) {
            HWND self = GetSafeHwnd();
            ApplyOutputChoice(self, kOutput, id, kCopiesLabel, kCopiesField, kDraftBox);
            if (id == kPageSetup) RunPrintPageSetup(self, kPrintKindReports);
            if (id == kAllDatesBox) {
                // Only the enabled state changes; the texts stay, so clearing the box brings back
                // the range typed before.
                const bool all = IsDlgButtonChecked(self, kAllDatesBox) == BST_CHECKED;
                EnableWindow(GetDlgItem(kFromField), !all);
                EnableWindow(GetDlgItem(kToField), !all);
            }
        }
        return CDialog::OnCommand(wParam, lParam);
    }
    void OnOK() override
    {
        HWND self = GetSafeHwnd();
        DateRangePrintOptions read = *o_;
        // With all dates ticked the fields are not parsed, so a wrong text in them cannot block
        // OK. Otherwise both must parse before they are compared, and any of the three failures
        // shows the same message. Equal dates pass, giving a range of one day.
        if (IsDlgButtonChecked(self, kAllDatesBox) == BST_CHECKED) {
            SetOpenDateRange(&read.from, &read.to);
        } else if (!ParseDate(GetDlgItemText(self, kFromField), &read.from) ||
                   !ParseDate(GetDlgItemText(self, kToField), &read.to) || CompareDates(read.from, read.to) > 0) {
            ShowErrorMessage(kStartAfterEnd);
            return;
        }
        // A refused output choice also keeps the dialog open, and the dates read so far are
        // dropped with the copy.
        if (!ReadReportOutput(self, kOutput, kCopiesField, kDraftBox, kNoHeaderBox, &read.output)) return;
        *o_ = read;
        CDialog::OnOK();
    }

private:
    // Borrowed from the caller of RunDateRangePrintDialog; it must stay valid until the dialog has
    // closed.
    DateRangePrintOptions* o_;
};

}  // namespace

// Sets the two dates that stand for no limit. IsOpenDateRange looks for exactly these values, so
// both functions have to change together.
void SetOpenDateRange(CalendarDate* from, CalendarDate* to)
{
    *from = CalendarDate{0, 0, 0};
    *to = CalendarDate{9999, 12, 31};
}

bool IsOpenDateRange(CalendarDate from, CalendarDate to)
{
    // All six numbers must match: a range typed as 1 January of year 1 to 31 December 9999 is an
    // ordinary range, not an open one.
    return from.year == 0 && from.month == 0 && from.day == 0 && to.year == 9999 && to.month == 12 && to.day == 31;
}

int RunDateRangePrintDialog(HWND owner, DateRangePrintOptions* options)
{
    // The dialog starts on the current month rather than on the dates in options, which are
    // replaced only on OK.
    DateRangePrintDialog dialog(owner.widget(), options);
    return RunPrintOptionDialog(dialog, kDateRangeHelpContext);
}
