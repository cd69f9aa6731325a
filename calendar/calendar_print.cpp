/*
 * Prints the calendar: a month picture, the appointments of a date range as a list or in detail,
 * and the daily view's appointment and task lists. PrintCalendar checks the user's rights, asks
 * for the options and starts one print job per copy, handing it a page body and a std::any of
 * parameters that the body casts back to its own type. The bodies report 1 to stop and 0 to go on,
 * and the helpers pass the same signal up. The detail printouts work through the shared
 * AppointmentBuffer and TaskBuffer: a record must be in its buffer before PrintAppointmentDetails
 * runs, and the bodies put the former appointment back before they return.
 */
#include "calendar/calendar_print.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "calendar/appointment_file.h"
#include "calendar/calendar_rights.h"
#include "calendar/calendar_settings.h"
#include "calendar/calendar_state.h"
#include "calendar/day_print.h"
#include "calendar/day_rows.h"
#include "calendar/day_task_pane.h"
#include "calendar/month_view.h"
#include "calendar/week_rows.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/event_sounds.h"
#include "core/text_store.h"
#include "data/appointment_records.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "folders/access.h"
#include "framework/item_list.h"
#include "framework/list_host.h"
#include "framework/list_window.h"
#include "printing/calendar_print_dialog.h"
#include "printing/entry_blocks.h"
#include "printing/list_print.h"
#include "printing/print_helpers.h"
#include "printing/report_entries.h"
#include "printing/rtf_writer.h"
#include "tasks/entry_task_list.h"
#include "tasks/task_buffer.h"
#include "tasks/task_dialog.h"

