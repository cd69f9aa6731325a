/*
 * Opens a modeless month calendar next to a date field and writes the chosen day back into it.
 * OpenCalendarDropDown records the field and its dialog in g_calendar before loading the screen,
 * because the dialog procedure positions the window by them. Mouse, keys and combos change
 * g_calendar.shown and call RefreshCalendar, until ChooseCalendarDate stores the text and notifies
 * the dialog. User actions close it with a posted WM_CLOSE that ends the screen, and the window's
 * destruction runs ForgetCalendar. The state is global, so there is one calendar at a time.
 */
#include "core/fields/calendar_dropdown.h"

#include "core/alarm_check_gate.h"
#include "core/error_report.h"
#include "core/fields/date_text.h"
#include "core/fields/field_manager.h"
#include "core/fields/field_seams.h"
#include "core/fields/lookup_fields.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/winctl32.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

inline constexpr std::uint16_t kHelpCalendar = 51202;

// The state of the one calendar. `screen` is non-zero only while a loaded screen still has to be
// ended, and `helpPushed` keeps pushes and pops of the help context paired. `autoClose` is good
// for one closing by deactivation. `shown` outlives the window.
struct CalendarState {
  HWND field;
  bool fieldOnScreen = false;
  HWND dialog;
  PVSCREEN screen = 0;
  HWND window;
  CalendarDate shown{};
  bool autoClose = false;
  std::string weekdays = "SMTWTFS";
  std::optional<AlarmCheckHold> alarmHold;
  bool helpPushed = false;
  bool keyDownSeen = false;
};
CalendarState g_calendar;

// GetKeyState sets the high bit of its 16-bit result while the key is down, which makes it
// negative.
bool KeyDown(int key) { return GetKeyState(key) < 0; }

QWidget* Grid() { return GetDlgItem(g_calendar.window, kCalendarGrid).widget(); }

std::string DateText(const CalendarDate& d, int flags) {
  char text[kDateTextSize] = {};
  FormatDateText(text, d.year, d.month, d.day, flags);
  return text;
}

// Shows the shown date: caption, combos and grid.
void RefreshCalendar() {
  const HWND window = g_calendar.window;
  if (!window) return;
  SetWindowText(window, DateText(g_calendar.shown, kDateLongForm));
  // The combo counts from 0: March, month 3, is index 2.
  SendDlgItemMessage(window, kCalendarMonthCombo, CB_SETCURSEL, static_cast<WPARAM>(g_calendar.shown.month - 1));
  const std::string year = std::to_string(g_calendar.shown.year);
  const LRESULT at = SendDlgItemMessage(window, kCalendarYearCombo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(year.c_str()));
  // A year outside the filled list has no entry to select, so its number is written into the combo
  // as text instead.
  if (at >= 0) SendDlgItemMessage(window, kCalendarYearCombo, CB_SETCURSEL, static_cast<WPARAM>(at));
  else SetDlgItemText(window, kCalendarYearCombo, year);
  if (QWidget* grid = Grid()) grid->update();
}

