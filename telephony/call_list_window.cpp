#include "telephony/call_list_window.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "addressbook/list/address_book_files.h"
#include "addressbook/windows/entry_drops.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/help_context.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "data/file_table.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "framework/data_window_operations.h"
#include "framework/framework_seams.h"
#include "framework/item_list.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_messages.h"
#include "printing/print_job.h"
#include "telephony/call_list.h"
#include "telephony/call_list_print.h"
#include "telephony/phone_dialer.h"

namespace {

constexpr int kScreen = 201;
constexpr int kAddRadio = 111;
constexpr int kNotDialledText = 633;
constexpr int kHelpContext = 51337;
constexpr unsigned kCallsRight = 0x1;

struct CallListState {
  PVSCREEN screen = 0;
  HWND window;
  CalendarDate day{};
  std::vector<CallListRow> rows;
  bool filesOpen = false;
  bool helpPushed = false;
};
CallListState list;

HWND Item(int id) { return GetDlgItem(list.window, id); }

std::string RowText(const CallListRow& row) {
  char time[32] = {};
  FormatTime(row.time, time, 0);
  return std::string(time) + "\t" + row.name + "\t" + row.company + "\t" + row.number + "\t" + row.duration + "\t" +
         row.result;
}

void ShowNote() {
  const LRESULT index = SendDlgItemMessage(list.window, kCallListRows, LB_GETCURSEL);
  std::string text;
  if (index >= 0 && index < static_cast<LRESULT>(list.rows.size())) {
    auto note = std::make_unique<NoteRecord>();
    const std::uint32_t position = list.rows[static_cast<std::size_t>(index)].position;
    std::memcpy(note.get(), &position, sizeof position);
    std::uint32_t length = sizeof(NoteRecord);
    char key[64] = {};
    if (GetRecordDirect(kNoteFile, note.get(), &length, key, 0, kNoLock, MainFileTable()) == 0)
      text.assign(note->text, strnlen(note->text, sizeof note->text));
  }
  SetDlgItemText(list.window, kCallListNote, text);
}

void Load() {
  char dayText[64] = {};
  FormatLongDate(list.day, dayText);
  SetDlgItemText(list.window, kCallListDay, dayText);
  SendDlgItemMessage(list.window, kCallListRows, LB_RESETCONTENT);
  LoadCallListRows(list.day, &list.rows);
  for (const CallListRow& row : list.rows)
    SendDlgItemMessage(list.window, kCallListRows, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(RowText(row).c_str()));
  if (!list.rows.empty()) SendDlgItemMessage(list.window, kCallListRows, LB_SETCARETINDEX, 0);
  const bool any = !list.rows.empty();
  EnableWindow(Item(kCallListShowButton), any);
  EnableWindow(Item(kCallListPrintButton), any);
  ShowNote();
}

void MoveDay(int days) {
  if (days == 0) return;
  list.day = DateFromDayNumber(DayNumber(list.day.year, list.day.month, list.day.day) + days);
  Load();
}

// The chosen calls' entries go to the Address Book; the dialer walks them, or
// dials the current call's number again.
void ShowCallsInAddressBook(bool dial) {
  std::vector<int> taken;
  const LRESULT current = SendDlgItemMessage(list.window, kCallListRows, LB_GETCURSEL);
  if (!dial)
    for (int i = 0; i < static_cast<int>(list.rows.size()); ++i)
      if (SendDlgItemMessage(list.window, kCallListRows, LB_GETSEL, static_cast<WPARAM>(i)) > 0) taken.push_back(i);
  if (taken.empty() && current >= 0) taken.push_back(static_cast<int>(current));
  if (taken.empty()) return;
  std::string number;
  if (dial) {
    number = list.rows[static_cast<std::size_t>(taken.front())].number;
    if (number == GetText(kNotDialledText)) number.clear();
  }
  const std::vector<CallListRow> rows = list.rows;
  const HWND frame = GetMainFrameWindow();
  CloseCallList();
  auto* node = static_cast<ItemNode*>(std::calloc(1, sizeof(ItemNode) + 1));
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
    // The first taken call's entry ends as the current row.
    const CallListRow& row = rows[static_cast<std::size_t>(*it)];
    char data[32] = {};
    std::memcpy(data, row.entry.IDentification, sizeof row.entry.IDentification);
    std::memcpy(data + 24, &row.entry.Contact_Number, sizeof row.entry.Contact_Number);
    node->data = data;
    ShowEntryRowInAddressBook(node);
    node->data = nullptr;
  }
  std::free(node);
  if (dial) ShowPhoneDialer(frame, kDialerSingleCall, true, number);
  else ShowPhoneDialer(frame, kDialerWalksList, false);
}

