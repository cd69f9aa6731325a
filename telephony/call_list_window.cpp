/*
 * Runs the call list window: it shows one day's calls, steps to other days, shows the note of the
 * current call, prints the list and hands chosen calls to the Address Book and the dialer. One
 * static state holds the screen, the day and the rows; ShowCallList fills it, Load replaces the
 * rows when the day changes, and CloseCallList clears it. The list control holds indexes into the
 * rows, which the painting, sorting, searching and printing callbacks turn back into rows through
 * RowOf. Day changes from keys, the spin control and the calendar all end in Load.
 */
#include "telephony/call_list_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "addressbook/list/address_book_files.h"
#include "addressbook/list/entry_list_builder.h"
#include "addressbook/search/entry_retrievals.h"
#include "addressbook/windows/address_book_list.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "core/fields/calendar_dropdown.h"
#include "core/fields/date_text.h"
#include "core/memory.h"
#include "core/error_report.h"
#include "core/help_context.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "data/file_table.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "data/id_counter.h"
#include "data/user_file_record.h"
#include "framework/data_window_operations.h"
#include "framework/framework_seams.h"
#include "framework/item_list.h"
#include "framework/list_host.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/cursors.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/screen_layout.h"
#include "platform/ui/window_messages.h"
#include "printing/list_print.h"
#include "printing/list_print_dialogs.h"
#include "printing/print_job.h"
#include "printing/report_entries.h"
#include "telephony/call_list.h"
#include "telephony/call_list_print.h"
#include "telephony/phone_dialer.h"

