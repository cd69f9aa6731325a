// The commands that move, search, mark and sort the Address Book list, activate
// windows and set the conversation's and the program's switches.

#include "addressbook/list/list_state.h"
#include "addressbook/windows/address_book_list.h"
#include "addressbook/windows/address_book_window.h"
#include "core/busy_windows.h"
#include "core/main_frame_seams.h"
#include "core/main_timer_tick.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_context.h"
#include "data/user_file_record.h"
#include "framework/data_window_operations.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "integration/automation_object.h"
#include "integration/dde_handlers.h"
#include "integration/dde_scroll.h"
#include "integration/integration_seams.h"
#include "integration/user_rights.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

#include <cstring>

namespace {

constexpr UINT kRefreshFollowers = 1030;
constexpr UINT kDialMessage = 1086;
// The base for sort commands: the column number, counted from 1, is added to it.
constexpr int kCommandSortFirst = 10126;
constexpr int kCommandOpenAddressBook = 10010;
constexpr int kCommandOpenContacts = 10050;
constexpr int kCommandOpenHotlist = 10013;

// One row of a keyword table: text is the number of a text in the string module, value is what the
// handler wants for it, a command number or a move.
struct Keyword {
  int text;
  int value;
};

// The value of the keyword's row, -1 when none matches.
template <std::size_t N>
int MatchKeyword(const std::string& keyword, const Keyword (&table)[N]) {
  // The first matching row wins. As -1 means no match, the values in a table must not be negative.
  for (const Keyword& row : table)
    if (IsDdeKeyword(keyword, row.text)) return row.value;
  return -1;
}

// Records the code and gives the negative acknowledgement, so a handler can end with "return
// Fail(...)".
int Fail(DdeConversation& conversation, int code) {
  conversation.lastError = code;
  return 0;
}

// Besides the error code this sets the busy bit in the status word, leaving the other bits alone.
// Handlers that call Fail with kDdeBusy instead report the code without the bit.
int Busy(DdeConversation& conversation, uint16_t* status) {
  if (status) *status |= kDdeAckBusy;
  return Fail(conversation, kDdeBusy);
}

// The command's arguments stay with the conversation, where work started later
// reads them.
void KeepGroup(DdeConversation& conversation, const DdeArguments& args) {
  conversation.arguments = args;
}

// The list engine reads a search from its own escaped text, so a value holding a
// comma or a parenthesis stays one argument.
std::string FormatSearchByArguments(const DdeArguments& args) {
  std::string text = "SearchBy(";
  for (std::size_t i = 0; i < args.values.size(); ++i) {
    // The comma goes before each argument but the first, so an empty list gives "SearchBy()".
    if (i) text += ',';
    text += EscapeSearchByText(args.values[i]);
  }
  return text + ")";
}

bool ActiveViewIsOneOf(std::initializer_list<int> kinds) {
  const HWND active = GetActiveView();
  // The slot of a window that is not open is null, so without this test a missing active view
  // would match any closed kind.
  if (!active) return false;
  for (int kind : kinds)
    if (GetWindowTableSlot(kind) == active) return true;
  return false;
}

// Maps the search keyword to the command posted to the Address Book. ClassifySearchCommand
// switches on the same numbers, so a new row also needs its argument range there unless arguments
// 3 to 6 are right for it.
constexpr Keyword kSearchKeywords[] = {
    {1681, 10063}, {1682, 10101}, {1683, 10096}, {1684, 10215}, {1731, 10102}, {1732, 10103},
    {1733, 10104}, {1734, 10111}, {1735, 10110}, {1742, 10184}, {1771, 10105}, {1736, 10112},
    {1737, 10121}, {1738, 10122}, {1743, 10108}, {1744, 10109}, {1746, 10107}, {1747, 10114},
    {1748, 10115}, {1749, 10116}, {1741, 10106}, {6011, 33404}};

}  // namespace

// Checks the numeric switches of a search and answers the number of the first bad argument, or -1
// when all are good. Arguments count from 1, the keyword being the first, so the caller can turn
// the answer straight into an argument error.
int ClassifySearchCommand(int command, const DdeArguments& args) {
  int first = 0;
  int last = 0;
  switch (command) {
    case 10063: case 10108: case 10109: case 10111: first = 3; last = 5; break;
    case 10184: first = 4; last = 7; break;
    case 10105: case 10106: case 33404: first = 6; last = 9; break;
    case 10215: first = 4; last = 4; break;
    default: first = 3; last = 6; break;
  }
  for (int n = first; n <= last; ++n) {
    std::string text;
    if (!args.Get(n, text, 7)) return n;
    // Leading blanks are allowed, but an empty or blank argument, a sign or any other character is
    // refused, since ReadDdeNumber would read such a text as a number without complaint.
    const std::size_t digits = text.find_first_not_of(' ');
    if (digits == std::string::npos || text.find_first_not_of("0123456789", digits) != std::string::npos)
      return n;
    // The first switch may be 0 to 2, the later ones 0 or 1. For command 10184 a "2" passes as
    // argument 4 but fails as argument 5, which ends as error -104.
    const int value = ReadDdeNumber(text);
    if (value < 0 || value > (n == first ? 2 : 1)) return n;
  }
  return -1;
}