namespace {

constexpr int kCalendarHiddenText = 2737;  // the calendar of the user named is not open to him
// Columns of the range list: the start right-aligned in 10, "-" at 11, the end
// in 10 after it, the text from 25.
constexpr int kListTimeWidth = 10;
// With the start ending at column 10, the end takes columns 12 to 22, which leaves a gap before
// the text at 25.
constexpr int kListDashColumn = 11;
constexpr int kListEndColumn = 12;
constexpr int kListTextColumn = 25;

// The length is bounded by the field's size, so a record field filled to its last byte without a
// terminator is still read correctly.
std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

std::string DateText(const CalendarDate& date, int flags) {
    char text[kDateTextSize] = {};
    FormatDateText(text, date.year, date.month, date.day, flags);
    return text;
}

std::string TimeText(const ClockTime& time) {
    char text[kDateTextSize] = {};
    FormatTime(time, text, 0);
    return text;
}

// 0:00 stands for "no time given", so a task set to midnight prints without a time.
bool TimeSet(const ClockTime& time) { return time.hour != 0 || time.minute != 0; }

bool SameUser(const char* a, const char* b) { return CollateCompare(a, b) == 0; }

// The month page's parameters.
struct MonthPagePrint {
    CalendarDate month{};  // day 1 of the first month printed
    std::string userId;
    bool twoMonths = false;
};

// Page body of the month picture: the month of the parameters and, for the
// two-month view, the next one on a second page. The picture is drawn only
// where the job draws (paper, the page shown in the preview).
int PrintMonthPage(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters) {
    // The pointer form of any_cast yields null for a foreign type instead of throwing, and the
    // body then gives up with 1.
    const auto* p = std::any_cast<MonthPagePrint>(&parameters);
    if (!p) return 1;
    int left = 0, right = 0, top = 0, bottom = 0;
    GetPrintMargins(&left, &right, &top, &bottom);
    int x = 0, y = 0;
    // Only y is used for the picture, which starts at the current height and fills the rest of the
    // page down to the bottom margin; x is kept to be set again afterwards.
    GetPrintPosition(&x, &y);
    CalendarDate month = p->month;
    for (int page = 0; page < (p->twoMonths ? 2 : 1); ++page) {
        if (page == 1) {
            if (StartNewPrintPage(&font, dc, kind)) return 1;
            // The position is read again because the new page has its own starting height.
            GetPrintPosition(&x, &y);
            // December wraps to January: 12 % 12 + 1 is 1, and the year then goes up; November
            // gives 11 % 12 + 1 = 12 in the same year.
            month.month = month.month % 12 + 1;
            if (month.month == 1) ++month.year;
        }
        // A pass that draws nothing skips the painting but still starts the second page and moves
        // the position, so it goes through the same pages as one that draws.
        if (PrintDrawsNow() && dc->painter) {
            const QColor kept = SetPrintTextColor(dc->painter, kind);
            PaintMonthPicture(*dc->painter, QRect(QPoint(left, y), QPoint(right, bottom)), month.year, month.month,
                              p->userId.c_str(), font);
            RestorePrintTextColor(dc->painter, kept);
        }
        // The picture has used up the page, so the position goes to the bottom margin whether or
        // not anything was painted.
        SetPrintPosition(x, bottom);
    }
    return CurrentPrintJob() && CurrentPrintJob()->cancelled ? 1 : 0;
}

// The linked entry's display name when the row gave none.
std::string LinkedEntryName(const EntryKey& key) {
    // The call delivers both names together; the company is dropped here.
    std::string name, company;
    ReadEntryLinkNames(key, &name, &company);
    return name;
}

// One line of the range list: start, the end when later, the text from column
// 25 (word-wrapped, a line per piece); in RTF one paragraph over the tab stops.
int PrintRangeListLine(PrintDc* dc, int kind, const QFont& font, const AppointmentRecord& a) {
    const std::string start = TimeText(a.startTimeValue);
    // An end equal to or before the start is left out: 9:00 to 9:00 prints the start alone, 9:00
    // to 9:30 prints both.
    const bool endShown = CompareClockTimes(a.endTimeValue, a.startTimeValue) > 0;
    const std::string end = endShown ? TimeText(a.endTimeValue) : std::string();
    std::string text = Field(a.text, sizeof a.text);
    if (RtfModeActive()) {
        // The three tabs match the three stops set in PrintAppointmentsInRange. The tab before the
        // text is written even when there is no end, as otherwise the text would land on the end's
        // stop.
        if (!WriteRtfTabs(1) || !WriteRtfText(start) || !WriteRtfTabs(1)) return 1;
        if (endShown && (!WriteRtfText("- ") || !WriteRtfText(end))) return 1;
        if (!WriteRtfTabs(1) || !WriteRtfMultilineText(text)) return 1;
        return AdvancePrintLines(&font, dc, kind, 1);
    }
    if (PrintFormattedTextInColumn(&font, dc, kind, start, 0, kListTimeWidth, kPrintAlignRight)) return 1;
    if (endShown && (PrintTextInColumn(&font, dc, kind, "-", kListDashColumn, 1) ||
                     PrintFormattedTextInColumn(&font, dc, kind, end, kListEndColumn, kListTimeWidth,
                                                kPrintAlignRight)))
        return 1;
    // Without a text the wrapping loop is not needed, but the line must still be ended or the next
    // appointment would print over this one.
    if (text.empty()) return AdvancePrintLines(&font, dc, kind, 1);
    // PrintWrappedTextPiece moves the offset on to the rest of the text, and a negative offset
    // ends the loop. The column is set anew for each piece, because the line advance comes after
    // the previous one.
    for (int offset = 0; offset >= 0;) {
        SetPrintColumn(&font, dc, kListTextColumn);
        if (PrintWrappedTextPiece(&font, dc, kind, false, &text, 0, &offset) || AdvancePrintLines(&font, dc, kind, 1))
            return 1;
    }
    return 0;
}

// Whether any row of the list window is marked.
bool ListHasMarkedRows(HWND list) {
    // The item list functions work on a current list, so the caller's is pushed before this
    // window's is bound and popped afterwards. A return added between the two would leave the
    // wrong list current.
    if (!list || !GetListWindowData(list) || !PushItemList()) return false;
    BindListWindowList(list);
    const bool marked = HasMarkedItems();
    PopItemList();
    return marked;
}

// The rows of the list window: the marked ones, or every one.
std::vector<ItemNode*> ListRows(HWND list, bool markedOnly) {
    // The result points at the window's own nodes and copies nothing, so it must be used before
    // the list is refilled.
    std::vector<ItemNode*> rows;
    if (!list || !GetListWindowData(list) || !PushItemList()) return rows;
    BindListWindowList(list);
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        if (!markedOnly || (node->flags & kItemMarked)) rows.push_back(node);
    PopItemList();
    return rows;
}

// The task pane's rows (a list host's): the marked ones, or every one.
std::vector<const EntryTaskNode*> PaneRows(HWND pane, bool markedOnly) {
    std::vector<const EntryTaskNode*> rows;
    if (!pane) return rows;
    const auto count = static_cast<int>(SendMessage(pane, kHostCount, 0, 0));
    for (int i = 0; i < count; ++i) {
        // The pane is asked by message, row by row; an answer other than 1 counts as not marked.
        if (markedOnly && SendMessage(pane, kHostIsMarked, static_cast<WPARAM>(i), 0) != 1) continue;
        const LRESULT data = SendMessage(pane, kHostDataAt, static_cast<WPARAM>(i), 0);
        // Both -1 and 0 mean there is no row data to use, and neither may be turned into a pointer
        // that the callers would follow.
        if (data != -1 && data != 0) rows.push_back(reinterpret_cast<const EntryTaskNode*>(data));
    }
    return rows;
}

// Which part of the daily printouts prints: a list with marked rows, or both
// when neither has any.
struct DayParts {
    bool appointments = false, tasks = false, markedOnly = false;
};
// Marks in either list switch the whole printout to marked rows. With two tasks marked and no
// appointment, markedOnly and tasks are true and appointments is false; with no marks at all both
// parts print in full. Without a task pane the tasks part stays off.
DayParts PartsToPrint(const DayPrint& p) {
    const bool dayMarked = ListHasMarkedRows(p.dayList);
    const bool taskMarked = p.taskPane && SendMessage(p.taskPane, kHostMarkedCount, 0, 0) > 0;
    DayParts parts;
    parts.markedOnly = dayMarked || taskMarked;
    parts.appointments = dayMarked || !parts.markedOnly;
    parts.tasks = p.taskPane && (taskMarked || !parts.markedOnly);
    return parts;
}

int PrintBoldLine(PrintDc* dc, int kind, const QFont& font, const std::string& text) {
    // The bold font is a local copy whose address goes into the ReportPrint, which is good for
    // this one call.
    QFont bold = font;
    bold.setBold(true);
    return PrintReportHeading(ReportPrint{dc, &font, &bold, kind}, text);
}

int PrintBoldLine(PrintDc* dc, int kind, const QFont& font, int text) { return PrintBoldLine(dc, kind, font, Text(text)); }

// The task pane's rows under their heading: completed mark and date (when the
// pane shows overdue tasks), time and text, and the row's further lines.
int PrintTaskPaneRows(PrintDc* dc, int kind, const QFont& font, const std::vector<const EntryTaskNode*>& rows) {
    if (PrintBoldLine(dc, kind, font, kTaskListHeadingText)) return 1;
    const bool dated = ShowOverdueTasks();
    for (const EntryTaskNode* row : rows) {
        // Appointments shown in the pane are left to the appointment part, and a row at position 0
        // has no record behind it.
        if ( row->kind == kEntryTaskAppointmentKind || row->position == 0) continue;
        // The completed mark leads whichever text comes first: "X " goes before the date when the
        // pane is dated, otherwise before the time and text.
        const std::string done = row->done ? "X " : "";
        std::string first = dated ? done + DateText(row->date, 0) : std::string();
        std::string second = dated ? std::string() : done;
        if (TimeSet(row->time)) second += TimeText(row->time) + " ";
        second += Field(row->text, sizeof row->text);
        std::string further = Field(row->nameLine, sizeof row->nameLine);
        const std::string company = Field(row->companyLine, sizeof row->companyLine);
        // The comma appears only between two names; a company alone stands without one.
        if (!company.empty()) further += (further.empty() ? "" : ", ") + company;
        if (RtfModeActive()) {
            // An undated row has no date cell, so it starts from the second edge: its two cells
            // end at 60 and 90, while a dated row's three end at 14, 60 and 90.
            const int edges[] = {14, 60, 90};
            const int cells = dated ? 3 : 2;
            if (!WriteRtfTableRowStart(dc, &font, 1, dated ? edges : edges + 1, cells, false)) return 1;
            if (dated && !WriteRtfCell(first)) return 1;
            if (!WriteRtfCell(second) || !WriteRtfCell(further) || !EndRtfTableRow()) return 1;
            continue;
        }
        // On paper the parts go on lines of their own, and an empty one, such as the date of an
        // undated row, takes up no line.
        for (const std::string* line : {&first, &second, &further})
            if (!line->empty() && PrintTextLine(&font, dc, kind, line->c_str())) return 1;
    }
    return 0;
}

}  // namespace

