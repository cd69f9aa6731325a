/*
 * Runs the caller-ID window on provider events, timer ticks and the user's commands.
 * CallerIdWindowEvent reads the caller and opens the window, or passes a line change to it as a
 * refresh command; FillList then looks up the entries and ShowLineStatus sets the text and the
 * clock. Tick logs the call and closes the window when the clock runs out. The window's data lives
 * in one WindowState, with the caller's text and the timeout beside it. CloseCallerIdWindow wipes
 * the state and the text, so whatever needs them, such as logging, must come before it.
 */
#include "telephony/caller_id_window.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "addressbook/list/address_book_files.h"
#include "addressbook/windows/entry_drops.h"
#include "addressbook/windows/note_rows.h"
#include "core/error_report.h"
#include "core/help_context.h"
#include "core/main_frame_seams.h"
#include "core/main_timer_tick.h"
#include "core/text_store.h"
#include "core/tool_windows.h"
#include "data/file_table.h"
#include "framework/data_window_operations.h"
#include "framework/entry_row_head.h"
#include "framework/framework_seams.h"
#include "framework/item_list.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_messages.h"
#include "telephony/caller_id.h"
#include "telephony/elapsed_clock.h"
#include "telephony/phone_dialer.h"
#include "telephony/telephony_providers.h"

namespace {

constexpr int kScreen = 225;
constexpr int kLineInfoBox = 106;
constexpr int kLineInfoText = 107;
constexpr int kNoEntryText = 1663;
constexpr int kRingingText = 1666;
constexpr int kConnectedText = 1667;
constexpr int kAnsweredText = 1668;
constexpr int kEndedText = 1669;
constexpr int kHelpContext = 51342;
constexpr int kLongTimeout = 45;
constexpr int kShortTimeout = 5;
constexpr int kLineTakenOnTelephone = 4;
constexpr UINT kDialerNotice = 1055;
constexpr UINT kAnsweredCall = 1064;
constexpr unsigned kPhoneLogAlertRight = 0x1;
constexpr std::size_t kCallerBufferSize = 110;

// A screen other than 0 means the window is open. The rows stand in the order they were added to
// the list box, so a list index is also a row index. A clockStart of 0 means the clock is stopped.
struct WindowState {
  PVSCREEN screen = 0;
  HWND window;
  std::vector<CallerRow> rows;
  std::int64_t clockStart = 0;
};
WindowState state;
std::string callerText;
int timeout = kLongTimeout;

HWND Item(int id) { return GetDlgItem(state.window, id); }

bool MayAddNotes() { return (NotesRights() & kNotesRightAdd) != 0; }

// When no entry was found the list still shows one line of text. Choosing it gives index 0 while
// rows is empty, so the answer is -1, as it is with no selection.
int SelectedRow() {
  const LRESULT index = SendDlgItemMessage(state.window, kCallerIdList, LB_GETCURSEL);
  return index >= 0 && index < static_cast<LRESULT>(state.rows.size()) ? static_cast<int>(index) : -1;
}

// OK takes the call only for a chosen row, while the program is free and no
// dialer runs.
void UpdateOk() {
  const HWND frame = GetMainFrameWindow();
  const bool free = (!frame || IsWindowEnabled(frame)) && !IsMainFrameBusy() && !IsPhoneDialerOpen();
  EnableWindow(Item(IDOK), free && SelectedRow() >= 0);
}

// The Address Book files are open only for the search. With no folder open, or when the files
// cannot be opened, rows stays empty and the list says that there is no entry. A single match is
// selected at once; with two or more the user must choose before OK is enabled.
void FillList() {
  SetDlgItemText(state.window, kCallerIdNumber, callerText);
  EnableWindow(Item(kCallerIdNumber), true);
  state.rows.clear();
  SendDlgItemMessage(state.window, kCallerIdList, LB_RESETCONTENT);
  EnableWindow(Item(IDOK), false);
  if (FolderIsOpen && OpenAddressBookFiles() == 0) {
    state.rows = FindCallerEntries(callerText);
    CloseAddressBookFiles();
  }
  for (const CallerRow& row : state.rows)
    SendDlgItemMessage(state.window, kCallerIdList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.name.c_str()));
  if (state.rows.empty()) {
    SendDlgItemMessage(state.window, kCallerIdList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetText(kNoEntryText)));
  } else if (state.rows.size() == 1) {
    SendDlgItemMessage(state.window, kCallerIdList, LB_SETCURSEL, 0);
  }
  UpdateOk();
}

