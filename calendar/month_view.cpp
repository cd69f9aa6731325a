/*
 * Draws a month as a grid of day cells, on screen and in print, and runs the single-month window.
 * A frame window holds a grid child of the same class, and SingleMonthProc tells the two apart by
 * control id. The selected date lives in the shared Calendar() state, the window data in the one
 * State() object. Painting reads the appointments and records their positions and the line
 * heights. Clicks and drags look these up later, so hit tests depend on the last paint. A new
 * month repaints the whole grid, a new day within the month only two cells.
 */
#include "calendar/month_view.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "addressbook/windows/list_popup_menu.h"
#include "calendar/appointment_file.h"
#include "calendar/calendar_dialogs.h"
#include "calendar/calendar_rights.h"
#include "calendar/calendar_settings.h"
#include "calendar/calendar_state.h"
#include "calendar/holiday_file.h"
#include "calendar/month_drag.h"
#include "core/collation.h"
#include "platform/codepage/cp1252.h"
#include "core/text_store.h"
#include "core/text_utilities.h"
#include "data/id_counter.h"
#include "data/user_file_record.h"
#include "core/fields/list_appearance.h"
#include "framework/data_window_operations.h"
#include "framework/window_table.h"
#include "platform/ui/cursors.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"
#include "tasks/list_bitmaps.h"

namespace {

constexpr const char* kSingleMonthClass = "SingleMonthCalClass";
constexpr int kFrameId = 10012;
constexpr int kGridId = 3;
constexpr int kMonthNameText = 32814;    // January first
constexpr int kWeekdayNameText = 32826;  // Sunday first
constexpr int kEveryListSetting = 0xFFFF;
// This bound lies above kMonthDayLines, so the number of lines loaded and the cell's height end
// the drawing first.
constexpr int kMaxDrawnLines = 10;
constexpr int kMoreSignText = 2784;
constexpr COLORREF kGridGrey = 0xC0C0C0;
// Opaque magenta as a QRgb, alpha in the top byte. FittedIcon forces the alpha bits on before
// comparing, so a pixel's own alpha does not matter.
constexpr QRgb kTransparent = 0xFFFF00FF;
constexpr UINT kSelectDay = 1049;
constexpr int kDailyViewCommand = kCalendarDailyView;
constexpr int kScheduleCommand = 10069;

// A COLORREF keeps red in the lowest byte and blue in the third, the reverse of a QRgb: 0x0000FF
// gives QColor(255, 0, 0).
QColor FromColorRef(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QColor AppearanceColour(int item)
{
    std::intptr_t value = 0;
    GetCalendarAppearance(item, 0, &value);
    return FromColorRef(static_cast<COLORREF>(value));
}

// The cut is made in bytes of the ANSI text, before Screen converts it. A missing text gives an
// empty string, not a crash.
std::string WeekdayAbbreviation(int weekday, int length)
{
    const char* name = GetText(kWeekdayNameText + weekday);
    return std::string(name ? name : "").substr(0, static_cast<size_t>(length));
}

std::string MonthTitle(int year, int month)
{
    // The month counts from 1 and the texts follow one another, so month 1 reads kMonthNameText
    // itself.
    const char* name = GetText(kMonthNameText + month - 1);
    char text[64];
    std::snprintf(text, sizeof text, "%s %d", name ? name : "", year);
    return text;
}

QString Screen(const std::string& text) { return AnsiToQString(text.c_str()); }

// An activity icon with its magenta made transparent, at the given height.
QPixmap FittedIcon(int icon, int height)
{
    // An icon number of 0 or less means no icon. That, a missing bitmap and a height below 1 all
    // give a null pixmap, which the caller tests before drawing.
    HBITMAP bitmap = icon > 0 ? GetListBitmap(icon) : nullptr;
    if (!bitmap || bitmap->image.isNull() || height <= 0) return {};
    // The conversion gives 32-bit pixels with an alpha channel, which the QRgb access below relies
    // on and which lets a pixel be set to fully transparent.
    QImage image = bitmap->image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] | 0xFF000000) == kTransparent) line[x] = 0;
    }
    // Scaling comes after the magenta is removed. Smooth scaling first would blend magenta into
    // the neighbouring pixels, which would then no longer match exactly and would leave a coloured
    // fringe.
    return QPixmap::fromImage(image.scaledToHeight(height, Qt::SmoothTransformation));
}

int FittedIconWidth(int height)
{
    // Bitmap 1 sets the width of the icon column for every line, so the texts start at the same x
    // whichever icon a line has, or with none.
    HBITMAP bitmap = GetListBitmap(1);
    return bitmap ? FittedBitmapWidth(bitmap, height) : 0;
}

}  // namespace