namespace {

constexpr int kScreen = 201;
constexpr int kOpenAddressBookCommand = 10010;
constexpr int kAddRadio = 110;
constexpr int kReplaceRadio = 111;
constexpr int kNotDialledText = 633;
constexpr int kFirstHeadingText = 2586;
constexpr int kColumnStoreText = 4057;
constexpr int kHelpContext = 51337;
constexpr unsigned kCallsRight = 0x1;
constexpr int kColumns = 6;
// Right edges of the columns, in characters.
constexpr int kColumnEdges[kColumns] = {12, 37, 61, 78, 91, 106};
constexpr std::uint32_t kListOptions = 0x611;
constexpr int kNumberColumn = 3;
constexpr int kNumberWidth = 29;
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A nonzero screen means the window is open. The state is assigned afresh on opening and closing,
// so anything needed afterwards has to be copied out first.
struct CallListState {
  PVSCREEN screen = 0;
  HWND window;
  CalendarDate day{};
  // The rows of the day; the list's nodes hold their index.
  std::vector<CallListRow> rows;
  bool filesOpen = false;
  bool helpPushed = false;
  bool loading = false;  // the list itself writes the day
};
CallListState list;
CallListColumnStore columnStore;

// What a list node's data points to: an index, not a pointer, so it is checked against the rows
// before use.
struct RowBlock {
  std::int32_t index;
};

HWND Item(int id) { return GetDlgItem(list.window, id); }
LRESULT Host(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessage(Item(kCallListRows), message, wParam, lParam);
}
HWND InnerList() { return GetFirstChildWindow(Item(kCallListRows)); }

// The pointer leads into list.rows and is good only until Load or CloseCallList replaces them. A
// node without data or with an index out of range gives null.
const CallListRow* RowOf(const ItemNode* node) {
  if (!node || !node->data) return nullptr;
  const auto index = static_cast<const RowBlock*>(node->data)->index;
  if (index < 0 || static_cast<std::size_t>(index) >= list.rows.size()) return nullptr;
  return &list.rows[static_cast<std::size_t>(index)];
}

const CallListRow* CurrentRow() {
  if (Host(kHostCount) <= 0) return nullptr;
  const LRESULT data = Host(kHostDataAt, static_cast<WPARAM>(Host(kHostCurrentPosition)));
  if (data == -1 || data == 0) return nullptr;
  const auto index = reinterpret_cast<const RowBlock*>(data)->index;
  return index >= 0 && static_cast<std::size_t>(index) < list.rows.size() ? &list.rows[static_cast<std::size_t>(index)]
                                                                           : nullptr;
}

// The number column compares right-aligned, so that numbers of different
// lengths sort by their ends.
std::string SortText(const CallListRow& row, int column) {
  std::string text = CallListColumnText(row, column);
  if (column == kNumberColumn && text.size() < static_cast<std::size_t>(kNumberWidth))
    text.insert(0, static_cast<std::size_t>(kNumberWidth) - text.size(), ' ');
  return text;
}

int CompareRows(const ItemNode* a, const ItemNode* b) {
  const CallListRow* x = RowOf(a);
  const CallListRow* y = RowOf(b);
  // A node without a row sorts before one with a row, and two such nodes are equal.
  if (!x || !y) return x ? 1 : (y ? -1 : 0);
  // Ties are settled only by the columns to the right of the sort column: sorted by number (3),
  // equal numbers go by duration and then result.
  for (int column = std::clamp(GetItemSortColumn(), 0, kColumns - 1); column < kColumns; ++column) {
    const int d = column == 0 ? CompareClockTimes(x->time, y->time)
                              : CollateCompare(SortText(*x, column).c_str(), SortText(*y, column).c_str());
    if (d) return d;
  }
  return 0;
}

int TypeAhead(const ItemNode* node, const char* text, int length, int) {
  const CallListRow* row = RowOf(node);
  if (!row) return 1;
  // Compares just the typed characters with the start of the row's text in the sort column, so
  // typing searches whichever column is sorted.
  return CollateCompareN(CallListColumnText(*row, std::clamp(GetItemSortColumn(), 0, kColumns - 1)).c_str(), text,
                         length);
}

void PaintRow(HWND, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height, int lineHeight,
              const ListColumn* columns, int) {
  const CallListRow* row = RowOf(node);
  if (!row) return;
  // Words wrap only where a row is taller than two lines.
  const UINT flags = DT_NOPREFIX | (lineHeight > 0 && height > 2 * lineHeight ? DT_WORDBREAK : DT_SINGLELINE);
  int left = charWidth;
  for (int column = 0; column < kColumns; ++column) {
    const int right = columns ? columns[column].rightEdgePx : left + 40;
    RECT cell{left + xOffset + 2, y, right + xOffset - 2, y + height};
    left = right;
    SetTextColor(dc, columns ? columns[column].textColour : kBlue);
    const std::string text = CallListColumnText(*row, column);
    DrawText(dc, text.c_str(), -1, &cell, flags);
  }
}

int PrintRowText(ItemNode* node, int*, std::string* text, int column, int*) {
  if (const CallListRow* row = RowOf(node)) *text = CallListColumnText(*row, column);
  return 0;
}

void SetUpList() {
  Host(kHostSetRowPainter, 0, reinterpret_cast<LPARAM>(&PaintRow));
  Host(kHostSetCompare, 0, reinterpret_cast<LPARAM>(&CompareRows));
  Host(kHostSetTypeAheadCompare, 0, reinterpret_cast<LPARAM>(&TypeAhead));
  Host(kHostSetOptions, 0, static_cast<LPARAM>(kListOptions));
  Host(kHostSetColumnCount, kColumns);
  Host(kHostSetRowLines, 2);
  const int charWidth = static_cast<int>(Host(kHostCharWidth));
  int left = 0;
  for (int column = 0; column < kColumns; ++column) {
    Host(kHostSetHeading, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(GetText(kFirstHeadingText + column)));
    // The table holds right edges and the host wants widths: column 1 is 37 - 12 = 25 characters
    // wide.
    Host(kHostSetColumnWidth, static_cast<WPARAM>(column), (kColumnEdges[column] - left) * charWidth);
    left = kColumnEdges[column];
  }
  // Blue text and a blue grid.
  if (ListWindowData* data = GetListWindowData(InnerList())) {
    for (ListColumn& column : data->columns) column.textColour = kBlue;
    // The list data holds one grid pen; the old one is deleted before its handle is overwritten,
    // or it would leak.
    if (data->gridPen) DeleteObject(data->gridPen);
    data->gridPen = CreatePen(PS_SOLID, 1, kBlue);
  }
}

void ShowNote() {
  // Stays empty when no row is current or the note cannot be read, so the field does not keep the
  // note of the call before.
  std::string text;
  if (const CallListRow* row = CurrentRow()) {
    auto note = std::make_unique<NoteRecord>();
    const std::uint32_t position = row->position;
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
  // Writing the day sends EN_CHANGE to CallListProc; the flag keeps that from being read back as a
  // day the user chose.
  list.loading = true;
  SetDlgItemText(list.window, kCallListDay, dayText);
  list.loading = false;
  SetCursor(LoadStandardCursor(IDC_WAIT));
  // The nodes go first, since their indexes belong to the rows that are about to be replaced.
  Host(kHostFreeAll);
  LoadCallListRows(list.day, &list.rows);
  for (std::size_t i = 0; i < list.rows.size(); ++i) {
    auto* block = static_cast<RowBlock*>(AllocateMemory(sizeof(RowBlock)));
    if (!block) break;
    block->index = static_cast<std::int32_t>(i);
    if (Host(kHostAppend, 0, reinterpret_cast<LPARAM>(block)) < 0) break;
  }
  Host(kHostShowFromFirst);
  Host(kHostSort);
  Host(kHostShowFromCurrent);
  Host(kHostSort);
  Host(kHostShowFromCurrent);
  const bool any = Host(kHostCount) > 0;
  EnableWindow(Item(kCallListShowButton), any);
  EnableWindow(Item(kCallListPrintButton), any);
  ShowNote();
  SetCursor(nullptr);
}

void MoveDay(int days) {
  if (days == 0) return;
  // Going through the day number carries the step over month and year ends: 31 January plus 1 is 1
  // February.
  list.day = DateFromDayNumber(DayNumber(list.day.year, list.day.month, list.day.day) + days);
  Load();
}

// The day field takes no typing: the arrow and page keys step the day, a double
// click opens the calendar under it.
LRESULT DayFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN) {
    const int key = static_cast<int>(wParam);
    // Up and Page Up go to later days, Down and Page Down to earlier ones, by one day or a week.
    const int days = key == VK_UP ? 1 : key == VK_DOWN ? -1 : key == VK_PRIOR ? 7 : key == VK_NEXT ? -7 : 0;
    if (days) {
      MoveDay(days);
      return 0;
    }
  }
  if (message == WM_LBUTTONDBLCLK) {
    OpenCalendarDropDown(list.window, 0, field, 0, 1, list.window);
    return 0;
  }
  return PvCallFieldDefault(field, message, wParam, lParam);
}

