// The menus of the frame's tool-bar buttons and its tool-bar menu, from tables of
// window kinds, list states and rights.

#include "shell/frame_popups.h"

#include "core/text_store.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/menus.h"
#include "platform/ui/window_messages.h"
#include "platform/ui/control_bars.h"
#include "shell/main_frame.h"
#include "shell/frame_menu.h"
#include "shell/tests/shell_fixture.h"

#include <QAction>
#include <QMenu>
#include <map>
#include <memory>
#include <vector>

namespace {

// Runs the builders of the Print, Transfer and tool-bar menus on hand-made states and reads the
// finished menus back by command number. A MenuCase pairs a CommandState and a PopupListFacts with
// the outcome and items expected, and Check runs one builder on it. ActiveKind is the permissive
// start, with a folder open, a view active and all right bits set, so a case takes away just what
// it tests. The FramePopupResources tests start the frame instead, compare loaded menus with
// command lists and answer the tool-bar menu through a sink in place of a user.
CommandState ActiveKind(int kind) {
  CommandState s;
  s.folderOpen = true;
  s.rights.fill(0xFFFF);
  s.activeView = true;
  s.activeWindowKind = kind;
  return s;
}

// Rows(0) is a list that is present but empty, which differs from PopupListFacts{}: for the
// Address Book the Transfer menu is shown for the first and refused for the second.
PopupListFacts Rows(int count, uint32_t options = 0x1000) {
  PopupListFacts list;
  list.present = true;
  list.rowCount = count;
  list.options = options;
  return list;
}

// A command named in none of the three lists is not checked, so a case needs to name only the
// items its rule touches.
struct MenuCase {
  const char* name;
  CommandState state;
  PopupListFacts list;
  PopupOutcome outcome;
  std::vector<uint32_t> enabled;
  std::vector<uint32_t> grayed;
  std::vector<uint32_t> absent;
};

void Check(PopupOutcome (*build)(QMenu*, const CommandState&, const PopupListFacts&), const MenuCase& c) {
  // A failed ASSERT here leaves only Check; the calling test goes on with its next case.
  ASSERT_EQ(OpenTextStore(), 0);
  QMenu menu;
  EXPECT_EQ(build(&menu, c.state, c.list), c.outcome) << c.name;
  // Fault guarded: the Transfer menu showed its library items without labels.
  for (const QAction* item : menu.actions())
    EXPECT_TRUE(item->isSeparator() || !item->text().isEmpty()) << c.name << ": an item without a label";
  for (const uint32_t command : c.enabled) {
    QAction* item = FindMenuCommand(&menu, command);
    // The null test comes first, so a missing item fails the case instead of crashing it.
    EXPECT_TRUE(item && item->isEnabled()) << c.name << ": " << command << " enabled";
  }
  for (const uint32_t command : c.grayed) {
    QAction* item = FindMenuCommand(&menu, command);
    EXPECT_TRUE(item && !item->isEnabled()) << c.name << ": " << command << " grayed";
  }
  for (const uint32_t command : c.absent) EXPECT_EQ(FindMenuCommand(&menu, command), nullptr) << c.name << ": " << command;
}

TEST(PrintMenu, FollowsTheWindowKindItsRowsAndThePrintRights) {
  CommandState noPrintRight = ActiveKind(kKindAddressBook);
  // 0xFFFE clears just the lowest bit of the word. In rights[0] that grays the print items; in
  // rights[3], below, it grays 10160 and leaves 10153 and 10159 enabled.
  noPrintRight.rights[0] = 0xFFFE;
  CommandState noNotesReportRight = ActiveKind(kKindContacts);
  noNotesReportRight.rights[3] = 0xFFFE;
  CommandState monthly = ActiveKind(kKindCalendar);
  monthly.calendarNoList = true;
  // An empty list means different things by kind: Address Book and Journal refuse the menu, while
  // Hotlist and Opportunities still show it with some items grayed. A Journal with rows gives
  // kPrintAtOnce, so its case lists no items.
  const MenuCase cases[] = {
      {"no active view", CommandState{}, Rows(3), PopupOutcome::kNotAllowed, {}, {}, {}},
      {"empty Address Book", ActiveKind(kKindAddressBook), Rows(0), PopupOutcome::kNotAllowed, {}, {}, {}},
      {"Address Book with rows", ActiveKind(kKindAddressBook), Rows(3), PopupOutcome::kShow,
       {10153, 10154, 10155, 10157, 10158, 10159, 10160, 10251}, {}, {10167, 10252}},
      {"no print right", noPrintRight, Rows(3), PopupOutcome::kShow, {}, {10153, 10157, 10160, 10251}, {}},
      {"no notes-report right", noNotesReportRight, Rows(3), PopupOutcome::kShow, {10153, 10159}, {10160}, {}},
      {"empty Hotlist", ActiveKind(kKindHotlist), Rows(0), PopupOutcome::kShow, {10252}, {10167, 10153}, {10157}},
      {"Hotlist with tasks", ActiveKind(kKindHotlist), Rows(2), PopupOutcome::kShow, {10167, 10153, 10252}, {}, {10157}},
      {"Journal with rows", ActiveKind(kKindJournal), Rows(2), PopupOutcome::kPrintAtOnce, {}, {}, {}},
      {"empty Journal", ActiveKind(kKindJournal), Rows(0), PopupOutcome::kNotAllowed, {}, {}, {}},
      {"Calendar's monthly view", monthly, PopupListFacts{}, PopupOutcome::kShow, {10041, 10252}, {}, {}},
      {"empty Opportunities", ActiveKind(kKindOpportunities), Rows(0), PopupOutcome::kShow, {10261, 10284},
       {10041, 10312}, {}},
  };
  for (const MenuCase& c : cases) Check(&BuildPrintMenu, c);
}

TEST(TransferMenu, PutsOutMarkableListsAndHonoursTheTransferRightAndTheMacros) {
  CommandState noTransferRight = ActiveKind(kKindAddressBook);
  noTransferRight.rights[2] = 0xFFFE;
  CommandState recording = ActiveKind(kKindAddressBook);
  recording.macroRecording = true;
  CommandState monthly = ActiveKind(kKindCalendar);
  monthly.calendarNoList = true;
  // 10177 depends on the list: no rows gray it, and so do four rows with options 0x10 in place of
  // the default 0x1000. Income/Expense needs more than five rows, hence the cases on both sides, 5
  // and 6. The monthly Calendar has no list and still enables it.
  const MenuCase cases[] = {
      {"Address Book with rows", ActiveKind(kKindAddressBook), Rows(1), PopupOutcome::kShow,
       {10177, 10178, 10179, 10180, 10181, 10182}, {}, {}},
      {"empty list", ActiveKind(kKindAddressBook), Rows(0), PopupOutcome::kShow, {10178}, {10177}, {}},
      {"rows that cannot be marked", ActiveKind(kKindNotes), Rows(4, 0x10), PopupOutcome::kShow, {}, {10177}, {}},
      {"Income/Expense of five rows", ActiveKind(kKindIncomeExpense), Rows(5), PopupOutcome::kShow, {}, {10177}, {}},
      {"Income/Expense of six rows", ActiveKind(kKindIncomeExpense), Rows(6), PopupOutcome::kShow, {10177}, {}, {}},
      {"no transfer right", noTransferRight, Rows(1), PopupOutcome::kShow, {10179}, {10180}, {}},
      {"a macro is recorded", recording, Rows(1), PopupOutcome::kShow, {10180}, {10181}, {}},
      {"Calendar's monthly view", monthly, PopupListFacts{}, PopupOutcome::kShow, {10177}, {}, {}},
      {"no list window", ActiveKind(kKindAddressBook), PopupListFacts{}, PopupOutcome::kNotAllowed, {}, {}, {}},
  };
  for (const MenuCase& c : cases) Check(&BuildTransferMenu, c);
}

TEST(TransferMenu, NamesWhatTheWindowPutsOut) {
  const std::pair<int, int> cases[] = {{kKindCalendar, 1409}, {kKindIncomeExpense, 1408}, {kKindJournal, 1407},
                                       {kKindHotlist, 1410},  {kKindAddressBook, 1406},   {kKindNotes, 1406}};
  ASSERT_EQ(OpenTextStore(), 0);
  for (const auto& [kind, text] : cases) {
    QMenu menu;
    // Nine rows also clear the Income/Expense limit of five.
    BuildTransferMenu(&menu, ActiveKind(kind), Rows(9));
    QAction* item = FindMenuCommand(&menu, 10177);
    ASSERT_NE(item, nullptr) << kind;
    EXPECT_EQ(item->text().toStdString(), AnsiToQString(GetText(text)).toStdString()) << kind;
  }
}

// Menu 151's first pop-up as the resource module holds it.
std::unique_ptr<QMenu> ToolbarMenu() {
  auto menu = std::make_unique<QMenu>();
  // The same ten commands in the same order as case 151 in TheButtonMenusHoldTheirCommands; a
  // change to one list belongs in the other too.
  for (const uint32_t command : {154u, 360u, 256u, 183u, 145u, 59393u, 200u, 202u, 34105u, 34104u})
    menu->addAction("item " + QString::number(command))->setData(QVariant::fromValue(command));
  return menu;
}

std::vector<std::string> Labels(QMenu* menu) {
  std::vector<std::string> labels;
  for (QAction* action : menu->actions())
    labels.push_back(action->isSeparator() ? "-" : QStringToAnsi(action->text()));
  return labels;
}

TEST(ToolbarMenu, ListsTheCustomBarsByNameBeforeCustomize) {
  auto menu = ToolbarMenu();
  // Made in the reverse of their names' order.
  ShapeToolbarMenu(menu.get(), true, true, {{"Zeta", 320}, {"mail", 321}, {"Alpha", 322}});
  const std::vector<std::string> labels = Labels(menu.get());
  // The last five entries are the separator, the three bars and Customize. "mail" before "Zeta"
  // shows that case is ignored, since by character code a small m comes after a capital Z.
  const std::vector<std::string> tail(labels.end() - 5, labels.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"-", "Alpha", "mail", "Zeta", "item 34104"}));
  EXPECT_EQ(FindMenuCommand(menu.get(), 34105), nullptr) << "the placeholder goes";
  EXPECT_EQ(CommandOfAction(FindMenuCommand(menu.get(), 322)), 322u);
}