void MonthDaySlots::Clear() { std::fill(std::begin(positions), std::end(positions), -1); }

std::int32_t MonthDaySlots::At(int day, int line) const
{
    if (day < 1 || day > 31 || line < 1 || line > kMonthDayLines) return -1;
    return positions[(day - 1) * kMonthDayLines + line - 1];
}

// Fills the texts of one day and, when daySlots is given, that day's entries in the slot table.
// The holiday is read even when mayShow is false; the appointments are not, and the day's slots
// then all become -1.
void LoadMonthDayLines(MonthDaySlots* daySlots, int lineCount, int year, int month, int day, const char* userId,
                       bool mayShow, MonthDayTexts* out)
{
    *out = MonthDayTexts{};
    char number[8];
    std::snprintf(number, sizeof number, "%2d", day);
    out->dayLine = number;
    char holiday[64] = {};
    if (GetHolidayText(holiday, year, month, day)) {
        out->dayLine += " ";
        out->dayLine += holiday;
        out->holiday = true;
    }
    // The painter passes the lines of a cell less one, which is -1 when a cell is lower than one
    // line of text. With 0 lines nothing is read and total stays 0, so no sign of more appears
    // either.
    lineCount = std::clamp(lineCount, 0, kMonthDayLines);
    if (mayShow && lineCount > 0) {
        const AppointmentPlace place;
        ForEachAppointmentOnDay(userId, CalendarDate{year, month, day},
                                [&](const AppointmentRecord& a, std::int32_t position) {
                                    // The rest are only counted, for the cell's sign of more.
                                    if (out->count >= lineCount) {
                                        ++out->total;
                                        return true;
                                    }
                                    ++out->total;
                                    char line[sizeof a.text + 1] = {};
                                    // The record's text may fill its array without a terminating
                                    // zero. strnlen stops at the array's end and the temporary
                                    // string adds the zero that AppendSingleLine gets.
                                    AppendSingleLine(line, std::string(a.text, strnlen(a.text, sizeof a.text)).c_str());
                                    out->lines[out->count] = std::string(line).substr(0, kMonthLineChars);
                                    out->icons[out->count] = a.activityIcon;
                                    // The slot index follows the order of the lines as drawn, so
                                    // line k + 1 under the pointer leads back to this record.
                                    if (daySlots) daySlots->positions[(day - 1) * kMonthDayLines + out->count] = position;
                                    ++out->count;
                                    return true;
                                });
    }
    // The unused lines of the day are reset here because a repaint of two cells does not clear the
    // table. Otherwise a click could find the position of an appointment that is no longer shown.
    if (daySlots)
        for (int k = out->count; k < kMonthDayLines; ++k) daySlots->positions[(day - 1) * kMonthDayLines + k] = -1;
}

std::string MonthMoreSign(int hidden)
{
    return hidden > 0 ? "+" + std::to_string(hidden) + " " + GetText(kMoreSignText) : std::string();
}

