/*
 * Keeps the program responsive during long work: the working code begins a busy or progress state,
 * calls a step function in its loop, stops when that returns non-zero, and ends the state. A begin
 * shuts the alarm gate, brackets a keystroke macro, disables the owner and normally puts up a
 * modeless dialog; the end undoes this. Steps handle the waiting messages, through which a click
 * on Cancel reaches WaitDialogProcedure and sets the flag that the step returns. Busy and progress
 * work each have a single shared state, so a loop must end its own before another begins.
 */
#include "core/busy_windows.h"

#include "core/alarm_check_gate.h"
#include "core/error_report.h"
#include "core/help_context.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "core/tool_windows.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/modal_bracket.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <string>

namespace {

inline constexpr int kBusyScreen = 100;
inline constexpr int kProgressScreen = 160;
inline constexpr int kFirstLineField = 102;
inline constexpr int kProgressTitleField = 102;
inline constexpr int kProgressBarField = 104;
inline constexpr int kProgressStatusField = 105;
inline constexpr uint16_t kHelpProgress = 51329;
inline constexpr int kFullBarPauseMs = 500;

// ---- Wait cursor ----

struct {
  // A flag, not a count: however often the cursor was switched on, the first WaitCursorOff puts
  // the previous one back.
  bool up = false;
  HCURSOR previous = nullptr;
} waitCursor;

// ---- Busy state ----

struct BusyState {
  // Stays 0, like the window, for busy kind 3, which has the callback and the message handling but
  // no dialog.
  PVSCREEN screen = 0;
  HWND window;
  bool savedAlarm = true;
  int cancel = 1;  // set at program start: nothing is running that could go on
  BusyCallback callback;
  int32_t period = 0;
  int32_t stepCounter = 0;
  int32_t stepNumber = 0;
  HWND listWindow;
  // Outlives a begin and its end. It is read when a busy window is created, so changing it does
  // not show or hide one that is already up.
  bool showing = true;
  bool begun = false;  // between a begin and its end
};
BusyState busy;

struct ProgressState {
  PVSCREEN screen = 0;
  HWND window;
  bool savedAlarm = true;
  bool bracketed = false;  // a keystroke macro waits while the dialog is up
  int cancel = 0;
  uint32_t range = 0;
  uint32_t position = 0;
};
ProgressState progress;

// Null means DelayMilliseconds; another function here replaces the real wait at the end of a
// progress dialog.
ProgressPause progressPause = nullptr;

// A keystroke macro being recorded or played waits while a busy window or a
// progress dialog is up, as around a message box.
void MacroBracket(bool entering) {
  if (ModalBracket bracket = GetModalBracket()) bracket(entering);
}

void CentreOnScreen(HWND dialog) {
  QWidget* w = dialog.widget();
  if (!w) return;
  const QScreen* s = w->screen() ? w->screen() : QApplication::primaryScreen();
  if (s) w->move(s->availableGeometry().center() - QPoint(w->width() / 2, w->height() / 2));
}

// Hands every message a callback of code 2 for the list window while messages
// are handled: input and posted messages to that window count, painting and Qt's
// own bookkeeping do not.
class ListMessageWatch : public QObject {
 public:
  ListMessageWatch(HWND list, int32_t value) : list_(list), value_(value) {
    if (list_.widget() && busy.callback) list_.widget()->installEventFilter(this);
  }
  ~ListMessageWatch() override {
    if (list_.widget()) list_.widget()->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == list_.widget() && (event->spontaneous() || event->type() >= QEvent::User) &&
        busy.callback)
      busy.callback(kBusyListMessage, list_, value_);
    // False lets the event go on to the list: the watch observes and never swallows anything.
    return false;
  }

 private:
  HWND list_;
  int32_t value_;
};

// Once cancelled, no more messages are handled and the flag comes straight back. Otherwise the
// flag is read after the pump, so a Cancel click handled in this very call already stops the
// caller's loop. The watch lives only as long as the pump.
int PumpForBusy(HWND list, int32_t value) {
  if (busy.cancel) return busy.cancel;
  ListMessageWatch watch(list, value);
  PumpWaitingMessages();
  return busy.cancel;
}

