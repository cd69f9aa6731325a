// The command language: groups, the choice of row, the argument readers and the
// result codes' texts.

#include "core/busy_windows.h"
#include "core/date_time.h"
#include "core/main_timer_tick.h"
#include "data/file_table.h"
#include "integration/dde_commands.h"
#include "integration/tests/integration_fixture.h"
#include "platform/ui/window_messages.h"

#include <QCoreApplication>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks the command language without a bus: text goes in, and the status word, the conversation's
// last error and its changed fields are compared. Some tests call the argument readers and the row
// lookup directly; others hand bracketed groups to ExecuteDdeCommands, which runs them from left
// to right on a conversation that holds little more than its topic. The folder flag, the alarm
// switch and the busy window switch outlive a single test, so the tests that change them set them
// again before they end.
struct ArgumentCase {
  const char* command;
  int n;
  bool present;
  const char* value;
};

// Arguments count from 1, and an empty one is still present: "Cmd(a,,c)" has three, the second
// empty, and a fourth is missing. "Cmd()" has one empty argument, while "Cmd" has none. In the
// last case the escaped parenthesis does not open the list, so the first argument starts after the
// second parenthesis and reads "y".
TEST(DdeArguments, SplitAsTheSeparatorsAndEscapesSay) {
  const ArgumentCase cases[] = {
      {"Cmd(a,,c)", 1, true, "a"},
      {"Cmd(a,,c)", 2, true, ""},
      {"Cmd(a,,c)", 3, true, "c"},
      {"Cmd(a,,c)", 4, false, ""},
      {"Cmd()", 1, true, ""},
      {"Cmd()", 2, false, ""},
      {"Cmd", 1, false, ""},
      {"Cmd(a,b", 2, false, ""},  // neither ',' nor ')' ends it
      {"Cmd(a,b", 1, true, "a"},
      {"Cmd junk (x)", 1, true, "x"},
      {"Cmd( a ,b)", 1, true, " a "},  // blanks are kept
      // A backslash takes ',', '(', ')', ']' and '\' literally.
      {"Cmd(Acme\\, Inc,id)", 1, true, "Acme, Inc"},
      {"Cmd(Acme\\, Inc,id)", 2, true, "id"},
      {"Cmd(a\\)b)", 1, true, "a)b"},
      {"Cmd(a\\]b)", 1, true, "a]b"},
      {"Cmd(C:\\\\dir\\\\)", 1, true, "C:\\dir\\"},
      {"Cmd(C:\\dir\\file.txt)", 1, true, "C:\\dir\\file.txt"},  // other backslashes stay
      {"Cmd\\(x(y)", 1, true, "y"},
  };
  for (const ArgumentCase& c : cases) {
    // The old content shows whether a present but empty argument really clears the output. For a
    // missing argument the output is not compared, so this test promises nothing about it.
    std::string out = "stale";
    EXPECT_EQ(GetDdeCommandArgument(c.n, c.command, out, 100), c.present) << c.command << " #" << c.n;
    if (c.present) EXPECT_EQ(out, c.value) << c.command << " #" << c.n;
  }
  std::string out;
  // The size counts characters of the result without a terminator: 3 gives "abc". Cutting is not a
  // failure, and the argument still counts as present.
  EXPECT_TRUE(GetDdeCommandArgument(1, "Cmd(abcdef)", out, 3));
  EXPECT_EQ(out, "abc") << "cut to the size";
}

