/*
 * Asks for an output and one of three layouts, then prints the income and expense register of the
 * period that ExpenseRegisterPeriod holds. The register layout hands the list window to the
 * general list printer, with callbacks for a cell's text and alignment. The other two layouts
 * first collect every account's lines from the list, the stored month records and
 * ExpenseRegisterTotals, and print from that collection. It travels to the page callbacks in a
 * std::any, so both sides must agree on the type AccountPrint. The page callbacks return 0 to go
 * on and non-zero to stop, and each step is chained so that the first failure ends the page work.
 */
#include "calendar/expense_print.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "calendar/expense_register.h"
#include "core/date_time.h"
#include "core/fields/number_text.h"
#include "core/text_store.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "platform/ui/dialog.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"
#include "printing/list_print.h"
#include "printing/list_print_dialogs.h"
#include "printing/print_helpers.h"
#include "printing/print_job.h"

namespace {

constexpr std::uint16_t kExpensePrintHelp = 51276;
constexpr PrintOutputButtons kOutputs = {112, 115, 113, 114};
constexpr int kCopiesLabel = 102, kCopiesField = 103, kDraftBox = 104, kNoHeaderBox = 105, kPageSetupButton = 110;
constexpr int kListButton = 107, kSideBySideButton = 108, kOneAfterAnotherButton = 109;
// Columns of the side-by-side layout, counted from the start of a half and not from the page
// margin; the amount takes the last ten columns of its half.
constexpr int kDayColumn = 3, kDayWidth = 20, kHalfAmountWidth = 10;
constexpr int kDescriptionColumn = 5, kDescriptionWidth = 50;
constexpr int kHeadingIndent = 1, kAccountIndent = 5;
// Columns of the one-after-another layout, counted from the start of the line. Days and totals
// share them, so their amounts stand under each other.
constexpr int kLineColumn = 15, kLineWidth = 25, kAmountColumn = 35, kAmountWidth = 15, kTotalTextWidth = 40;

struct ExpensePrintOptions {
    ReportOutput output;
    int layout = kRegisterListLayout;
};

// Screen 206: the output group of the list printouts and the three layouts; beside
// each other prints only to the printer.
class ExpensePrintDialog : public CDialog {
 public:
    // Keeps only the pointer: the options must outlive the dialog, and OnOK alone writes to them.
    ExpensePrintDialog(QWidget* parent, ExpensePrintOptions* options)
        : CDialog(kExpensePrintScreen, parent), o_(options) {}

    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        HWND self = GetSafeHwnd();
        CheckDlgButton(self, kOutputs.printer, BST_CHECKED);
        SetDlgItemText(self, kCopiesField, "1");
        CheckDlgButton(self, kListButton, BST_CHECKED);
        return true;
    }
    bool OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        const int id = LOWORD(wParam);
        if (HIWORD(wParam) == BN_CLICKED) {
            HWND self = GetSafeHwnd();
            // Runs for every click, whichever button it was, before the layout buttons are looked
            // at; the layout step below may then change the output again.
            ApplyOutputChoice(self, kOutputs, id, kCopiesLabel, kCopiesField, kDraftBox);
            if (id == kPageSetupButton) RunPrintPageSetup(self, kPrintKindReports);
            if (id == kListButton || id == kSideBySideButton || id == kOneAfterAnotherButton) {
                const bool printerOnly = id == kSideBySideButton;
                // With side by side, a checked preview or file output is moved to the printer
                // before its button is disabled, so no disabled button stays checked.
                // ApplyOutputChoice is called again because checking the button from code does not
                // pass through the click handling above. Picking another layout enables the three
                // buttons but leaves the printer chosen.
                for (int output : {kOutputs.preview, kOutputs.rtfFile, kOutputs.rtfMail}) {
                    if (printerOnly && IsDlgButtonChecked(self, output) == BST_CHECKED) {
                        CheckDlgButton(self, output, BST_UNCHECKED);
                        CheckDlgButton(self, kOutputs.printer, BST_CHECKED);
                        ApplyOutputChoice(self, kOutputs, kOutputs.printer, kCopiesLabel, kCopiesField, kDraftBox);
                    }
                    EnableWindow(GetDlgItem(output), !printerOnly);
                }
            }
        }
        return CDialog::OnCommand(wParam, lParam);
    }
    void OnOK() override
    {
        HWND self = GetSafeHwnd();
        // Reads into a copy, so input that ReadReportOutput turns down leaves the caller's options
        // as they were and the dialog open.
        ExpensePrintOptions read = *o_;
        if (!ReadReportOutput(self, kOutputs, kCopiesField, kDraftBox, kNoHeaderBox, &read.output)) return;
        // With neither of the two account layouts checked, the register list is taken.
        read.layout = IsDlgButtonChecked(self, kSideBySideButton) == BST_CHECKED        ? kSideBySideLayout
                      : IsDlgButtonChecked(self, kOneAfterAnotherButton) == BST_CHECKED ? kOneAfterAnotherLayout
                                                                                       : kRegisterListLayout;
        // Holds the printer-only rule in the result too, whatever the output buttons gave.
        if (read.layout == kSideBySideLayout) read.output.mode = kPrintToPrinter;
        *o_ = read;
        CDialog::OnOK();
    }

 private:
    ExpensePrintOptions* o_;
};