void BeginBusyState(HWND owner, BusyCallback callback, int32_t period) {
  // A second busy window replaces the first: the old one would stay on the screen
  // with nobody left to end it.
  DestroyWaitScreen(busy.screen, busy.window);
  // Replacing a begun state keeps the gate as it was before the first begin, or
  // the alarm check would stay off for good after the end.
  if (!busy.begun) {
    busy.savedAlarm = AlarmCheckEnabled;
    MacroBracket(true);
  }
  busy.begun = true;
  AlarmCheckEnabled = false;
  busy.cancel = 0;
  busy.callback = std::move(callback);
  busy.period = period;
  busy.stepCounter = 0;
  busy.stepNumber = 0;
  if (IsWindow(owner)) EnableWindow(owner, false);
}

// The common end of the busy state. The callback gets its end code first, while the owner is still
// disabled and the window still up. The owner must be the one given at the begin, or the window
// disabled there stays disabled.
void CloseBusy(HWND owner, bool callBack, bool enableFrame) {
  if (callBack && busy.callback) busy.callback(kBusyEnd, owner, busy.stepNumber);
  if (enableFrame && IsWindow(GetMainFrameWindow())) EnableWindow(GetMainFrameWindow(), true);
  if (IsWindow(owner)) EnableWindow(owner, true);
  DestroyWaitScreen(busy.screen, busy.window);
  // An end without a begin, or a second end, must not write an old value into the gate or close a
  // macro bracket that was never opened.
  if (busy.begun) {
    AlarmCheckEnabled = busy.savedAlarm;
    MacroBracket(false);
  }
  busy.begun = false;
  // Without a list window ForwardBusyListMessage passes nothing on, although the callback itself
  // stays stored until the next begin.
  busy.listWindow = HWND();
}

void InitialiseBusy(HWND dialog, intptr_t initParam) {
  // Points at the local array in CreateBusyWindow, so it may be read only while that function is
  // running. The three texts go to fields 102 to 104.
  const auto* texts = reinterpret_cast<const int32_t*>(initParam);
  if (texts)
    for (int i = 0; i < 3; ++i) SetDlgItemText(dialog, kFirstLineField + i, GetText(texts[i]));
  if (!IsWindowVisible(GetMainFrameWindow())) ShowWindow(dialog, false);
}

void InitialiseProgress(HWND dialog, intptr_t) {
  if (!IsWindowVisible(GetMainFrameWindow())) ShowWindow(dialog, false);
}

// The dialog procedure writes Cancel straight into the state through this pointer. A help context
// of 0 means that none is pushed.
const WaitDialogKind kBusyDialog{&busy.cancel, 0, &InitialiseBusy};
const WaitDialogKind kProgressDialog{&progress.cancel, kHelpProgress, &InitialiseProgress};

// ---- Percentage bar ----

// Extra window values of a bar: range, position, last whole percentage painted,
// paints so far.
inline constexpr int kBarRange = 0;
inline constexpr int kBarPosition = 8;
inline constexpr int kBarPercent = 16;
inline constexpr int kBarPaints = 24;

uint32_t BarValue(HWND bar, int offset) { return static_cast<uint32_t>(GetWindowLongPtr(bar, offset)); }

// Rounds down, so 199 of 200 is still 99. The product is taken in 64 bits because position * 100
// no longer fits 32 bits from 42,949,673 on. A zero range gives 0 instead of a division by zero.
uint32_t WholePercent(uint32_t position, uint32_t range) {
  return range ? static_cast<uint32_t>(uint64_t{position} * 100 / range) : 0;
}

