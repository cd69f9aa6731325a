/*
 * Takes command text apart and runs it against a table of handlers. Each bracketed group is
 * matched by name within the conversation's topic, its arguments are split and unescaped, and the
 * handler is called with its row number. The conversation carries the outcome: lastError stops a
 * run of groups, while the status word tells whether the last group was accepted. The readers for
 * numbers, dates and times turn argument text into values. Further helpers decide whether the
 * program can take commands at the moment and put the last error into words.
 */
#include "integration/dde_commands.h"

#include "core/collation.h"
#include "core/error_report.h"
#include "core/fields/date_text.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "framework/data_window_operations.h"
#include "integration/dde_handlers.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <cstring>

namespace {

// A row gives the topic, the number of the text holding the command's name, and the handler.
// Handlers serving several rows receive the row index and can tell the commands apart by it.
// Lookup takes the first name that begins the group, so where one name begins with another in the
// same topic, the longer must stand first.
constexpr DdeCommandRow kRows[kDdeCommandRows] = {
    {kEntryTopic, 960, ExecuteScrollListCommand},
    {kEntryTopic, 961, ExecuteScrollListCommand},
    {kEntryTopic, 1649, ExecuteUpdateCommand},
    {kEntryTopic, 1680, ExecuteSearchCommand},
    {kEntryTopic, 1696, ExecuteSearchCommand},
    {kEntryTopic, 1719, ExecuteInsertNoteFromClipboardCommand},
    {kEntryTopic, 1708, ExecuteInitAndCreateRecordCommand},
    {kEntryTopic, 1713, ExecuteSetUpdateModeCommand},
    {kEntryTopic, 1705, ExecuteRefreshOtherWindowsCommand},
    {kEntryTopic, 1718, ExecuteSetCategoryDelimiterCommand},
    {kApplicationTopic, 1701, ExecuteActivateWindowCommand},
    {kApplicationTopic, 1686, ExecuteShowMainWindowCommand},
    {kApplicationTopic, 1750, ExecuteOpenDatabaseCommand},
    {kEntryTopic, 1753, ExecuteMarkCommand},
    {kEntryTopic, 1762, ExecuteScrollListCommand},
    {kEntryTopic, 1767, ExecuteTransferCommand},
    {kEntryTopic, 1758, ExecuteSearchCommand},
    {kApplicationTopic, 1897, ExecuteSetNotifyWindowCommand},
    {kEntryTopic, 1898, ExecuteDialCommand},
    {kEntryTopic, 1906, ExecuteInsertAppointmentCommand},
    {kEntryTopic, 1907, ExecuteInsertAppointmentCommand},
    {kApplicationTopic, 1908, ExecuteCategoryCommand},
    {kApplicationTopic, 1916, ExecuteCategoryCommand},
    {kApplicationTopic, 1919, ExecuteSetAlarmCommand},
    {kApplicationTopic, 1922, ExecuteStartTemplateCommand},
    {kEntryTopic, 1923, ExecuteStartDocumentCommand},
    {kApplicationTopic, 1925, ExecuteRunMacroCommand},
    {kApplicationTopic, 1926, ExecuteSetCloseAlertCommand},
    {kEntryTopic, 1927, ExecuteSetListColumnsCommand},
    {kEntryTopic, 1928, ExecuteSortOnColumnCommand},
    {kApplicationTopic, 3724, ExecuteShowListBuildCommand},
    {kApplicationTopic, 3725, ExecuteCloseDatabaseCommand},
    {kApplicationTopic, 3729, ExecuteMakeMarkedListActiveCommand},
    {kApplicationTopic, 3730, ExecuteCatalogListCommand},
    {kApplicationTopic, 3747, ExecuteCreateListToFileCommand},
    {kEntryTopic, 3834, ExecuteInsertOleDocumentCommand},
};

// A backslash before any other character is an ordinary one, so a path such as C:\temp needs no
// doubling.
bool IsEscapable(char c) { return c == ',' || c == '(' || c == ')' || c == ']' || c == '\\'; }

// The position of the first c at or after from that no backslash escapes, npos
// when none.
std::size_t FindUnescaped(std::string_view text, char c, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && IsEscapable(text[i + 1])) {
      // Steps over the escaped character too, so the second of two backslashes does not escape
      // what follows it.
      ++i;
      continue;
    }
    if (text[i] == c) return i;
  }
  return std::string_view::npos;
}

std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && IsEscapable(text[i + 1])) ++i;
    out += text[i];
  }
  return out;
}

}  // namespace