// The stored text is itself the format, so it must contain exactly one integer place, which the
// year fills. The result is cut at 159 characters.
std::string WithYear(int number, int year)
{
    char text[160];
    std::snprintf(text, sizeof text, Text(number, "%d").c_str(), year);
    return text;
}

// Every amount of all three layouts is formatted here, so a change shows in each of them alike.
std::string Amount(double value) { return FormatNumberText(value, 2, kNumberGroups); }

// A row's cells as the screen shows them: the label column starts a heading one
// character in and an account five, and right-aligns a total's text.
int ExpenseRowText(ItemNode* node, int*, std::string* text, int column, int* indent)
{
    // A node without a register row leaves the text and the indent untouched.
    const RegisterRow* row = RegisterRowOf(node);
    if (!row) return 0;
    switch (column) {
    case 0:
        *text = RegisterRowLabel(*row);
        if (row->type == kHeadingRow) *indent = kHeadingIndent;
        else if (row->type == kAccountRow) *indent = kAccountIndent;
        break;
    // A heading has no sums of its own, so its amount cells stay blank instead of showing a zero.
    case 1: *text = row->type == kHeadingRow ? "" : Amount(row->monthTotal); break;
    case 2: *text = row->type == kHeadingRow ? "" : Amount(row->yearToDate); break;
    default: text->clear(); break;
    }
    return 0;
}

// Only the label column is decided here: headings and accounts go left, every other row type
// right. The amount columns, and nodes without a register row, get -1 in place of an alignment.
int ExpenseCellAlignment(ItemNode* node, int column)
{
    const RegisterRow* row = RegisterRowOf(node);
    if (!row || column != 0) return -1;
    return row->type == kHeadingRow || row->type == kAccountRow ? kPrintAlignLeft : kPrintAlignRight;
}

// Text 371 followed by the month's name and the year.
std::string PrintTitle()
{
    const RegisterPeriod& period = ExpenseRegisterPeriod();
    char tail[80];
    // Months count from 1 and their names have consecutive text numbers, so March (3) is the first
    // month's number plus 2.
    std::snprintf(tail, sizeof tail, "%s  %d", Text(kTextFirstMonthName + period.month - 1).c_str(), period.year);
    return Text(kTextPrintTitle) + tail;
}

// One printed line of an account: its description, a day, a total, or a blank.
struct AccountLine {
    // The blank type is the default, so an empty initializer makes a separating line.
    enum Type { kDescription, kDay, kTotal, kBlank } type = kBlank;
    std::string text;
    std::string amount;
};