void Draw3DBorder(HDC dc, const RECT& r) {
  // Shadow at the top and left, highlight at the bottom and right: a sunken well.
  HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
  HBRUSH light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  // The highlight edges are filled after the shadow ones, so the top right and bottom left corner
  // pixels end up light.
  const RECT top{r.left, r.top, r.right, r.top + 1}, left{r.left, r.top, r.left + 1, r.bottom};
  const RECT bottom{r.left, r.bottom - 1, r.right, r.bottom}, right{r.right - 1, r.top, r.right, r.bottom};
  FillRect(dc, &top, shadow);
  FillRect(dc, &left, shadow);
  FillRect(dc, &bottom, light);
  FillRect(dc, &right, light);
  const RECT innerTop{r.left + 1, r.top + 1, r.right - 1, r.top + 2};
  FillRect(dc, &innerTop, face);
}

// Paints the bar as two parts side by side, the filled one and the rest, with the percentage
// centred over both.
void PaintBar(HWND bar) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(bar, &paint);
  if (!dc) return;
  uint32_t range = BarValue(bar, kBarRange), position = BarValue(bar, kBarPosition);
  // An unset range is painted as 0 of 1, which keeps the division for the filled width valid.
  if (range == 0) {
    range = 1;
    position = 0;
  }
  RECT client;
  GetClientRect(bar, &client);
  Draw3DBorder(dc, client);
  const HFONT font = reinterpret_cast<HFONT>(
      SendMessage(GetParent(bar), WM_GETFONT, 0, 0));
  HFONT oldFont = font ? SelectObject(dc, font) : nullptr;
  char text[16];
  std::snprintf(text, sizeof text, "%u%%", WholePercent(position, range));
  const int length = static_cast<int>(std::strlen(text));
  const RECT inner{client.left + 2, client.top + 2, client.right - 2, client.bottom - 2};
  // With an inner right edge of 202, position 50 of 100 ends the filled part at 101. Position 0
  // gives 2, the left edge, and so an empty part; a position beyond the range is cut off at the
  // inner right edge below.
  const int filledRight =
      std::max<int>(2, static_cast<int>(int64_t{inner.right} * position / range));
  const RECT filled{2, inner.top, std::min<int>(filledRight, inner.right), inner.bottom};
  const RECT rest{filled.right, inner.top, inner.right, inner.bottom};
  SIZE extent{}, xSize{};
  GetTextExtentPoint32(dc, text, length, &extent);
  GetTextExtentPoint32(dc, "X", 1, &xSize);
  const int x = inner.left + (inner.right - inner.left - extent.cx) / 2;
  const int y = inner.top + std::max<int>(1, (inner.bottom - inner.top - xSize.cy) / 2);
  SetBkMode(dc, OPAQUE);
  const struct {
    RECT part;
    int back, fore;
  } parts[] = {{filled, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT}, {rest, COLOR_WINDOW, COLOR_WINDOWTEXT}};
  // The same text is drawn at the same place for both parts, each time clipped to its own, so a
  // digit lying across the edge changes colour there. The opaque flag fills the background too, so
  // no separate fill is needed.
  for (const auto& p : parts) {
    if (p.part.right <= p.part.left) continue;
    SetBkColor(dc, GetSysColor(p.back));
    SetTextColor(dc, GetSysColor(p.fore));
    ExtTextOut(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &p.part, text, length, nullptr);
  }
  if (font) SelectObject(dc, oldFont);
  SetWindowLongPtr(bar, kBarPaints, GetWindowLongPtr(bar, kBarPaints) + 1);
  EndPaint(bar, &paint);
}

LRESULT PercentBarProcedure(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kPercentBarSetRange:
      // The new range is only stored; the bar repaints when a later position changes the whole
      // percentage.
      SetWindowLongPtr(bar, kBarRange, static_cast<uint32_t>(lParam));
      return 0;
    case kPercentBarSetPosition: {
      const uint32_t range = BarValue(bar, kBarRange);
      const uint32_t position = range ? static_cast<uint32_t>(lParam) : 0;
      SetWindowLongPtr(bar, kBarPosition, position);
      const uint32_t percent = WholePercent(position, range);
      // Painting only on a new whole percentage keeps frequent steps cheap: with a range of 1000,
      // positions 10 to 19 all give 1 and cause one paint. UpdateWindow then paints at once,
      // without waiting for the message loop.
      if (percent != BarValue(bar, kBarPercent)) {
        SetWindowLongPtr(bar, kBarPercent, percent);
        InvalidateRect(bar, nullptr, true);
        UpdateWindow(bar);
      }
      return 0;
    }
    case WM_PAINT: PaintBar(bar); return 0;
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(bar, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_WINDOW));
      return 1;
    }
    default: return DefWindowProc(bar, message, wParam, lParam);
  }
}