void FillCalendarCombos() {
  const HWND window = g_calendar.window;
  const HWND years = GetDlgItem(window, kCalendarYearCombo);
  const HWND months = GetDlgItem(window, kCalendarMonthCombo);
  SendMessage(years, CB_RESETCONTENT);
  // The list has up to 200 years, beginning 80 before the shown one: for 2024 it runs from 1944 to
  // 2143. Years up to 80 start it at 1, so that it never reaches zero or below.
  const int first = g_calendar.shown.year <= 80 ? 1 : g_calendar.shown.year - 80;
  for (int year = first; year < first + 200 && year < 9999; ++year) {
    const std::string text = std::to_string(year);
    SendMessage(years, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  SendMessage(months, CB_RESETCONTENT);
  for (int month = 0; month < 12; ++month) {
    const std::string name = GetText(32814 + month);
    SendMessage(months, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
}

void OnCalendarComboChanged() {
  const std::string yearText = GetDlgItemText(g_calendar.window, kCalendarYearCombo).substr(0, 8);
  char* end = nullptr;
  const long year = std::strtol(yearText.c_str(), &end, 10);
  // The year changes only when the whole text is a number from 1 to 9999; an empty text or
  // trailing characters keep the old one.
  if (end != yearText.c_str() && *end == '\0' && year >= 1 && year <= 9999) g_calendar.shown.year = static_cast<int>(year);
  const LRESULT month = SendDlgItemMessage(g_calendar.window, kCalendarMonthCombo, CB_GETCURSEL);
  if (month >= 0) g_calendar.shown.month = static_cast<int>(month) + 1;
  // Runs after month and year are both set, since the limit depends on both: 31 January switched
  // to February 2023 becomes the 28th.
  g_calendar.shown.day = std::min(g_calendar.shown.day, DaysInMonth(g_calendar.shown.month, g_calendar.shown.year));
  RefreshCalendar();
}

void ChooseCalendarDate() {
  const HWND field = g_calendar.field;
  // The field gets its text before the dialog is notified, so a handler that reads the field finds
  // the new date.
  SetWindowText(field, DateText(g_calendar.shown, kDateLongForm | kDateKeepFullYear));
  SendCommand(g_calendar.dialog, GetDlgCtrlID(field), FN_DATE_CHANGED, field);
  // Posted, not sent: this runs inside the grid's mouse handler or the key hook, and the window
  // must outlive that call.
  if (g_calendar.window) PostMessage(g_calendar.window, WM_CLOSE);
}

// What the calendar leaves behind when its window goes.
void ForgetCalendar() {
  if (g_calendar.helpPushed) PopHelpContext();
  g_calendar.helpPushed = false;
  // Lets go of the alarm check hold taken when the dialog was initialised.
  g_calendar.alarmHold.reset();
  g_calendar.window = HWND();
  g_calendar.screen = 0;
  // A plain-dialog field whose button has the focus gets it back.
  const HWND field = g_calendar.field;
  if (!g_calendar.fieldOnScreen && field && IsLookupButtonOf(field, GetFocus())) SetFocus(field);
  if (QWidget* d = g_calendar.dialog.widget()) d->window()->activateWindow();
}

// The grid has seven columns and seven rows; the top row holds the weekday initials and the other
// six the cells of CalendarCells. It keeps no date of its own but reads and changes
// g_calendar.shown.
class CalendarGridWidget : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    const CalendarDate shown = g_calendar.shown;
    // A month of 0 means that no date has been set yet, so there is nothing to paint.
    if (shown.month < 1) return;
    QPixmap bitmap(size() + QSize(2, 2));
    bitmap.fill(palette().color(QPalette::Button));
    QPainter p(&bitmap);
    p.setFont(font());
    const int w = width() / 7, h = height() / 7;
    const QColor text = palette().color(QPalette::ButtonText);
    for (int column = 0; column < 7; ++column) {
      p.setPen(column == 0 || column == 6 ? QColor(255, 0, 0) : text);
      const QString initial = column < static_cast<int>(g_calendar.weekdays.size())
                                  ? QString(QChar::fromLatin1(g_calendar.weekdays[static_cast<std::size_t>(column)]))
                                  : QString();
      p.drawText(QRect(column * w, 0, w, h), Qt::AlignRight | Qt::AlignVCenter, initial);
    }
    const std::array<CalendarCell, 42> cells = CalendarCells(shown.year, shown.month);
    for (int i = 0; i < 42; ++i) {
      // Cell 9, for example, is in column 2 of row 2, as row 0 belongs to the initials.
      const QRect cell((i % 7) * w, (i / 7 + 1) * h, w, h);
      const CalendarCell& c = cells[static_cast<std::size_t>(i)];
      p.setPen(c.monthOffset == 0 ? text : QColor(128, 128, 128));
      p.drawText(cell, Qt::AlignRight | Qt::AlignVCenter, QString::number(c.day));
      if (c.monthOffset == 0 && c.day == shown.day) {
        const QRect frame(QPoint(cell.left() + 7, cell.top()), QPoint(cell.right() + 2, cell.bottom() - 4));
        p.setPen(QColor(128, 128, 128));
        p.drawLine(frame.topLeft(), frame.topRight());
        p.drawLine(frame.topLeft(), frame.bottomLeft());
        p.setPen(Qt::white);
        p.drawLine(frame.bottomLeft(), frame.bottomRight());
        p.drawLine(frame.topRight(), frame.bottomRight());
        p.setPen(QColor(192, 192, 192));
        p.drawRect(frame.adjusted(1, 1, -1, -1));
      }
    }
    // The painter must be finished with the pixmap before it is copied to the widget.
    p.end();
    QPainter(this).drawPixmap(0, 0, bitmap);
  }

  void mousePressEvent(QMouseEvent* e) override { HitTest(e->position().toPoint(), true); }
  void mouseReleaseEvent(QMouseEvent* e) override { HitTest(e->position().toPoint(), false); }

 private:
  // Pressing on a day of the shown month only marks it; releasing there chooses it and closes the
  // calendar. On a grey day the press does nothing, and the release turns to that month and marks
  // the day without choosing it.
  void HitTest(QPoint at, bool buttonDown) {
    CalendarDate& shown = g_calendar.shown;
    const int w = width() / 7, h = height() / 7;
    if (w <= 0 || h <= 0) return;
    // Hit cells lie 5 pixels right of where they are painted.
    const int column = (at.x() - 5) / w - (at.x() < 5 ? 1 : 0);
    // The row of initials comes out as -1 and is refused below.
    const int row = at.y() / h - 1;
    if (column < 0 || column > 6 || row < 0 || row > 5) return;
    const CalendarCell c = CalendarCells(shown.year, shown.month)[static_cast<std::size_t>(row * 7 + column)];
    if (c.monthOffset == 0) {
      shown.day = c.day;
      if (buttonDown) RefreshCalendar();
      else ChooseCalendarDate();
      return;
    }
    if (buttonDown) return;
    StepDateByKey(&shown, c.monthOffset > 0 ? VK_NEXT : VK_PRIOR, false);
    // Set after the step, so that the clicked cell decides the day, whatever the step made of it.
    shown.day = c.day;
    RefreshCalendar();
  }
};

// Closes the calendar when the user activates another window while it may close
// itself; keeps the help context while it is active.
class CalendarActivationWatch : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // A repeated activation must not push a second context, since only one is popped.
    if (e->type() == QEvent::WindowActivate && !g_calendar.helpPushed) {
      PushHelpContext(kHelpCalendar);
      g_calendar.helpPushed = true;
    } else if (e->type() == QEvent::WindowDeactivate) {
      if (g_calendar.helpPushed) PopHelpContext();
      g_calendar.helpPushed = false;
      if (g_calendar.autoClose && g_calendar.window) {
        // Cleared before posting, so further deactivations while the window is going do not post
        // another close.
        g_calendar.autoClose = false;
        PostMessage(g_calendar.window, WM_CLOSE);
        if (g_calendar.fieldOnScreen) SetFocus(g_calendar.field);
      }
    }
    return QObject::eventFilter(watched, e);
  }
};