// The lines of the accounts of one kind, in the list's order.
std::vector<AccountLine> AccountLines(HWND list, int kind)
{
    std::vector<AccountLine> lines;
    std::vector<RegisterRow> rows;
    // The list window's rows are loaded into a pushed item list, which leaves the caller's current
    // list alone. Each successful push needs the pop below, so don't return in between.
    if (!PushItemList()) return lines;
    LoadListWindowList(list);
    // Rows are copied by value because the nodes are not used after the pop; the records are read
    // only once the caller's list is back.
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        if (const RegisterRow* row = RegisterRowOf(node); row && row->isAccount && row->kind == kind)
            rows.push_back(*row);
    PopItemList();
    const RegisterPeriod& period = ExpenseRegisterPeriod();
    const std::string monthName = Text(kTextFirstMonthName + period.month - 1);
    // One record buffer serves all accounts in turn; its amounts are used only after a successful
    // read.
    auto month = std::make_unique<IncomeExpenseTotalRecord>();
    for (const RegisterRow& row : rows) {
        lines.push_back({AccountLine::kDescription, RegisterRowLabel(row), {}});
        // An account whose month cannot be read loses only its day lines; description and totals
        // still print, since they come from the row.
        if (ReadAccountMonth(row.kind, row.code, month.get())) {
            const int days = DaysInMonth(period.month, period.year);
            for (int day = 1; day <= days; ++day) {
                // Days without an amount get no line. The array starts at 0 for day 1: an amount
                // in amounts[4] prints with the date of the 5th.
                if (month->amounts[day - 1] == 0) continue;
                char date[kDateTextSize] = {};
                FormatDateText(date, period.year, period.month, day, kDateLongForm);
                lines.push_back({AccountLine::kDay, date, Amount(month->amounts[day - 1])});
            }
        }
        // Both totals are the register row's own figures, not a sum of the day lines above.
        lines.push_back({AccountLine::kTotal, Text(kTextMonthTotalLine) + monthName, Amount(row.monthTotal)});
        lines.push_back({AccountLine::kTotal, WithYear(kTextYearTotalLine, period.year), Amount(row.yearToDate)});
        lines.push_back({});
    }
    return lines;
}

struct AccountPrint {
    std::vector<AccountLine> income;
    std::vector<AccountLine> expense;
    std::string yearLines[3];  // income, expense, net of the year, with their amounts
};

// Goes through the list once for each kind, so income and expenses each keep the list's order. The
// year figures are taken from the register's totals and not added up here.
AccountPrint CollectAccounts(HWND list)
{
    AccountPrint print;
    print.income = AccountLines(list, kIncomeKind);
    print.expense = AccountLines(list, kExpenseKind);
    const RegisterTotals& totals = ExpenseRegisterTotals();
    const int year = ExpenseRegisterPeriod().year;
    const double amounts[] = {totals.yearIncome, totals.yearExpense, totals.yearNet};
    const int texts[] = {kTextYearIncomeLine, kTextYearExpenseLine, kTextYearNetLine};
    // The three blanks are a separator that PrintOneAfterAnother searches for; change both places
    // together.
    for (int i = 0; i < 3; ++i) print.yearLines[i] = WithYear(texts[i], year) + "   " + Amount(amounts[i]);
    return print;
}

// Half the width between the left and right margins, in columns of this font. An odd width is
// rounded down: 81 columns give halves of 40.
int HalfColumns(const QFont& font, PrintDc* dc)
{
    int left = 0, right = 0;
    GetPrintMargins(&left, &right, nullptr, nullptr);
    return DeviceWidthToColumns(&font, dc, right - left) / 2;
}