// Draws in coordinates relative to the area's corner and returns the line measures that hit tests
// need. When onlyDays[0] is set, just those one or two day cells are drawn, without title,
// headings or background. An area under 7 pixels wide or high draws nothing and returns the
// default measures.
MonthLineMetrics PaintSingleMonth(QPainter& painter, const QRect& area, const MonthPaint& how)
{
    MonthLineMetrics metrics;
    const int width = area.width(), height = area.height();
    const MonthGridGeometry grid = MonthGridFor(width, height);
    const int w = grid.cellWidth, h = grid.cellHeight;
    if (w <= 0 || h <= 0) return metrics;
    painter.save();
    painter.translate(area.topLeft());

    const QColor red(255, 0, 0);
    QColor text, selectedText, background, selection, nonWork, selectedNonWork;
    if (how.toScreen) {
        text = AppearanceColour(12);
        selectedText = AppearanceColour(10);
        selection = AppearanceColour(11);
        background = AppearanceColour(13);
        // Non-working days are red unless the background is red too; then they take the normal
        // text colour to stay readable. The next line does the same for the selected cell against
        // the selection colour.
        nonWork = background == red ? text : red;
        selectedNonWork = selection == nonWork ? selectedText : red;
        if (!how.onlyDays[0]) painter.fillRect(QRect(0, 0, width, height + 1), background);
    } else {
        text = selectedText = how.paperText;
        nonWork = selectedNonWork = red;
    }
    // A full paint starts from an empty table. A partial one must keep the slots of the days it
    // does not draw, since clicks on them still need their positions.
    if (how.daySlots && !how.onlyDays[0]) how.daySlots->Clear();

    painter.setFont(how.font);
    const QFontMetrics fm(how.font, painter.device());
    // At least 1, because the cell height is divided by it.
    const int lineHeight = std::max(1, fm.height() + fm.leading());
    const int linesPerCell = h / lineHeight;
    // Printing draws no icons, so the text column moves left and the line step is the plain text
    // height.
    const int iconWidth = how.toScreen ? FittedIconWidth(lineHeight) : 0;
    const int iconHeight = how.toScreen ? lineHeight : 0;
    const int step = std::max(lineHeight, iconHeight);
    // These measures must agree with the y computed for each line below, or clicks would land on
    // the wrong appointment. With a line height of 16, the day line takes 24 and the appointments
    // follow 16 apart.
    metrics.lineHeight = step;
    metrics.dayLineHeight = lineHeight * 3 / 2;
    // One line is taken off for the day number, and no more lines are offered than the slot table
    // holds for a day.
    metrics.linesPerCell = std::clamp(linesPerCell - 1, 0, kMonthDayLines);

    const int first = FirstDayOfWeek();
    const bool mayShow = MayWorkOnCalendarOf(how.userId);
    const QPen gridPen(FromColorRef(kGridGrey), 1);
    for (int row = 1; row < kMonthGridRows; ++row) {
        for (int column = 0; column < kMonthGridColumns; ++column) {
            const int day = MonthCellDay(how.year, how.month, first, row, column);
            if (how.onlyDays[0] && (!day || (day != how.onlyDays[0] && day != how.onlyDays[1]))) continue;
            // Cells reach one pixel to the left and above, so neighbours share a grid line. With
            // cells of 100 x 80, row 1, column 1 covers x 99 to 199 and y 79 to 159, both ends
            // included. Column 0 has no neighbour on its left and starts at 0.
            const QRect cell(QPoint(column * w - (column > 0 ? 1 : 0), row * h - 1),
                             QPoint((column + 1) * w - 1, (row + 1) * h - 1));
            const bool selected = how.toScreen && day != 0 && day == how.selectedDay;
            if (how.toScreen) painter.fillRect(cell, selected ? selection : background);
            painter.setPen(gridPen);
            painter.setBrush(Qt::NoBrush);
            // With a one-pixel pen, Qt draws an outline one pixel wider and higher than the
            // rectangle given. The reduced rectangle puts the right and bottom edges inside the
            // cell.
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
            // Cells outside the month get their background and frame but no text.
            if (!day) continue;
            const QRect textArea(QPoint(column * w + 3, row * h + 2), QPoint((column + 1) * w - 4, (row + 1) * h - 3));
            MonthDayTexts texts;
            LoadMonthDayLines(how.daySlots, std::min(linesPerCell - 1, kMonthDayLines), how.year, how.month, day,
                              how.userId, mayShow, &texts);
            // This red is a flag and hides the colour of the same name in the rest of the loop
            // body. A holiday counts like a non-working weekday.
            const bool red = IsNonWorkDay(DayOfWeek(how.year, how.month, day)) || texts.holiday;
            painter.setPen(selected ? (red ? selectedNonWork : selectedText) : (red ? nonWork : text));
            painter.drawText(QRect(textArea.left(), textArea.top(), textArea.width(), lineHeight),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Screen(texts.dayLine));
            // In a cell too narrow for any text beside the icon column, only the day line is
            // drawn, and the sign of more is left out as well.
            if (texts.count == 0 || iconWidth + 2 >= textArea.width()) continue;
            painter.setPen(selected ? selectedText : text);
            int drawn = 0;
            for (int k = 0; k < texts.count && k < kMaxDrawnLines; ++k) {
                const int y = textArea.top() + lineHeight * 3 / 2 + k * step;
                // A line is drawn only if it fits whole. In a cell 80 high with 16-pixel lines,
                // four lines are loaded, but they would end 42, 58, 74 and 90 pixels below the
                // cell's top. The limit is 78, so three are drawn.
                if (y + step > textArea.bottom() + 1) break;
                ++drawn;
                if (how.toScreen && texts.icons[k] > 0) {
                    const QPixmap icon = FittedIcon(texts.icons[k], iconHeight);
                    if (!icon.isNull()) painter.drawPixmap(textArea.left(), y, icon);
                }
                const int left = textArea.left() + iconWidth + 2;
                painter.drawText(QRect(left, y, textArea.right() - left, step),
                                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Screen(texts.lines[k]));
            }
            // The lines that did not fit are not lost without a word: the day line says
            // how many more there are.
            if (how.toScreen && texts.total > drawn)
                painter.drawText(QRect(textArea.left(), textArea.top(), textArea.width(), lineHeight),
                                 Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
                                 Screen(MonthMoreSign(texts.total - drawn)));
        }
    }

    // A partial repaint ends here, and the restore must match the save above on this path too.
    if (how.onlyDays[0]) {
        painter.restore();
        return metrics;
    }

    // The title row: the month and year over the weekday headings.
    const std::string title = MonthPictureTitle(how.year, how.month, how.toScreen ? "" : how.userId);
    QFont titleFont = how.font;
    if (how.toScreen) {
        titleFont.setBold(true);
        // A quarter larger, so 16 pixels become 20. Qt reports a pixel size of -1 for a font set
        // in points, which is then enlarged by its point size.
        if (titleFont.pixelSize() > 0) titleFont.setPixelSize(titleFont.pixelSize() + titleFont.pixelSize() / 4);
        else titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
        const QFontMetrics titleMetrics(titleFont, painter.device());
        // The title has only the upper half of row 0. If the larger font is too high for it, the
        // normal font is used instead.
        if (titleMetrics.height() + titleMetrics.leading() > h / 2 - 4) titleFont = how.font;
    } else {
        titleFont = how.headingFont;
    }
    painter.setFont(titleFont);
    painter.setPen(text);
    painter.drawText(QRect(QPoint(2, 2), QPoint(kMonthGridColumns * w - 3, h / 2 - 3)),
                     Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, Screen(title));
    if (how.twoMonthGrid) {
        painter.setPen(gridPen);
        painter.drawLine(0, 0, 0, h - 1);
    }

    const QFont headingFont = how.toScreen ? how.font : how.headingFont;
    painter.setFont(headingFont);
    const QFontMetrics headingMetrics(headingFont, painter.device());
    // The headings share one length, three letters or fewer, so that they look alike. Only weekday
    // 3, counted from Sunday as 0, is measured, and one letter is kept even if it does not fit.
    int length = 3;
    while (length > 1 && headingMetrics.horizontalAdvance(Screen(WeekdayAbbreviation(3, length))) > w) --length;
    for (int column = 0; column < kMonthGridColumns; ++column) {
        const int weekday = WeekdayOfColumn(column);
        painter.setPen(IsNonWorkDay(weekday) ? nonWork : text);
        painter.drawText(QRect(QPoint(column * w + 3, h / 2 + 3), QPoint((column + 1) * w - 4, h - 4)),
                         Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine,
                         Screen(WeekdayAbbreviation(weekday, length)));
    }
    if (how.toScreen) {
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(0, 0, width - 1, 0);
    }
    painter.restore();
    return metrics;
}