TEST(ToolbarMenu, GraysTheViewBarWithoutAWindowAndCustomizeWithoutAFolder) {
  const struct {
    bool activeWindow, folderOpen;
  } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
  for (const auto& c : cases) {
    auto menu = ToolbarMenu();
    ShapeToolbarMenu(menu.get(), c.activeWindow, c.folderOpen, {});
    EXPECT_EQ(FindMenuCommand(menu.get(), 183)->isEnabled(), c.activeWindow);
    EXPECT_EQ(FindMenuCommand(menu.get(), 34104)->isEnabled(), c.folderOpen);
    // Ten items less the placeholder 34105 leave nine.
    EXPECT_EQ(Labels(menu.get()).size(), 9u) << "no separator without custom bars";
  }
}

TEST(ResolveMenuToTrack, ShowsNothingEmptyAndUnwrapsLonePopups) {
  QMenu empty;
  EXPECT_EQ(ResolveMenuToTrack(&empty), nullptr);
  EXPECT_EQ(ResolveMenuToTrack(nullptr), nullptr);

  QMenu outer;
  QMenu* middle = outer.addMenu("middle");
  QMenu* inner = middle->addMenu("inner");
  inner->addAction("a");
  inner->addAction("b");
  // The outer menu holds only "middle" and that only "inner", so two levels are unwrapped; "inner"
  // has two items and ends the search.
  EXPECT_EQ(ResolveMenuToTrack(&outer), inner);

  QMenu emptyInside;
  emptyInside.addMenu("nothing");
  EXPECT_EQ(ResolveMenuToTrack(&emptyInside), nullptr);

  QMenu two;
  two.addMenu("one")->addAction("x");
  two.addAction("y");
  // A second entry stops the unwrapping, even though the first is a pop-up.
  EXPECT_EQ(ResolveMenuToTrack(&two), &two);
}