// "12345678" loses its eighth character and reads 1234567. Leading blanks and a sign are accepted,
// and reading stops at the first character that is not a digit, so "  12 3" gives 12. Text without
// a number gives 0, which a caller cannot tell from a real zero.
TEST(DdeArguments, NumbersReadTheirFirstSevenCharacters) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {{"12345678", 1234567}, {"  -42x", -42}, {"+7", 7}, {"abc", 0}, {"", 0}, {"  12 3", 12}};
  for (const auto& c : cases) EXPECT_EQ(ReadDdeNumber(c.text), c.value) << c.text;

  DdeConversation conversation;
  conversation.arguments = ParseDdeGroup("Cmd(12345678,,x)");
  // A start value of -5 separates "read as 0" from "not touched". The group has three arguments,
  // the second empty, so asking for the fourth must leave -5 in place.
  int32_t value = -5;
  EXPECT_TRUE(GetDdeArgumentLong(conversation, value, 1));
  EXPECT_EQ(value, 1234567);
  int16_t shortValue = -5;
  EXPECT_TRUE(GetDdeArgumentShort(conversation, shortValue, 2));
  EXPECT_EQ(shortValue, 0) << "an empty argument is present and reads 0";
  value = -5;
  EXPECT_FALSE(GetDdeArgumentLong(conversation, value, 4));
  EXPECT_EQ(value, -5) << "a missing argument leaves the value alone";
}

// Supplies conversations with just the topic set, since the topic decides which commands a text
// may use. The other fields keep their defaults, and the tests rely on some of these, such as
// closeAlert being 0 and refreshOthers being 1.
class DdeCommandTest : public IntegrationTextsTest {
 protected:
  DdeConversation Entry() {
    DdeConversation c;
    c.topic = kEntryTopic;
    return c;
  }
  DdeConversation Application() {
    DdeConversation c;
    c.topic = kApplicationTopic;
    return c;
  }
};

TEST_F(DdeCommandTest, DatesAndTimesThatAreNoneGiveNowAndFalse) {
  DdeConversation conversation;
  conversation.arguments = ParseDdeGroup("Cmd(not a date,,12/25/2026)");
  // The start date differs from today in its year, so the comparison shows that the reader wrote
  // today's date although it returned false. Callers must therefore look at the result, not at the
  // date.
  CalendarDate date{1, 1, 1};
  EXPECT_FALSE(GetDdeArgumentDate(conversation, date, 1));
  const CalendarDate today = GetTodayDate();
  EXPECT_EQ(date.year, today.year);
  EXPECT_EQ(date.month, today.month);
  EXPECT_EQ(date.day, today.day);
  EXPECT_FALSE(GetDdeArgumentDate(conversation, date, 2)) << "empty";
  EXPECT_FALSE(GetDdeArgumentDate(conversation, date, 9)) << "missing";
  // 99 is no valid hour, so an hour below 24 proves that the failing reader replaced it.
  ClockTime time{99, 99, 99};
  EXPECT_FALSE(GetDdeArgumentTime(conversation, time, 1));
  EXPECT_LT(time.hour, 24);
}

// A group matches when it begins with a command's whole name, whatever the letter case:
// "ScrollListAnything" finds ScrollList, but "Scroll" is too short to find it. The name must also
// belong to the conversation's topic, otherwise the answer is -1. The expected rows are fixed
// numbers, so a command inserted ahead of them means changing them here.
TEST_F(DdeCommandTest, NamesMatchUnderTheCollationInRowOrder) {
  const struct {
    DdeTopicKind topic;
    const char* group;
    int row;
  } cases[] = {
      {kEntryTopic, "sortoncolumn(2)", 29},
      {kEntryTopic, "SORTONCOLUMN", 29},
      {kEntryTopic, "ScrollList(Down)", 14},
      {kEntryTopic, "ScrollListAnything(Down)", 14},  // text after the name is ignored
      {kEntryTopic, "Mark(Mark)", 13},
      {kEntryTopic, "NextEntry", 0},
      {kEntryTopic, "Scroll", -1},  // shorter than any name
      {kEntryTopic, "SetAlarm(On)", -1},  // an application command
      {kApplicationTopic, "SetAlarm(On)", 23},
      {kApplicationTopic, "ScrollList(Down)", -1},
      {kListTopic, "NextEntry", -1},  // no command on the list topic
  };
  for (const auto& c : cases) EXPECT_EQ(FindDdeCommandRow(c.topic, c.group), c.row) << c.group;
}