IntegrationSeams& GetIntegrationSeams() {
  // Built on the first call and shared by all callers afterwards, so a hook set once holds for the
  // whole program.
  static IntegrationSeams seams;
  return seams;
}

// Moves the selection of the current entry view's list. The marked moves walk the item nodes to
// find their row, the other four are passed on as scroll bar codes. Nothing is reported back when
// there is no view or no marked item.
void ScrollAddressBookList(DdeConversation& conversation, ScrollMove move) {
  const HWND view = GetCurrentEntryView();
  if (!view) return;
  const HWND list = GetFirstChildWindow(view);
  if (move == ScrollMove::kNextMarked || move == ScrollMove::kPreviousMarked) {
    ListWindowData* data = GetListWindowData(list);
    if (!data || !data->current) return;
    // From here the item list functions work on this list's state, so each way out below must pass
    // PopItemList.
    if (!PushItemList()) return;
    LoadItemListState(&data->list);
    // Numbers the items afresh because the row is worked out from their positions. Only a
    // difference of positions is used, so the starting number cancels out.
    NumberItems(1);
    ItemNode* current = data->current;
    ItemNode* target = nullptr;
    // Starts at the neighbour, so a mark on the current item does not count, and stops at the end
    // of the list without wrapping round.
    for (ItemNode* node = move == ScrollMove::kNextMarked ? current->next : current->previous; node;
         node = move == ScrollMove::kNextMarked ? node->next : node->previous) {
      if (node->flags & kItemMarked) {
        target = node;
        break;
      }
    }
    // The target's row is the current row moved by the distance between the two items: with
    // current row 4 and positions 10 and 13 it is 4 + 13 - 10 = 7.
    const int row = target ? data->currentRow + target->position - current->position : 0;
    PopItemList();
    if (!target) return;
    // The row travels twice, above the low 16 bits of wParam and whole in lParam. The message is
    // sent, so the list has handled it before the followers are refreshed.
    SendMessage(list, WM_LIST_SCROLL_LINE, static_cast<WPARAM>(row) * 65536 + 0xFFFE, row);
    if (conversation.refreshOthers) SendMessage(view, kRefreshFollowers, 0, 0);
    return;
  }
  // Indexed by the value of the move, so kLineDown, kLineUp, kTop and kBottom must keep the values
  // 0 to 3 in this order.
  static constexpr uint16_t kCodes[] = {SB_LINEDOWN, SB_LINEUP, SB_TOP, SB_BOTTOM};
  SendMessage(list, WM_VSCROLL, kCodes[static_cast<int>(move)], 0);
  if (conversation.refreshOthers) PostMessage(view, kRefreshFollowers, 0, 0);
}

int ExecuteScrollListCommand(int row, DdeConversation& conversation, HWND, const DdeArguments& args,
                             uint16_t& status) {
  if (IsProgramBusyForCommands()) return Busy(conversation, &status);
  // Row 0 moves down and row 14 names its move by keyword; any other row of this handler moves up.
  ScrollMove move = row == 0 ? ScrollMove::kLineDown : ScrollMove::kLineUp;
  if (row == 14) {
    static constexpr Keyword kMoves[] = {
        {1763, static_cast<int>(ScrollMove::kLineDown)},  {1764, static_cast<int>(ScrollMove::kLineUp)},
        {1765, static_cast<int>(ScrollMove::kTop)},       {1766, static_cast<int>(ScrollMove::kBottom)},
        {3736, static_cast<int>(ScrollMove::kNextMarked)}, {3737, static_cast<int>(ScrollMove::kPreviousMarked)}};
    std::string keyword;
    if (!args.Get(1, keyword, 19)) return Fail(conversation, DdeArgumentError(1));
    const int value = MatchKeyword(keyword, kMoves);
    if (value < 0) return Fail(conversation, DdeArgumentError(1));
    move = static_cast<ScrollMove>(value);
  }
  ScrollAddressBookList(conversation, move);
  return 1;
}

