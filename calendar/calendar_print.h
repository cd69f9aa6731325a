#pragma once
// The calendar's printouts through the print engine: the month views' print
// command (the month picture or the appointments of a date range), the bodies of
// the date-range printout and of the daily view's printouts with the task pane,
// and the detail block of one appointment or task.

#include <any>
#include <string>

#include "core/date_time.h"
#include "framework/item_list.h"
#include "printing/print_job.h"
#include "platform/ui/window_handle.h"

// Texts.
inline constexpr int kRangeJoinText = 79;          // between the two dates of a range
inline constexpr int kCalendarPrintTitleText = 357;
inline constexpr int kDayListHeadingText = 2774;   // "Appointments"
inline constexpr int kTaskListHeadingText = 2775;  // "Tasks"
inline constexpr int kDetailCodeText = 624;        // before the code of an appointment
inline constexpr int kDetailCodeLeadText = 2776;   // the same when no time comes before it
inline constexpr int kDetailCompletedText = 625;   // before the completed mark

// The month views' print command: asks the layout and the output (with the
// calendar's current date as the range), then prints the month picture (the
// month of the current date, with twoMonths the next one too on a second page)
// or the appointments of the range in userId's calendar, as a list or in detail.
// Another user's calendar prints only where his calendar setting lets the
// logged-in user see it. 0, or the first failure of the copies; 0 at once when
// the question is cancelled.
int PrintCalendar(HWND owner, const char* userId, int twoMonths);

// The parameters of the date-range body.
struct CalendarRangePrint {
    CalendarDate first{};
    CalendarDate last{};
    std::string userId;
    bool details = false;    // each appointment's detail block instead of a line
    bool addresses = false;  // details print the linked entry's whole address
};

// Page body of the date-range printout (parameters: CalendarRangePrint). The
// user's appointments from the first to the last date, under a heading for each
// date; a linked appointment only when the logged-in user may see its entry.
int PrintAppointmentsInRange(PrintDc* dc, int kind, int unitsPerPoint, const QFont& font, std::any& parameters);

// The detail block of the appointment in AppointmentBuffer, or with `task` of
// the task in TaskBuffer: the linked entry's name (entryName, or read when null)
// or with `addresses` its whole address block, the time line with code and
// completed mark, the text. 0, or 1 when the print job said stop.
int PrintAppointmentDetails(const QFont& font, PrintDc* dc, int kind, const char* entryName, bool task,
                            bool addresses);

// The daily view's printouts: its list (each row through DayRowPrintText) and
// the task pane's rows, or every appointment and task in detail. Marked rows
// print where either list has any, otherwise every row.
struct DayPrint {
    HWND dayList;
    HWND taskPane;           // null while the view shows none
    bool addresses = false;  // details print the linked entry's whole address
};
// Page body of the list printout with the task pane (parameters: DayPrint).
int PrintDayLists(PrintDc* dc, int kind, int unitsPerPoint, const QFont& font, std::any& parameters);
// Page body of the detail printout (parameters: DayPrint).
int PrintDayDetails(PrintDc* dc, int kind, int unitsPerPoint, const QFont& font, std::any& parameters);

// The text of one cell of a weekly list row for the list printing: the time,
// then the seven days' cells. Lines out (columns 0 to 6) weighs the rule before
// the next day by that day's appointments still running at the row's time;
// indent out is set for a one-digit hour. 0.
int WeekRowPrintText(ItemNode* node, int* lines, std::string* text, int column, int* indent);

// The range text of a printout's subtitle: the first date, and text 79 and the
// last date when they differ (the dates put in order).
std::string CalendarRangeText(CalendarDate first, CalendarDate last);
// The printout's title: text 357, with " - " and userId when that is not the
// logged-in user.
std::string CalendarPrintTitle(const char* userId);