LRESULT CalendarKeyHook(HWND window, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_KEYDOWN || message == WM_KEYUP) {
    if (message == WM_KEYUP) {
      // A key is acted on once: its release is swallowed when the press was seen here. A release
      // without a seen press falls through and is treated like a press.
      if (g_calendar.keyDownSeen) {
        g_calendar.keyDownSeen = false;
        return 1;
      }
    } else {
      g_calendar.keyDownSeen = true;
    }
    const int key = static_cast<int>(wParam);
    if (key == VK_ESCAPE) {
      PostMessage(g_calendar.window, WM_CLOSE);
      return 1;
    }
    // Apart from Escape, the keys below act only while the grid has the focus; the combos keep
    // their own use of arrows and Return.
    if (GetFocus().widget() != Grid()) return 0;
    if (key == VK_RETURN) {
      ChooseCalendarDate();
      return 0;
    }
    if (key == VK_F1 && !KeyDown(VK_CONTROL) && !KeyDown(VK_SHIFT)) {
      PostHelpCommand();
      return 1;
    }
    if (StepCalendarByKey(&g_calendar.shown, key, KeyDown(VK_CONTROL))) {
      RefreshCalendar();
      return 1;
    }
    return 0;
  }
  // A system key message for an arrow means that Alt is held: Alt+Up or Alt+Down on the grid
  // chooses the shown date.
  if (message == WM_SYSKEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && !KeyDown(VK_SHIFT) &&
      !KeyDown(VK_CONTROL) && GetFocus().widget() == Grid()) {
    ChooseCalendarDate();
    return 1;
  }
  (void)window;
  return 0;
}

