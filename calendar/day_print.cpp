/*
 * Turns the daily list into one print job per copy. PrintDayList asks for the layout, chooses the
 * body to match and passes that choice as a callback to PrintCalendarListCopies, which builds the
 * titles and runs the jobs in turn until one fails. For the plain list, DayRowPrintText is handed
 * over to supply the cells.
 */
#include "calendar/day_print.h"

#include <algorithm>
#include <cstring>

#include "calendar/calendar_print.h"
#include "calendar/calendar_state.h"
#include "calendar/day_rows.h"
#include "calendar/day_task_pane.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "printing/list_print.h"
#include "printing/list_print_layout.h"

namespace {

constexpr int kLongDateWithWeekday = kDateLongForm | kDateWeekday;

// Hours 13 to 21 count because a 12-hour clock shows them as 1 to 9; hour 0 does not, as it reads
// 12 there.
bool OneDigitHour(int hour) { return (hour >= 1 && hour <= 9) || (hour >= 13 && hour <= 21); }

}  // namespace

int DayRowPrintText(ItemNode* node, int* lines, std::string* text, int column, int* indent)
{
    const DayRow* row = DayRowOf(node);
    if (!row) return 0;
    switch (column) {
    case 0: {
        char time[kDateTextSize] = {};
        FormatTimeText(time, row->hour, row->minute, row->second, 0);
        *text = time;
        // Written only for a one-digit hour and otherwise left alone, so the caller must start it
        // at 0.
        if (indent && OneDigitHour(row->hour)) *indent = 1;
        // One line for the row itself plus one per running appointment, two at most: conflict
        // counts of 0, 1 and 5 give 1, 2 and 3 lines.
        if (lines) *lines = 1 + std::min(DayRowConflictCount(node), 2);
        break;
    }
    case 1: *text = row->text; break;
    case 2: *text = row->entryName; break;
    case 3: *text = row->companyLine; break;
    case 4: *text = row->thirdLine; break;
    case 5: *text = row->completed ? "X" : ""; break;
    default: text->clear(); break;
    }
    return 0;
}

int PrintCalendarListCopies(HWND list, const PrintCopiesOptions& options, int titleText, const std::string& subtitle,
                            const std::function<void(PrintJobRequest&)>& fill)
{
    std::string title = GetText(titleText);
    const std::string user(Calendar().userId, strnlen(Calendar().userId, kOwnerFieldSize));
    if (CollateCompare(user.c_str(), CurrentUserId) != 0) title += " - " + user;
    std::string rtfPath = options.output.rtfPath;
    int result = 0;
    // The request is built anew for each copy because the job takes it by move. rtfPath lives
    // outside the loop, so the copies share one string. With 0 copies nothing runs and the answer
    // is 0.
    for (int copy = 0; copy < options.output.copies && result == 0; ++copy) {
        PrintJobRequest request;
        request.mode = options.output.mode;
        request.rtfPath = &rtfPath;
        request.owner = list;
        request.standardHeader = !options.output.noHeader;
        request.draft = options.output.draft;
        request.title1 = title;
        request.title2 = subtitle;
        fill(request);
        result = RunPrintJob(std::move(request));
    }
    return result;
}

int PrintDayList(HWND list)
{
    char subtitle[kDateTextSize] = {};
    const CalendarDate& day = Calendar().currentDate;
    FormatDateText(subtitle, day.year, day.month, day.day, kLongDateWithWeekday);

    PrintCopiesOptions options;
    if (!RunListPrintLayoutDialog(list, &options)) return 0;
    HWND pane = DayTaskPaneWindow();
    const DayPrint shown{list, IsWindow(pane) ? pane : HWND(), options.extraOption};
    // The day prints whole (or its marked rows): no earlier scope answer applies.
    const int previousScope = PrintCurrentEntryOnly;
    PrintCurrentEntryOnly = 0;
    const int result =
        PrintCalendarListCopies(list, options, kDayPrintTitleText, subtitle, [&](PrintJobRequest& request) {
            // The detailed layout is tested first, so it applies whether or not the task pane is
            // showing.
            if (options.layout != 0) {
                request.body = PrintDayDetails;
                request.parameters = shown;
            } else if (shown.taskPane) {
                request.body = PrintDayLists;
                request.parameters = shown;
            } else {
                request.header = PrintListColumnHeadings;
                request.body = PrintListRows;
                request.parameters = ListPrintParameters{list, &DayRowPrintText, false, {}};
            }
        });
    PrintCurrentEntryOnly = previousScope;
    return result;
}