// The text colour comes from the painter's pen, so the caller must set the pen first. A null
// userId means the current user.
void PaintMonthPicture(QPainter& painter, const QRect& area, int year, int month, const char* userId,
                       const QFont& pageFont)
{
    MonthPaint how;
    how.year = year;
    how.month = month;
    how.toScreen = false;
    how.userId = userId ? userId : CurrentUserId;
    how.font = pageFont;
    how.headingFont = pageFont;
    // The title and weekday headings are twice the page font's size, in whichever unit that font
    // was set.
    if (pageFont.pixelSize() > 0) how.headingFont.setPixelSize(pageFont.pixelSize() * 2);
    else how.headingFont.setPointSizeF(pageFont.pointSizeF() * 2);
    how.paperText = painter.pen().color();
    PaintSingleMonth(painter, area, how);
}

std::string MonthPictureTitle(int year, int month, const char* userId)
{
    std::string title = MonthTitle(year, month);
    // The names are compared by collation rather than byte by byte, so ids that collate as equal
    // count as the same user and add no suffix.
    if (userId && userId[0] && CollateCompare(userId, CurrentUserId) != 0) title += std::string(" - ") + userId;
    return title;
}

QFont CalendarScreenFont(HWND window)
{
    HDC dc = GetDC(window);
    LOGFONT description = CalendarFontDescription();
    MakeCalendarFont(dc, &description);
    if (dc) ReleaseDC(window, dc);
    HFONT font = CreateFontIndirect(&description);
    if (!font) return QFont();
    // The QFont is copied out before DeleteObject, since the handle's own font goes away with it.
    // If no font can be created, Qt's default font is returned.
    QFont made = font->font;
    DeleteObject(font);
    return made;
}

ClockTime DefaultStartTime() { return DefaultStartTimeFor(GetCurrentClockTime(), GetTimeSlotMinutes()); }