// An automatic log without the right to add notes does nothing at all. The phone log alert needs
// all of these: an automatic log, a note that went to an entry other than the user's own, call
// note mode 1 or 3, and the alert right.
void LogCall(bool automatic) {
  if (!FolderIsOpen) return;
  const DialerSettings settings = CurrentDialerSettings();
  if (automatic && !MayAddNotes()) return;
  const bool toEntry = LogIncomingCall(state.rows, SelectedRow(), callerText, settings.callNoteMode, MayAddNotes());
  const auto& rights = GetFrameworkSeams().rightsWord;
  if (automatic && toEntry && (settings.callNoteMode == 1 || settings.callNoteMode == 3) && rights &&
      (rights(4) & kPhoneLogAlertRight))
    SetPhoneLogAlert(1);
}

// The taken mark is left set here, while the log, cancel and close paths clear it. The chosen row
// must be used before the window closes, because closing empties state.rows; only haveEntry is
// kept for the dialer.
void Accept() {
  const int selected = SelectedRow();
  SetCallerIdCallTaken(true);
  GoOffHook(1);
  bool haveEntry = false;
  if (FolderIsOpen && selected >= 0) {
    // A row of the entry as the Address Book's rows are made.
    const CallerRow& row = state.rows[static_cast<std::size_t>(selected)];
    // A zeroed row head with just the entry id and contact number filled in is all that is handed
    // over to find the entry.
    char data[kRowValuesOffset] = {};
    SetRowEntryId(data, row.key.IDentification);
    SetRowContactNumber(data, row.key.Contact_Number);
    haveEntry = ShowEntryRowInAddressBook(LooseItemNode(data).get());
  }
  CloseCallerIdWindow();
  if (CurrentDialerSettings().callNoteMode != 0)
    ShowPhoneDialer(GetMainFrameWindow(), haveEntry ? kDialerSingleCall : kDialerNoEntry, false);
}

// Only the low 16 bits count, so an answer of -1 becomes 65535 and falls to the default case: the
// call is shown as ended and the clock stops. Status 0 starts the clock again but leaves the
// timeout alone. After a status 1 or 2 the next status 0 therefore counts towards 5 seconds.
void ShowLineStatus(int line) {
  const int status = GetTelephonyLineStatus(line, 0) & 0xFFFF;
  switch (status) {
    case 0:
      SetDlgItemText(state.window, kCallerIdLineState, "");
      EnableWindow(Item(kCallerIdLineState), true);
      state.clockStart = ElapsedSeconds(0);
      break;
    case 1:
      SetDlgItemText(state.window, kCallerIdLineState, GetText(kRingingText));
      state.clockStart = 0;
      timeout = kShortTimeout;
      break;
    case 2:
      EnableWindow(Item(kCallerIdLineState), false);
      state.clockStart = 0;
      timeout = kShortTimeout;
      break;
    case 3:
      SetDlgItemText(state.window, kCallerIdLineState, GetText(kConnectedText));
      state.clockStart = 0;
      // With exactly one matching entry the call is accepted without a click. Accept closes the
      // window and resets state, so nothing after it may rely on the old contents.
      if (state.rows.size() == 1 && IsWindowEnabled(Item(IDOK))) Accept();
      break;
    case kLineTakenOnTelephone: SetDlgItemText(state.window, kCallerIdLineState, GetText(kAnsweredText)); break;
    case 5: break;
    default:
      SetDlgItemText(state.window, kCallerIdLineState, GetText(kEndedText));
      state.clockStart = 0;
      break;
  }
}

// ElapsedSeconds(0) gives the starting mark and ElapsedSeconds(mark) the seconds since. The limit
// itself still waits: with a timeout of 45 the window stays at 45 seconds and closes at 46. With
// TAPI in use it does not time out.
void Tick() {
  if (!state.clockStart || CurrentDialerSettings().useTapi) return;
  if (ElapsedSeconds(state.clockStart) <= timeout) return;
  LogCall(true);
  CloseCallerIdWindow();
}

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: state.window = window; return 1;
    case kToolWindowTickMessage: Tick(); return 0;
    // A wParam of 0 turns OK off outright; any other value works it out again from the selection
    // and the state of the program.
    case kDialerNotice:
      if (wParam == 0) EnableWindow(Item(IDOK), false);
      else UpdateOk();
      return 0;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == kCallerIdRefreshCommand) {
        if (static_cast<int>(lParam) == -1) FillList();
        else ShowLineStatus(static_cast<int>(lParam));
        return 1;
      }
      if (id == kCallerIdLogAndCloseCommand) {
        LogCall(true);
        CloseCallerIdWindow();
        return 1;
      }
      if (id == kCallerIdList) {
        if (HIWORD(wParam) == LBN_DBLCLK && IsWindowEnabled(Item(IDOK))) Accept();
        else UpdateOk();
        return 1;
      }
      if (id == IDOK) {
        if (IsWindowEnabled(Item(IDOK))) Accept();
        return 1;
      }
      if (id == kCallerIdLogButton) {
        ClearCallerIdCallTaken();
        LogCall(false);
        CloseCallerIdWindow();
        return 1;
      }
      if (id == IDCANCEL) {
        ClearCallerIdCallTaken();
        CloseCallerIdWindow();
        return 1;
      }
      if (id == kLineInfoBox) {
        const bool shown = IsDlgButtonChecked(window, kLineInfoBox) == BST_CHECKED;
        ShowWindow(Item(kLineInfoText), shown);
        if (shown) ShowTelephonyLineInfo(Item(kLineInfoText));
        return 1;
      }
      break;
    }
    case WM_CLOSE:
      ClearCallerIdCallTaken();
      CloseCallerIdWindow();
      return 1;
    default: break;
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

