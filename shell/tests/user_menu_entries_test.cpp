// The user's own menu entries: which are shown, what they start and with what, and
// what they refuse.

#include "shell/user_menu_entries.h"

#include "data/id_counter.h"
#include "platform/ui/menus.h"
#include "shell/frame_menu.h"
#include "shell/tests/shell_fixture.h"

#include <QAction>
#include <QMenu>
#include <cstring>
#include <map>

namespace {

// Feeds entry texts from a map and records program starts instead of making them, so the tests see
// what an entry would do without saved settings or real processes. An entry's text is a row of
// tags such as @MENU, @PROG and @HELP, and its command is 10185 plus its number. The appended menu
// items, the run and the help lookup all use that numbering. The last test checks the splitting of
// command lines on its own.
class UserMenuEntriesTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    // An entry missing from the map reads as an empty text, and a longer one is cut to the limit
    // the caller passes.
    SetUserMenuEntryReader([this](int entry, int limit) {
      const auto it = values_.find(entry);
      return it == values_.end() ? std::string() : it->second.substr(0, static_cast<size_t>(limit));
    });
    SetUserMenuStarter([this](const ProgramStart& start) {
      starts_.push_back(start);
      return startSucceeds_;
    });
  }
  void TearDown() override {
    // Both callbacks capture this fixture, so they are taken out before it is destroyed.
    SetUserMenuEntryReader(nullptr);
    SetUserMenuStarter(nullptr);
    ShellFixture::TearDown();
  }

  std::map<int, std::string> values_;
  std::vector<ProgramStart> starts_;
  bool startSucceeds_ = true;
};

TEST_F(UserMenuEntriesTest, EntriesThreeAndSevenFollowOneSeparatorOnTheSeventhPopup) {
  ASSERT_NE(Start(), nullptr);
  // Entry 5 has a program but no @MENU, so it is not shown. The other two get 10185 + 3 = 10188
  // and 10185 + 7 = 10192, which leaves three new items with the separator.
  values_ = {{3, "@MENU(&Spreadsheet) @PROG(calc.exe)"}, {5, "@PROG(hidden.exe)"}, {7, "@MENU(Notes) @HELP(x)"}};
  QMenu* tools = app_->ClientListMenu()->actions()[6]->menu();
  const int before = static_cast<int>(tools->actions().size());
  AppendUserMenuEntries(app_->ClientListMenu());
  const QList<QAction*> items = tools->actions();
  ASSERT_EQ(items.size(), before + 3);
  EXPECT_TRUE(items[before]->isSeparator());
  EXPECT_EQ(CommandOfAction(items[before + 1]), 10188u);
  EXPECT_EQ(items[before + 1]->text(), "&Spreadsheet");
  EXPECT_EQ(CommandOfAction(items[before + 2]), 10192u);
}

TEST_F(UserMenuEntriesTest, NoShownEntryAddsNoSeparator) {
  ASSERT_NE(Start(), nullptr);
  values_ = {{1, "@PROG(a.exe)"}};
  QMenu* tools = app_->ClientListMenu()->actions()[6]->menu();
  const auto before = tools->actions().size();
  AppendUserMenuEntries(app_->ClientListMenu());
  EXPECT_EQ(tools->actions().size(), before);
}

TEST_F(UserMenuEntriesTest, RunsTheProgramWithItsArgumentsAndTheRealUser) {
  ASSERT_NE(Start(), nullptr);
  FolderIsOpen = 1;
  std::strcpy(CurrentUserId, "ANNA");
  // The quotes keep the blanks in the program's path and in "two words" and are then dropped.
  values_ = {{2, "@MENU(Report) @PROG(\"C:\\Program Files\\rep.exe\" /q \"two words\" a&b;c) @UNIQUE"}};
  RunUserMenuEntry(10187);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].program, "C:\\Program Files\\rep.exe");
  EXPECT_EQ(starts_[0].arguments, (std::vector<std::string>{"/q", "two words", "a&b;c"}))
      << "shell characters stay plain argument text";
  EXPECT_TRUE(starts_[0].unique);
  EXPECT_EQ(starts_[0].user, "ANNA") << "the real user, never the administrator's name";
  EXPECT_TRUE(boxes_.empty()) << BoxTexts();
  CurrentUserId[0] = 0;
}

TEST_F(UserMenuEntriesTest, EntriesWithoutAProgramDoNothing) {
  ASSERT_NE(Start(), nullptr);
  values_ = {{1, "@MENU(Run)"}, {2, "@MENU(Run) @PROG()"}, {3, ""}};
  // In order: no @PROG, an empty @PROG, an empty text, entry 10, which the map lacks, and 10185,
  // one below the first entry. Each is passed over without a message.
  for (const uint32_t command : {10186u, 10187u, 10188u, 10195u, 10185u}) RunUserMenuEntry(command);
  EXPECT_TRUE(starts_.empty());
  EXPECT_TRUE(boxes_.empty()) << BoxTexts();
}

TEST_F(UserMenuEntriesTest, AnAddInLibraryIsNotLoadedAndAFailedStartIsReported) {
  ASSERT_NE(Start(), nullptr);
  // The mixed case of ".Dll" shows that the ending is compared without regard to case. Starts
  // still succeed at this point, so the first box can only come from the refusal.
  values_ = {{1, "@MENU(Add-in) @PROG(tools\\addin.Dll)"}, {2, "@MENU(Missing) @PROG(nothere.exe)"}};
  RunUserMenuEntry(10186);
  EXPECT_TRUE(starts_.empty()) << "a library is never loaded";
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("tools\\addin.Dll"), std::string::npos) << BoxTexts();
  startSucceeds_ = false;
  RunUserMenuEntry(10187);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_NE(boxes_[1].text.find("nothere.exe"), std::string::npos) << BoxTexts();
}

TEST_F(UserMenuEntriesTest, HelpIsTheEntrysOwn) {
  values_ = {{4, "@MENU(Calc) @HELP(Starts the calculator)"}, {5, "@MENU(Plain)"}};
  EXPECT_EQ(GetUserMenuEntryHelp(10189), "Starts the calculator");
  EXPECT_EQ(GetUserMenuEntryHelp(10190), "");
  // This command lies outside the entries' range and so has no help of its own.
  EXPECT_EQ(GetUserMenuEntryHelp(10024), "");
}

TEST(SplitCommandLine, BlanksSeparateAndQuotesGroup) {
  // Blanks and tabs at the ends add no words, but a quoted empty string counts as one. Inside
  // quotes a doubled quote stands for a single one: in the fourth case the final three are one
  // such pair and the closing quote.
  const struct {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"notepad.exe", {"notepad.exe"}},
      {"  a   b\tc ", {"a", "b", "c"}},
      {"\"C:\\My Tools\\x.exe\" -f", {"C:\\My Tools\\x.exe", "-f"}},
      {"say \"he said \"\"hi\"\"\"", {"say", "he said \"hi\""}},
      {"empty \"\" end", {"empty", "", "end"}},
      {"a|b > c", {"a|b", ">", "c"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
}

}  // namespace