TEST_F(DdeCommandTest, TheFirstFailingGroupStopsTheText) {
  DdeConversation conversation = Entry();
  // Both groups set the same field, so the final "|" shows the second one ran, and ran after the
  // first.
  uint16_t status = ExecuteDdeCommands(conversation, HWND(), "[SetCategoryDelimiter(;)][SetCategoryDelimiter(|)]");
  EXPECT_EQ(status & kDdeAckPositive, kDdeAckPositive);
  EXPECT_EQ(conversation.listSeparator, "|") << "both groups ran";

  // The unknown command comes first; the separator stays "|" because the valid group behind it is
  // never reached.
  status = ExecuteDdeCommands(conversation, HWND(), "[Bogus(1)][SetCategoryDelimiter(#)]");
  EXPECT_EQ(status & kDdeAckPositive, 0);
  EXPECT_EQ(conversation.lastError, kDdeNoCommand);
  EXPECT_EQ(conversation.listSeparator, "|") << "the group after the failing one did not run";

  // Cleared so that the argument error found below can come from this text alone and not from the
  // one before.
  conversation.lastError = 0;
  status = ExecuteDdeCommands(conversation, HWND(), "[SetCategoryDelimiter][SetCategoryDelimiter(#)]");
  EXPECT_EQ(conversation.lastError, DdeArgumentError(1));
  EXPECT_EQ(conversation.listSeparator, "|");

  // -9 is planted as a marker. A text without brackets is not acknowledged, yet it must not
  // overwrite the error of an earlier command.
  conversation.lastError = -9;
  status = ExecuteDdeCommands(conversation, HWND(), "no groups here");
  EXPECT_EQ(status & kDdeAckPositive, 0);
  EXPECT_EQ(conversation.lastError, -9) << "a text with no group keeps the last error";

  // The parser receives a backslash and a bracket. The first "]" is therefore the argument, and
  // the second one closes the group.
  status = ExecuteDdeCommands(conversation, HWND(), "[SetCategoryDelimiter(\\])]");
  EXPECT_EQ(conversation.listSeparator, "]") << "an escaped bracket does not end the group";
}

TEST_F(DdeCommandTest, ApplicationCommandsOnAnEntryConversationAreUnknown) {
  DdeConversation conversation = Entry();
  // The command exists, but not for the entry topic, so it gets the same code as an unknown name
  // and leaves the alert unset. The same command on an application conversation succeeds below,
  // and its escaped comma stays part of the second argument.
  ExecuteDdeCommands(conversation, HWND(), "[SetCloseAlert(1,text)]");
  EXPECT_EQ(conversation.lastError, kDdeNoCommand);
  EXPECT_EQ(conversation.closeAlert, 0);

  DdeConversation application = Application();
  const uint16_t status = ExecuteDdeCommands(application, HWND(), "[SetCloseAlert(1,Save\\, then close)]");
  EXPECT_EQ(status & kDdeAckPositive, kDdeAckPositive);
  EXPECT_EQ(application.closeAlert, 1);
  EXPECT_EQ(application.closeAlertText, "Save, then close");
}

TEST_F(DdeCommandTest, AGroupLongerThanTheBufferIsRefusedWhole) {
  DdeConversation conversation = Entry();
  // "SetCategoryDelimiter(x)" is 23 characters long. The blanks bring the group to
  // kDdeTextBufferSize - 1, the longest that is accepted, and being behind the closing parenthesis
  // they do not change the argument. The assertion catches a wrong 23 if the command is ever
  // replaced.
  const std::string fits = "SetCategoryDelimiter(x)" + std::string(kDdeTextBufferSize - 1 - 23, ' ');
  ASSERT_EQ(fits.size(), kDdeTextBufferSize - 1);
  ExecuteDdeCommands(conversation, HWND(), "[" + fits + "]");
  EXPECT_EQ(conversation.lastError, 0);
  EXPECT_EQ(conversation.listSeparator, "x");

  // One blank more than above makes the group exactly kDdeTextBufferSize long, which is already
  // too much. The short group behind it is valid by itself, but it does not run either.
  const std::string tooLong = "SetCategoryDelimiter(y)" + std::string(kDdeTextBufferSize - 23, ' ');
  const uint16_t status = ExecuteDdeCommands(conversation, HWND(), "[" + tooLong + "][SetCategoryDelimiter(z)]");
  EXPECT_EQ(status & kDdeAckPositive, 0);
  EXPECT_EQ(conversation.lastError, kDdeNoMemory);
  EXPECT_EQ(conversation.listSeparator, "x") << "nothing of the text ran";
}