// Does nothing without a dialog, so progress work runs on when the dialog could not be created.
void SetBar(UINT message, uint32_t value) {
  if (progress.screen)
    SendMessage(PvGetFieldWindow(progress.screen, kProgressBarField), message, 0, static_cast<LPARAM>(value));
}

void CreateProgressDialog(HWND owner) {
  DestroyWaitScreen(progress.screen, progress.window);
  // Registered before the screen is loaded, so that a control of this class can be created with
  // it.
  RegisterPercentBarClass();
  progress.screen = PvLoadScreen(nullptr, kProgressScreen, owner, [](HWND d, UINT m, WPARAM w, LPARAM l) {
    return WaitDialogProcedure(kProgressDialog, d, m, w, l);
  });
  if (!progress.screen) return;
  progress.window = PvShowModeless(progress.screen);
  if (!progress.window) {
    ReportDialogCreateFailure();
    PvEndScreen(progress.screen, 0);
    progress.screen = 0;
  }
}

int BeginProgressState(HWND owner, bool disableFrame, uint32_t range, int32_t titleText) {
  progress.savedAlarm = AlarmCheckEnabled;
  AlarmCheckEnabled = false;
  progress.cancel = 0;
  if (!progress.bracketed) MacroBracket(true);
  progress.bracketed = true;
  if (IsWindow(owner)) EnableWindow(owner, false);
  if (disableFrame && IsWindow(GetMainFrameWindow())) EnableWindow(GetMainFrameWindow(), false);
  CreateProgressDialog(owner);
  // -1 keeps the title that the screen brings with it.
  if (titleText != -1 && progress.window)
    SetDlgItemText(progress.window, kProgressTitleField, GetText(titleText));
  progress.range = range;
  progress.position = 0;
  SetBar(kPercentBarSetRange, range);
  return 1;
}

}  // namespace

// ---- Wait cursor ----

void WaitCursorOn() {
  if (waitCursor.up) return;
  waitCursor.previous = SetCursor(LoadStandardCursor(IDC_WAIT));
  waitCursor.up = true;
  ShowCursor(true);
}

void WaitCursorOff() {
  if (!waitCursor.up) return;
  ShowCursor(false);
  SetCursor(waitCursor.previous);
  waitCursor.previous = nullptr;
  waitCursor.up = false;
}

// ---- Busy window ----

int BeginBusy(HWND owner, BusyCallback callback, int32_t period, int kind) {
  BeginBusyState(owner, std::move(callback), period);
  struct Lines {
    int32_t text[3];
    bool disablesFrame;
  };
  // Indexed by kind: the three text numbers and whether the main window is disabled as well.
  // Entries 0 and 3 are only placeholders, since both kinds return before the table is read.
  static const Lines kKinds[9] = {
      {{0, 0, 0}, false},          {{392, 393, 394}, true},   {{396, 401, 400}, true},
      {{0, 0, 0}, false},          {{398, 400, 401}, true},   {{401, 401, 401}, true},
      {{956, 401, 400}, true},     {{1145, 401, 401}, false}, {{1149, 401, 401}, false},
  };
  if (kind == 3) return 1;
  // The state has already begun here, so even after a result of 0 the caller has to end it, or the
  // owner stays disabled and the gate shut.
  if (kind < 1 || kind > 8) return 0;
  const Lines& lines = kKinds[kind];
  // Only EndBusy enables the main window again for its own sake; the other ends leave it alone
  // unless it is the owner.
  if (lines.disablesFrame && IsWindow(GetMainFrameWindow())) EnableWindow(GetMainFrameWindow(), false);
  return CreateBusyWindow(IsWindow(owner) ? owner : GetMainFrameWindow(), lines.text[0], lines.text[1],
                          lines.text[2]);
}