// Prints the daily view's lists as they stand on the screen: the appointments with their column
// headings, then the task pane's rows, as PartsToPrint decides.
int PrintDayLists(PrintDc* dc, int kind, int unitsPerPoint, const QFont& font, std::any& parameters) {
    const auto* p = std::any_cast<DayPrint>(&parameters);
    if (!p) return 1;
    const DayParts parts = PartsToPrint(*p);
    if (parts.appointments) {
        if (PrintBoldLine(dc, kind, font, kDayListHeadingText) || AdvancePrintLines(&font, dc, kind, 1)) return 1;
        std::any list = ListPrintParameters{p->dayList, &DayRowPrintText, false, {}};
        QFont bold = font, boldUnderline = font;
        bold.setBold(true);
        boldUnderline.setBold(true);
        boldUnderline.setUnderline(true);
        // The day list's column headings head every page it runs over.
        SetPageHeaderCallback([list](PrintDc* d, int k, int units, const QFont& f, const QFont& b, const QFont& bu,
                                     std::any&) mutable { return PrintListColumnHeadings(d, k, units, f, b, bu, list); });
        // The callback serves the pages that follow; on the current page the headings are printed
        // directly, before the rows.
        const int stop = PrintListColumnHeadings(dc, kind, unitsPerPoint, font, bold, boldUnderline, list) ||
                         PrintListRows(dc, kind, unitsPerPoint, font, list);
        // The callback is removed before the stop is looked at, so that neither the task rows nor
        // a later printout get the day list's headings, even after a cancelled run.
        SetPageHeaderCallback(nullptr);
        if (stop) return 1;
    }
    if (parts.tasks) {
        if (parts.appointments && AdvancePrintLines(&font, dc, kind, 1)) return 1;
        if (PrintTaskPaneRows(dc, kind, font, PaneRows(p->taskPane, parts.markedOnly))) return 1;
    }
    return 0;
}