// Serves three kinds of row: row 3 starts a search from its arguments, row 4 undoes one, and the
// others choose which list is shown. Only row 3 reaches the post at the end. The work is posted,
// so a positive answer means it was accepted, not that it has finished.
int ExecuteSearchCommand(int row, DdeConversation& conversation, HWND, const DdeArguments& args,
                         uint16_t&) {
  if (IsProgramBusyForCommands()) return Fail(conversation, kDdeBusy);
  if (!FolderIsOpen) return Fail(conversation, kDdeNoFolder);
  const HWND view = GetWindowTableSlot(kKindAddressBook);
  if (!view || GetActiveView() != view) return Fail(conversation, kDdeWrongWindow);
  KeepGroup(conversation, args);
  int command = 0;
  if (row == 3) {
    std::string keyword;
    if (!args.Get(1, keyword, 39)) return Fail(conversation, DdeArgumentError(1));
    command = MatchKeyword(keyword, kSearchKeywords);
    if (command < 0) return Fail(conversation, DdeArgumentError(1));
    // Checked before anything is posted, while the fault can still be reported as this command's
    // error.
    const int bad = ClassifySearchCommand(command, args);
    if (bad >= 0) return Fail(conversation, DdeArgumentError(bad));
    conversation.search.commandText = FormatSearchByArguments(args);
  } else if (row == 4) {
    // The hook may be unset; then, as when no undo is possible, nothing is posted and the command
    // still succeeds.
    const auto& possible = GetIntegrationSeams().undoSearchPossible;
    if (possible && possible())
      PostMessage(view, kAddressBookCommandMessage, kCommandUndoSearch, 0);
    return 1;
  } else {
    static constexpr Keyword kLists[] = {{1759, kCommandListAll},
                                         {1760, kCommandListCompaniesIndividuals},
                                         {1761, kCommandListContacts}};
    std::string keyword;
    if (!args.Get(1, keyword, 39)) return Fail(conversation, DdeArgumentError(1));
    command = MatchKeyword(keyword, kLists);
    if (command < 0) return Fail(conversation, DdeArgumentError(1));
    PostMessage(view, kAddressBookCommandMessage, static_cast<WPARAM>(command), 0);
    return 1;
  }
  // Cleared before the post so that the result of an earlier search is not taken for this one's.
  conversation.search.result = 0;
  // The message carries the address of the conversation's own search block, not a copy, so the
  // conversation must live until the view has handled it.
  PostMessage(view, kAddressBookCommandMessage, static_cast<WPARAM>(command),
              reinterpret_cast<LPARAM>(&conversation.search));
  return 1;
}

int ExecuteMarkCommand(int, DdeConversation& conversation, HWND, const DdeArguments& args, uint16_t& status) {
  if (IsProgramBusyForCommands()) return Busy(conversation, &status);
  if (!ActiveViewIsOneOf({kKindAddressBook, kKindContacts, kKindHotlist}))
    return Fail(conversation, kDdeWrongWindow);
  static constexpr Keyword kMarks[] = {{1754, 10080}, {1755, 10081}, {1756, 10082}, {1757, 10083}};
  std::string keyword;
  if (!args.Get(1, keyword, 39)) return Fail(conversation, DdeArgumentError(1));
  const int command = MatchKeyword(keyword, kMarks);
  if (command < 0) return Fail(conversation, DdeArgumentError(1));
  // Sent rather than posted, so the view has handled the command before the acknowledgement is
  // given.
  SendMessage(GetActiveView(), WM_COMMAND, static_cast<WPARAM>(command), 0);
  return 1;
}

int ExecuteRefreshOtherWindowsCommand(int, DdeConversation& conversation, HWND, const DdeArguments& args,
                                      uint16_t&) {
  if (IsProgramBusyForCommands()) return Fail(conversation, kDdeBusy);
  std::string keyword;
  if (!args.Get(1, keyword, 39)) return Fail(conversation, DdeArgumentError(1));
  // Turning the refresh off only sets the switch that ScrollAddressBookList reads after each move.
  if (IsDdeKeyword(keyword, kTextFalse)) {
    conversation.refreshOthers = 0;
    return 1;
  }
  if (!IsDdeKeyword(keyword, kTextTrue)) return Fail(conversation, DdeArgumentError(1));
  conversation.refreshOthers = 1;
  // Moves made while the switch was off left the other windows behind, so turning it on refreshes
  // them at once.
  if (const HWND view = GetCurrentEntryView()) SendMessage(view, kRefreshFollowers, 0, 0);
  return 1;
}

