/*
 * Runs the activity timer, a single modeless window whose whole state is the static `timer`.
 * ShowActivityTimer takes the current entry and opens the window, or brings back the open one;
 * TimerProc then turns buttons, ticks and messages into calls of the helpers. Start runs the clock
 * and writes the notes, and Stop completes them with the subject and the elapsed time. While the
 * clock runs the entry stays fixed, so the notes are finished for the entry they were started on.
 */
#include "telephony/activity_timer.h"

#include <cstring>
#include <string>

#include "addressbook/windows/note_rows.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/event_sounds.h"
#include "core/text_store.h"
#include "core/tool_windows.h"
#include "data/record_heads.h"
#include "data/user_file_record.h"
#include "framework/entry_row_head.h"
#include "framework/window_table.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/timers.h"
#include "platform/ui/window_messages.h"
#include "tasks/hotlist_rows.h"
#include "framework/base_view.h"
#include "platform/ui/window_geometry.h"
#include "telephony/activity_notes.h"
#include "telephony/bar_form.h"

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
constexpr int kPreviousButton = 103;
constexpr int kNextButton = 104;
constexpr UINT kFollowCurrentEntry = 1030;
constexpr unsigned kTickMs = 500;

// Assigning TimerState{} is the reset; a zero screen and a null window then mean that no timer is
// open.
struct TimerState {
  PVSCREEN screen = 0;
  HWND window;
  EntryKey entry{};
  std::string entryName;
  CallClock clock;
  TimerNotePositions notes;
  BarForm bar;
};
TimerState timer;

// The mode is copied out of the raw user record as a signed 16-bit number; a value outside 0 to 3,
// such as -1 or 7, counts as 0, no notes.
int TimerNoteMode() {
  std::int16_t mode = 0;
  std::memcpy(&mode, UserRecordBuffer.bytes + kTimerNoteModeOffset, sizeof mode);
  return mode >= 0 && mode <= 3 ? mode : 0;
}

// The id may fill its array without a closing zero, so its length is bounded by the array.
std::string EntryId() {
  return std::string(timer.entry.IDentification, strnlen(timer.entry.IDentification, sizeof timer.entry.IDentification));
}