INT_PTR CalendarDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      g_calendar.window = window;
      // Must precede FillCalendarCombos, which builds the list of years around the shown one.
      g_calendar.shown = GetTodayDate();
      g_calendar.alarmHold.emplace();
      FillCalendarCombos();
      QWidget* w = window.widget();
      QWidget* f = g_calendar.field.widget();
      if (w && f) {
        const QRect field(f->mapToGlobal(QPoint(0, 0)), f->size());
        const QScreen* screen = f->screen() ? f->screen() : QApplication::primaryScreen();
        const int screenBottom = screen ? screen->availableGeometry().bottom() : INT32_MAX;
        QRect place(field.left(), field.bottom(), w->width(), w->height());
        // Moves the calendar above the field when it would not fit below. With the field's bottom
        // at 900, a height of 200 and the screen's bottom at 1079, 900 + 199 = 1099 is too far, so
        // it ends just above the field's top.
        if (field.bottom() + w->height() - 1 >= screenBottom) place.moveBottom(field.top() - 1);
        w->setGeometry(place);
      }
      // The watch is a child of the window and is deleted with it.
      w->installEventFilter(new CalendarActivationWatch(w));
      // Tied to the widget's destruction, so the cleanup runs whichever way the window is closed.
      QObject::connect(w, &QObject::destroyed, [] { ForgetCalendar(); });
      RefreshCalendar();
      SetCursor(nullptr);
      return 1;
    }
    case WM_COMMAND:
      if ((LOWORD(wParam) == kCalendarMonthCombo || LOWORD(wParam) == kCalendarYearCombo) &&
          HIWORD(wParam) == CBN_SELCHANGE) {
        OnCalendarComboChanged();
        return 1;
      }
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        PostMessage(window, WM_CLOSE);
        return 1;
      }
      break;
    case WM_CLOSE:
      if (g_calendar.screen) {
        const PVSCREEN screen = g_calendar.screen;
        // Cleared before the screen is ended, so another close arriving meanwhile finds nothing
        // left to end.
        g_calendar.screen = 0;
        PvEndScreen(screen, 0);
      }
      return 1;
    default: break;
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

// Six weeks are enough for any month: at most 6 leading days and 31 of its own make 37 of the 42
// cells.
std::array<CalendarCell, 42> CalendarCells(int year, int month) {
  std::array<CalendarCell, 42> cells{};
  const int lead = DayOfWeek(year, month, 1);
  int previousMonth = month - 1, previousYear = year;
  if (previousMonth < 1) {
    previousMonth = 12;
    --previousYear;
  }
  const int previousLength = DaysInMonth(previousMonth, previousYear);
  const int length = DaysInMonth(month, year);
  for (int i = 0; i < 42; ++i) {
    // With lead 3 and a previous month of 31 days, cells 0 to 2 get 29, 30 and 31. If the month
    // itself has 30 days, cell 33 is the 1st of the next.
    if (i < lead) cells[static_cast<std::size_t>(i)] = {previousLength - lead + 1 + i, -1};
    else if (i < lead + length) cells[static_cast<std::size_t>(i)] = {i - lead + 1, 0};
    else cells[static_cast<std::size_t>(i)] = {i - lead - length + 1, 1};
  }
  return cells;
}