TEST_F(DdeCommandTest, AModalDialogUpMakesTheProgramBusy) {
  DdeConversation conversation = Entry();
  // A modal dialog disables its owner window, so disabling the main window is enough to imitate
  // one.
  mainWindow->setEnabled(false);
  uint16_t status = ExecuteDdeCommands(conversation, HWND(), "[ScrollList(Down)]");
  EXPECT_EQ(conversation.lastError, kDdeBusy);
  EXPECT_EQ(status & kDdeAckBusy, kDdeAckBusy) << "ScrollList sets the busy bit";
  EXPECT_EQ(status & kDdeAckPositive, 0);

  // The refused command must leave refreshOthers at its default of 1. After the window is enabled
  // again the same command, with its keyword in small letters, sets it to 0.
  status = ExecuteDdeCommands(conversation, HWND(), "[RefreshOtherWindows(FALSE)]");
  EXPECT_EQ(conversation.lastError, kDdeBusy);
  EXPECT_EQ(conversation.refreshOthers, 1);

  // The category delimiter is set even while the program is busy.
  ExecuteDdeCommands(conversation, HWND(), "[SetCategoryDelimiter(;)]");
  EXPECT_EQ(conversation.lastError, 0);
  mainWindow->setEnabled(true);
  ExecuteDdeCommands(conversation, HWND(), "[RefreshOtherWindows(false)]");
  EXPECT_EQ(conversation.lastError, 0);
  EXPECT_EQ(conversation.refreshOthers, 0);
}

TEST_F(DdeCommandTest, SetAlarmWithoutItsArgumentLetsTheTextGoOn) {
  DdeConversation conversation = Application();
  // Switched on first, so that the 0 found later can only come from the second group. The first
  // group has no argument, yet it counts as a success, unlike SetCategoryDelimiter, whose missing
  // argument stops the text.
  MainTimer().alarmsOn = 1;
  const uint16_t status = ExecuteDdeCommands(conversation, HWND(), "[SetAlarm][SetAlarm(off)]");
  EXPECT_EQ(conversation.lastError, 0);
  EXPECT_EQ(MainTimer().alarmsOn, 0) << "the second group ran";
  EXPECT_EQ(status & kDdeAckPositive, kDdeAckPositive);
  // A keyword that is present but unknown is an error, although a missing one is not.
  ExecuteDdeCommands(conversation, HWND(), "[SetAlarm(sometimes)]");
  EXPECT_EQ(conversation.lastError, DdeArgumentError(1));
  // The timer is shared by the whole program, so the alarms are switched on again for the tests
  // that follow.
  MainTimer().alarmsOn = 1;
}