int ExecuteSetCategoryDelimiterCommand(int, DdeConversation& conversation, HWND, const DdeArguments& args,
                                       uint16_t&) {
  std::string separator;
  // Cut to one character, so "; " keeps only ";". An argument that is present but empty is
  // accepted and leaves an empty separator.
  if (!args.Get(1, separator, 1)) return Fail(conversation, DdeArgumentError(1));
  conversation.listSeparator = separator;
  return 1;
}

int ExecuteActivateWindowCommand(int, DdeConversation& conversation, HWND, const DdeArguments& args,
                                 uint16_t&) {
  if (IsProgramBusyForCommands()) return Fail(conversation, kDdeBusy);
  if (!FolderIsOpen) return Fail(conversation, kDdeNoFolder);
  // The rights are read from the users file now: another user may have changed
  // them since the login.
  UserFileRecord user{};
  // A failed read ends the command with the data-file status itself, before the keyword is looked
  // at.
  if (const int status = ReadLoggedInUserRecord(&user)) return Fail(conversation, status);

  std::string keyword;
  if (!args.Get(1, keyword, 39)) return Fail(conversation, DdeArgumentError(1));
  int kind = -1;
  int command = 0;
  HWND target = GetMainFrameWindow();
  if (IsDdeKeyword(keyword, 1702)) {
    if (!CanOpenAddressBook()) return Fail(conversation, kDdeRights);
    kind = kKindAddressBook;
    command = kCommandOpenAddressBook;
  } else if (IsDdeKeyword(keyword, 1703)) {
    if (!(UserRightsWord(user, 1) & 0x1)) return Fail(conversation, kDdeRights);
    // Contacts are opened from an entry, so an Address Book or Hotlist window must already be
    // there; without one the keyword counts as a bad argument, -100.
    if (!GetWindowTableSlot(kKindAddressBook) && !GetWindowTableSlot(kKindHotlist))
      return Fail(conversation, DdeArgumentError(1));
    kind = kKindContacts;
    command = kCommandOpenContacts;
    // This command goes to the view that holds the current entry, while the other two go to the
    // main frame.
    target = GetCurrentEntryView();
  } else if (IsDdeKeyword(keyword, 1704)) {
    kind = kKindHotlist;
    command = kCommandOpenHotlist;
  } else {
    return Fail(conversation, DdeArgumentError(1));
  }
  // A window that is already open is brought forward; otherwise the menu command opens it.
  if (const HWND existing = GetWindowTableSlot(kind))
    ActivateDataWindow(existing);
  else
    SendMessage(target, WM_COMMAND, static_cast<WPARAM>(command), 0);
  return 1;
}

int ExecuteShowMainWindowCommand(int, DdeConversation& conversation, HWND, const DdeArguments& args, uint16_t&) {
  std::string keyword;
  if (!args.Get(1, keyword, 39)) return Fail(conversation, DdeArgumentError(1));
  static constexpr Keyword kStates[] = {{1692, 0}, {1689, 1}, {1690, 2}, {1693, 3}, {1697, 4}};
  const int state = MatchKeyword(keyword, kStates);
  // The keyword is checked before the busy test, so a wrong one gives -100 even while a dialog is
  // up.
  if (state < 0) return Fail(conversation, DdeArgumentError(1));
  if (IsProgramBusyForCommands()) return Fail(conversation, kDdeBusy);
  const HWND main = GetMainFrameWindow();
  QWidget* window = main.widget();
  if (!window) return 1;
  switch (state) {
    case 0: window->hide(); break;
    // Keeps the shown window from taking the focus away from the program that sent the command.
    case 1: window->setAttribute(Qt::WA_ShowWithoutActivating); window->showMinimized(); break;
    case 2: window->showMaximized(); break;
    case 3: window->setAttribute(Qt::WA_ShowWithoutActivating); window->showNormal(); break;
    // Posted, so this handler returns before the close is carried out.
    default: PostMessage(main, WM_CLOSE, 0, 0); break;
  }
  SizeWindowsOpenedWhileHidden();
  return 1;
}

int ExecuteSetNotifyWindowCommand(int, DdeConversation& conversation, HWND, const DdeArguments& args,
                                  uint16_t&) {
  // Window handles of other programs mean nothing on the bus: only 0 is one.
  std::string text;
  if (!args.Get(1, text, 6)) return Fail(conversation, DdeArgumentError(1));
  // A text without digits reads as 0 and so passes. Nothing is stored in either case.
  if (ReadDdeNumber(text) != 0) return Fail(conversation, DdeArgumentError(1));
  return 1;
}

