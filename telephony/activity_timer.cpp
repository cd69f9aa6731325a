#include "telephony/activity_timer.h"

#include <cstring>
#include <string>

#include "addressbook/windows/note_rows.h"
#include "core/error_report.h"
#include "core/event_sounds.h"
#include "core/text_store.h"
#include "core/tool_windows.h"
#include "data/record_heads.h"
#include "data/user_file_record.h"
#include "framework/window_table.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/timers.h"
#include "platform/ui/window_messages.h"
#include "tasks/hotlist_rows.h"
#include "telephony/activity_notes.h"

namespace {

constexpr int kScreen = 200;
constexpr int kStartText = 638;
constexpr int kStopText = 639;
constexpr int kIdleCaptionText = 641;
constexpr int kPauseText = 5914;
constexpr int kResumeText = 5915;
constexpr int kHoursCaptionText = 4042;
constexpr int kMinutesCaptionText = 4043;
constexpr std::uint16_t kTimerNoteModeOffset = 990;
constexpr std::uintptr_t kTickTimer = 1;
constexpr unsigned kTickMs = 500;

struct TimerState {
  PVSCREEN screen = 0;
  HWND window;
  EntryKey entry{};
  std::string entryName;
  CallClock clock;
  TimerNotePositions notes;
};
TimerState timer;

int TimerNoteMode() {
  std::int16_t mode = 0;
  std::memcpy(&mode, UserRecordBuffer.bytes + kTimerNoteModeOffset, sizeof mode);
  return mode >= 0 && mode <= 3 ? mode : 0;
}

std::string EntryId() {
  return std::string(timer.entry.IDentification, strnlen(timer.entry.IDentification, sizeof timer.entry.IDentification));
}

// The current row of the current-entry list; false without one.
bool LoadCurrentEntry() {
  const ItemNode* node = GetCurrentEntryItem();
  if (!node || !node->data) return false;
  // Every entry row starts with the entry's id and contact number.
  std::memcpy(timer.entry.IDentification, node->data, sizeof timer.entry.IDentification);
  std::memcpy(&timer.entry.Contact_Number, static_cast<const char*>(node->data) + 24, 2);
  if (!timer.entry.IDentification[0]) return false;
  EntryDisplayNames names;
  GetEntryDisplayNamesKeepingPlace(timer.entry, &names);
  timer.entryName = names.name;
  return true;
}

void UpdateCaption() {
  if (!timer.screen) return;
  if (!timer.clock.Running()) {
    PvSetScreenTitle(timer.screen, GetText(kIdleCaptionText));
    return;
  }
  PvSetScreenTitle(timer.screen, ClockCaption(timer.clock.Elapsed(), kHoursCaptionText, kMinutesCaptionText));
}

void EnableClockButtons(bool on) {
  for (int id : {kTimerPauseButton, kTimerRestartButton})
    if (HWND button = GetDlgItem(timer.window, id)) EnableWindow(button, on);
}

void Start() {
  if (timer.clock.Running()) return;
  SetDlgItemText(timer.window, kTimerStartButton, GetText(kStopText));
  timer.clock.Start();
  const bool mayAdd = (NotesRights() & kNotesRightAdd) != 0;
  timer.notes = WriteTimerNotes(TimerNoteMode(), mayAdd, EntryId().c_str(), timer.entry.Contact_Number,
                                timer.entryName, GetDlgItemText(timer.window, kTimerSubjectField));
  EnableClockButtons(true);
  UpdateCaption();
}

void Stop() {
  SetDlgItemText(timer.window, kTimerStartButton, GetText(kStartText));
  SetDlgItemText(timer.window, kTimerPauseButton, GetText(kPauseText));
  FinishTimerNotes(timer.notes, EntryId().c_str(), timer.entry.Contact_Number,
                   GetDlgItemText(timer.window, kTimerSubjectField), timer.clock.Elapsed());
  timer.clock.Stop();
  EnableClockButtons(false);
  UpdateCaption();
}

void Close() {
  const PVSCREEN screen = timer.screen;
  if (timer.window) KillTimer(timer.window, kTickTimer);
  // A running activity's note stays as it was written at the start.
  timer = TimerState{};
  ActivityTimer = HWND();
  if (screen) PvEndScreen(screen, 0);
}

LRESULT TimerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      timer.window = window;
      SetDlgItemText(window, kTimerEntryNameField, timer.entryName);
      // Following the list's entries comes with the list's own scrolling.
      for (int id : {103, 104})
        if (HWND button = GetDlgItem(window, id)) EnableWindow(button, false);
      EnableClockButtons(false);
      SetTimer(window, kTickTimer, kTickMs);
      return 1;
    case WM_TIMER:
      if (wParam == kTickTimer) UpdateCaption();
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kTimerStartButton:
          if (timer.clock.Running()) Stop();
          else Start();
          return 1;
        case kTimerPauseButton:
          if (timer.clock.Paused()) {
            timer.clock.Resume();
            SetDlgItemText(window, kTimerPauseButton, GetText(kPauseText));
          } else {
            timer.clock.Pause();
            SetDlgItemText(window, kTimerPauseButton, GetText(kResumeText));
          }
          UpdateCaption();
          return 1;
        case kTimerRestartButton:
          timer.clock.Restart();
          SetDlgItemText(window, kTimerPauseButton, GetText(kPauseText));
          UpdateCaption();
          return 1;
        case kTimerCloseButton:
        case IDCANCEL:
          Close();
          return 1;
        default: break;
      }
      break;
    case WM_CLOSE:
      Close();
      return 1;
    default: break;
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

bool IsActivityTimerRunning() { return timer.clock.Running(); }
const CallClock& ActivityTimerClock() { return timer.clock; }

void ActivityTimerNotePositions(std::uint32_t* entryNote, std::uint32_t* personalNote) {
  if (entryNote) *entryNote = timer.notes.entry;
  if (personalNote) *personalNote = timer.notes.personal;
}

HWND ShowActivityTimer(HWND owner, bool startAtOnce) {
  if (timer.screen && timer.window) {
    ShowWindow(timer.window, true);
    SetForegroundWindow(timer.window);
    if (startAtOnce) Start();
    return timer.window;
  }
  timer = TimerState{};
  if (!LoadCurrentEntry()) {
    PlayEventSound(kSoundActionNotAllowed);
    timer = TimerState{};
    return HWND();
  }
  timer.screen = PvLoadScreen(nullptr, kScreen, owner, &TimerProc);
  if (!timer.screen) {
    timer = TimerState{};
    ReportDialogCreateFailure();
    return HWND();
  }
  UpdateCaption();
  if (!PvShowModeless(timer.screen)) {
    ReportDialogCreateFailure();
    Close();
    return HWND();
  }
  ActivityTimer = timer.window;
  if (startAtOnce) Start();
  return timer.window;
}
