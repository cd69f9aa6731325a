#include "calendar/expense_print.h"

#include <cstdio>
#include <string>

#include "calendar/expense_register.h"
#include "core/fields/number_text.h"
#include "core/text_store.h"
#include "framework/item_list.h"
#include "printing/list_print.h"
#include "printing/list_print_dialogs.h"

namespace {

constexpr std::uint16_t kExpensePrintHelp = 51276;

int ExpenseRowText(ItemNode* node, int*, std::string* text, int column, int*)
{
    const RegisterRow* row = RegisterRowOf(node);
    if (!row) return 0;
    switch (column) {
    case 0: *text = RegisterRowLabel(*row); break;
    case 1: *text = row->type == kHeadingRow ? "" : FormatNumberText(row->monthTotal, 2, kNumberGroups); break;
    case 2: *text = row->type == kHeadingRow ? "" : FormatNumberText(row->yearToDate, 2, kNumberGroups); break;
    default: text->clear(); break;
    }
    return 0;
}

// Text 371 followed by the month's name and the year.
std::string PrintTitle()
{
    const RegisterPeriod& period = ExpenseRegisterPeriod();
    const char* title = GetText(kTextPrintTitle);
    std::string text = title ? title : "";
    const char* month = GetText(kTextFirstMonthName + period.month - 1);
    char tail[80];
    std::snprintf(tail, sizeof tail, "%s  %d", month ? month : "", period.year);
    return text + tail;
}

}  // namespace

int RunExpensePrint(HWND owner, HWND list)
{
    if (!list) return 0;
    PrintCopiesOptions options;
    // The register list is the layout offered here; the account layouts of the
    // screen stay unavailable until they are built.
    if (!RunListLayoutChoiceDialog(kExpensePrintScreen, kExpensePrintHelp, owner, &options, false, false)) return 0;
    const int result = RunReportCopies(owner, list, list, options.output, PrintTitle(), PrintListColumnHeadings,
                                       PrintListRows, ListPrintParameters{list, &ExpenseRowText, false, {}});
    return result == 0 ? 1 : 0;
}
