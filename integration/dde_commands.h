#pragma once
// The command language other programs send as EXECUTE texts: bracketed groups
// "[Name(arg1,arg2,...)]", each run by the first row of the command table whose
// name begins the group, until a group leaves an error. Inside a group a
// backslash before ',', '(', ')', ']' or '\' takes that character literally, so a
// name holding a comma cannot shift the arguments after it; any other backslash
// stays as written.
//
// Result codes left in the conversation's last error: 0 success, a positive
// data-file status, one of the negative codes below, or -(99 + n) for argument n.

#include "core/date_time.h"
#include "integration/dde_conversation.h"

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kDdeNoEntry = -1;
inline constexpr int kDdeUnknownItem = -2;
inline constexpr int kDdeUnresolved = -3;
inline constexpr int kDdeWrongFormat = -4;
inline constexpr int kDdeNoMemory = -5;
inline constexpr int kDdeNotAdvised = -6;
inline constexpr int kDdeBusy = -7;
inline constexpr int kDdeEmptyValue = -8;
inline constexpr int kDdeNoFolder = -9;
inline constexpr int kDdeContactsRight = -10;
inline constexpr int kDdeWrongWindow = -12;
inline constexpr int kDdeNoCommand = -16;
inline constexpr int kDdeNoNoteKind = -17;
inline constexpr int kDdeClipboardEmpty = -18;
inline constexpr int kDdeClipboardClosed = -19;
inline constexpr int kDdeConversion = -21;
inline constexpr int kDdeNoField = -22;
inline constexpr int kDdeNotAccessible = -25;
inline constexpr int kDdeNotFound = -26;
inline constexpr int kDdeIdNeeded = -27;
inline constexpr int kDdeRights = -28;
inline constexpr int kDdeFieldValuesRight = -29;
inline constexpr int kDdeNoteRight = -30;
inline constexpr int kDdeCategoriesRight = -31;
inline constexpr int kDdeDocumentsRight = -32;
inline constexpr int kDdeOpenFailed = -33;
inline constexpr int kDdeTransfersBarred = -34;
constexpr int DdeArgumentError(int n) { return -(99 + n); }

// The bits of the acknowledgement status word.
inline constexpr uint16_t kDdeAckPositive = 0x8000;
inline constexpr uint16_t kDdeAckBusy = 0x4000;

// Messages of the error file whose texts explain a code: the command codes (0 and
// below) and the data-file statuses.
inline constexpr int kCommandErrorMessage = 32778;
inline constexpr int kStatusErrorMessage = 32933;

// The truth keywords, shared with the merge-field answers of a marked entry.
inline constexpr int kTextTrue = 1706;
inline constexpr int kTextFalse = 1707;

// A handler of one row: returns the acknowledgement (1 positive, 0 negative) and
// leaves a failure in the conversation's last error.
using DdeCommandHandler = int (*)(int row, DdeConversation& conversation, HWND client,
                                  const DdeArguments& args, uint16_t& status);

struct DdeCommandRow {
  int32_t topic;     // kEntryTopic or kApplicationTopic
  int32_t nameText;  // -1: an empty row, skipped
  DdeCommandHandler handler;  // null: the command is not offered by this program
};
inline constexpr int kDdeCommandRows = 36;
const DdeCommandRow& GetDdeCommandRow(int row);

// The row that runs the group on the topic, -1 when none.
int FindDdeCommandRow(DdeTopicKind topic, std::string_view group);

// Runs every group of the text in turn and answers the status word of the last
// handler. A group of 600 characters or more is refused whole (-5).
uint16_t ExecuteDdeCommands(DdeConversation& conversation, HWND client, std::string_view text);

// A group's name (up to its first '(') and its arguments, escapes undone.
DdeArguments ParseDdeGroup(std::string_view group);

// Runs the row's handler on an argument list, as EXECUTE runs a group: the last
// error is cleared first; answers the acknowledgement. The busy status bit goes to
// status.
int RunDdeCommandRow(int row, DdeConversation& conversation, const DdeArguments& args, uint16_t& status);

// Argument n (from 1) of a command text, escapes undone, cut to size characters;
// false when it is missing (no '(' before it, too few separators, or no ',' or
// ')' after it). An argument between two adjacent separators is present and empty.
bool GetDdeCommandArgument(int n, std::string_view command, std::string& out, std::size_t size);
// The same on the arguments the conversation keeps.
bool GetDdeArgumentText(const DdeConversation& conversation, std::string& out, int n, std::size_t size);
// The argument's first 7 characters as a decimal number (blanks and a sign may
// lead, reading stops at the first other character, no digits give 0); the value
// is left alone when the argument is missing.
bool GetDdeArgumentShort(const DdeConversation& conversation, int16_t& out, int n);
bool GetDdeArgumentLong(const DdeConversation& conversation, int32_t& out, int n);
// A missing, empty or unreadable date gives today and false.
bool GetDdeArgumentDate(const DdeConversation& conversation, CalendarDate& out, int n);
// A missing, empty or unreadable time gives the time of day now and false.
bool GetDdeArgumentTime(const DdeConversation& conversation, ClockTime& out, int n);
// The same readings on a text of its own.
int32_t ReadDdeNumber(std::string_view text);

// Whether keyword equals the text of the string module under the collation.
bool IsDdeKeyword(std::string_view keyword, int text);

// Busy for commands: the main window disabled (a modal box or dialog is up), a
// print preview open, or the main frame busy.
bool IsProgramBusyForCommands();
// While one of the program's own dialogs hands a command over to the command
// layer (the Paste Object dialog), that dialog being up does not count as busy.
class CommandsFromDialog {
 public:
  explicit CommandsFromDialog(HWND dialog);
  ~CommandsFromDialog();
  CommandsFromDialog(const CommandsFromDialog&) = delete;
  CommandsFromDialog& operator=(const CommandsFromDialog&) = delete;

 private:
  HWND previous_;
};

// "%d %s": the last error and its text from the error file; a data-file status
// is formatted once more with the conversation's status text.
std::string FormatConversationError(const DdeConversation& conversation);