LRESULT CallListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: list.window = window; return 1;
    case WM_VSCROLL:
      if (GetDlgCtrlID(HandleFromParam(lParam)) == kCallListSpin || HandleFromParam(lParam) == Item(kCallListSpin)) {
        const int position = static_cast<short>(SendDlgItemMessage(window, kCallListSpin, UDM_GETPOS) & 0xFFFF);
        SendDlgItemMessage(window, kCallListSpin, UDM_SETPOS, 0, 0);
        MoveDay(-position);
        return 1;
      }
      break;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if (id == kCallListRows) {
        if (code == LBN_DBLCLK) ShowCallsInAddressBook(true);
        else ShowNote();
        return 1;
      }
      if (id == kCallListPrintButton) {
        PrintCallList(kPrintPreview, nullptr);
        return 1;
      }
      if (id == kCallListShowButton) {
        ShowCallsInAddressBook(false);
        return 1;
      }
      if (id == IDCANCEL) {
        CloseCallList();
        return 1;
      }
      break;
    }
    case WM_CLOSE: CloseCallList(); return 1;
    default: break;
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

int PrintCallList(int mode, std::string* rtfPath) {
  if (!list.screen) return 1;
  // The chosen calls, or all of them when none is chosen.
  std::vector<CallListRow> rows;
  for (int i = 0; i < static_cast<int>(list.rows.size()); ++i)
    if (SendDlgItemMessage(list.window, kCallListRows, LB_GETSEL, static_cast<WPARAM>(i)) > 0)
      rows.push_back(list.rows[static_cast<std::size_t>(i)]);
  if (rows.empty()) rows = list.rows;
  const std::string title = GetWindowText(list.window).substr(0, 59) + " - " + GetDlgItemText(list.window, kCallListDay);
  return PrintCallDetails(list.window, title, rows, true, mode, rtfPath);
}

bool IsCallListOpen() { return list.screen != 0; }

void CloseCallList() {
  if (!list.screen) return;
  const PVSCREEN screen = list.screen;
  if (list.filesOpen) CloseAddressBookFiles();
  const bool helpPushed = list.helpPushed;
  list = CallListState{};
  if (HWND frame = GetMainFrameWindow()) EnableWindow(frame, true);
  if (helpPushed) PopHelpContext();
  PvEndScreen(screen, 0);
}

HWND ShowCallList(HWND owner) {
  if (list.screen) return HWND();
  const auto& rights = GetFrameworkSeams().rightsWord;
  if (!rights || !(rights(0) & kCallsRight) || !(rights(4) & kCallsRight)) return HWND();
  if (OpenAddressBookFiles() != 0) return HWND();
  list = CallListState{};
  list.filesOpen = true;
  list.day = GetTodayDate();
  list.screen = PvLoadScreen(nullptr, kScreen, owner, &CallListProc);
  if (!list.screen) {
    CloseAddressBookFiles();
    list = CallListState{};
    ReportDialogCreateFailure();
    return HWND();
  }
  CheckDlgButton(list.window, kAddRadio, BST_CHECKED);
  SendDlgItemMessage(list.window, kCallListSpin, UDM_SETRANGE, 0, MAKELPARAM(30000, -30000));
  SendDlgItemMessage(list.window, kCallListSpin, UDM_SETPOS, 0, 0);
  // Opening the call list is looking at the waiting calls.
  SetPhoneLogAlert(0);
  Load();
  if (!PvShowModeless(list.screen)) {
    ReportDialogCreateFailure();
    CloseCallList();
    return HWND();
  }
  PushHelpContext(kHelpContext);
  list.helpPushed = true;
  if (HWND frame = GetMainFrameWindow()) EnableWindow(frame, false);
  return list.window;
}