int ExecuteSetAlarmCommand(int, DdeConversation& conversation, HWND, const DdeArguments& args, uint16_t&) {
  KeepGroup(conversation, args);
  std::string keyword;
  // Without an argument nothing changes and the text goes on.
  if (!args.Get(1, keyword, 39)) return 0;
  if (IsDdeKeyword(keyword, 1920))
    MainTimer().alarmsOn = 1;
  else if (IsDdeKeyword(keyword, 1921))
    MainTimer().alarmsOn = 0;
  else
    return Fail(conversation, DdeArgumentError(1));
  return 1;
}

int ExecuteSetCloseAlertCommand(int, DdeConversation& conversation, HWND, const DdeArguments& args, uint16_t&) {
  std::string kind;
  std::string text;
  // Each call replaces both the kind and the text; without arguments the kind becomes 0, which
  // removes the alert.
  conversation.closeAlert = args.Get(1, kind, 7) ? ReadDdeNumber(kind) : 0;
  // Get empties its output when the argument is missing, so an earlier text does not survive.
  args.Get(2, text, 254);
  conversation.closeAlertText = text;
  return 1;
}

int ExecuteSortOnColumnCommand(int, DdeConversation& conversation, HWND, const DdeArguments& args, uint16_t&) {
  if (IsProgramBusyForCommands()) return Fail(conversation, kDdeBusy);
  if (!FolderIsOpen) return Fail(conversation, kDdeNoFolder);
  if (!ActiveViewIsOneOf({kKindAddressBook, kKindContacts, kKindHotlist}))
    return Fail(conversation, kDdeWrongWindow);
  std::string text;
  // A missing argument becomes 0, which the range test below refuses like any other bad column.
  const int column = args.Get(1, text, 7) ? ReadDdeNumber(text) : 0;
  const ListWindowData* data = GetListWindowData(GetViewListWindow(GetActiveView()));
  if (!data || column < 1 || column > data->columnCount) return Fail(conversation, DdeArgumentError(1));
  // Column 3, for example, sends command 10126 + 3 = 10129.
  SendMessage(GetActiveView(), WM_COMMAND, static_cast<WPARAM>(kCommandSortFirst + column), 0);
  return 1;
}

int ExecuteSetListColumnsCommand(int, DdeConversation& conversation, HWND, const DdeArguments& args,
                                 uint16_t& status) {
  if (IsProgramBusyForCommands()) return Busy(conversation, &status);
  if (!FolderIsOpen) return Fail(conversation, kDdeNoFolder);
  if (!ActiveViewIsOneOf({kKindAddressBook})) return Fail(conversation, kDdeWrongWindow);
  std::string name;
  if (!args.Get(1, name, 39)) return Fail(conversation, DdeArgumentError(1));
  // The view applies the set-up at once and keeps it as the user's; a name no
  // set-up of the user's has is the argument's error.
  const int result = SetAddressBookListColumns(name);
  // The code is passed on unchanged, so SetAddressBookListColumns must answer in the
  // conversation's result codes.
  if (result != 0) return Fail(conversation, result);
  return 1;
}

int ExecuteShowListBuildCommand(int, DdeConversation& conversation, HWND, const DdeArguments& args, uint16_t&) {
  std::string keyword;
  // There is no busy test here, so the switch can be set while a dialog is up.
  if (!args.Get(1, keyword, 19)) return Fail(conversation, DdeArgumentError(1));
  // The switch the busy window of a list build reads as it comes up.
  if (IsDdeKeyword(keyword, kTextTrue))
    SetBusyWindowShowing(true);
  else if (IsDdeKeyword(keyword, kTextFalse))
    SetBusyWindowShowing(false);
  else
    return Fail(conversation, DdeArgumentError(1));
  return 1;
}

int ExecuteMakeMarkedListActiveCommand(int, DdeConversation& conversation, HWND, const DdeArguments&, uint16_t&) {
  if (IsProgramBusyForCommands()) return Fail(conversation, kDdeBusy);
  if (!FolderIsOpen) return Fail(conversation, kDdeNoFolder);
  const HWND view = GetWindowTableSlot(kKindAddressBook);
  // The null test matters: with no Address Book and no active view both handles would be null and
  // compare equal.
  if (!view || GetActiveView() != view) return Fail(conversation, kDdeWrongWindow);
  // Sent, so the view has dealt with the command by the time the next group runs.
  SendMessage(view, WM_COMMAND, kCommandKeepMarked, 0);
  return 1;
}