int StepBusy(HWND listWindow) {
  ++busy.stepNumber;
  busy.listWindow = listWindow;
  if (busy.callback) {
    // The counter is tested before it is raised, unlike in PollBusy: with a period of 2 and a
    // fresh state the callback comes at calls 4, 7 and 10.
    if (busy.stepCounter > busy.period) {
      busy.callback(kBusyStep, listWindow, busy.stepNumber);
      busy.stepCounter = 1;
    } else {
      ++busy.stepCounter;
    }
  }
  return PumpForBusy(listWindow, busy.stepNumber);
}

int PollBusy(HWND listWindow, int32_t value) {
  busy.listWindow = listWindow;
  // The counter is raised before the test: with a period of 2 and a fresh state the callback comes
  // at calls 3, 5 and 7. It gets the caller's value, and the step number stays as it is.
  if (busy.callback && ++busy.stepCounter > busy.period) {
    busy.callback(kBusyStep, listWindow, value);
    busy.stepCounter = 1;
  }
  return PumpForBusy(listWindow, value);
}

// Handles messages without counting a step and without a list watch.
int PumpBusyMessages() {
  if (!busy.cancel) PumpWaitingMessages();
  return busy.cancel;
}

void ForwardBusyListMessage(HWND window) {
  if (busy.callback && busy.listWindow && window == busy.listWindow)
    busy.callback(kBusyListMessage, window, 0);
}

void SetBusyText(int line, const char* text) {
  if (!busy.window) return;
  const int field = line >= 1 && line <= 4 ? kFirstLineField + line - 1 : line;
  SetDlgItemText(busy.window, field, text ? text : "");
}

// Returns the old count, as SetBusyPeriod does the old period, so a caller can put it back later.
int32_t SetBusyStepCount(int32_t count) { return std::exchange(busy.stepCounter, count); }
int32_t SetBusyPeriod(int32_t period) { return std::exchange(busy.period, period); }
HWND GetBusyWindow() { return IsWindow(busy.window) ? busy.window : HWND(); }
int BusyCancelled() { return busy.cancel; }

void EndBusy(HWND owner) { CloseBusy(owner, true, true); }
void EndBusyForWindow(HWND owner) { CloseBusy(owner, true, false); }
void CloseBusyWindow(HWND owner) { CloseBusy(owner, false, false); }
void DismissBusyWindow(HWND owner) { CloseBusy(owner, false, false); }

int CreateBusyWindow(HWND owner, int32_t text1, int32_t text2, int32_t text3) {
  const int32_t texts[3] = {text1, text2, text3};
  const PVSCREEN screen = PvLoadScreen(
      nullptr, kBusyScreen, owner,
      [](HWND d, UINT m, WPARAM w, LPARAM l) { return WaitDialogProcedure(kBusyDialog, d, m, w, l); },
      reinterpret_cast<LPARAM>(texts));
  if (!screen) return 0;
  // The run time hands the user value to whoever asks later; the lines are already set.
  PvSetUserData(screen, 0);
  const HWND window = PvShowModeless(screen);
  if (!window) {
    ReportDialogCreateFailure();
    PvEndScreen(screen, 0);
    return 0;
  }
  // Stored only after both calls succeeded, so a failure leaves no dead handle in the state.
  busy.screen = screen;
  busy.window = window;
  if (busy.showing) {
    ShowWindow(window, true);
    // With the focus on Cancel the keyboard can stop the work too.
    SetFocus(GetDlgItem(window, IDCANCEL));
  } else {
    ShowWindow(window, false);
  }
  return 1;
}

bool SetBusyWindowShowing(bool on) { return std::exchange(busy.showing, on); }

void PumpPendingMessages() { PumpWaitingMessages(); }

// ---- Progress dialog ----

int BeginProgress(HWND owner, bool disableFrame, uint32_t range) {
  return BeginProgressState(owner, disableFrame, range, -1);
}

int BeginProgressWithTitle(HWND owner, bool disableFrame, uint32_t range, int32_t titleText) {
  return BeginProgressState(owner, disableFrame, range, titleText);
}