// Paints into an off-screen bitmap and copies it in one step, so the cells do not flicker. The
// font and the screen flag are set here and override what the caller put in how. If no bitmap can
// be made, the metrics keep their earlier values.
void PaintMonthGridWindow(HWND grid, MonthPaint how, MonthLineMetrics* metrics)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(grid, &paint);
    RECT client{};
    GetClientRect(grid, &client);
    const int width = client.right, height = client.bottom;
    if (dc && width > 0 && height > 0) {
        HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height + 1);
        if (bitmap) {
            {
                // The inner block ends the painter before the bitmap is selected and copied, so
                // that its drawing is finished by then.
                QPainter painter(&bitmap->image);
                how.toScreen = true;
                how.font = CalendarScreenFont(grid);
                const MonthLineMetrics made = PaintSingleMonth(painter, QRect(0, 0, width, height), how);
                if (metrics) *metrics = made;
            }
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ previous = SelectObject(memory, bitmap);
            BitBlt(dc, 0, 0, width, height + 1, memory, 0, 0, SRCCOPY);
            // The bitmap must be out of the memory context before it is deleted; GDI does not
            // delete a selected bitmap.
            SelectObject(memory, previous);
            DeleteDC(memory);
            DeleteObject(bitmap);
        }
    }
    // Reached even when nothing was drawn, because BeginPaint needs its EndPaint.
    EndPaint(grid, &paint);
}

// ---- The view ---------------------------------------------------------------------------

namespace {

// The width and height come from the grid's WM_SIZE, the slots and metrics from its painting.
// doubleClickPending lasts from a double click beside the appointments to the next button up.
struct SingleMonthState {
    HWND frame;
    HWND grid;
    int width = 0, height = 0;
    bool doubleClickPending = false;
    std::int32_t lineHit = -1;  // the slot under the last button down
    MonthDaySlots daySlots{};
    MonthLineMetrics metrics;
};

SingleMonthState& State()
{
    // One object serves the whole process, so only one single-month view can be open at a time.
    static SingleMonthState state;
    return state;
}

void RepaintGrid()
{
    if (State().grid) {
        InvalidateRect(State().grid, nullptr, false);
        // The update runs the paint at once instead of waiting for the message queue, so the slots
        // and metrics match the new month when this returns.
        UpdateWindow(State().grid);
    }
}

// The day under a client point of the grid, 0 for none.
int DayAt(POINT client)
{
    const CalendarDate& d = Calendar().currentDate;
    return MonthDayAtPoint(d.year, d.month, FirstDayOfWeek(), MonthGridFor(State().width, State().height), client.x,
                           client.y);
}

// The appointment position on the line under a client point, -1 for none.
std::int32_t SlotAt(POINT client)
{
    const int day = DayAt(client);
    if (!day) return -1;
    const MonthGridGeometry grid = MonthGridFor(State().width, State().height);
    // The measures of the last full paint are used, so a change of font takes effect on clicks
    // only once the grid has been repainted.
    const MonthLineMetrics& m = State().metrics;
    const int line = MonthLineAtPoint(grid, client.y, m.dayLineHeight, m.lineHeight, m.linesPerCell);
    return line ? State().daySlots.At(day, line) : -1;
}

void ShowSelection(const CalendarDate& before);

// Only the day needs changing, because the grid shows no days of other months. The focus moves to
// the grid even when the point is on no day or on the day already selected.
void SelectDayAt(POINT client)
{
    SetFocus(State().grid);
    const int day = DayAt(client);
    if (day && day != Calendar().currentDate.day) {
        const CalendarDate before = Calendar().currentDate;
        Calendar().currentDate.day = day;
        ShowSelection(before);
    }
}

void PaintGrid(HWND grid)
{
    MonthPaint how;
    const CalendarDate& d = Calendar().currentDate;
    how.year = d.year;
    how.month = d.month;
    how.selectedDay = d.day;
    how.userId = Calendar().userId;
    how.daySlots = &State().daySlots;
    PaintMonthGridWindow(grid, how, &State().metrics);
}

// The selected day changed within the month: only its cell and the previous
// one are drawn again, straight into the window.
void PaintSelectionChange(int previousDay)
{
    HWND grid = State().grid;
    const CalendarDate& d = Calendar().currentDate;
    if (!grid || previousDay == d.day) return;
    RECT client{};
    GetClientRect(grid, &client);
    HDC dc = GetDC(grid);
    if (!dc) return;
    // The bitmap has the size of the whole grid although just two cells are drawn in it, so a cell
    // has the same coordinates in bitmap and window.
    if (HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom + 1)) {
        {
            QPainter painter(&bitmap->image);
            MonthPaint how;
            how.year = d.year;
            how.month = d.month;
            how.selectedDay = d.day;
            how.userId = Calendar().userId;
            how.font = CalendarScreenFont(grid);
            how.daySlots = &State().daySlots;
            how.onlyDays[0] = previousDay;
            how.onlyDays[1] = d.day;
            PaintSingleMonth(painter, QRect(0, 0, client.right, client.bottom), how);
        }
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ previous = SelectObject(memory, bitmap);
        const MonthGridGeometry geometry = MonthGridFor(client.right, client.bottom);
        for (int day : {previousDay, d.day}) {
            int row = 0, column = 0;
            if (!MonthCellOfDay(d.year, d.month, FirstDayOfWeek(), day, &row, &column)) continue;
            // The copied rectangle includes the shared grid lines. With cells of 100 x 80, row 1,
            // column 1 starts at (99, 79) and is 101 x 81, exactly what PaintSingleMonth draws for
            // it.
            const int left = std::max(0, column * geometry.cellWidth - 1), top = row * geometry.cellHeight - 1;
            BitBlt(dc, left, top, (column + 1) * geometry.cellWidth - left, geometry.cellHeight + 1, memory, left, top,
                   SRCCOPY);
        }
        SelectObject(memory, previous);
        DeleteDC(memory);
        DeleteObject(bitmap);
    }
    ReleaseDC(grid, dc);
}