// The calendar wrote a day into the field: a day other than the listed one is
// listed.
void TakeTypedDay() {
  const std::string text = GetDlgItemText(list.window, kCallListDay);
  CalendarDate day = list.day;
  int year = day.year, month = day.month, date = day.day;
  if (text.empty()) {
    // An emptied field means today; text that is not a date leaves the list as it is.
    day = GetTodayDate();
  } else if (ParseDateText(text.c_str(), &year, &month, &date) == 0) {
    day = CalendarDate{year, month, date};
  } else {
    return;
  }
  if (CompareDates(day, list.day) == 0) return;
  list.day = day;
  Load();
}

// The rows taken: with dial the current one; without, the marked ones, or the
// current one when none is marked.
std::vector<CallListRow> TakenRows(bool dial) {
  std::vector<CallListRow> taken;
  const int count = static_cast<int>(Host(kHostCount));
  if (!dial && Host(kHostMarkedCount) > 0)
    for (int i = 0; i < count; ++i)
      if (Host(kHostIsMarked, static_cast<WPARAM>(i)) == 1) {
        const LRESULT data = Host(kHostDataAt, static_cast<WPARAM>(i));
        if (data == -1 || data == 0) continue;
        const auto index = reinterpret_cast<const RowBlock*>(data)->index;
        if (index >= 0 && static_cast<std::size_t>(index) < list.rows.size())
          taken.push_back(list.rows[static_cast<std::size_t>(index)]);
      }
  if (taken.empty())
    if (const CallListRow* row = CurrentRow()) taken.push_back(*row);
  return taken;
}