TEST_F(DdeCommandTest, HandlersRefuseWhatTheyCannotDo) {
  const struct {
    DdeTopicKind topic;
    const char* text;
    int code;
  } cases[] = {
      {kEntryTopic, "[SortOnColumn(1)]", kDdeNoFolder},
      {kEntryTopic, "[UndoSearch]", kDdeNoFolder},
      {kEntryTopic, "[ListAll(All)]", kDdeNoFolder},
      {kEntryTopic, "[Mark]", kDdeWrongWindow},  // no Address Book, Contacts or Hotlist window active
      {kEntryTopic, "[ScrollList(Sideways)]", DdeArgumentError(1)},
      {kEntryTopic, "[ScrollList]", DdeArgumentError(1)},
      {kEntryTopic, "[RefreshOtherWindows(maybe)]", DdeArgumentError(1)},
      {kEntryTopic, "[ExecuteUpdate(maybe)]", DdeArgumentError(1)},
      {kEntryTopic, "[SetUpdateMode]", DdeArgumentError(1)},
      {kEntryTopic, "[SetListColumns(Mine)]", kDdeNoFolder},
      {kApplicationTopic, "[ActivateWindow(Hotlist)]", kDdeNoFolder},
      {kApplicationTopic, "[SetWindowState(Sideways)]", DdeArgumentError(1)},
      {kApplicationTopic, "[SetClientWindow(0)]", 0},
      {kApplicationTopic, "[SetClientWindow(4711)]", DdeArgumentError(1)},
      {kApplicationTopic, "[ShowListBuild(TRUE)]", 0},
      {kApplicationTopic, "[ShowListBuild(perhaps)]", DdeArgumentError(1)},
      {kApplicationTopic, "[MakeMarkedListActive]", kDdeNoFolder},
      {kApplicationTopic, "[OpenDatabase(x)]", DdeArgumentError(1)},  // no such keyword
      {kApplicationTopic, "[CloseDatabase]", kDdeNoFolder},
      {kEntryTopic, "[InitAndCreateRecord(Company,Acme\\, Inc,ACME)]", kDdeNoFolder},
      {kApplicationTopic, "[StartTemplate]", kDdeNoFolder},
  };
  const int folderWasOpen = FolderIsOpen;
  // With the folder closed, commands that need one answer kDdeNoFolder. Rows that expect an
  // argument error although no folder is open also fix the order of the checks: ScrollList and
  // SetUpdateMode complain about their argument here.
  FolderIsOpen = 0;
  for (const auto& c : cases) {
    // Each row gets a fresh conversation, so an error left by one command cannot pass for the
    // result of the next.
    DdeConversation conversation = c.topic == kEntryTopic ? Entry() : Application();
    const uint16_t status = ExecuteDdeCommands(conversation, HWND(), c.text);
    EXPECT_EQ(conversation.lastError, c.code) << c.text;
    // Ties the two ways of reporting together: the positive bit is set exactly when the last error
    // is 0.
    EXPECT_EQ((status & kDdeAckPositive) != 0, c.code == 0) << c.text;
  }
  FolderIsOpen = folderWasOpen;
}

// Regression: ShowListBuild set a switch nothing read. It is the switch the busy
// window of a list build reads as it comes up (shown, or built unseen); a
// keyword it does not know leaves it as it was.
TEST_F(DdeCommandTest, ShowListBuildSwitchesTheBusyWindow) {
  // The order of the rows matters. The first turns the switch off, the second must leave it off
  // because its keyword is unknown, and the third turns it on again, which is also how the test
  // leaves it.
  const struct {
    const char* text;
    bool showing;
  } cases[] = {
      {"[ShowListBuild(False)]", false},
      {"[ShowListBuild(perhaps)]", false},
      {"[ShowListBuild(TRUE)]", true},
  };
  for (const auto& c : cases) {
    DdeConversation conversation = Application();
    ExecuteDdeCommands(conversation, HWND(), c.text);
    // Answers the switch as the command left it, and leaves it so.
    EXPECT_EQ(SetBusyWindowShowing(c.showing), c.showing) << c.text;
  }
}

// The answer is the code, a blank and the text. Zero and the negative codes have texts of their
// own, while the positive 5 is reported as a status of the data file.
TEST_F(DdeCommandTest, ErrorsAreAnsweredWithTheirText) {
  DdeConversation conversation = Entry();
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {0, "0 The command succeeded."},
      {-4, "-4 Only text data is accepted."},
      {-16, "-16 There is no such command."},
      {-101, "-101 An argument of the command is missing or invalid."},
      {5, "5 An error occurred in the data file In."}  // the default status text,
  };
  for (const auto& c : cases) {
    conversation.lastError = c.code;
    EXPECT_EQ(FormatConversationError(conversation), c.text);
  }
}

}  // namespace