// The current row of the current-entry list; false without one.
bool LoadCurrentEntry() {
  const ItemNode* node = GetCurrentEntryItem();
  if (!node || !node->data) return false;
  std::memcpy(timer.entry.IDentification, RowEntryId(node->data).c_str(), sizeof timer.entry.IDentification);
  timer.entry.Contact_Number = RowContactNumber(node->data);
  // A row with an empty id counts as no entry.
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

// Previous and next walk the current-entry list while the timer is idle.
void EnableEntryButtons() {
  const ItemNode* node = GetCurrentEntryItem();
  const bool idle = !timer.clock.Running();
  // On the first row of several, `previous` is null, so an idle timer enables only the next
  // button; a running one disables both.
  const bool enable[] = {idle && node && node->previous, idle && node && node->next};
  for (int i = 0; i < 2; ++i) {
    const HWND button = GetDlgItem(timer.window, i == 0 ? kPreviousButton : kNextButton);
    if (!button) continue;
    EnableWindow(button, enable[i]);
    // Walking onto the last row disables the next button just pressed; the focus goes to the start
    // button so that it does not stay on a disabled one.
    if (!enable[i] && GetFocus() == button) SetFocus(GetDlgItem(timer.window, kTimerStartButton));
  }
}

void ShowEntry() { SetDlgItemText(timer.window, kTimerEntryNameField, timer.entryName); }

// A new current entry becomes the timer's while no activity runs.
void FollowCurrentEntry() {
  if (timer.clock.Running()) return;
  const ItemNode* node = GetCurrentEntryItem();
  if (node && node->data) {
    // Both parts of the key count: the same id with another contact number is a different entry.
    if (CompareRowEntryId(node->data, EntryId().c_str()) != 0 || RowContactNumber(node->data) != timer.entry.Contact_Number) {
      if (LoadCurrentEntry()) ShowEntry();
    }
  }
  // Done even when the entry is unchanged, because its neighbours in the list may have changed.
  EnableEntryButtons();
}

void WalkList(int code) {
  // The list moves first, as LoadCurrentEntry reads whichever row is current afterwards.
  ScrollCurrentEntryList(timer.window, code);
  if (LoadCurrentEntry()) ShowEntry();
  EnableEntryButtons();
}

void Start() {
  // ShowActivityTimer can ask for a start while an activity runs; going on would write new notes
  // and lose the positions of the first ones.
  if (timer.clock.Running()) return;
  SetDlgItemText(timer.window, kTimerStartButton, GetText(kStopText));
  // The clock starts before the buttons and the caption are updated, since both depend on
  // Running().
  timer.clock.Start();
  const bool mayAdd = (NotesRights() & kNotesRightAdd) != 0;
  // The subject is read as it stands now; Stop reads the field again, so a subject typed meanwhile
  // reaches the finished notes.
  timer.notes = WriteTimerNotes(TimerNoteMode(), mayAdd, EntryId().c_str(), timer.entry.Contact_Number,
                                timer.entryName, GetDlgItemText(timer.window, kTimerSubjectField));
  EnableClockButtons(true);
  EnableEntryButtons();
  UpdateCaption();
  ShrinkToBar(timer.window, timer.bar, true);
}

void Stop() {
  SetDlgItemText(timer.window, kTimerStartButton, GetText(kStartText));
  // The activity may be stopped while paused, when this button carries the resume text.
  SetDlgItemText(timer.window, kTimerPauseButton, GetText(kPauseText));
  // Elapsed() is read before the clock is stopped, and the entry buttons are enabled only after
  // that, once Running() is false.
  FinishTimerNotes(timer.notes, EntryId().c_str(), timer.entry.Contact_Number,
                   GetDlgItemText(timer.window, kTimerSubjectField), timer.clock.Elapsed());
  timer.clock.Stop();
  EnableClockButtons(false);
  EnableEntryButtons();
  UpdateCaption();
}

void Close() {
  // Kept aside because the reset below clears it. The state is emptied before the screen ends, so
  // a further Close during that finds nothing to end.
  const PVSCREEN screen = timer.screen;
  // Needs the window handle, so it comes before the reset.
  if (timer.window) KillTimer(timer.window, kTickTimer);
  // A running activity's note stays as it was written at the start.
  timer = TimerState{};
  ActivityTimer = HWND();
  if (screen) PvEndScreen(screen, 0);
}

LRESULT TimerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // Set first, because the helpers called below find their controls through timer.window.
      timer.window = window;
      SetDlgItemText(window, kTimerEntryNameField, timer.entryName);
      EnableEntryButtons();
      EnableClockButtons(false);
      SetTimer(window, kTickTimer, kTickMs);
      return 1;
    case WM_TIMER:
      if (wParam == kTickTimer) UpdateCaption();
      return 0;
    case kFollowCurrentEntry:
      FollowCurrentEntry();
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are used by the system: 0xF022 masked gives 0xF020,
      // SC_MINIMIZE.
      if ((wParam & 0xFFF0) == SC_MINIMIZE) {
        // Minimizing shrinks the window to its bar; returning here keeps the default handling from
        // also running.
        ShrinkToBar(window, timer.bar, true);
        return 1;
      }
      if ((wParam & 0xFFF0) == SC_MAXIMIZE) {
        RestoreFromBar(window, timer.bar);
        return 1;
      }
      break;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kPreviousButton: WalkList(SB_LINEUP); return 1;
        case kNextButton: WalkList(SB_LINEDOWN); return 1;
        case kTimerStartButton:
          if (timer.clock.Running()) Stop();
          else Start();
          return 1;
        case kTimerPauseButton:
          // One button does both, and its label names what the next press will do.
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
          // Only the clock and the label change: the notes from Start keep their positions and are
          // the ones Stop completes.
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
  // Either pointer may be null when the caller wants just the other position; 0 means that no such
  // note is held.
  if (entryNote) *entryNote = timer.notes.entry;
  if (personalNote) *personalNote = timer.notes.personal;
}

HWND ShowActivityTimer(HWND owner, bool startAtOnce) {
  // An open timer keeps its entry and clock and is only brought forward.
  if (timer.screen && timer.window) {
    RestoreFromBar(timer.window, timer.bar);
    ShowWindow(timer.window, true);
    SetForegroundWindow(timer.window);
    if (startAtOnce) Start();
    return timer.window;
  }
  timer = TimerState{};
  if (!LoadCurrentEntry()) {
    PlayEventSound(kSoundActionNotAllowed);
    // LoadCurrentEntry may have filled part of the entry before failing, so the state is emptied
    // again.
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
    // Here a screen has been loaded and must be ended, unlike the load failure above, where a
    // reset is enough.
    Close();
    return HWND();
  }
  ActivityTimer = timer.window;
  // Comes last because Start reads the subject from the window and changes its buttons.
  if (startAtOnce) Start();
  return timer.window;
}