// Prints the same choice of rows as PrintDayLists, but reads the full record of each and sets it
// out with PrintAppointmentDetails, with a rule after it.
int PrintDayDetails(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters) {
    const auto* p = std::any_cast<DayPrint>(&parameters);
    if (!p) return 1;
    const DayParts parts = PartsToPrint(*p);
    const QPen pen = CreatePrintPen(kind, 1);
    // Reading the rows below overwrites the shared appointment, so a copy is kept until the end of
    // the function.
    const AppointmentRecord keptAppointment = AppointmentBuffer;
    const TaskBufferCopy keptTask;
    const AppointmentPlace place;
    int stop = 0;
    if (p->taskPane && (PrintBoldLine(dc, kind, font, kDayListHeadingText) || AdvancePrintLines(&font, dc, kind, 1)))
        stop = 1;
    if (!stop && parts.appointments) {
        for (ItemNode* node : ListRows(p->dayList, parts.markedOnly)) {
            const DayRow* row = DayRowOf(node);
            if (!row || row->position == 0 || row->sequence < 0) continue;
            InitAppointmentRecord(&AppointmentBuffer);
            // A row whose record cannot be read, for example because it was deleted since the list
            // was filled, is passed over and the printout goes on.
            if (ReadAppointmentAt(row->position, kNoLock) != 0) continue;
            if (PrintAppointmentDetails(font, dc, kind, row->entryName, false, p->addresses)) {
                stop = 1;
                break;
            }
            DrawHorizontalRule(dc, &pen);
        }
    }
    if (!stop && parts.tasks) {
        if (AdvancePrintLines(&font, dc, kind, 1) || PrintBoldLine(dc, kind, font, kTaskListHeadingText)) stop = 1;
        // When the heading already stopped the printout, the loop gets an empty list, so the
        // function still reaches the restore below.
        for (const EntryTaskNode* row : stop ? std::vector<const EntryTaskNode*>() : PaneRows(p->taskPane, parts.markedOnly)) {
            if (row->kind == kEntryTaskAppointmentKind || row->position == 0) continue;
            if (ReadTaskAt(static_cast<uint32_t>(row->position), kNoLock) != 0) continue;
            if (PrintAppointmentDetails(font, dc, kind, row->nameLine, true, p->addresses)) {
                stop = 1;
                break;
            }
            DrawHorizontalRule(dc, &pen);
        }
    }
    // The loops above leave with break and a stop flag instead of returning, because this line
    // must run on every path after the copy was made.
    AppointmentBuffer = keptAppointment;
    return stop;
}