// The row is not checked; it must lie from 0 to kDdeCommandRows - 1.
const DdeCommandRow& GetDdeCommandRow(int row) { return kRows[row]; }

int FindDdeCommandRow(DdeTopicKind topic, std::string_view group) {
  const std::string text(group);
  for (int row = 0; row < kDdeCommandRows; ++row) {
    if (kRows[row].nameText == -1 || kRows[row].topic != topic) continue;
    const char* name = GetText(kRows[row].nameText);
    const int length = static_cast<int>(std::strlen(name));
    // An empty name would match every group over zero characters, so it is passed over. Comparing
    // over the name's length lets the argument list follow it in the group.
    if (length > 0 && CollateCompareN(name, text.c_str(), length) == 0) return row;
  }
  return -1;
}

uint16_t ExecuteDdeCommands(DdeConversation& conversation, HWND client, std::string_view text) {
  uint16_t status = 0;
  std::size_t position = 0;
  for (;;) {
    // Whatever stands between groups is skipped.
    const std::size_t open = text.find('[', position);
    if (open == std::string_view::npos) break;
    // An argument may contain a closing bracket if it is escaped. A group that is never closed is
    // not run, and the status of the group before it stands.
    const std::size_t close = FindUnescaped(text, ']', open + 1);
    if (close == std::string_view::npos) break;
    position = close + 1;
    const std::string_view group = text.substr(open + 1, close - open - 1);
    // Cleared before the checks, so that a group refused before its handler runs does not keep the
    // previous group's acknowledgement.
    status &= static_cast<uint16_t>(~kDdeAckPositive);
    if (group.size() >= kDdeTextBufferSize) {
      // Cutting the group would run a command with arguments the client never sent.
      conversation.lastError = kDdeNoMemory;
      break;
    }
    // The buffer gets the group as sent, with its escapes still in place.
    conversation.textBuffer.assign(group);
    conversation.lastError = 0;
    const int row = FindDdeCommandRow(conversation.topic, group);
    if (row < 0 || !kRows[row].handler) {
      conversation.lastError = kDdeNoCommand;
    } else {
      const DdeArguments args = ParseDdeGroup(group);
      if (kRows[row].handler(row, conversation, client, args, status))
        status |= kDdeAckPositive;
      else
        status &= static_cast<uint16_t>(~kDdeAckPositive);
    }
    // Groups already run are not undone. A handler that refuses without setting an error does not
    // stop the run.
    if (conversation.lastError != 0) break;
  }
  return status;
}

// The name is everything before the first unescaped parenthesis, or the whole group when there is
// none. X(1,a\,b) gives the name X and the values "1" and "a,b"; X() gives one empty value, while
// X alone gives none.
DdeArguments ParseDdeGroup(std::string_view group) {
  DdeArguments args;
  const std::size_t open = FindUnescaped(group, '(', 0);
  args.name = Unescape(group.substr(0, open));
  // Each argument as the argument reader finds it, so that both agree on where
  // an argument ends and whether it is there at all.
  std::string value;
  for (int n = 1; GetDdeCommandArgument(n, group, value, kDdeTextBufferSize); ++n) args.values.push_back(value);
  return args;
}

// For callers that already know the row and have their arguments split: there is no client window,
// and textBuffer is left as it was.
int RunDdeCommandRow(int row, DdeConversation& conversation, const DdeArguments& args, uint16_t& status) {
  conversation.lastError = 0;
  if (row < 0 || row >= kDdeCommandRows || !kRows[row].handler) {
    conversation.lastError = kDdeNoCommand;
    return 0;
  }
  return kRows[row].handler(row, conversation, HWND(), args, status);
}

// Arguments count from 1. False means the argument is absent, while an empty one is present and
// returns true. For X(a\,b,c) number 2 is "c", as the escaped comma does not separate.
bool GetDdeCommandArgument(int n, std::string_view command, std::string& out, std::size_t size) {
  out.clear();
  if (n < 1) return false;
  std::size_t start = FindUnescaped(command, '(', 0);
  if (start == std::string_view::npos) return false;
  ++start;
  for (int i = 1; i < n; ++i) {
    const std::size_t comma = FindUnescaped(command, ',', start);
    if (comma == std::string_view::npos) return false;
    start = comma + 1;
  }
  std::size_t end = FindUnescaped(command, ',', start);
  // A closing parenthesis ends an argument just when no unescaped comma follows, so in X(a)b,c)
  // the first argument is "a)b".
  if (end == std::string_view::npos) end = FindUnescaped(command, ')', start);
  if (end == std::string_view::npos) return false;
  out = Unescape(command.substr(start, end - start));
  // Cut after unescaping, so the limit counts the characters the handler sees.
  if (out.size() > size) out.resize(size);
  return true;
}