int CallerIdTimeout() { return timeout; }
bool IsCallerIdWindowOpen() { return state.screen != 0; }

// The state is cleared before the screen is ended, so a call that comes back here during the
// teardown finds no screen and returns. The local copy keeps the screen for the last step.
void CloseCallerIdWindow() {
  if (!state.screen) return;
  const PVSCREEN screen = state.screen;
  state = WindowState{};
  callerText.clear();
  CallerIdWindow = HWND();
  PopHelpContext();
  PvEndScreen(screen, 0);
}

HWND OpenCallerIdWindow() {
  if (!CanOpenAddressBook()) return HWND();
  if (state.screen) {
    ShowWindow(state.window, true);
    return state.window;
  }
  // The reset must come before the load, because WM_INITDIALOG stores the window's handle in
  // state. The caller's text is not touched, so a number read before opening is still there for
  // the refresh.
  state = WindowState{};
  state.screen = PvLoadScreen(nullptr, kScreen, GetMainFrameWindow(), &WindowProc);
  if (!state.screen) {
    ReportDialogCreateFailure();
    return HWND();
  }
  ClearCallerIdCallTaken();
  EnableWindow(Item(IDOK), false);
  ShowWindow(Item(kLineInfoText), false);
  EnableWindow(Item(kLineInfoBox), HasTelephonyLineInfo() != 0);
  const DialerSettings settings = CurrentDialerSettings();
  EnableWindow(Item(kCallerIdLogButton), settings.callNoteMode != 0 && MayAddNotes());
  EnableWindow(Item(kCallerIdNumber), false);
  state.clockStart = ElapsedSeconds(0);
  if (!PvShowModeless(state.screen)) {
    ReportDialogCreateFailure();
    state = WindowState{};
    return HWND();
  }
  // Pushed only once the window is shown, so that it pairs with the pop in CloseCallerIdWindow;
  // the failed openings above push nothing.
  PushHelpContext(kHelpContext);
  CallerIdWindow = state.window;
  return state.window;
}

void RefreshCallerNumber() {
  char buffer[kCallerBufferSize] = {};
  GetTelephonyCallerNumber(1, buffer, sizeof buffer);
  callerText = CallerTextFromProvider(buffer);
  if (state.window) SendMessage(state.window, WM_COMMAND, kCallerIdRefreshCommand, -1);
}

int CallerIdWindowEvent(int code, int line) {
  if (code == 1) {
    if (state.window) {
      // The mask keeps a line number apart from the refill command: a line of -1 arrives as 65535,
      // not as -1.
      SendMessage(state.window, WM_COMMAND, kCallerIdRefreshCommand, line & 0xFFFF);
    } else {
      const HWND frame = GetMainFrameWindow();
      if ((!frame || IsWindowEnabled(frame)) && IsPhoneDialerOpen() &&
          GetTelephonyLineStatus(line, 0) == kLineTakenOnTelephone)
        SendMessage(PhoneDialer, kAnsweredCall);
    }
  } else if (code == 2 && !state.window) {
    // Status 0 or 4 leaves the text that is already there. A text of just "," has neither number
    // nor name, and no window opens for it.
    const int status = GetTelephonyLineStatus(line, 1);
    if (status != kLineTakenOnTelephone && status != 0) {
      char buffer[kCallerBufferSize] = {};
      GetTelephonyCallerNumber(line, buffer, sizeof buffer);
      callerText = CallerTextFromProvider(buffer);
    }
    if (callerText != "," && OpenCallerIdWindow())
      SendMessage(state.window, WM_COMMAND, kCallerIdRefreshCommand, -1);
  }
  return 1;
}
