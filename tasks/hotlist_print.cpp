/*
 * Prints the list in one of two layouts once the options dialog has been accepted. Layout 0 goes
 * to the shared list printer, which asks HotlistRowText for each cell; the other layout runs
 * PrintHotlistDetails, which writes one block per row. Both take date, time and code text from
 * HotlistCellText or the row's item, without reading the task or appointment again. A non-zero
 * answer from a print helper ends the details pass at once and is passed up as 1.
 */
#include "tasks/hotlist_print.h"

#include <cstring>
#include <string>

#include "core/text_store.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "framework/item_list.h"
#include "printing/entry_blocks.h"
#include "printing/list_print.h"
#include "printing/list_print_dialogs.h"
#include "printing/print_helpers.h"
#include "printing/rtf_writer.h"
#include "tasks/hotlist_rows.h"

namespace {

constexpr int kTitleText = 623;
constexpr int kDetailsLayoutText = 626;
constexpr int kAddressesOptionText = 627;
constexpr int kCodeLabelText = 624;
constexpr int kCompletedLabelText = 625;

// Adapts HotlistCellText to the table printer's callback. It answers 0 in every case; a row
// without an item or an unknown column gives an empty cell.
int HotlistRowText(ItemNode* node, int*, std::string* text, int column, int*)
{
    *text = HotlistCellText(node, column);
    return 0;
}

// Travels to PrintHotlistDetails inside a std::any, which is cast back to exactly this type.
struct DetailParameters {
    HWND list;
    bool addresses = false;
};

int PrintHotlistDetails(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters)
{
    // The pointer form of any_cast gives null for a wrong type instead of throwing.
    const auto* p = std::any_cast<DetailParameters>(&parameters);
    if (!p) return 1;
    const QPen pen = CreatePrintPen(kind, 1);
    for (ItemNode* node : ListRowsToPrint(p->list, false)) {
        const HotlistItem* item = HotlistRow(node);
        if (!item) continue;
        if (AdvancePrintLines(&font, dc, kind, 1)) return 1;
        // A row without an entry starts directly with its date line.
        if (item->entryId[0]) {
            if (p->addresses) {
                if (PrintEntryAddressBlock(true, false, dc, font, kind, item->entryId, item->contactNumber) ||
                    AdvancePrintLines(&font, dc, kind, 1))
                    return 1;
            } else if (PrintTextLine(&font, dc, kind, node->name)) {
                return 1;
            }
        }
        std::string line = HotlistCellText(node, 0);
        const std::string time = HotlistCellText(node, 1);
        // The time cell is empty at 0:00, so such a row gets no trailing blank.
        if (!time.empty()) line += " " + time;
        // The end is worked out on copies, so the row keeps its start: 9:30 with a duration of 45
        // prints " - 10:15".
        if (IsAppointmentRow(*item) && item->duration > 0) {
            ClockTime end = item->time;
            CalendarDate day = item->date;
            AddMinutes(&day, &end, item->duration, true);
            char endText[kDateTextSize] = {};
            FormatTime(end, endText, 0);
            line += std::string(" - ") + endText;
        }
        line += Text(kCodeLabelText) + item->code + Text(kCompletedLabelText) + (item->completed ? "X" : "");
        if (PrintTextLine(&font, dc, kind, line.c_str())) return 1;
        std::string text = item->text;
        // PrintWrappedTextPiece moves offset to the next piece and makes it negative after the
        // last. Starting at 0 runs the body at least once, even for an empty text.
        for (int offset = 0; offset >= 0;)
            if (PrintWrappedTextPiece(&font, dc, kind, true, &text, 0, &offset) || AdvancePrintLines(&font, dc, kind, 1))
                return 1;
        DrawHorizontalRule(dc, &pen);
    }
    return 0;
}

}  // namespace

int RunHotlistPrint(HWND list)
{
    PrintCopiesOptions options;
    options.detailLabel = Text(kDetailsLayoutText);
    options.extraLabel = Text(kAddressesOptionText);
    if (!RunListPrintOptionsDialog(list, &options, true, false)) return 1;
    const std::string title = Text(kTitleText);
    if (options.layout == 0)
        return RunReportCopies(list, list, list, options.output, title, PrintListColumnHeadings, PrintListRows,
                               ListPrintParameters{list, &HotlistRowText, false, {}});
    // The details layout has no columns, so it passes no heading callback.
    return RunReportCopies(list, list, list, options.output, title, nullptr, PrintHotlistDetails,
                           DetailParameters{list, options.extraOption});
}