// The chosen calls' entries go to the Address Book, added to its list (110) or
// in place of it (111); the dialer walks them, or dials the current call's
// number again.
void ShowCallsInAddressBook(bool dial) {
  // Rows, mode and number are copied before CloseCallList, which empties the list state and ends
  // the window they come from.
  const std::vector<CallListRow> taken = TakenRows(dial);
  if (taken.empty()) return;
  const int mode = IsDlgButtonChecked(list.window, kAddRadio) == BST_CHECKED ? kCombineAdd : kCombineReplace;
  std::string number;
  if (dial) {
    number = taken.front().number.substr(0, 29);
    // Text 633 stands where a number would be when nothing was dialled; it must not reach the
    // dialer as a number.
    if (number == GetText(kNotDialledText)) number.clear();
  }
  const HWND frame = GetMainFrameWindow();
  // Closing also enables the main frame again, which ShowCallList had disabled, before it is sent
  // the command to open the Address Book.
  CloseCallList();
  if (!GetAddressBookList() && frame) SendCommand(frame, kOpenAddressBookCommand, 0, HWND());
  // Asked for again, as the command may not have opened it; the dialer is shown either way.
  if (AddressBookListWindow* book = GetAddressBookList()) {
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
      // The first taken call's entry, merged last, ends as the current row; the
      // merge mode applies to the first merge, the later ones join what it left.
      ExactEntryCriteria criteria;
      std::memcpy(criteria.id, it->entry.IDentification, sizeof criteria.id);
      criteria.contactNumber = it->entry.Contact_Number;
      criteria.combineMode = it == taken.rbegin() ? mode : kCombineAdd;
      FindEntryByIdAndContact(book, criteria);
    }
    book->NotifyCurrentEntryChanged();
  }
  if (dial) ShowPhoneDialer(frame, kDialerSingleCall, true, number);
  else ShowPhoneDialer(frame, kDialerWalksList, false);
}