// A line of an account in the half that starts at column `base`.
int PrintHalfLine(const QFont& font, PrintDc* dc, int kind, const AccountLine& line, int base, int half)
{
    // Puts the amount flush with the end of the half: with base 40 and half 40 it starts at column
    // 70 and fills 70 to 79.
    const int amountColumn = base + half - kHalfAmountWidth;
    switch (line.type) {
    case AccountLine::kDescription:
        return PrintFormattedTextInColumn(&font, dc, kind, line.text, base, half, kPrintAlignLeft);
    case AccountLine::kDay:
        return PrintFormattedTextInColumn(&font, dc, kind, line.text, base + kDayColumn, kDayWidth, kPrintAlignLeft) ||
               PrintFormattedTextInColumn(&font, dc, kind, line.amount, amountColumn, kHalfAmountWidth,
                                          kPrintAlignRight);
    case AccountLine::kTotal:
        // The total's text may run up to the amount: a half of 40 leaves 40 - 3 - 10 = 27 columns.
        // The lower limit of 1 keeps the width positive on a very narrow page.
        return PrintFormattedTextInColumn(&font, dc, kind, line.text, base + kDayColumn,
                                          std::max(1, half - kDayColumn - kHalfAmountWidth), kPrintAlignLeft) ||
               PrintFormattedTextInColumn(&font, dc, kind, line.amount, amountColumn, kHalfAmountWidth,
                                          kPrintAlignRight);
    case AccountLine::kBlank: return 0;
    }
    return 0;
}

int PrintSideBySideHeader(PrintDc* dc, int kind, int, const QFont& font, const QFont& bold, const QFont&,
                          std::any&)
{
    const int half = HalfColumns(font, dc);
    if (PrintFormattedTextInColumn(&bold, dc, kind, Text(kTextIncomeHeading, "Income"), 0, half, kPrintAlignCentre) ||
        PrintFormattedTextInColumn(&bold, dc, kind, Text(kTextExpenseHeading, "Expenses"), half, half,
                                   kPrintAlignCentre) ||
        AdvancePrintLines(&bold, dc, kind, 1))
        return 1;
    const QPen pen = CreatePrintPen(kind, 1);
    DrawHorizontalRule(dc, &pen);
    // Moves down past the rule, so the first row is not printed on it.
    return AdvancePrintLines(&font, dc, kind, 1);
}

int PrintSideBySide(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters)
{
    // The pointer form of any_cast gives null for another type, which stops the print instead of
    // throwing.
    const auto* print = std::any_cast<AccountPrint>(&parameters);
    if (!print) return 1;
    const int half = HalfColumns(font, dc);
    // The halves are paired by line number only, not by account. When the shorter one runs out,
    // its half stays empty while the other goes on.
    const size_t rows = std::max(print->income.size(), print->expense.size());
    for (size_t i = 0; i < rows; ++i) {
        if (i < print->income.size() && PrintHalfLine(font, dc, kind, print->income[i], 0, half)) return 1;
        if (i < print->expense.size() && PrintHalfLine(font, dc, kind, print->expense[i], half, half)) return 1;
        // Printing in a column does not move down, so the line advances once, after both halves
        // are done.
        if (AdvancePrintLines(&font, dc, kind, 1)) return 1;
    }
    // The year's income closes the left half and its expenses the right; the net follows one line
    // lower, on the right.
    return PrintFormattedTextInColumn(&font, dc, kind, print->yearLines[0], 0, half, kPrintAlignLeft) ||
           PrintFormattedTextInColumn(&font, dc, kind, print->yearLines[1], half, half, kPrintAlignLeft) ||
           AdvancePrintLines(&font, dc, kind, 1) ||
           PrintFormattedTextInColumn(&font, dc, kind, print->yearLines[2], half, half, kPrintAlignLeft) ||
           AdvancePrintLines(&font, dc, kind, 1);
}