// Answers false and leaves the date alone for keys it does not use, so the key hook knows whether
// to repaint.
bool StepCalendarByKey(CalendarDate* shown, int key, bool ctrlDown) {
  switch (key) {
    case VK_LEFT:
    case VK_BACK: AddDaysToCalendarDate(shown, -1); break;
    case VK_RIGHT: AddDaysToCalendarDate(shown, 1); break;
    case VK_UP: AddDaysToCalendarDate(shown, -7); break;
    case VK_DOWN: AddDaysToCalendarDate(shown, 7); break;
    case VK_HOME: shown->day = 1; break;
    case VK_END: shown->day = DaysInMonth(shown->month, shown->year); break;
    case VK_PRIOR:
    case VK_NEXT: StepDateByKey(shown, key, ctrlDown); break;
    default: return false;
  }
  shown->year = std::clamp(shown->year, 1, 9999);
  return true;
}

void RegisterCalendarGridClass() {
  if (IsControlClassRegistered(kCalendarGridClass)) return;
  RegisterControlClass(kCalendarGridClass, [](QWidget* parent, const DialogControl&) -> QWidget* {
    return new CalendarGridWidget(parent);
  });
}

int OpenCalendarDropDown(HWND owner, PVSCREEN screen, HWND field, LPARAM, int useToday, HWND dialog) {
  // Comes first because the lines below overwrite the state that an open calendar still uses.
  CloseCalendarDropDown();
  g_calendar.field = field;
  g_calendar.fieldOnScreen = screen != 0;
  g_calendar.dialog = screen ? PvGetScreenWindow(screen) : dialog;
  if (screen && !FindFieldTag(PvGetFieldTag(screen, GetDlgCtrlID(field)), "@CALFIELD")) return 0;
  g_calendar.autoClose = true;
  const std::string text = GetWindowText(field).substr(0, 24);
  CalendarDate date{-1, -1, -1};
  // The parsed date serves only as a check: text that is empty or no date is replaced by today's
  // date or cleared, depending on `useToday`.
  if (text.empty() || ParseDateText(text.c_str(), &date.year, &date.month, &date.day) != 0) {
    if (useToday) SetWindowText(field, DateText(GetTodayDate(), kDateLongForm | kDateKeepFullYear));
    else SetWindowText(field, "");
  }
  // The grid's class has to be known before PvLoadScreen creates the dialog's controls.
  RegisterCalendarGridClass();
  const std::string initials = GetText(1969);
  // Fewer than seven initials would leave columns without one, so a short text gives way to the
  // default.
  g_calendar.weekdays = initials.size() >= 7 ? initials.substr(0, 7) : "SMTWTFS";
  g_calendar.keyDownSeen = false;
  const PVSCREEN calendar = PvLoadScreen(nullptr, kCalendarDialog, owner, &CalendarDialogProc);
  if (!calendar) return 0;
  g_calendar.screen = calendar;
  PvSetHook(calendar, &CalendarKeyHook);
  ShowFieldStatusText(GetText(954));
  const HWND window = PvShowModeless(calendar);
  if (!window) {
    ReportDialogCreateFailure();
    // The screen is already loaded at this point and still has to be ended.
    CloseCalendarDropDown();
    return 0;
  }
  // With the focus on the grid, the key hook acts on arrows and Return at once.
  if (QWidget* grid = Grid()) grid->setFocus(Qt::OtherFocusReason);
  ShowWindow(window, true);
  return 1;
}

int IsInCalendarDropDown(HWND field, HWND window) {
  QWidget* calendar = g_calendar.window.widget();
  QWidget* w = window.widget();
  // A window counts as inside only for the field that the calendar was opened for; with no
  // calendar up the answer is 0.
  if (!calendar || !w || g_calendar.field != field) return 0;
  return w == calendar || calendar->isAncestorOf(w) ? 1 : 0;
}

HWND GetCalendarWindow() { return g_calendar.window; }

CalendarDate GetCalendarShownDate() { return g_calendar.shown; }

// Ends the screen directly instead of posting a close, so OpenCalendarDropDown can reuse the state
// right after. Without a screen it does nothing.
void CloseCalendarDropDown() {
  if (!g_calendar.screen) return;
  const PVSCREEN screen = g_calendar.screen;
  g_calendar.screen = 0;
  PvEndScreen(screen, 0);
}