// A new selection: two cells when the month stays, else the whole grid.
void ShowSelection(const CalendarDate& before)
{
    const CalendarDate& now = Calendar().currentDate;
    // The previous day is looked up in the current month's grid, which makes sense only while year
    // and month are unchanged.
    if (before.year == now.year && before.month == now.month) PaintSelectionChange(before.day);
    else RepaintGrid();
}

// The drag's view of the single month: one grid, scrolled a month at a time.
MonthDragView DragView()
{
    MonthDragView view;
    view.frame = State().frame;
    view.grids[0] = State().grid;
    // The callbacks capture nothing and read the shared state when called, so after a scroll
    // during the drag they answer for the new month.
    view.dateAt = [](POINT screen, CalendarDate* date) {
        if (!State().grid) return false;
        POINT client = screen;
        ScreenToClient(State().grid, &client);
        const int day = DayAt(client);
        if (!day) return false;
        *date = CalendarDate{Calendar().currentDate.year, Calendar().currentDate.month, day};
        return true;
    };
    view.scroll = [](int back) { StepSingleMonth(back); };
    // Scrolling during a drag moves the current date itself, so going back has to restore the
    // source date before repainting.
    view.goBack = [](const CalendarDate& source) {
        Calendar().currentDate = source;
        RepaintGrid();
    };
    view.dropped = [](const CalendarDate&) { RepaintGrid(); };
    return view;
}

void StartDragAt(POINT client)
{
    const std::int32_t position = SlotAt(client);
    State().lineHit = position;
    // No drag starts on an empty cell, on the day line or below the lines.
    if (position <= 0) return;
    const MonthGridGeometry grid = MonthGridFor(State().width, State().height);
    const MonthLineMetrics& m = State().metrics;
    const int line = MonthLineAtPoint(grid, client.y, m.dayLineHeight, m.lineHeight, m.linesPerCell);
    const int row = client.y / grid.cellHeight, column = client.x / grid.cellWidth;
    const int top = (line - 1) * m.lineHeight + row * grid.cellHeight + m.dayLineHeight + 2;
    const RECT focus{column * grid.cellWidth, top, (column + 1) * grid.cellWidth - 1, top + m.lineHeight};
    POINT screen = client;
    ClientToScreen(State().grid, &screen);
    BeginMonthDrag(State().grid, position, focus, screen, DragView());
}

}  // namespace

// Translates a key code for the month views; false leaves out unset. Ctrl matters only for the
// page keys, so a caller that gives Ctrl with an arrow a meaning must test for it first.
bool MonthKeyOf(WPARAM key, bool ctrl, MonthKey* out)
{
    switch (key) {
    case VK_LEFT:
    case VK_BACK: *out = MonthKey::kLeft; return true;
    case VK_RIGHT: *out = MonthKey::kRight; return true;
    case VK_UP: *out = MonthKey::kUp; return true;
    case VK_DOWN: *out = MonthKey::kDown; return true;
    case VK_PRIOR: *out = ctrl ? MonthKey::kCtrlPageUp : MonthKey::kPageUp; return true;
    case VK_NEXT: *out = ctrl ? MonthKey::kCtrlPageDown : MonthKey::kPageDown; return true;
    case VK_HOME: *out = MonthKey::kHome; return true;
    case VK_END: *out = MonthKey::kEnd; return true;
    case VK_TAB: *out = MonthKey::kTab; return true;
    default: return false;
    }
}