bool GetDdeArgumentText(const DdeConversation& conversation, std::string& out, int n, std::size_t size) {
  return conversation.arguments.Get(n, out, size);
}

int32_t ReadDdeNumber(std::string_view text) {
  // Seven characters keep the value within 9999999, so the sum below cannot overflow. Leading
  // blanks and the sign count towards the seven: "-1234567" reads as -123456. Reading stops at the
  // first non-digit, and a text without digits gives 0.
  text = text.substr(0, 7);
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  return negative ? -value : value;
}

bool GetDdeArgumentLong(const DdeConversation& conversation, int32_t& out, int n) {
  std::string text;
  if (!GetDdeArgumentText(conversation, text, n, 7)) return false;
  out = ReadDdeNumber(text);
  return true;
}

bool GetDdeArgumentShort(const DdeConversation& conversation, int16_t& out, int n) {
  int32_t value = 0;
  if (!GetDdeArgumentLong(conversation, value, n)) return false;
  // Keeps the low 16 bits: 70000 becomes 4464.
  out = static_cast<int16_t>(value);
  return true;
}

// On a missing, empty or unreadable argument out still gets today's date, so the return value
// alone tells whether the client gave one.
bool GetDdeArgumentDate(const DdeConversation& conversation, CalendarDate& out, int n) {
  std::string text;
  int year = 0, month = 0, day = 0;
  if (GetDdeArgumentText(conversation, text, n, 39) && !text.empty() &&
      ParseDateText(text.c_str(), &year, &month, &day) == 0) {
    out = CalendarDate{};
    out.year = year;
    out.month = month;
    out.day = day;
    return true;
  }
  out = GetTodayDate();
  return false;
}

// Falls back to the current time in the same way as the date reader, again with false.
bool GetDdeArgumentTime(const DdeConversation& conversation, ClockTime& out, int n) {
  std::string text;
  int hour = -1, minute = 0, second = 0;
  if (GetDdeArgumentText(conversation, text, n, 39) && !text.empty() &&
      ParseTimeText(text.c_str(), &hour, &minute, &second) == 0) {
    out = ClockTime{};
    out.hour = hour;
    out.minute = minute;
    out.second = second;
    return true;
  }
  out = GetCurrentClockTime();
  return false;
}

bool IsDdeKeyword(std::string_view keyword, int text) {
  // The view need not end in a zero, which the comparison requires.
  const std::string copy(keyword);
  return CollateCompare(copy.c_str(), GetText(text)) == 0;
}

namespace {
// Becomes null by itself if the dialog is destroyed while handing over; any modal window then
// counts as busy again.
QPointer<QWidget> g_handingOver;
}  // namespace

// Holds for the object's lifetime. The previous dialog is put back at the end, so nested
// hand-overs must end in reverse order.
CommandsFromDialog::CommandsFromDialog(HWND dialog) : previous_(g_handingOver.data()) {
  g_handingOver = dialog.widget();
}

CommandsFromDialog::~CommandsFromDialog() { g_handingOver = previous_.widget(); }

bool IsProgramBusyForCommands() {
  const HWND main = GetMainFrameWindow();
  if (main && !IsWindowEnabled(main)) return true;
  // A modal box or dialog of the window layer blocks the main window without
  // disabling it; the dialog that hands the command over does not.
  QWidget* modal = QApplication::activeModalWidget();
  // Both the widget and its top-level window are accepted, since the one handing over may be a
  // child inside the modal dialog.
  if (modal && (!g_handingOver || (modal != g_handingOver.data() && modal != g_handingOver->window()))) return true;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && widget->inherits("PrintPreviewWindow")) return true;
  return IsMainFrameBusy() != 0;
}

std::string FormatConversationError(const DdeConversation& conversation) {
  const int code = conversation.lastError;
  int textNumber = 0;
  // Positive codes are looked up among the status errors, zero and negative ones among the command
  // errors.
  LookUpMessageQuietly(code > 0 ? kStatusErrorMessage : kCommandErrorMessage, code, &textNumber);
  std::string out = std::to_string(code) + " " + GetText(textNumber);
  if (code > 0) {
    // For a status error the message is a pattern, filled in with the text whose number the
    // conversation keeps in statusText.
    out = FormatText(out, std::string(GetText(conversation.statusText)));
  }
  return out;
}