int StepProgress(uint32_t position) {
  progress.position = position;
  SetBar(kPercentBarSetPosition, position);
  // After a cancel the bar still moves but messages are no longer handled.
  if (!progress.cancel) PumpWaitingMessages();
  return progress.cancel;
}

void ResetProgress(uint32_t range, int32_t text) {
  progress.range = range;
  progress.position = 0;
  SetBar(kPercentBarSetRange, range);
  SetBar(kPercentBarSetPosition, 0);
  if (text != -1) SetProgressText(GetText(text));
}

void SetProgressText(const char* text) {
  if (progress.window) SetDlgItemText(progress.window, kProgressStatusField, text ? text : "");
}

void EndProgress(HWND owner, bool enableFrame) {
  // Work that ran to its end shows a full bar for half a second; a cancelled one closes at once.
  if (!progress.cancel) {
    SetBar(kPercentBarSetPosition, progress.range);
    (progressPause ? progressPause : &DelayMilliseconds)(kFullBarPauseMs);
  }
  if (enableFrame && IsWindow(GetMainFrameWindow())) EnableWindow(GetMainFrameWindow(), true);
  if (IsWindow(owner)) EnableWindow(owner, true);
  DestroyWaitScreen(progress.screen, progress.window);
  AlarmCheckEnabled = progress.savedAlarm;
  progress.range = 0;
  progress.position = 0;
  if (progress.bracketed) MacroBracket(false);
  progress.bracketed = false;
}

HWND GetProgressWindow() { return IsWindow(progress.window) ? progress.window : HWND(); }
int ProgressCancelled() { return progress.cancel; }
void SetProgressPause(ProgressPause pause) { progressPause = pause; }

// ---- Percentage bar ----

void RegisterPercentBarClass() {
  WNDCLASS barClass;
  // Already registered, so every progress dialog can call this again.
  if (GetClassInfo(kPercentBarClass, &barClass)) return;
  barClass.lpfnWndProc = &PercentBarProcedure;
  // Room for four values of eight bytes at offsets 0, 8, 16 and 24; another value needs more.
  barClass.cbWndExtra = 32;
  barClass.lpszClassName = kPercentBarClass;
  RegisterClass(barClass);
}

int PercentBarPaintCount(HWND bar) { return static_cast<int>(GetWindowLongPtr(bar, kBarPaints)); }

// ---- Common dialog procedure ----

intptr_t WaitDialogProcedure(const WaitDialogKind& kind, HWND dialog, UINT message, uintptr_t wParam,
                             intptr_t lParam) {
  switch (message) {
    case WM_INITDIALOG:
      CentreOnScreen(dialog);
      if (kind.initialise) kind.initialise(dialog, lParam);
      return 1;
    case WM_COMMAND:
      // Cancel only sets the flag. The dialog stays up until the working code sees the flag in a
      // step's result and calls the matching end.
      if (LOWORD(wParam) == IDCANCEL) {
        *kind.cancelFlag = 1;
        return 1;
      }
      break;
    // Alt+F4 and the Close box: only Cancel ends a wait.
    case WM_CLOSE: return 1;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of a system command itself, so they are masked off before
      // comparing.
      if ((wParam & 0xFFF0) == SC_CLOSE) return 1;
      break;
    case WM_ACTIVATE:
      // The push on activation and the pop on deactivation must stay paired, so a kind without a
      // help context does neither.
      if (kind.helpContext) {
        if (LOWORD(wParam) != WA_INACTIVE)
          PushHelpContext(kind.helpContext);
        else
          PopHelpContext();
      }
      break;
    default: break;
  }
  return PvDefDialogProc(dialog, message, wParam, lParam);
}

void DestroyWaitScreen(intptr_t& screen, HWND& window) {
  const HWND w = window;
  // Ending the screen may already destroy the window, hence the IsWindow test on the copy.
  // Clearing both references makes a second call do nothing.
  if (screen) PvEndScreen(screen, 0);
  if (IsWindow(w)) DestroyWindow(w);
  screen = 0;
  window = HWND();
}