namespace {

void HandleGridKey(WPARAM key)
{
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (key == VK_CONTROL) {
        MonthDragCtrlChanged();
        return;
    }
    // The commands go to the frame's parent, not to the frame, and are posted, so they run after
    // this key has been handled.
    HWND view = GetParent(State().frame);
    switch (key) {
    case VK_RETURN: PostMessage(view, WM_COMMAND, kDailyViewCommand, 0); return;
    case VK_INSERT: PostMessage(view, WM_COMMAND, 10024, 0); return;
    case VK_DELETE: PostMessage(view, WM_COMMAND, 10026, 0); return;
    default: break;
    }
    // This must come before MonthKeyOf, which ignores Ctrl for the arrows and would turn the key
    // into a plain selection step.
    if (ctrl && (key == VK_LEFT || key == VK_RIGHT)) {
        StepSingleMonth(key == VK_LEFT ? 1 : 0);
        return;
    }
    MonthKey monthKey;
    // Tab has a meaning only in the two-month view and is dropped here.
    if (!MonthKeyOf(key, ctrl, &monthKey) || monthKey == MonthKey::kTab) return;
    const CalendarDate before = Calendar().currentDate;
    Calendar().currentDate = StepMonthSelection(before, monthKey);
    ShowSelection(before);
}

LRESULT GridProc(HWND grid, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Decoded for every message but meaningful only for those that carry a point in lParam.
    const POINT client{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_SIZE:
        State().width = LOWORD(lParam);
        State().height = HIWORD(lParam);
        return 0;
    case WM_PAINT: PaintGrid(grid); return 0;
    // Reports the background as erased. The painting covers it anyway, and erasing first would
    // flicker.
    case WM_ERASEBKGND: return 1;
    // Keeps arrows, Tab and Enter coming to the grid instead of being used for dialog navigation.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_LBUTTONDOWN:
        // The day is selected first, so the drag begins with the clicked day already current.
        SelectDayAt(client);
        StartDragAt(client);
        return 0;
    case WM_LBUTTONDBLCLK: {
        const std::int32_t position = SlotAt(client);
        if (position > 0) {
            OpenMonthAppointment(GetParent(State().frame), position);
            RepaintGrid();
        } else {
            // The change to the daily view waits for the button up, and happens only if the
            // pointer is then still over a day.
            State().doubleClickPending = true;
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        if (State().doubleClickPending && DayAt(client)) {
            State().doubleClickPending = false;
            PostMessage(GetParent(State().frame), WM_COMMAND, kDailyViewCommand, 0);
        }
        State().doubleClickPending = false;
        POINT screen = client;
        ClientToScreen(grid, &screen);
        // Called at every button up, with or without a drag; the Ctrl state is taken from the
        // message itself.
        EndMonthDrag(screen, (wParam & MK_CONTROL) != 0);
        return 0;
    }
    case WM_RBUTTONDOWN: {
        if (IsMonthDragging()) return 0;
        SendMessage(GetParent(State().frame), WM_ACTIVATE_DATA_WINDOW, 0, 0);
        SelectDayAt(client);
        ShowListPopupMenu(grid, nullptr, client);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!IsMonthDragging()) {
            SetCursor(nullptr);
            return 0;
        }
        POINT screen = client;
        ClientToScreen(grid, &screen);
        MonthDragMouseMove(screen);
        return 0;
    }
    case WM_TIMER:
        if (wParam == 2) MonthDragScrollTick();
        return 0;
    case WM_KEYDOWN: HandleGridKey(wParam); return 0;
    case WM_KEYUP:
        if (wParam == VK_CONTROL) MonthDragCtrlChanged();
        return 0;
    case kSelectDay: SelectDayAt(client); return 0;
    case WM_DRAG_QUERY_DROP: {
        RECT area{};
        GetClientRect(grid, &area);
        // Entries dragged from the e-mail window are not scheduled here.
        if (GetActiveViewKind() == kKindEmail) return 0;
        return client.x >= 0 && client.y >= 0 && client.x < area.right && client.y < area.bottom ? 1 : 0;
    }
    case WM_DRAG_DROP:
        SendMessage(GetParent(State().frame), WM_ACTIVATE_DATA_WINDOW, 0, 0);
        // The day must be selected before the command is posted, because the frame hands the
        // current date to the command.
        SelectDayAt(client);
        PostMessage(State().frame, WM_COMMAND, kScheduleCommand, 0);
        return 0;
    case WM_DRAG_QUERY_CURSOR:
        return reinterpret_cast<LRESULT>(LoadCursorResource(GetResourceModule(), ResourceId::Named("HAND")));
    case WM_DESTROY:
        AbandonMonthDrag();
        // The handle is compared so that a grid being destroyed cannot clear the handle of another
        // one.
        if (State().grid == grid) State().grid = HWND();
        return 0;
    default: return DefWindowProc(grid, message, wParam, lParam);
    }
}

LRESULT FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam)
{
    SingleMonthState& s = State();
    switch (message) {
    case WM_CREATE: {
        s.frame = frame;
        s.doubleClickPending = false;
        s.daySlots.Clear();
        // The grid has the frame's own class, and its id is what routes its messages to GridProc.
        // If it cannot be created, -1 makes the creation of the frame fail too.
        HWND grid = CreateWindowEx(0, kSingleMonthClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, frame, kGridId);
        if (!grid) return -1;
        s.grid = grid;
        return 0;
    }
    case WM_SIZE:
        // The grid fills the frame; the move brings it its own WM_SIZE, from which hit testing
        // takes the size.
        if (s.grid) MoveWindow(s.grid, 0, 0, LOWORD(lParam), HIWORD(lParam), true);
        return 0;
    case WM_SETFOCUS:
        if (s.grid) SetFocus(s.grid);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // The frame draws nothing itself, but without this pair its area would stay invalid and
        // paint messages would keep coming.
        BeginPaint(frame, &paint);
        EndPaint(frame, &paint);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_COMMAND:
        if (RunMonthViewCommand(GetParent(frame), LOWORD(wParam), Calendar().currentDate, false)) RepaintGrid();
        return 0;
    case WM_CALENDAR_APPOINTMENT_CHANGED:
    case WM_CALENDAR_FOLDER_CLOSED:
    case WM_CALENDAR_RELOAD:
    case WM_CALENDAR_RELOAD_DAY:
        // The grid is only marked here, so several changes in a row end in one repaint.
        if (s.grid) InvalidateRect(s.grid, nullptr, false);
        return 0;
    case WM_CALENDAR_SCHEDULE_AT:
        PostMessage(frame, WM_COMMAND, kScheduleCommand, 0);
        return 0;
    case WM_DESTROY:
        // A frame that is no longer the one in the shared state must not reset the data of its
        // successor.
        if (s.frame != frame) return 0;
        ClearCalendarAppearanceMarks();
        s = SingleMonthState{};
        return 0;
    default: return DefWindowProc(frame, message, wParam, lParam);
    }
}