// Gives the list printer one cell of the week: column 0 is the time, and column 1 on are the days,
// so column 1 reads cells[0]. The rule's weight runs from 1 to 3: no conflict gives 1, one gives
// 2, two or more give 3. The last day has no day after it and leaves the weight as it was.
int WeekRowPrintText(ItemNode* node, int* lines, std::string* text, int column, int* indent) {
    const WeekRow* row = WeekRowOf(node);
    if (!row) return 0;
    if (column == 0) {
        char time[kDateTextSize] = {};
        FormatTimeText(time, row->hour, row->minute, row->second, 0);
        *text = time;
        // Hours with one digit on a twelve-hour clock are moved in by one to line up with 10, 11
        // and 12: 9 and 21 are indented, 0, 12 and 22 are not.
        if (indent && ((row->hour >= 1 && row->hour <= 9) || (row->hour >= 13 && row->hour <= 21))) *indent = 1;
    } else if (column <= kWeekDays) {
        const WeekCell& cell = row->cells[column - 1];
        *text = Field(cell.text, sizeof cell.text);
    } else {
        text->clear();
    }
    // The rule right of each column is as heavy as the appointments of the day
    // after it that still run at the row's time, as the screen's bars show them.
    if (lines && column < kWeekDays) *lines = 1 + std::min(WeekCellConflictCount(node, column), 2);
    return 0;
}

// Both dates are taken by value, so the swap that puts them in order does not reach the caller. A
// range of a single day shows its date once.
std::string CalendarRangeText(CalendarDate first, CalendarDate last) {
    if (CompareDates(first, last) > 0) std::swap(first, last);
    std::string text = DateText(first, kDateKeepFullYear);
    if (CompareDates(first, last) != 0) text += Text(kRangeJoinText) + DateText(last, kDateKeepFullYear);
    return text;
}

// The user's name is added only for a calendar other than the logged-in user's own. The pointer
// must not be null, since the field is read at once.
std::string CalendarPrintTitle(const char* userId) {
    std::string title = Text(kCalendarPrintTitleText);
    const std::string user = Field(userId, kOwnerFieldSize);
    if (!user.empty() && !SameUser(user.c_str(), CurrentUserId)) title += " - " + user;
    return title;
}

