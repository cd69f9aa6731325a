#pragma once
// What every calendar view shares: the holiday text of a day (holiday_file.h),
// the font and colours of the views that have no list window of their own, the
// working week and the calendar settings of the user.

#include <cstdint>

#include "calendar/holiday_file.h"
#include "data/user_file_record.h"
#include "platform/ui/drawing_context.h"

// ---- Appearance ----------------------------------------------------------------------

// Items as the list windows' properties number them: 0 face, 1 size in points,
// 2 style (1 bold, 2 italic, 4 underline), 10 to 15 colours; 30 and 40 to 51
// (row height, column edges) are taken and ignored.
// 1 accepted, 0 an item the calendar does not know. The item's group counts as
// customised unless isDefault is set; apply repaints the month views.
int SetCalendarAppearance(int item, int isDefault, std::intptr_t value, int apply);
// Item 0 copies the face into the buffer out points to (40 bytes); the others
// store a number. With useDefault the defaults answer (system colours as they are
// now), not the stored values.
int GetCalendarAppearance(int item, int useDefault, std::intptr_t* out);
// Puts the defaults back into each group that is not customised.
void ResetCalendarAppearance(int apply);
// Forgets that the font or the colours were customised (a view window went).
void ClearCalendarAppearanceMarks();
bool CalendarColoursCustomised();
void RepaintMonthViews();
// A font description whose height holds points becomes one for the device: the
// face's character set and pitch when the face is installed (else 0), the height
// in pixels of the device's vertical dots per inch (halves up, negated).
void MakeCalendarFont(HDC dc, LOGFONT* font);
// The painters' font description: the appearance's face, size and style.
LOGFONT CalendarFontDescription();
// The views call it before painting; nothing is drawn behind them.
void DrawViewBackdrop(int width, int height, HDC dc, int flag);

// ---- Work days -----------------------------------------------------------------------

// 1 when the weekday (0 Sunday .. 6 Saturday) is a non-work day of the logged-in
// user: Saturday and Sunday until he saved his calendar settings, then the days
// he marked.
int IsNonWorkDay(int weekday);
// The weekday of a grid column (0 leftmost) as the user's first day of the week
// says.
int WeekdayOfColumn(int column);
// The same for a date (the in/out board asks for today).
bool IsNonWorkDate(const CalendarDate& date);
// IsNonWorkDay by the settings of the given user record.
int IsNonWorkDayOf(const UserFileRecord& record, int weekday);
// Whether the date is a non-work day of userId: the logged-in user's settings,
// or the other user's record read into a buffer of its own, so that the shared
// user buffer keeps the logged-in user's. A user whose record cannot be read
// has the default working week.
bool IsNonWorkDateOf(const char* userId, const CalendarDate& date);

// ---- The user's calendar settings ----------------------------------------------------

// Read from the shared user buffer, which holds the logged-in user's record.
int CalendarStartView();       // 0 monthly, 1 daily, 2 weekly, 3 two months
int FirstDayOfWeek();          // 0 Sunday .. 6 Saturday
bool HideHolidays();
bool ShareAppointmentsEnabled();
// Whether the user's own list of non-work days is in force (else Saturday and
// Sunday are), and whether the weekly view shows those days while it is.
bool NonWorkDayListInForce();
bool ShowNonWorkDaysInWeek();
// Who may choose this user's calendar: 2 every user, 1 MASTER, else nobody else.
int CalendarUserListScope(const UserFileRecord& record);

// What a change of the user's calendar settings means to the open views: the
// non-work days, whether the weekly view leaves them out, the first day of the
// week, holiday texts shown or not, and whether the day carries earlier tasks.
struct CalendarSettingsChange {
    bool workDays = false;
    bool weekHidesNonWorkDays = false;
    bool firstDayOfWeek = false;
    bool hideHolidays = false;
    bool carryForwardTasks = false;
};
CalendarSettingsChange CompareCalendarSettings(const UserFileRecord& before, const UserFileRecord& after);

// Fills the list-appearance seams of the views without a window and the in/out
// board's work-day question.
void InstallCalendarSettingsSeams();