int PrintOneAccountLine(const QFont& font, PrintDc* dc, int kind, const AccountLine& line)
{
    switch (line.type) {
    case AccountLine::kDescription:
        if (PrintFormattedTextInColumn(&font, dc, kind, line.text, kDescriptionColumn, kDescriptionWidth,
                                       kPrintAlignLeft))
            return 1;
        break;
    case AccountLine::kDay:
    case AccountLine::kTotal:
        if (PrintFormattedTextInColumn(&font, dc, kind, line.text, kLineColumn, kLineWidth, kPrintAlignLeft) ||
            PrintFormattedTextInColumn(&font, dc, kind, line.amount, kAmountColumn, kAmountWidth, kPrintAlignRight))
            return 1;
        break;
    case AccountLine::kBlank: break;
    }
    // A blank line prints nothing and consists of this advance alone.
    return AdvancePrintLines(&font, dc, kind, 1);
}

int PrintOneAfterAnother(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters)
{
    const auto* print = std::any_cast<AccountPrint>(&parameters);
    if (!print) return 1;
    const QFont heading = CreatePrintFont(kind, dc->device, true, false, false, 1.0);
    const std::pair<int, const std::vector<AccountLine>*> groups[] = {{kTextIncomeHeading, &print->income},
                                                                      {kTextExpenseHeading, &print->expense}};
    for (const auto& [title, lines] : groups) {
        if (PrintFormattedTextInColumn(&heading, dc, kind, Text(title), 0, kTotalTextWidth, kPrintAlignLeft) ||
            AdvancePrintLines(&heading, dc, kind, 1))
            return 1;
        for (const AccountLine& line : *lines)
            if (PrintOneAccountLine(font, dc, kind, line)) return 1;
    }
    // The year's lines: the text, then the amount (split off at the three blanks).
    for (const std::string& line : print->yearLines) {
        // Searches from the end, so blanks inside the text do no harm: "Income 2024   1250.00"
        // splits at position 11 into "Income 2024" and "1250.00". Without a separator the whole
        // line is text and the amount is empty.
        const size_t gap = line.rfind("   ");
        const std::string text = gap == std::string::npos ? line : line.substr(0, gap);
        const std::string amount = gap == std::string::npos ? "" : line.substr(gap + 3);
        if (PrintFormattedTextInColumn(&font, dc, kind, text, 0, kTotalTextWidth, kPrintAlignLeft) ||
            PrintFormattedTextInColumn(&font, dc, kind, amount, kAmountColumn, kAmountWidth, kPrintAlignRight) ||
            AdvancePrintLines(&font, dc, kind, 1))
            return 1;
    }
    return 0;
}

}  // namespace

// Returns 1 after a print that reported no failure, and 0 without a list, when the dialog is left
// without a choice, or when printing fails. The sense is the reverse of the page callbacks, where
// 0 is success.
int RunExpensePrint(HWND owner, HWND list)
{
    if (!list) return 0;
    ExpensePrintOptions options;
    ExpensePrintDialog dialog(owner.widget(), &options);
    if (!RunPrintOptionDialog(dialog, kExpensePrintHelp)) return 0;
    int result;
    if (options.layout == kRegisterListLayout) {
        result = RunReportCopies(owner, list, list, options.output, PrintTitle(), PrintListColumnHeadings,
                                 PrintListRows, ListPrintParameters{list, &ExpenseRowText, false, {}, &ExpenseCellAlignment});
    } else {
        const bool sideBySide = options.layout == kSideBySideLayout;
        // CollectAccounts runs once, before printing starts, so all copies show the same figures.
        // Only side by side has a page header; one after another prints its headings among the
        // lines.
        result = RunReportCopies(owner, list, list, options.output, PrintTitle(),
                                 sideBySide ? PageHeaderCallback(&PrintSideBySideHeader) : PageHeaderCallback(),
                                 sideBySide ? &PrintSideBySide : &PrintOneAfterAnother, CollectAccounts(list));
    }
    return result == 0 ? 1 : 0;
}