// Prints the record that is in TaskBuffer or AppointmentBuffer, as `task` says; the caller must
// have loaded it. The order is linked entry, then a line of time, code and completed mark, then
// the text.
int PrintAppointmentDetails(const QFont& font, PrintDc* dc, int kind, const char* entryName, bool task,
                            bool addresses) {
    if (AdvancePrintLines(&font, dc, kind, 1)) return 1;
    const EntryKey& key = task ? TaskBuffer.entry : AppointmentBuffer.entry;
    // An appointment or task without a linked entry has neither address block nor name line.
    if (key.IDentification[0]) {
        if (addresses) {
            const std::string id = Field(key.IDentification, sizeof key.IDentification);
            if (PrintEntryAddressBlock(true, false, dc, font, kind, id, key.Contact_Number) ||
                AdvancePrintLines(&font, dc, kind, 1))
                return 1;
        } else {
            // The row's name saves a look-up; the range printout has no rows and passes null, so
            // the name is read from the entry.
            const std::string name = entryName && entryName[0] ? std::string(entryName) : LinkedEntryName(key);
            if (PrintTextLine(&font, dc, kind, name.c_str())) return 1;
        }
    }
    std::string line;
    if (task) {
        const ClockTime& time = TaskBuffer.taskTimeValue;
        // With overdue tasks shown, tasks of different days can stand together, so the date leads
        // the line; otherwise the time alone does, if there is one.
        if (ShowOverdueTasks()) {
            line = DateText(TaskBuffer.taskDateValue, 0);
            if (TimeSet(time)) line += " " + TimeText(time);
        } else if (TimeSet(time)) {
            line = TimeText(time);
        }
    } else {
        line = TimeText(AppointmentBuffer.startTimeValue);
        if (CompareClockTimes(AppointmentBuffer.endTimeValue, AppointmentBuffer.startTimeValue) > 0)
            line += " - " + TimeText(AppointmentBuffer.endTimeValue);
    }
    const std::string code = task ? Field(TaskBuffer.code, sizeof TaskBuffer.code)
                                  : Field(AppointmentBuffer.code, sizeof AppointmentBuffer.code);
    const bool completed = task ? TaskBuffer.taskFlag != 0 : AppointmentBuffer.completed != 0;
    // The line is still empty for a task without a time when no dates are shown, and the code then
    // takes the label meant for the start of a line.
    line += Text(line.empty() ? kDetailCodeLeadText : kDetailCodeText) + code + Text(kDetailCompletedText) +
            (completed ? "X" : "");
    if (PrintTextLine(&font, dc, kind, line.c_str())) return 1;
    std::string text = task ? Field(TaskBuffer.text, sizeof TaskBuffer.text)
                            : Field(AppointmentBuffer.text, sizeof AppointmentBuffer.text);
    QFont bold = font;
    bold.setBold(true);
    if (PrintReportWrappedText(ReportPrint{dc, &font, &bold, kind}, text)) return 1;
    return AdvancePrintLines(&font, dc, kind, 1);
}