LRESULT SingleMonthProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return GetDlgCtrlID(window) == kGridId ? GridProc(window, message, wParam, lParam)
                                           : FrameProc(window, message, wParam, lParam);
}

}  // namespace

HWND CreateMonthViewWindow(HWND parent, const char* className, WNDPROC procedure, int settingsKind)
{
    WNDCLASS existing;
    // The class is registered on first use only. CS_DBLCLKS is needed for the window to receive
    // double-click messages at all.
    if (!GetClassInfo(className, &existing)) {
        WNDCLASS c;
        c.style = CS_DBLCLKS;
        c.lpfnWndProc = procedure;
        c.lpszClassName = className;
        if (!RegisterClass(c)) return HWND();
    }
    RECT client{};
    GetClientRect(parent, &client);
    // The appearance is reset and the settings loaded before the window exists, so its first paint
    // already uses them. The new window fills the parent's client area.
    ResetCalendarAppearance(0);
    LoadListSettings(kEveryListSetting, settingsKind, HWND());
    return CreateWindowEx(0, className, "", WS_CHILD | WS_VISIBLE, client.left, client.top,
                          client.right - client.left, client.bottom - client.top, parent, kFrameId);
}

HWND CreateSingleMonthView(HWND parent)
{
    return CreateMonthViewWindow(parent, kSingleMonthClass, &SingleMonthProc, kCalendarMonthlyView);
}

// Nonzero goes back, 0 forward. The shared date is changed in place and the day is limited to the
// new month, so 31 January forward becomes the last day of February.
void ShiftSingleMonth(int back)
{
    CalendarDate& d = Calendar().currentDate;
    if (back) PreviousMonthOf(&d.year, &d.month, &d.day);
    else NextMonthOf(&d.year, &d.month, &d.day);
    RepaintGrid();
}

// Does the same and also gives the grid the focus, so the keyboard goes on working there after the
// step.
void StepSingleMonth(int back)
{
    ShiftSingleMonth(back);
    if (State().grid) SetFocus(State().grid);
}

HWND SingleMonthGrid() { return State().grid; }
// The reference stays valid because the state is static, but its contents change with each paint
// and with the closing of the view.
const MonthDaySlots& SingleMonthSlots() { return State().daySlots; }
MonthLineMetrics SingleMonthLineMetrics() { return State().metrics; }
