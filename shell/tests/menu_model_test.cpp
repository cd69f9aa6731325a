// The frame menus' shape as a function of the program's state, rendered onto menus
// built from a template, and commands refused exactly where their items are grayed.

#include "shell/menu_model.h"

#include "core/text_store.h"
#include "platform/ui/menus.h"
#include "shell/frame_menu.h"
#include "shell/frame_messages.h"
#include "shell/tests/shell_fixture.h"

#include <QAction>
#include <QMenu>
#include <functional>

namespace {

// The order of the items is part of the test data: the Users pop-up must stay the seventh entry of
// File, because the User ID List test reaches it as actions()[6].
MenuTemplate FileAndTools() {
  using K = MenuItem::Kind;
  auto item = [](uint32_t command) { return MenuItem{K::kItem, command, 0, 0, "item " + std::to_string(command), {}}; };
  MenuTemplate menu;
  menu.items = {
      {K::kPopup, 0, 0, 0, "&File",
       {item(10022), item(10015), item(10040), item(10044), item(10045),
        {K::kPopup, 0, 0, 0, "Con&vert", {item(10294), item(10028)}},
        {K::kPopup, 0, 0, 0, "&Users", {item(10402), item(10406), item(10410)}}, item(10041), item(10016)}},
      {K::kPopup, 0, 0, 0, "&Tools", {item(10172), item(10173), item(33256), item(10181), item(10055)}},
      {K::kPopup, 0, 0, 0, "&Window", {item(10238), item(10239), item(10320), item(10257)}},
  };
  return menu;
}

// The most permissive starting point: a folder is open and the rights are filled with 0xF. Each
// case then takes one thing away or switches one on, so a grayed item can be traced to that
// change.
CommandState FolderWithEveryRight() {
  CommandState s;
  s.folderOpen = true;
  s.rights.fill(0xF);
  s.opportunityRights = s.opportunitySetupRights = 0xF;
  s.canOpenAddressBook = s.entryListOpen = true;
  s.activeView = true;
  s.macroHeld = true;
  return s;
}

// An item that is not in the menu at all counts as not enabled, so a check for an enabled item
// also proves that it exists.
bool Enabled(const FrameMenu& menu, uint32_t command) {
  QAction* action = FindMenuCommand(menu.bar(), command);
  return action && action->isEnabled();
}

struct ShapeCase {
  const char* name;
  // Applied to a fresh copy of the full-rights state. The "no folder" case replaces the whole
  // state by a default one, while the others alter single members.
  std::function<void(CommandState&)> change;
  std::vector<uint32_t> enabled;
  std::vector<uint32_t> grayed;
};

// Each case builds its own menu and state, so no case inherits graying from the one before. Some
// commands move in opposite directions: 10044 and 10045 are enabled only without a folder, 10041
// and 10015 only with one.
TEST(MenuModel, ShapesTheItemsByFolderRightsAndMacroState) {
  const ShapeCase cases[] = {
      {"no folder", [](CommandState& s) { s = CommandState{}; },
       {10044, 10045, 10028, 10294, 10040, 10022, 10016}, {10041, 10015, 10238, 10239, 10055, 10181, 10257}},
      {"folder open", [](CommandState&) {}, {10015, 10040, 10041, 10238, 10239, 10055, 10181, 10257},
       {10044, 10045, 10028, 10294}},
      {"passwords required", [](CommandState& s) { s.folderSecurityOn = true; }, {10015}, {10040}},
      {"no field definition right", [](CommandState& s) { s.rights[2] = 0; }, {10239}, {10055}},
      {"no opportunity right", [](CommandState& s) { s.opportunityRights = 0; }, {10238}, {10257}},
      {"output restricted", [](CommandState& s) { s.outputRestricted = true; }, {10055}, {10181}},
      {"macro recording", [](CommandState& s) { s.macroRecording = true; }, {10172}, {10173, 33256, 10181}},
      {"macro paused", [](CommandState& s) { s.macroRecording = s.macroPaused = true; }, {}, {10172, 10173}},
      {"macro held, idle", [](CommandState&) {}, {10172, 10173, 33256}, {}},
  };
  for (const ShapeCase& c : cases) {
    const auto menu = FrameMenu::FromTemplate(FileAndTools());
    CommandState state = FolderWithEveryRight();
    c.change(state);
    // The predicate says that every command has a handler, so only the state can gray an item
    // here.
    RenderMenuModel(BuildMenuModel(state, [](uint32_t) { return true; }), menu->bar());
    for (const uint32_t command : c.enabled) EXPECT_TRUE(Enabled(*menu, command)) << c.name << ": " << command;
    for (const uint32_t command : c.grayed) EXPECT_FALSE(Enabled(*menu, command)) << c.name << ": " << command;
  }
}

// Now the state allows 10022 and only the predicate turns it down. The model must record
// kNotAvailable as the reason, while 10015, which is allowed and handled, stays enabled.
TEST(MenuModel, UnhandledCommandsAreGrayedAndSaySo) {
  const auto menu = FrameMenu::FromTemplate(FileAndTools());
  const MenuModel model = BuildMenuModel(FolderWithEveryRight(), [](uint32_t c) { return c != 10022; });
  RenderMenuModel(model, menu->bar());
  EXPECT_FALSE(Enabled(*menu, 10022));
  EXPECT_EQ(model.Item(10022).reason, RefusalReason::kNotAvailable);
  EXPECT_TRUE(Enabled(*menu, 10015));
  EXPECT_EQ(model.Item(10044).reason, RefusalReason::kFolderOpen) << "a refusal outranks a missing handler";
}

// The same menu is rendered twice, so rendering must take the tick away again and not only set it.
// A null predicate is accepted and means that no handler test is made.
TEST(MenuModel, SplitModeChecksTheSplitWindowItem) {
  const auto menu = FrameMenu::FromTemplate(FileAndTools());
  CommandState state = FolderWithEveryRight();
  state.splitMode = true;
  RenderMenuModel(BuildMenuModel(state, nullptr), menu->bar());
  EXPECT_TRUE(FindMenuCommand(menu->bar(), 10320)->isChecked());
  state.splitMode = false;
  RenderMenuModel(BuildMenuModel(state, nullptr), menu->bar());
  EXPECT_FALSE(FindMenuCommand(menu->bar(), 10320)->isChecked());
}

TEST(MenuModel, TheUserIdListIsTheAdministratorsOnly) {
  const auto menu = FrameMenu::FromTemplate(FileAndTools());
  // Counting File's entries from 0, the Convert pop-up is 5 and Users is 6.
  QMenu* users = menu->Submenu(0)->actions()[6]->menu();
  ASSERT_NE(users, nullptr);
  CommandState state = FolderWithEveryRight();
  RenderMenuModel(BuildMenuModel(state, nullptr), menu->bar());
  EXPECT_EQ(FindMenuCommand(users, kUserIdListCommand), nullptr) << "not the administrator";
  // The template gives Users three entries; for anyone but the administrator the list's own entry
  // is taken out, which leaves two.
  EXPECT_EQ(users->actions().size(), 2);

  state.administrator = true;
  // Menus are rendered again and again on the same objects, so a second pass must find the
  // inserted entry and not add another; a count of 4 below would show a duplicate.
  for (int twice = 0; twice < 2; ++twice) RenderMenuModel(BuildMenuModel(state, nullptr), menu->bar());
  ASSERT_EQ(users->actions().size(), 3) << "inserted once";
  EXPECT_EQ(CommandOfAction(users->actions()[0]), kUserIdListCommand) << "at the top";
  EXPECT_TRUE(users->actions()[0]->isEnabled());

  // Being the administrator decides whether the entry exists, and the open folder decides whether
  // it is enabled: it stays in the menu here, but grayed.
  state.folderOpen = false;
  RenderMenuModel(BuildMenuModel(state, nullptr), menu->bar());
  EXPECT_FALSE(users->actions()[0]->isEnabled()) << "no folder";
}

class MenuNames : public ShellFixture {};

// A name of up to 27 characters is kept whole; a longer one is cut to 27 and gets text 5674 behind
// it. Ampersands are doubled and the label ends at 48 characters: 27 of them would double to 54,
// so the expected label is 48 ampersands with no room for the suffix.
TEST_F(MenuNames, LongNamesAreCutAndAmpersandsDoubled) {
  ASSERT_NE(Start(), nullptr);
  const std::string suffix = GetText(5674);
  // With an empty suffix a cut name would look the same as one of exactly 27 characters, and the
  // cases would prove less.
  ASSERT_FALSE(suffix.empty());
  const std::string name27(27, 'n');
  const struct {
    std::string name, label;
  } cases[] = {
      {name27, name27},
      {name27 + "x", name27 + suffix},
      {std::string(60, 'n'), name27 + suffix},
      {"Smith & Jones", "Smith && Jones"},
      {"&&&", "&&&&&&"},
      {std::string(27, '&') + "x", std::string(49, '&').substr(0, 48)},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortenMenuName(c.name), c.label) << c.name;
}

// Walks the reasons by number, so a reason added before kRefusalReasonCount without a text of its
// own fails here. kNone is the one that must stay empty.
TEST_F(MenuNames, EveryRefusalSaysWhyInTheProgramsTexts) {
  ASSERT_NE(Start(), nullptr);
  EXPECT_EQ(RefusalText(RefusalReason::kNone), "");
  for (int reason = 1; reason < kRefusalReasonCount; ++reason)
    EXPECT_NE(RefusalText(static_cast<RefusalReason>(reason)), "") << reason;
}

class RefusedCommands : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    // Takes the place of the real dispatcher and notes each command that gets this far. Returning
    // true reports the command as handled.
    Seams().dispatchCommand = [this](CMainFrame&, UINT command, LPARAM) {
      dispatched_.push_back(command);
      return true;
    };
  }
  std::vector<UINT> dispatched_;
};

// An accelerator does not pass through the menu, so graying an item alone would not stop it. The
// frame must refuse the command itself, before dispatchCommand is called, whichever way it came.
TEST_F(RefusedCommands, ACommandGrayedInTheMenuIsRefusedByAcceleratorToo) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  // No folder: the Address Book window and the User ID List are grayed.
  for (const UINT command : {10238u, 10402u, 10055u}) {
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(command, 1), 0);  // high word 1: an accelerator
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
  }
  EXPECT_TRUE(dispatched_.empty());
  // Shows that the empty list above was a refusal and not a dispatcher that is never reached:
  // 10044 is allowed without a folder and must arrive exactly once.
  frame->SendMessage(WM_COMMAND, MAKEWPARAM(10044, 1), 0);
  EXPECT_EQ(dispatched_, std::vector<UINT>{10044}) << "allowed without a folder";
}

}  // namespace