// Dial does not dial by itself: it checks its arguments, then posts a message to the main frame
// with the conversation's window and the kind of call. The test replaces the frame's window
// procedure to catch that message.
TEST_F(DdeCommandTest, DialAsksTheFrameToDialForTheConversationsEntry) {
  const int folderWasOpen = FolderIsOpen;
  FolderIsOpen = 1;
  std::vector<std::pair<WPARAM, LPARAM>> posted;
  SubclassWindow(HWND(mainWindow.get()), [&posted](HWND, UINT message, WPARAM w, LPARAM l) -> LRESULT {
    if (message == 1086) posted.push_back({w, l});
    return 0;
  });
  DdeConversation conversation = Entry();
  // The argument is valid and the folder is open, so the refusal comes from the empty entry key
  // alone.
  ExecuteDdeCommands(conversation, HWND(), "[Dial(Phone1)]");
  EXPECT_EQ(conversation.lastError, kDdeNoEntry) << "no current entry to dial for";
  // Five bytes copy "ACME" with its closing zero; a filled key is what gives the conversation a
  // current entry.
  std::memcpy(conversation.entry.key.IDentification, "ACME", 5);

  const struct {
    const char* text;
    int code;
    LPARAM kind;  // 0: nothing posted
  } cases[] = {
      {"[Dial(Phone3)]", 0, 3},        {"[Dial(phone4)]", 0, 4}, {"[Dial(Label,Fax)]", 0, 5},
      {"[Dial(Number,555-1234)]", 0, 6}, {"[Dial(HangUp)]", 0, 7}, {"[Dial(Shout)]", DdeArgumentError(1), 0},
      {"[Dial]", DdeArgumentError(1), 0},
  };
  for (const auto& c : cases) {
    posted.clear();
    const uint16_t status = ExecuteDdeCommands(conversation, HWND(), c.text);
    // The message is posted, not sent, so it waits in the queue until it is delivered here.
    // Without this step the list would still be empty at the checks.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(conversation.lastError, c.code) << c.text;
    EXPECT_EQ((status & kDdeAckPositive) != 0, c.code == 0) << c.text;
    // A refused command must post nothing, otherwise the frame would act on arguments that were
    // found invalid.
    if (c.kind == 0) {
      EXPECT_TRUE(posted.empty()) << c.text;
      continue;
    }
    ASSERT_EQ(posted.size(), 1u) << c.text;
    EXPECT_EQ(posted[0].second, c.kind) << c.text;
    // The window handle is how the frame gets from the message back to the conversation that
    // asked.
    EXPECT_EQ(posted[0].first, static_cast<WPARAM>(HandleToParam(conversation.window))) << c.text;
  }
  // The frame reads the label from the command kept for it.
  ExecuteDdeCommands(conversation, HWND(), "[Dial(Label,Fax)]");
  std::string label;
  // The frame handles the message after ExecuteDdeCommands has returned, so the parsed arguments
  // must outlive the call. The number 2 picks "Fax", as "Label" is the first argument.
  EXPECT_TRUE(GetDdeArgumentText(conversation, label, 2, 9));
  EXPECT_EQ(label, "Fax");
  FolderIsOpen = folderWasOpen;
}

namespace {

// RunMacro with empty parentheses leaves the choice to the user (the macro list);
// without its argument it is refused.
TEST_F(DdeCommandTest, RunMacroWithEmptyParenthesesIsTakenWithoutItsArgumentRefused) {
  const int folderWasOpen = FolderIsOpen;
  FolderIsOpen = 1;
  DdeConversation conversation = Application();
  // "[RunMacro()]" has one empty argument and "[RunMacro]" has none, the same difference the
  // argument reader makes for "Cmd()" and "Cmd".
  EXPECT_NE(ExecuteDdeCommands(conversation, HWND(), "[RunMacro()]") & kDdeAckPositive, 0);
  EXPECT_EQ(conversation.lastError, 0);
  ExecuteDdeCommands(conversation, HWND(), "[RunMacro]");
  EXPECT_EQ(conversation.lastError, DdeArgumentError(1));
  FolderIsOpen = folderWasOpen;
}

}  // namespace