// The buttons' menus as the program's resource module has them.
class FramePopupResources : public ShellFixture {};

TEST_F(FramePopupResources, TheButtonMenusHoldTheirCommands) {
  ASSERT_NE(Start(), nullptr) << BoxTexts();
  const struct {
    uint32_t id;
    std::vector<uint32_t> commands;
  } cases[] = {
      {373, {10024, 10324, 10325, 10326}},
      {489, {10063, 10101, 33404, 10416, 10417}},
      {151, {154, 360, 256, 183, 145, 59393, 200, 202, 34105, 34104}},
  };
  for (const auto& c : cases) {
    std::unique_ptr<FrameMenu> menu = FrameMenu::Load(*GetResourceModule(), ResourceId(c.id));
    ASSERT_NE(menu, nullptr) << c.id;
    QMenu* first = menu->Submenu(0);
    ASSERT_NE(first, nullptr) << c.id;
    std::vector<uint32_t> commands;
    for (QAction* action : first->actions()) commands.push_back(CommandOfAction(action));
    // A separator would add a 0 to the list, so equality also shows that these pop-ups hold none.
    EXPECT_EQ(commands, c.commands) << c.id;
  }
}

TEST_F(FramePopupResources, TheToolbarMenuChecksTheShownBarsAndItsChoiceReachesTheFrame) {
  // Fault guarded: the menu showed no check marks, and the item chosen ran
  // nothing (its items were not the frame's commands).
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  QWidget* standard = frame->Bar(360);
  QWidget* indicator = frame->Bar(200);
  ASSERT_NE(standard, nullptr);
  ASSERT_NE(indicator, nullptr);
  // Hides the indicator bar, so a menu that simply checks every item cannot pass.
  frame->SendMessage(WM_COMMAND, 200, 0);
  ASSERT_TRUE(indicator->isHidden());
  const struct {
    uint32_t chosen;
    QWidget* toggled;
  } cases[] = {{360, standard}, {200, indicator}, {59393, frame->StatusBar()}};
  for (const auto& c : cases) {
    std::map<uint32_t, bool> checked;
    const bool hiddenBefore = c.toggled->isHidden();
    // Taken anew in each round and before the menu opens, because every choice toggles a bar.
    const std::map<uint32_t, bool> shown = {
        {360, !standard->isHidden()}, {200, !indicator->isHidden()}, {59393, !frame->StatusBar()->isHidden()}};
    // The sink stands in for the user: it reads the check marks while the menu exists and returns
    // the command to choose. An item that is missing leaves no entry in the map, so the comparison
    // with the bars shown fails.
    const PopupMenuAnswerSink previous = SetPopupMenuAnswerSink([&](QMenu* menu) -> UINT {
      for (const uint32_t id : {360u, 200u, 59393u})
        if (QAction* item = FindMenuCommand(menu, id)) checked[id] = item->isChecked();
      return c.chosen;
    });
    ShowToolbarMenu(*frame, QPoint(10, 10));
    // The sink refers to locals of this round, so the previous one must be back before they go out
    // of scope.
    SetPopupMenuAnswerSink(previous);
    Pump();
    EXPECT_EQ(checked, shown) << c.chosen << ": the check marks are the bars shown";
    EXPECT_EQ(c.toggled->isHidden(), !hiddenBefore) << c.chosen << ": the chosen bar toggles";
  }
}

}  // namespace