LRESULT CallListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // This arrives while PvLoadScreen is still running, so list.window is set before list.screen.
    case WM_INITDIALOG: list.window = window; return 1;
    case WM_VSCROLL:
      if (HandleFromParam(lParam) == Item(kCallListSpin)) {
        // The position sits in the low 16 bits and is signed, so FFFF reads as -1. It is put back
        // to 0 each time, which makes every reading a step from the listed day and not a running
        // sum.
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
        // The list's open notifications (a double click, Enter) dial the call again.
        if (code >= 10 && code <= 16) ShowCallsInAddressBook(true);
        else ShowNote();
        return 1;
      }
      if (id == kCallListDay && code == EN_CHANGE) {
        if (!list.loading) TakeTypedDay();
        return 1;
      }
      if (id == kCallListPrintButton) {
        CallListPrintChoice choice;
        if (RunCallListPrintDialog(window, &choice)) PrintCallList(choice);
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

LRESULT ShutFieldMouseFilter(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool mouse = message == WM_SETCURSOR || message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK ||
                     message == WM_RBUTTONDOWN;
  // Only a shut field swallows the mouse; once opened it gets the messages through the default
  // handler as usual.
  if (mouse && PvIsFieldShut(PvGetScreen(field), PvGetFieldId(field))) return 0;
  return PvCallFieldDefault(field, message, wParam, lParam);
}

// Set this before the list opens: ShowCallList calls load and CloseCallList calls save, each only
// when it is set.
void SetCallListColumnStore(const CallListColumnStore& store) { columnStore = store; }
const CallListColumnStore& GetCallListColumnStore() { return columnStore; }

std::string CallListPrintTitle() {
  if (!list.screen) return {};
  std::string title = GetWindowText(list.window).substr(0, 59);
  // The user id tells printouts apart where several users share the folder; the id field may lack
  // a terminator.
  if (FolderHasOtherUsers()) title += " " + std::string(CurrentUserId, strnlen(CurrentUserId, sizeof CurrentUserId));
  return title + " - " + GetDlgItemText(list.window, kCallListDay);
}

// Returns 0 when all copies ran, 1 when the list is closed or the scope question is turned down,
// else the result of the job that stopped it.
int PrintCallList(const CallListPrintChoice& choice) {
  if (!list.screen) return 1;
  const std::string title = CallListPrintTitle();
  const HWND rows = InnerList();
  std::string rtfPath = choice.output.rtfPath;
  bool scopeAsked = false;
  PrintCurrentEntryOnly = 0;
  for (int copy = 0; copy < std::max(1, choice.output.copies); ++copy) {
    // The scope is asked before the first copy and holds for the rest.
    if (!scopeAsked) {
      scopeAsked = true;
      if (!AskPrintScope(list.window, rows)) return 1;
    }
    int result = 0;
    if (!choice.details) {
      PrintJobRequest request;
      request.mode = choice.output.mode;
      request.rtfPath = &rtfPath;
      request.owner = list.window;
      request.title1 = title;
      request.header = PrintListColumnHeadings;
      request.body = PrintListRows;
      request.parameters = ListPrintParameters{rows, &PrintRowText, false, {}};
      result = RunPrintJob(std::move(request));
    } else {
      std::vector<CallListRow> chosen;
      // Nodes are turned into copies of their rows in the order the list gives them; a node
      // without a row is left out.
      for (ItemNode* node : ListRowsToPrint(rows, false))
        if (const CallListRow* row = RowOf(node)) chosen.push_back(*row);
      result = PrintCallDetails(list.window, title, chosen, choice.addressBlocks, choice.totals, choice.output.mode,
                                &rtfPath);
    }
    if (result) {
      PrintCurrentEntryOnly = 0;
      return result;
    }
  }
  // The scope's answer holds for this printout only.
  PrintCurrentEntryOnly = 0;
  return 0;
}

bool IsCallListOpen() { return list.screen != 0; }

void CloseCallList() {
  if (!list.screen) return;
  // Screen and help flag are kept aside because the reset below clears them. The state is cleared
  // before PvEndScreen, so a close arriving during it finds no open list and returns.
  const PVSCREEN screen = list.screen;
  // This call and the next reach the list control through list.window and so must come before the
  // reset.
  if (columnStore.save) columnStore.save(Item(kCallListRows), kColumnStoreText, 0);
  Host(kHostFreeAll);
  if (list.filesOpen) CloseAddressBookFiles();
  const bool helpPushed = list.helpPushed;
  list = CallListState{};
  // The frame is enabled while this window still exists, so that it can take the activation when
  // the window goes.
  if (HWND frame = GetMainFrameWindow()) EnableWindow(frame, true);
  if (helpPushed) PopHelpContext();
  PvEndScreen(screen, 0);
}

HWND ShowCallList(HWND owner) {
  if (list.screen) return HWND();
  const auto& rights = GetFrameworkSeams().rightsWord;
  // Both rights words, 0 and 4, must carry the bit; without a rights function the window does not
  // open.
  if (!rights || !(rights(0) & kCallsRight) || !(rights(4) & kCallsRight)) return HWND();
  if (!RegisterListHostClass()) return HWND();
  if (OpenAddressBookFiles() != 0) return HWND();
  // Cleared before PvLoadScreen, because WM_INITDIALOG writes the window into it during that call.
  list = CallListState{};
  list.filesOpen = true;
  list.day = GetTodayDate();
  list.screen = PvLoadScreen(nullptr, kScreen, owner, &CallListProc);
  if (!list.screen) {
    // With no screen CloseCallList would return at once, so the files are closed here by hand.
    CloseAddressBookFiles();
    list = CallListState{};
    ReportDialogCreateFailure();
    return HWND();
  }
  CheckDlgButton(list.window, kReplaceRadio, BST_CHECKED);
  // The note is there to read: shut, it takes neither typing nor the mouse.
  PvSetFieldCallback(list.screen, kCallListNote, &ShutFieldMouseFilter);
  PvProtectField(list.screen, kCallListNote);
  PvSetFieldCallback(list.screen, kCallListDay, &DayFieldProc);
  SendDlgItemMessage(list.window, kCallListSpin, UDM_SETRANGE, 0, MAKELPARAM(30000, -30000));
  SendDlgItemMessage(list.window, kCallListSpin, UDM_SETPOS, 0, 0);
  SetUpList();
  // Opening the call list is looking at the waiting calls.
  SetPhoneLogAlert(0);
  if (columnStore.load) columnStore.load(Item(kCallListRows), kColumnStoreText, 0, 0);
  Host(kHostSetRowHeight, static_cast<WPARAM>(Host(kHostRowHeight)));
  Load();
  if (!PvShowModeless(list.screen)) {
    ReportDialogCreateFailure();
    // The screen is set by now, so CloseCallList does the whole clean-up. The help context is not
    // pushed yet, and helpPushed being false keeps it from being popped.
    CloseCallList();
    return HWND();
  }
  PushHelpContext(kHelpContext);
  list.helpPushed = true;
  // Disabling the frame makes the list act as a modal window although it is shown modeless;
  // CloseCallList enables it again.
  if (HWND frame = GetMainFrameWindow()) EnableWindow(frame, false);
  return list.window;
}