int PrintAppointmentsInRange(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters) {
    const auto* p = std::any_cast<CalendarRangePrint>(&parameters);
    if (!p) return 1;
    const QPen pen = CreatePrintPen(kind, 1);
    if (RtfModeActive()) {
        RtfTabStops stops{};
        const int columns[] = {14, 16, 30};
        // The printer wants twips, so the columns are converted with the current font. The first
        // stop is right-aligned for the start, the second takes the dash and the end, the third
        // the text.
        for (int i = 0; i < 3; ++i) stops.positions[i] = ColumnsToTwips(dc, &font, columns[i]);
        stops.right[0] = true;
        if (!WriteRtfParagraphTabs(kRtfDefaultTab, 3, stops)) return 1;
    }
    CalendarDate first = p->first, last = p->last;
    if (CompareDates(first, last) > 0) std::swap(first, last);
    // The records are gathered first: printing an address block reads other files.
    std::vector<AppointmentRecord> records;
    {
        // The place is held just for the walk and given up at the closing brace, before any
        // printing starts.
        AppointmentPlace kept;
        ForEachAppointmentInRange(p->userId.c_str(), first, last, [&](const AppointmentRecord& a, std::int32_t) {
            // A linked appointment is printed only if the logged-in user may open its entry, that
            // is, when the answer is exactly 1. Appointments without a link skip the question. The
            // callback returns true for a skipped record too, so one closed entry does not cut the
            // range short.
            if (a.entry.IDentification[0] &&
                CanAccessEntry(a.entry.IDentification, a.entry.Contact_Number, SecurityOn, 0, CurrentUserId, -1) != 1)
                return true;
            records.push_back(a);
            return true;
        });
    }
    const AppointmentRecord keptBuffer = AppointmentBuffer;
    int stop = 0;
    // The empty date differs from any real one, so the first record gets its day heading.
    CalendarDate previous{};
    for (const AppointmentRecord& a : records) {
        // A heading is printed when the date changes, which gives one per day as long as the
        // records come in date order.
        if (CompareDates(a.startDateValue, previous) != 0) {
            previous = a.startDateValue;
            if (!p->details && AdvancePrintLines(&font, dc, kind, 1)) { stop = 1; break; }
            if (PrintBoldLine(dc, kind, font, DateText(a.startDateValue, kDateKeepFullYear))) { stop = 1; break; }
            if (!p->details) DrawHorizontalRule(dc, &pen);
        }
        if (p->details) {
            // PrintAppointmentDetails reads the shared buffer and not a parameter, so the gathered
            // record is put there first.
            AppointmentBuffer = a;
            if (PrintAppointmentDetails(font, dc, kind, nullptr, false, p->addresses)) { stop = 1; break; }
            DrawHorizontalRule(dc, &pen);
        } else if (PrintRangeListLine(dc, kind, font, a)) {
            stop = 1;
            break;
        }
    }
    // Every stop above breaks out of the loop to get here; a direct return would leave the last
    // printed appointment in the shared buffer.
    AppointmentBuffer = keptBuffer;
    return stop;
}

// Returns 0 when the printout is refused, cancelled in the dialog or run without error, and
// otherwise the result of the job that failed.
int PrintCalendar(HWND owner, const char* userId, int twoMonths) {
    const std::string user = Field(userId ? userId : CurrentUserId, kOwnerFieldSize);
    // Another user's calendar prints only for those his calendar setting admits,
    // however the command was reached.
    if (!MayWorkOnCalendarOf(user.c_str())) {
        PlayEventSound(kSoundActionNotAllowed);
        ShowInfoMessage(kCalendarHiddenText, user);
        return 0;
    }
    CalendarPrintOptions options;
    options.first = Calendar().currentDate;
    if (!RunCalendarPrintDialog(owner, &options)) return 0;
    // The string is declared outside the loop because each copy's request points to it and not to
    // a copy of its own.
    std::string rtfPath = options.output.rtfPath;
    int result = 0;
    // The first non-zero result ends the run: if the second of three copies fails, the third is
    // not started.
    for (int copy = 0; copy < options.output.copies && result == 0; ++copy) {
        PrintJobRequest request;
        request.mode = options.output.mode;
        request.rtfPath = &rtfPath;
        request.owner = owner;
        request.draft = options.output.draft;
        // Layout 0 is the month picture, which starts at the month of the first date and ignores
        // the last; layout 2 is the range in detail, and any other value the range as a list.
        if (options.layout == 0) {
            request.standardHeader = false;
            request.body = PrintMonthPage;
            // The day is set to 1 whatever date was chosen, as MonthPagePrint expects.
            request.parameters =
                MonthPagePrint{CalendarDate{options.first.year, options.first.month, 1}, user, twoMonths != 0};
        } else {
            request.standardHeader = !options.output.noHeader;
            request.title1 = CalendarPrintTitle(user.c_str());
            request.title2 = CalendarRangeText(options.first, options.last);
            request.body = PrintAppointmentsInRange;
            request.parameters = CalendarRangePrint{options.first, options.last, user, options.layout == 2,
                                                    options.addresses};
        }
        // The request is moved into the job, which is why a new one is built for every copy.
        result = RunPrintJob(std::move(request));
    }
    return result;
}
