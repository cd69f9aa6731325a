#pragma once
// The Calendar's single-month view: a month as a grid of days under a title
// row, each day with its number, its holiday text and the first lines of the
// shown user's appointments. The same painting serves the screen (through a
// memory image) and paper (the month picture of calendar printing), and the
// two-month view paints each of its grids with it.

#include <QColor>
#include <QFont>
#include <QRect>

#include <cstdint>
#include <string>

#include "calendar/month_grid.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_handle.h"

class QPainter;

// The record positions of the appointments painted on each line of each day:
// index (day - 1) * kMonthDayLines + line - 1; -1 for none.
inline constexpr int kMonthSlotCount = 31 * kMonthDayLines;
struct MonthDaySlots {
    std::int32_t positions[kMonthSlotCount];
    void Clear();
    std::int32_t At(int day, int line) const;
};

// One day's texts: "%2d" with the holiday text after it, and up to
// kMonthDayLines appointment lines of at most 39 characters with their activity
// icons (0 none).
struct MonthDayTexts {
    std::string dayLine;
    std::string lines[kMonthDayLines];
    int icons[kMonthDayLines] = {};
    int count = 0;
    int total = 0;  // the day's appointments the user may see, listed or not
    bool holiday = false;
};
// The sign on a day's first line that it has `hidden` appointments more than its
// cell shows (the daily view, a double-click on the day away, lists them all);
// empty for none.
std::string MonthMoreSign(int hidden);
// The day's texts in userId's calendar, up to `lineCount` lines; the positions
// go into daySlots (may be null). The appointments file's current record is kept.
// No appointment lines for a calendar the logged-in user may not see.
void LoadMonthDayLines(MonthDaySlots* daySlots, int lineCount, int year, int month, int day, const char* userId,
                       bool mayShow, MonthDayTexts* out);

struct MonthPaint {
    int year = 0;
    int month = 0;
    int selectedDay = 0;         // filled with the selection colour on screen; 0 none
    bool toScreen = true;        // false: paper (no fills, no icons, the text colour below)
    bool twoMonthGrid = false;   // the two-month view's look: a line down the title row's left edge
    const char* userId = "";     // whose appointments
    QFont font;                  // the calendar font, or on paper the page font
    QFont headingFont;           // on paper: the title's and weekday headings' font
    QColor paperText = Qt::black;
    MonthDaySlots* daySlots = nullptr;  // filled on screen; may be null
    // Non-zero: only these days' cells are drawn (a selection change); the rest,
    // the title and the other days' lines in the table are left alone.
    int onlyDays[2] = {0, 0};
};
// The line metrics a paint used, which the drag's hit test needs.
struct MonthLineMetrics {
    int lineHeight = 0;     // L': the font's line or the icon, whichever is higher
    int dayLineHeight = 0;  // the font's line and a half
    int linesPerCell = 0;   // appointment lines a cell shows, at most kMonthDayLines
};
// Paints the month into `area` of the painter. On paper the title names the
// shown user when he is not the logged-in user.
MonthLineMetrics PaintSingleMonth(QPainter& painter, const QRect& area, const MonthPaint& how);

// The month picture of calendar printing: the month in `area` of a printer's
// painter with the page font, the title and weekday headings at twice its size.
void PaintMonthPicture(QPainter& painter, const QRect& area, int year, int month, const char* userId,
                       const QFont& pageFont);

// The month's title: its name and year, and on paper " - " and the user when
// the calendar is not the logged-in user's (userId empty on screen).
std::string MonthPictureTitle(int year, int month, const char* userId);

// The calendar font for a window's screen.
QFont CalendarScreenFont(HWND window);

// Paints a grid window through a memory image in the calendar font; the line
// metrics used go to *metrics (may be null).
void PaintMonthGridWindow(HWND grid, MonthPaint how, MonthLineMetrics* metrics);
// The month views' selection keys (Backspace is Left); false for another key.
bool MonthKeyOf(WPARAM key, bool ctrl, MonthKey* out);

// ---- The view ---------------------------------------------------------------------------

// The frame (control 10012) with its grid (control 3) over the parent's client area.
HWND CreateSingleMonthView(HWND parent);
// A month view's frame window (the single- and two-month views share the frame id
// and the settings load): its class registered on first use, covering the
// parent's client area, with the list settings of settingsKind loaded.
HWND CreateMonthViewWindow(HWND parent, const char* className, WNDPROC procedure, int settingsKind);
// A month back (1) or forward (0), the grid focused.
void StepSingleMonth(int back);
void ShiftSingleMonth(int back);
// The grid window, null while the view is not shown.
HWND SingleMonthGrid();
// What the last paint of the grid put on its lines.
const MonthDaySlots& SingleMonthSlots();
MonthLineMetrics SingleMonthLineMetrics();

// The current time moved to the calendar's slot grid.
ClockTime DefaultStartTime();
