// The data-window menu's pop-ups shaped for the Address Book window and the other
// kinds, from tables of list states; the frame's command rules leave the items the
// shaping grayed alone.

#include "shell/data_window_submenus.h"

#include "addressbook/search/document_search.h"
#include "addressbook/windows/address_book_list.h"
#include "addressbook/windows/list_popup_menu.h"
#include "core/text_store.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "framework/item_list.h"
#include "framework/window_table.h"
#include "mail/mail_accounts.h"
#include "mail/mail_layer.h"
#include "platform/codepage/cp1252.h"
#include "platform/resources/accelerator_table.h"
#include "platform/ui/menus.h"
#include "platform/ui/messages.h"
#include "preferences/preference_sheets.h"
#include "shell/frame_handlers.h"
#include "shell/frame_menu.h"
#include "shell/help_service.h"
#include "shell/menu_model.h"
#include "shell/menu_prompts.h"
#include "shell/open_list_choice_dialog.h"
#include "shell/tests/shell_fixture.h"
#include "tasks/documents_window.h"
#include "tasks/hotlist_range.h"
#include "tasks/hotlist_window.h"
#include "tasks/tests/task_test_records.h"
#include "shell/frame_toolbars.h"
#include "toolbars/crv_tool_bar.h"
#include "toolbars/format_bar.h"
#include "toolbars/frame_bars.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <regex>
#include <set>
#include <tuple>

namespace {

CommandState AddressBookWithEveryRight() {
  CommandState s;
  s.folderOpen = true;
  s.rights.fill(0xFFFF);
  s.activeView = true;
  s.activeWindowKind = kKindAddressBook;
  return s;
}

// An Address Book list as the Address Book window makes it for a user who may add
// and delete entries.
SubmenuFacts AddressBookFacts() {
  SubmenuFacts f;
  f.list.present = true;
  f.list.options = 0x3652 | 0x24;
  f.list.columnTitles = {"Name", "City", "State", "Postal Code"};
  f.list.sortColumn = 0;
  f.addressBookListOpen = true;
  return f;
}

void CompanyRowCurrent(SubmenuFacts& f) {
  f.list.empty = false;
  f.list.hasCurrentRow = true;
  f.list.currentIsFirst = true;
  f.list.currentName = "Acme Tools";
  f.addressBookListEmpty = false;
  f.currentEntry = true;
  f.selectedEntryName = "Acme Tools";
}

std::string Label(QMenu* popup, uint32_t command) {
  QAction* action = FindMenuCommand(popup, command);
  return action ? QStringToAnsi(action->text()) : std::string("<missing>");
}

std::vector<uint32_t> Commands(QMenu* popup) {
  std::vector<uint32_t> commands;
  for (QAction* action : popup->actions())
    if (const uint32_t command = CommandOfAction(action)) commands.push_back(command);
  return commands;
}

QMenu* PopupOf(QMenu* popup, const std::string& label) {
  for (QAction* action : popup->actions())
    if (action->menu() && QStringToAnsi(action->text()) == label) return action->menu();
  return nullptr;
}

struct SubmenuCase {
  const char* name;
  std::function<void(CommandState&, SubmenuFacts&)> change;
  std::vector<uint32_t> enabled;
  std::vector<uint32_t> grayed;
  std::vector<uint32_t> absent;
};

class DataWindowSubmenus : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    ASSERT_NE(Start(), nullptr) << BoxTexts();
  }

  std::unique_ptr<QMenu> Shape(DataWindowSubmenu which, const CommandState& state, const SubmenuFacts& facts) {
    auto popup = std::make_unique<QMenu>();
    popup->addAction("stale item")->setData(QVariant::fromValue(uint32_t(1)));
    ShapeDataWindowSubmenu(popup.get(), which, state, facts);
    return popup;
  }

  void Check(DataWindowSubmenu which, const SubmenuCase& c) {
    CommandState state = AddressBookWithEveryRight();
    SubmenuFacts facts = AddressBookFacts();
    c.change(state, facts);
    const auto popup = Shape(which, state, facts);
    EXPECT_EQ(FindMenuCommand(popup.get(), 1), nullptr) << c.name << ": the pop-up is emptied first";
    for (const uint32_t command : c.enabled) {
      QAction* action = FindMenuCommand(popup.get(), command);
      EXPECT_TRUE(action && action->isEnabled()) << c.name << ": " << command << " enabled";
    }
    for (const uint32_t command : c.grayed) {
      QAction* action = FindMenuCommand(popup.get(), command);
      EXPECT_TRUE(action && !action->isEnabled()) << c.name << ": " << command << " grayed";
    }
    for (const uint32_t command : c.absent)
      EXPECT_EQ(FindMenuCommand(popup.get(), command), nullptr) << c.name << ": " << command << " absent";
  }
};

TEST_F(DataWindowSubmenus, RecognisesThePopupsByTheirLabels) {
  const struct {
    int text;
    DataWindowSubmenu which;
  } cases[] = {{221, DataWindowSubmenu::kFile},   {223, DataWindowSubmenu::kEdit},
               {225, DataWindowSubmenu::kView},   {227, DataWindowSubmenu::kSearch},
               {2031, DataWindowSubmenu::kNote},  {6129, DataWindowSubmenu::kEntry}};
  for (const auto& c : cases) EXPECT_EQ(RecogniseDataWindowSubmenu(GetText(c.text)), c.which) << c.text;
  EXPECT_EQ(RecogniseDataWindowSubmenu("&Tools"), DataWindowSubmenu::kOther);
  EXPECT_EQ(RecogniseDataWindowSubmenu("&search"), DataWindowSubmenu::kOther) << "the comparison is exact";
}

TEST_F(DataWindowSubmenus, SearchPopupOfTheAddressBook) {
  const SubmenuCase cases[] = {
      {"empty list", [](CommandState&, SubmenuFacts&) {},
       {10063, 10101, 10102, 10096, 33404}, {10117, 10118, 10144, 10097, 10098}, {10323, 33207}},
      {"rows, nothing to undo", [](CommandState&, SubmenuFacts& f) { CompanyRowCurrent(f); },
       {10063, 10117, 10118, 10144}, {10097, 10098}, {10323}},
      {"rows and an earlier search",
       [](CommandState&, SubmenuFacts& f) {
         CompanyRowCurrent(f);
         f.undoSearchPossible = true;
       },
       {10117, 10118, 10144, 10097, 10098}, {}, {10323}},
      {"a search running",
       [](CommandState&, SubmenuFacts& f) {
         CompanyRowCurrent(f);
         f.undoSearchPossible = true;
         f.addressBookSearchRunning = true;
       },
       {10323}, {10063, 10101, 10102, 10103, 10104, 10096, 10107, 33404, 10106, 10303, 10117, 10118, 10144, 10097, 10098},
       {}},
      {"Address Book closed (another kind's window)",
       [](CommandState& s, SubmenuFacts& f) {
         s.activeWindowKind = kKindNotes;
         f.addressBookListOpen = false;
         f.undoSearchPossible = true;
       },
       {10063}, {10117, 10118, 10144, 10097, 10098}, {}},
      {"Journal", [](CommandState& s, SubmenuFacts&) { s.activeWindowKind = kKindJournal; }, {33207, 33208}, {},
       {10063, 10097}},
  };
  for (const SubmenuCase& c : cases) Check(DataWindowSubmenu::kSearch, c);
}

TEST_F(DataWindowSubmenus, SearchPopupsOrderAndRunningSearchEntry) {
  CommandState state = AddressBookWithEveryRight();
  SubmenuFacts facts = AddressBookFacts();
  facts.list.sortColumn = 1;
  facts.addressBookSortTitle = "City";
  auto popup = Shape(DataWindowSubmenu::kSearch, state, facts);
  const std::vector<uint32_t> top = {10063, 10101, 10102, 10103, 10104, 10096, 10107, 33404,
                                     10106, 10303, 10117, 10118, 10144, 10097, 10098};
  EXPECT_EQ(Commands(popup.get()), top);
  QMenu* fields = PopupOf(popup.get(), GetText(719));
  ASSERT_NE(fields, nullptr);
  EXPECT_TRUE(fields->menuAction()->isEnabled());
  EXPECT_EQ(Commands(fields).size(), 13u);
  EXPECT_EQ(Label(popup.get(), 10144), "Find &Duplicates by City");

  facts.addressBookListOpen = false;
  popup = Shape(DataWindowSubmenu::kSearch, state, facts);
  EXPECT_EQ(Label(popup.get(), 10144), GetText(5635)) << "no Address Book list window";

  facts.addressBookSearchRunning = true;
  popup = Shape(DataWindowSubmenu::kSearch, state, facts);
  EXPECT_FALSE(PopupOf(popup.get(), GetText(719))->menuAction()->isEnabled());
  EXPECT_EQ(CommandOfAction(popup->actions().back()), 10323u) << "appended at the end";
}

TEST_F(DataWindowSubmenus, EditPopupOfTheAddressBook) {
  const auto marked = [](int count, bool current) {
    return [count, current](CommandState&, SubmenuFacts& f) {
      CompanyRowCurrent(f);
      f.list.markedCount = count;
      f.list.currentMarked = current;
    };
  };
  const SubmenuCase cases[] = {
      {"empty list", [](CommandState&, SubmenuFacts&) {},
       {10024, 10324, 10325, 10326}, {10025, 10026, 10142, 10143, 10119, 10426, 10080, 10081, 10082, 10083, 10170, 10309, 10301}, {}},
      {"company row", [](CommandState&, SubmenuFacts& f) { CompanyRowCurrent(f); },
       {10024, 10025, 10026, 10142, 10300, 10301, 10080, 10081, 10083, 10309, 10170}, {10143, 10119, 10426, 10082}, {}},
      {"contact row with full rights and marks",
       [](CommandState&, SubmenuFacts& f) {
         CompanyRowCurrent(f);
         f.list.currentIsContact = true;
         f.list.currentName = "Ann Baker";
         f.list.markedCount = 2;
       },
       {10025, 10119}, {10142, 10143}, {}},
      {"marks without the current row", marked(2, false), {10119, 10143, 10082}, {10426}, {}},
      {"two marked with the current one, Related Entries closed", marked(2, true), {10119, 10143}, {10426}, {}},
      {"two marked with the current one, Related Entries open",
       [&](CommandState& s, SubmenuFacts& f) {
         marked(2, true)(s, f);
         f.relatedEntriesOpen = true;
       },
       {10426}, {}, {}},
      {"three marked", [&](CommandState& s, SubmenuFacts& f) {
         marked(3, true)(s, f);
         f.relatedEntriesOpen = true;
       }, {10143}, {10426}, {}},
      {"no add or delete option",
       [](CommandState&, SubmenuFacts& f) {
         CompanyRowCurrent(f);
         f.list.options = 0x3610;
       },
       {10025}, {10024, 10324, 10325, 10326, 10026}, {}},
      {"entry edit restricted",
       [](CommandState& s, SubmenuFacts& f) {
         CompanyRowCurrent(f);
         s.entryEditRestricted = true;
       },
       {10142}, {10301}, {}},
      {"only the open right",
       [](CommandState& s, SubmenuFacts& f) {
         CompanyRowCurrent(f);
         s.rights.fill(0);
         s.rights[0] = 0x1;
       },
       {10025}, {10142, 10301, 10309, 10319}, {}},
      // The Calendar's monthly views have no rows: nothing to mark there.
      {"Calendar's monthly view",
       [](CommandState& s, SubmenuFacts& f) {
         s.activeWindowKind = kKindCalendar;
         s.calendarNoList = true;
         f.list = SubmenuListFacts{};
       },
       {10024}, {}, {10080, 10081, 10082, 10083}},
  };
  for (const SubmenuCase& c : cases) Check(DataWindowSubmenu::kEdit, c);
}

TEST_F(DataWindowSubmenus, EditPopupOfTheEmailWindowOffersTheReadMarksWhileItsStoreIsOpen) {
  const auto email = [](bool storeOpen, bool row) {
    return [storeOpen, row](CommandState& s, SubmenuFacts& f) {
      s.activeWindowKind = kKindEmail;
      f.mailStoreOpen = storeOpen;
      f.list.present = true;
      f.list.empty = !row;
      f.list.hasCurrentRow = row;
      f.list.rowCount = row ? 1 : 0;
      // The message list's own options: it adds and opens, and deletes through
      // its mail store.
      f.list.options = 0x12;
    };
  };
  const SubmenuCase cases[] = {
      {"a message current", email(true, true), {10026, 33406, 33408, 33409, 33490, 33476, 33477}, {}, {}},
      {"no message", email(true, false), {33409}, {10026, 33490, 33476, 33477}, {}},
      {"no mail store", email(false, true), {33406}, {}, {33409, 33490, 33476, 33477}},
  };
  for (const SubmenuCase& c : cases) Check(DataWindowSubmenu::kEdit, c);
}

// Regression: no command filed a received message under an entry; the Save To
// commands were in no menu. The Edit pop-up offers them for the current message.
TEST_F(DataWindowSubmenus, EditPopupOfTheEmailWindowSavesTheMessageToAnEntry) {
  const auto email = [](bool bookRow, bool entryKey, const char* linked, bool ofCurrent, uint16_t documents) {
    return [=](CommandState& s, SubmenuFacts& f) {
      s.activeWindowKind = kKindEmail;
      s.rights[5] = documents;
      f.mailStoreOpen = true;
      f.list.present = true;
      f.list.empty = false;
      f.list.hasCurrentRow = true;
      f.list.rowCount = 1;
      f.list.options = 0x12;
      f.addressBookRow = bookRow;
      f.currentEntry = entryKey;
      f.selectedEntryName = entryKey ? "Acme & Sons" : "";
      f.messageEntryName = linked;
      f.messageOfCurrentEntry = ofCurrent;
    };
  };
  const SubmenuCase cases[] = {
      {"linked to another entry", email(true, true, "Bob Brown", false, 0x2), {33475, 33379, 33380}, {}, {}},
      {"linked to the current entry", email(true, true, "Acme & Sons", true, 0x2), {33475, 33380}, {}, {33379}},
      {"no Address Book row, no link", email(false, false, "", false, 0x2), {33475}, {33379, 33380}, {}},
      {"a current row without a key", email(true, false, "Bob Brown", false, 0x2), {33475, 33380}, {}, {33379}},
      {"no right to add documents", email(true, true, "Bob Brown", false, 0x1), {}, {}, {33475, 33379, 33380}},
  };
  for (const SubmenuCase& c : cases) Check(DataWindowSubmenu::kEdit, c);

  CommandState state = AddressBookWithEveryRight();
  SubmenuFacts facts = AddressBookFacts();
  email(true, true, "Bob Brown", false, 0x2)(state, facts);
  const auto popup = Shape(DataWindowSubmenu::kEdit, state, facts);
  ASSERT_NE(PopupOf(popup.get(), "&Save E-mail Message"), nullptr);
  EXPECT_EQ(Label(popup.get(), 33379), "S&ave to Acme && Sons");
  EXPECT_EQ(Label(popup.get(), 33380), "Sa&ve to Bob Brown");
}

TEST_F(DataWindowSubmenus, EditPopupLabelsTheChangeItemWithTheCurrentName) {
  const std::string name27(27, 'n');
  const struct {
    std::string name;
    std::string label;
    bool currentMarked;
    int markText;
  } cases[] = {
      {"Acme Tools", "&Change Acme Tools...", false, 1009},
      {"Smith & Jones", "&Change Smith && Jones...", true, 1010},
      {name27, "&Change " + name27 + "...", false, 1009},
      {name27 + "x", "&Change " + name27 + std::string(GetText(5674)) + "...", false, 1009},
      {"", GetText(674), false, 1009},
  };
  for (const auto& c : cases) {
    SubmenuFacts facts = AddressBookFacts();
    CompanyRowCurrent(facts);
    facts.list.currentName = c.name;
    facts.list.currentMarked = c.currentMarked;
    const auto popup = Shape(DataWindowSubmenu::kEdit, AddressBookWithEveryRight(), facts);
    EXPECT_EQ(Label(popup.get(), 10025), c.label) << c.name;
    EXPECT_EQ(Label(popup.get(), 10083), GetText(c.markText)) << c.name;
  }
  const auto popup = Shape(DataWindowSubmenu::kEdit, AddressBookWithEveryRight(), AddressBookFacts());
  QMenu* add = PopupOf(popup.get(), GetText(5673));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(Commands(add), (std::vector<uint32_t>{10024, 10324, 10325, 10326}));
}

// The keys an accelerator names in a menu label ("Ctrl+Shift+C", "Ins").
std::string AcceleratorKeys(const Accelerator& accelerator) {
  std::string keys;
  if (accelerator.flags & FCONTROL) keys += "Ctrl+";
  if (accelerator.flags & FSHIFT) keys += "Shift+";
  if (accelerator.flags & FALT) keys += "Alt+";
  if (accelerator.key == VK_INSERT) return keys + "Ins";
  if (accelerator.key == VK_DELETE) return keys + "Del";
  return keys + static_cast<char>(accelerator.key);
}

std::string KeysOfCommand(const AcceleratorTable& table, uint32_t command) {
  for (const Accelerator& accelerator : table)
    if (accelerator.command == command) return AcceleratorKeys(accelerator);
  return {};
}

TEST_F(DataWindowSubmenus, EachNewItemNamesTheKindItsCommandAddsAndItsKeys) {
  // Fault guarded: Edit > New > Company... ran the command that adds a contact for a
  // new company, so the user got the contact form, while Ctrl+Shift+C added a company.
  const AcceleratorTable* keys = app_->Accelerators(0);
  ASSERT_NE(keys, nullptr);
  const auto popup = Shape(DataWindowSubmenu::kEdit, AddressBookWithEveryRight(), AddressBookFacts());
  QMenu* add = PopupOf(popup.get(), GetText(5673));
  ASSERT_NE(add, nullptr);
  // The Address Book view adds a contact for a new company on 10324, a company on
  // 10325 and an individual on 10326; the insert key lets the user choose.
  const struct {
    uint32_t command;
    const char* kind;
  } cases[] = {{10024, "Entry"}, {10324, "Contact for a New Company"}, {10325, "Company"}, {10326, "Individual"}};
  for (const auto& c : cases) {
    const std::string label = Label(add, c.command);
    const size_t tab = label.find('\t');
    std::string name = label.substr(0, tab);
    std::erase(name, '&');
    EXPECT_NE(name.find(c.kind), std::string::npos) << c.command << " labelled " << label;
    EXPECT_EQ(name.find("Contact") != std::string::npos, c.command == 10324) << c.command << " labelled " << label;
    const std::string bound = KeysOfCommand(*keys, c.command);
    EXPECT_FALSE(bound.empty()) << c.command << " has keys";
    EXPECT_EQ(tab == std::string::npos ? std::string() : label.substr(tab + 1), bound) << c.command;
  }
}

TEST_F(DataWindowSubmenus, ViewPopupOfTheAddressBook) {
  const SubmenuCase cases[] = {
      {"empty list", [](CommandState&, SubmenuFacts&) {}, {10094, 10095, 33130, 33202, 10139, 10334, 10146, 10211},
       {10124, 10327}, {33205}},
      {"current row", [](CommandState&, SubmenuFacts& f) { CompanyRowCurrent(f); }, {10124}, {}, {}},
      {"no call-list right",
       [](CommandState& s, SubmenuFacts&) { s.rights[3] = 0; }, {10094}, {10211}, {}},
      {"Journal", [](CommandState& s, SubmenuFacts&) { s.activeWindowKind = kKindJournal; }, {10146},
       {}, {10094, 10334, 33202}},
  };
  for (const SubmenuCase& c : cases) Check(DataWindowSubmenu::kView, c);
}

TEST_F(DataWindowSubmenus, SortPopupHasAnItemPerColumnAndChecksTheSortingOne) {
  SubmenuFacts facts = AddressBookFacts();
  facts.list.columnTitles.clear();
  for (int i = 0; i < 13; ++i) facts.list.columnTitles.push_back("Col" + std::to_string(i));
  facts.list.sortColumn = 10;
  for (const bool refreshing : {false, true}) {
    facts.markedRefreshRunning = refreshing;
    const auto popup = Shape(DataWindowSubmenu::kView, AddressBookWithEveryRight(), facts);
    QMenu* sort = PopupOf(popup.get(), GetText(5614));
    ASSERT_NE(sort, nullptr);
    const QList<QAction*> items = sort->actions();
    ASSERT_EQ(items.size(), 12) << "at most 12 columns";
    for (int i = 0; i < 12; ++i) {
      EXPECT_EQ(CommandOfAction(items[i]), 10127u + i);
      const std::string number = i < 9 ? "&" + std::to_string(i + 1) + " " : std::string(GetText(2312 + i - 9));
      EXPECT_EQ(QStringToAnsi(items[i]->text()), number + "Col" + std::to_string(i));
      EXPECT_EQ(items[i]->isChecked(), i == 10 && !refreshing) << i;
    }
  }
}

TEST_F(DataWindowSubmenus, EntryPopupNamesItsItemsAfterTheSelectedEntry) {
  for (const std::string& name : {std::string("Acme Tools"), std::string()}) {
    QMenu popup;
    for (const uint32_t command : {33403u, 10335u, 10403u}) {
      popup.addAction("x")->setData(QVariant::fromValue(command));
    }
    SubmenuFacts facts;
    facts.selectedEntryName = name;
    ShapeDataWindowSubmenu(&popup, DataWindowSubmenu::kEntry, AddressBookWithEveryRight(), facts);
    EXPECT_EQ(Commands(&popup), (std::vector<uint32_t>{10403, 10335, 33403})) << "re-inserted from the top";
    EXPECT_EQ(Label(&popup, 10335), name.empty() ? GetText(5613) : "&Dial Acme Tools...");
    EXPECT_EQ(FindMenuCommand(&popup, 10335)->isEnabled(), !name.empty());
    EXPECT_EQ(Label(&popup, 10403), name.empty() ? GetText(6136) : "Draw a &Map to Acme Tools...");
  }
}

TEST_F(DataWindowSubmenus, NoteItemNeedsACurrentEntryAndTheRights) {
  const struct {
    const char* name;
    bool entry;
    uint16_t word4;
    bool enabled;
  } cases[] = {{"entry and rights", true, 0x3, true}, {"no entry", false, 0x3, false}, {"no note right", true, 0x1, false}};
  for (const auto& c : cases) {
    QMenu popup;
    popup.addAction("x")->setData(QVariant::fromValue(uint32_t(33403)));
    CommandState state = AddressBookWithEveryRight();
    state.rights[3] = c.word4;
    SubmenuFacts facts;
    facts.currentEntry = c.entry;
    ShapeDataWindowSubmenu(&popup, DataWindowSubmenu::kNote, state, facts);
    EXPECT_EQ(FindMenuCommand(&popup, 33403)->isEnabled(), c.enabled) << c.name;
  }
}

// Why the shaping grayed an item: its reason text, 0 for the general one.
int ShapingReason(QMenu* popup, uint32_t command) {
  QAction* action = FindMenuCommand(popup, command);
  return action ? action->property(kGrayedReasonProperty).toInt() : -1;
}

// The windows that follow the current entry walk the Address Book's list: the
// previous and next entry items name the neighbouring rows, and the Notes window's
// filter switch says whether the note search is on.
TEST_F(DataWindowSubmenus, ViewPopupWalksTheEntriesOfTheWindowsThatFollowThem) {
  const struct {
    const char* name;
    int kind;
    EntryWalkFacts walk;
    bool filterSet, filterActive;
    // Expected: previous and next labels ("" when the item is absent) and, when
    // grayed, the reason text; the filter item's label (0: absent) and reason.
    std::string previous;
    int previousReason;
    std::string next;
    int nextReason;
    int filterLabel, filterReason;
  } cases[] = {
      {"Notes between two entries", kKindNotes, {true, "Able", "Baker"}, true, true,
       "Pre&vious Entry: Able (Notes)", 0, "Ne&xt Entry: Baker (Notes)", 0, 2661, 0},
      {"Notes on the first entry, filter off", kKindNotes, {true, "", "Baker"}, true, false,
       "Pre&vious Entry (Notes)", 36955, "Ne&xt Entry: Baker (Notes)", 0, 2662, 0},
      {"Notes without a filter", kKindNotes, {true, "Able", ""}, false, false,
       "Pre&vious Entry: Able (Notes)", 0, "Ne&xt Entry (Notes)", 36956, 2662, 36954},
      {"Categories without an entry", kKindUserFields, {}, false, false,
       "Pre&vious Entry (User-defined Fields)", 36953, "Ne&xt Entry (User-defined Fields)", 36953, 0, 0},
      {"Contacts", kKindContacts, {true, "Able", "Baker"}, false, false,
       "Pre&vious Entry: Able (Contacts)", 0, "Ne&xt Entry: Baker (Contacts)", 0, 0, 0},
      // Regression: the items named the window "Documents - no entry selected".
      {"Documents", kKindDocuments, {true, "Able", "Baker"}, true, true,
       "Pre&vious Entry: Able (Documents)", 0, "Ne&xt Entry: Baker (Documents)", 0, 0, 0},
      {"Related Entries", kKindRelatedEntries, {true, "Able", "Baker"}, false, false,
       "Pre&vious Entry: Able (Related Entries)", 0, "Ne&xt Entry: Baker (Related Entries)", 0, 0, 0},
      {"the Address Book itself", kKindAddressBook, {true, "Able", "Baker"}, false, false, "", 0, "", 0, 0, 0},
  };
  for (const auto& c : cases) {
    CommandState state = AddressBookWithEveryRight();
    state.activeWindowKind = c.kind;
    SubmenuFacts facts = AddressBookFacts();
    facts.entryWalk = c.walk;
    facts.filterSet = c.filterSet;
    facts.filterActive = c.filterActive;
    const auto popup = Shape(DataWindowSubmenu::kView, state, facts);
    for (const auto& [command, label, reason] : {std::tuple{33223u, c.previous, c.previousReason},
                                                 std::tuple{33222u, c.next, c.nextReason}}) {
      if (label.empty()) {
        EXPECT_EQ(FindMenuCommand(popup.get(), command), nullptr) << c.name << ": " << command;
        continue;
      }
      EXPECT_EQ(Label(popup.get(), command), label) << c.name;
      EXPECT_EQ(FindMenuCommand(popup.get(), command)->isEnabled(), reason == 0) << c.name << ": " << command;
      EXPECT_EQ(ShapingReason(popup.get(), command), reason) << c.name << ": " << command;
    }
    if (c.filterLabel == 0) {
      EXPECT_EQ(FindMenuCommand(popup.get(), 10302), nullptr) << c.name;
    } else {
      EXPECT_EQ(Label(popup.get(), 10302), GetText(c.filterLabel)) << c.name;
      EXPECT_EQ(ShapingReason(popup.get(), 10302), c.filterReason) << c.name;
    }
  }
}

TEST_F(DataWindowSubmenus, SearchPopupOffersTheEntryTheCurrentRowNames) {
  const std::string longName = "Consolidated Precision Instruments of America";
  const struct {
    const char* name;
    int kind;
    std::string entry;
    bool linked, mayOpen;
    // 0: no item; else the command, enabled or grayed with the reason.
    uint32_t command;
    bool enabled;
    int reason;
  } cases[] = {
      {"Hotlist task of an entry", kKindHotlist, "Acme Tools", false, true, 33378, true, 0},
      {"Address Book may not open", kKindHotlist, "Acme Tools", false, false, 33378, false, 29916},
      {"message linked to an entry", kKindEmail, "Acme Tools", true, true, 33378, true, 0},
      {"message of no entry", kKindEmail, "Acme Tools", false, true, 33378, false, 36953},
      {"opportunity of an entry", kKindOpportunities, longName, false, true, 33360, true, 0},
      {"a row of no entry", kKindHotlist, "", false, true, 0, false, 0},
      {"not for the Address Book", kKindAddressBook, "Acme Tools", false, true, 0, false, 0},
  };
  for (const auto& c : cases) {
    CommandState state = AddressBookWithEveryRight();
    state.activeWindowKind = c.kind;
    SubmenuFacts facts = AddressBookFacts();
    facts.linkedEntryName = c.entry;
    facts.linkedToEntry = c.linked;
    facts.mayOpenAddressBook = c.mayOpen;
    const auto popup = Shape(DataWindowSubmenu::kSearch, state, facts);
    for (const uint32_t command : {33378u, 33360u}) {
      QAction* item = FindMenuCommand(popup.get(), command);
      if (command != c.command) {
        EXPECT_EQ(item, nullptr) << c.name << ": " << command;
        continue;
      }
      ASSERT_NE(item, nullptr) << c.name;
      EXPECT_EQ(QStringToAnsi(item->text()), "View " + c.entry.substr(0, 31) + " in &Address Book") << c.name;
      EXPECT_EQ(item->isEnabled(), c.enabled) << c.name;
      EXPECT_EQ(ShapingReason(popup.get(), command), c.reason) << c.name;
    }
  }
}

// The data-window menu's File pop-up as the frame's menu template has it.
std::unique_ptr<QMenu> FilePopup(std::vector<uint32_t> commands = {10022, 10023, 10015, 10040, 0, 10041, 10221, 0,
                                                                   10042, 10043, 0, 10305, 10306, 0, 10016}) {
  auto popup = std::make_unique<QMenu>();
  for (const uint32_t command : commands) {
    if (command == 0)
      popup->addSeparator();
    else
      popup->addAction("item " + QString::number(command))->setData(QVariant::fromValue(command));
  }
  return popup;
}

// A kind no row describes (a frame that shows other kinds' views) still gets
// working pop-ups: the general entries and the general output item.
TEST_F(DataWindowSubmenus, AKindWithoutItsOwnRowGetsTheGeneralPopups) {
  CommandState state = AddressBookWithEveryRight();
  state.activeWindowKind = 99;
  SubmenuFacts facts = AddressBookFacts();
  CompanyRowCurrent(facts);
  const auto view = Shape(DataWindowSubmenu::kView, state, facts);
  EXPECT_EQ(PopupOf(view.get(), GetText(5614)), nullptr) << "no sort pop-up";
  EXPECT_EQ(FindMenuCommand(view.get(), 33223), nullptr) << "no entry walk";
  EXPECT_NE(FindMenuCommand(view.get(), 10146), nullptr);
  const auto file = FilePopup();
  ShapeDataWindowSubmenu(file.get(), DataWindowSubmenu::kFile, state, facts);
  EXPECT_NE(FindMenuCommand(file.get(), 10041), nullptr);
  EXPECT_EQ(Label(file.get(), 10177), std::string(GetText(6040)) + " Entries...");
}

// Regression: the rebuilt View pop-up dropped the list font and colour commands,
// and no other pop-up of the data-window menu offered them.
TEST_F(DataWindowSubmenus, TheShapedDataWindowMenuStillOffersTheListFontAndColourCommands) {
  QMenu* menu = app_->ClientListMenu();
  ASSERT_NE(menu, nullptr);
  for (const int kind : {0, 1, 3}) {
    CommandState state = AddressBookWithEveryRight();
    state.activeWindowKind = kind;
    SubmenuFacts facts = AddressBookFacts();
    for (QAction* action : menu->actions())
      if (action->menu())
        ShapeDataWindowSubmenu(action->menu(), RecogniseDataWindowSubmenu(QStringToAnsi(action->text())), state,
                               facts);
    for (const uint32_t command : {10247u, 10248u, 10249u, 10250u})
      EXPECT_NE(FindMenuCommand(menu, command), nullptr) << "kind " << kind << ": " << command;
  }
}

// The top level of a pop-up: command numbers, "-" for separators, "P" for pop-ups.
std::string Layout(QMenu* popup) {
  std::string layout;
  for (QAction* action : popup->actions()) {
    if (!layout.empty()) layout += ' ';
    layout += action->isSeparator() ? "-" : action->menu() ? "P" : std::to_string(CommandOfAction(action));
  }
  return layout;
}

TEST_F(DataWindowSubmenus, FilePopupGetsThePrintEntriesAndTheOutputItem) {
  const struct {
    const char* name;
    std::function<void(CommandState&, SubmenuFacts&)> change;
    std::string layout;
    bool printEnabled, outputEnabled, exportEnabled;
    std::string outputLabel;
  } cases[] = {
      {"Address Book with rows", [](CommandState&, SubmenuFacts& f) { CompanyRowCurrent(f); },
       "10022 10023 10015 10040 - P 10221 - 10042 10043 - 10177 10305 10306 - 10016", true, true, true,
       "Output Entries..."},
      {"Address Book empty", [](CommandState&, SubmenuFacts&) {},
       "10022 10023 10015 10040 - P 10221 - 10042 10043 - 10177 10305 10306 - 10016", false, false, false,
       "Output Entries..."},
      {"output restricted",
       [](CommandState& s, SubmenuFacts& f) {
         CompanyRowCurrent(f);
         s.outputRestricted = true;
       },
       "10022 10023 10015 10040 - P 10221 - 10042 10043 - 10177 10305 10306 - 10016", true, false, false,
       "Output Entries..."},
      {"Income/Expense with five rows",
       [](CommandState& s, SubmenuFacts& f) {
         CompanyRowCurrent(f);
         s.activeWindowKind = kKindIncomeExpense;
         f.list.rowCount = 5;
       },
       "10022 10023 10015 10040 - 10041 10221 - 10042 10043 - 10177 10305 10306 - 10016", true, false, false,
       "Output Transactions..."},
      {"Income/Expense with six rows",
       [](CommandState& s, SubmenuFacts& f) {
         CompanyRowCurrent(f);
         s.activeWindowKind = kKindIncomeExpense;
         f.list.rowCount = 6;
       },
       "10022 10023 10015 10040 - 10041 10221 - 10042 10043 - 10177 10305 10306 - 10016", true, true, false,
       "Output Transactions..."},
  };
  for (const auto& c : cases) {
    CommandState state = AddressBookWithEveryRight();
    SubmenuFacts facts = AddressBookFacts();
    c.change(state, facts);
    const auto popup = FilePopup();
    // A second opening finds what the first one built and builds it again.
    for (int opening = 0; opening < 2; ++opening)
      ShapeDataWindowSubmenu(popup.get(), DataWindowSubmenu::kFile, state, facts);
    EXPECT_EQ(Layout(popup.get()), c.layout) << c.name;
    QAction* print = popup->actions()[5];
    const bool printEnabled = print->menu() ? print->menu()->menuAction()->isEnabled() : print->isEnabled();
    EXPECT_EQ(printEnabled, c.printEnabled) << c.name;
    EXPECT_EQ(FindMenuCommand(popup.get(), 10177)->isEnabled(), c.outputEnabled) << c.name;
    EXPECT_EQ(FindMenuCommand(popup.get(), 10043)->isEnabled(), c.exportEnabled) << c.name;
    EXPECT_EQ(Label(popup.get(), 10177), c.outputLabel) << c.name;
  }
  // Fault guarded: a File pop-up first opened on an empty list kept saying "the
  // list is empty" for its greyed output item once the list had rows.
  {
    const auto popup = FilePopup();
    SubmenuFacts facts = AddressBookFacts();
    ShapeDataWindowSubmenu(popup.get(), DataWindowSubmenu::kFile, AddressBookWithEveryRight(), facts);
    EXPECT_EQ(ShapingReason(popup.get(), 10177), 36952) << "the empty list";
    CompanyRowCurrent(facts);
    facts.list.options &= ~0x1000u;
    ShapeDataWindowSubmenu(popup.get(), DataWindowSubmenu::kFile, AddressBookWithEveryRight(), facts);
    EXPECT_FALSE(FindMenuCommand(popup.get(), 10177)->isEnabled());
    EXPECT_NE(ShapingReason(popup.get(), 10177), 36952) << "a list with rows is not empty";
  }
  // A window that puts nothing out does not offer the item, neither alone nor in
  // the output pop-up.
  SubmenuFacts nothingOut = AddressBookFacts();
  CompanyRowCurrent(nothingOut);
  nothingOut.outputRuns = false;
  for (const std::vector<uint32_t>& items : {std::vector<uint32_t>{10022, 10177, 10016},
                                             std::vector<uint32_t>{10022, 10178, 10016}}) {
    const auto popup = FilePopup(items);
    ShapeDataWindowSubmenu(popup.get(), DataWindowSubmenu::kFile, AddressBookWithEveryRight(), nothingOut);
    EXPECT_EQ(FindMenuCommand(popup.get(), 10177), nullptr) << Layout(popup.get());
    EXPECT_NE(FindMenuCommand(popup.get(), 10016), nullptr) << Layout(popup.get());
  }
}

TEST_F(DataWindowSubmenus, FilePopupPlacesThePrintEntriesWhereThereIsNoPrintItem) {
  SubmenuFacts facts = AddressBookFacts();
  CompanyRowCurrent(facts);
  auto popup = FilePopup({10022, 10040, 10016});
  ShapeDataWindowSubmenu(popup.get(), DataWindowSubmenu::kFile, AddressBookWithEveryRight(), facts);
  // The output item goes one above Exit.
  EXPECT_EQ(Layout(popup.get()), "10022 10040 - 10177 P 10016") << "a separator after 10040, then the entries";
  QMenu* print = popup->actions()[4]->menu();
  ASSERT_NE(print, nullptr);
  EXPECT_EQ(Layout(print), "10153 10154 10155 - 10157 10158 10159 10160 - 10425 - 10251");

  // Another output command standing alone goes into an output pop-up with 10177.
  popup = FilePopup({10041, 10178, 10016});
  popup->actions()[1]->setText("Output Letters...");
  ShapeDataWindowSubmenu(popup.get(), DataWindowSubmenu::kFile, AddressBookWithEveryRight(), facts);
  EXPECT_EQ(Layout(popup.get()), "P P 10016");
  QMenu* output = popup->actions()[1]->menu();
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(QStringToAnsi(output->title()), GetText(6040));
  EXPECT_EQ(Layout(output), "10177 10178");
  EXPECT_EQ(Label(output, 10177), GetText(1406));
  EXPECT_EQ(Label(output, 10178), "Letters...");
}

TEST_F(DataWindowSubmenus, CommandRulesKeepWhatTheShapingGrayed) {
  // Fault guarded: the frame's command pass re-enabled items the pop-up's own rules grayed.
  const auto popup = Shape(DataWindowSubmenu::kSearch, AddressBookWithEveryRight(), AddressBookFacts());
  RenderMenuModel(BuildMenuModel(AddressBookWithEveryRight(), [](uint32_t) { return true; }), popup.get());
  EXPECT_FALSE(FindMenuCommand(popup.get(), 10117)->isEnabled());
  EXPECT_TRUE(FindMenuCommand(popup.get(), 10063)->isEnabled());
}

}  // namespace

namespace {

// The running program's own path: the Address Book window of a new folder, its
// data-window menu, and the pop-up shaped as it is about to drop down.
class DataWindowSubmenusInProgram : public FolderShellFixture {};

TEST_F(DataWindowSubmenusInProgram, TheAddressBookWindowsSearchPopupIsShapedFromItsList) {
  CMainFrame* frame = Start("/P:" + FolderPath("folder"));
  ASSERT_NE(frame, nullptr) << BoxTexts();
  app_->SetSplitterMode(0);
  frame->CloseAllDataWindows(0);
  Pump();
  frame->OpenAddressBookWindow();
  Pump();
  ASSERT_TRUE(GetKindListWindow(kKindAddressBook)) << BoxTexts();

  QMenu* search = nullptr;
  for (QAction* action : app_->ClientListMenu()->actions())
    if (action->menu() && QStringToAnsi(action->menu()->title()) == GetText(227)) search = action->menu();
  ASSERT_NE(search, nullptr);
  const int depth = GetItemListStackDepth();
  emit search->aboutToShow();
  EXPECT_EQ(GetItemListStackDepth(), depth) << "the current item list is restored";
  search->hide();

  ASSERT_NE(FindMenuCommand(search, 10063), nullptr) << "the Address Book's searches";
  EXPECT_EQ(FindMenuCommand(search, 10000), nullptr) << "the template's item is replaced";
  EXPECT_EQ(Label(search, 10144), "Find &Duplicates by Name") << "the sorting column's heading";
  // The new folder's list is empty: nothing to retrieve or undo.
  for (const uint32_t command : {10117u, 10118u, 10097u})
    EXPECT_FALSE(FindMenuCommand(search, command)->isEnabled()) << command;
}

// The data-window menu of the running program with the Address Book window open.
class DataWindowMenuKeys : public DataWindowSubmenusInProgram {
 protected:
  CMainFrame* StartWithAddressBook() {
    QDir(folders_.path()).mkpath("folder");
    CMainFrame* frame = Start("/P:" + folders_.filePath("folder").toStdString());
    if (!frame) return nullptr;
    app_->SetSplitterMode(0);
    frame->CloseAllDataWindows(0);
    Pump();
    frame->OpenAddressBookWindow();
    Pump();
    return GetKindListWindow(kKindAddressBook) ? frame : nullptr;
  }

  static void Key(QWidget* to, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &release);
  }

  // The letter Alt chooses an item with ("&New" gives N); 0 without one.
  static QChar Mnemonic(const QAction* action) {
    const QString text = action->text();
    for (qsizetype at = text.indexOf('&'); at >= 0 && at + 1 < text.size(); at = text.indexOf('&', at + 2))
      if (text[at + 1] != '&') return text[at + 1].toUpper();
    return QChar();
  }
};

// Fault guarded: in the Address Book's Edit menu, opened with Alt+E, the keys did
// nothing: N did not open the New pop-up and Down highlighted no item.
TEST_F(DataWindowMenuKeys, EveryPopupOpenedFromTheKeyboardTakesItsMnemonicsAndArrows) {
  CMainFrame* frame = StartWithAddressBook();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  QMenuBar* bar = frame->menuBar();
  // Two pop-ups with one letter take turns on Alt and the letter.
  std::map<QChar, int> barLetters;
  for (QAction* top : bar->actions()) ++barLetters[Mnemonic(top)];
  for (QAction* top : bar->actions())
    EXPECT_EQ(barLetters[Mnemonic(top)], 1) << QStringToAnsi(top->text()) << " shares its letter";
  for (QAction* top : bar->actions()) {
    QMenu* popup = top->menu();
    if (!popup) continue;
    const std::string title = QStringToAnsi(top->text());
    // Alt+letter opens the pop-up as the menu bar's keyboard navigation does.
    bar->setActiveAction(top);
    Pump();
    ASSERT_TRUE(popup->isVisible()) << title;
    Key(popup, Qt::Key_Down);
    Key(popup, Qt::Key_Up);
    QAction* first = popup->activeAction();
    ASSERT_NE(first, nullptr) << title << ": Down and Up highlight an item";
    EXPECT_FALSE(first->isSeparator()) << title;
    Key(popup, Qt::Key_Down);
    if (popup->actions().size() > 1) {
      EXPECT_NE(popup->activeAction(), first) << title << ": Down moves on";
    }

    std::map<QChar, int> letters;
    for (QAction* item : popup->actions())
      if (!item->isSeparator() && !Mnemonic(item).isNull()) ++letters[Mnemonic(item)];
    for (QAction* item : popup->actions()) {
      const QChar letter = Mnemonic(item);
      if (item->isSeparator() || letter.isNull()) continue;
      // An item's letter reaches it alone: two items on one letter only take turns.
      EXPECT_EQ(letters[letter], 1) << title << ": " << QStringToAnsi(item->text()) << " shares its letter";
      if (!item->menu() || !item->isEnabled() || letters[letter] != 1) continue;
      // A pop-up item's letter opens it, with its first item highlighted.
      Key(popup, letter.unicode(), QString(letter.toLower()));
      Pump();
      EXPECT_EQ(popup->activeAction(), item) << title << ": " << QStringToAnsi(item->text());
      Key(popup, Qt::Key_Right);
      Pump();
      EXPECT_TRUE(item->menu()->isVisible()) << title << ": " << QStringToAnsi(item->text()) << " opens";
      if (item->menu()->isVisible()) Key(item->menu(), Qt::Key_Escape);
      Pump();
    }
    popup->hide();
    Pump();
  }
}

// The texts that would tell the user a part of the program is not built.
bool SaysNotBuilt(const std::string& text) {
  for (const char* words : {"not yet", "Not available in this version", "not installed yet", "not part of Corvantix"})
    if (text.find(words) != std::string::npos) return true;
  return false;
}

// The items of a shown pop-up and its pop-ups that fail the user: grayed without
// a reason, grayed because nothing runs them in this window, or saying that a part
// of the program is not built.
void CollectUnexplained(const MenuModel& model, QMenu* popup, const std::string& path, std::string* silent,
                        std::string* unhandled) {
  for (QAction* action : popup->actions()) {
    if (action->isSeparator()) continue;
    const std::string label = path + " > " + QStringToAnsi(action->text());
    if (QMenu* sub = action->menu()) {
      CollectUnexplained(model, sub, label, silent, unhandled);
      continue;
    }
    const uint32_t command = CommandOfAction(action);
    if (command == 0) continue;
    const std::string why = action->isEnabled() ? std::string() : GrayedItemReason(model, action);
    if (!action->isEnabled() && why.empty()) *silent += "\n  " + label + " (" + std::to_string(command) + ")";
    if (!CMainFrame::HasCommandHandler(command) || SaysNotBuilt(why))
      *unhandled += "\n  " + label + " (" + std::to_string(command) + ") " + why;
  }
}

// Every data window, with the frame command that opens each.
const struct DataWindowOpener {
  int kind;
  void (CMainFrame::*open)();
} kDataWindows[] = {{kKindAddressBook, &CMainFrame::OpenAddressBookWindow},
                    {kKindContacts, &CMainFrame::OpenContactsWindow},
                    {kKindUserFields, &CMainFrame::OpenUserFieldsWindow},
                    {kKindNotes, &CMainFrame::OpenNotesWindow},
                    {kKindDocuments, &CMainFrame::OpenDocumentsWindow},
                    {kKindRelatedEntries, &CMainFrame::OpenRelatedEntriesWindow},
                    {kKindHotlist, &CMainFrame::OpenHotlistWindow},
                    {kKindCalendar, &CMainFrame::OpenCalendarWindow},
                    {kKindJournal, &CMainFrame::OpenJournalWindow},
                    {kKindIncomeExpense, &CMainFrame::OpenExpensesWindow},
                    {kKindEmail, &CMainFrame::OpenEmailWindow},
                    {kKindOpportunities, &CMainFrame::OpenOpportunitiesWindow}};

// The enabled items of a list's right-button menu that nothing runs in the
// window it is shown in.
void CollectUnrunPopupItems(const std::vector<PopupEntry>& items, const std::string& path, std::string* unhandled) {
  for (const PopupEntry& item : items) {
    if (!item.children.empty()) {
      CollectUnrunPopupItems(item.children, path + " > " + item.text, unhandled);
      continue;
    }
    if (item.command != 0 && item.enabled && !CMainFrame::HasCommandHandler(static_cast<UINT>(item.command)))
      *unhandled += "\n  " + path + " > " + item.text + " (" + std::to_string(item.command) + ")";
  }
}

// The items and buttons of the active window that fail the user (see
// CollectUnexplained), one line each.
std::string UnexplainedItemsAndButtons(CMainFrame& frame, std::string* silent) {
  const MenuModel model =
      BuildMenuModel(CurrentCommandState(), &CMainFrame::HasCommandHandler, &CMainFrame::CommandUpdateAnswer);
  std::string unhandled;
  for (QAction* top : frame.menuBar()->actions()) {
    QMenu* popup = top->menu();
    if (!popup) continue;
    emit popup->aboutToShow();
    CollectUnexplained(model, popup, QStringToAnsi(top->text()), silent, &unhandled);
    popup->hide();
  }
  // The active list's right-button menu offers only what runs there.
  const CommandState state = CurrentCommandState();
  if (const HWND list = state.calendarNoList ? HWND() : GetKindListWindow(state.activeWindowKind)) {
    ItemNode** current = GetListWindowCurrentItemRef(list);
    CollectUnrunPopupItems(BuildListPopupItems(ReadListPopupFacts(list, current ? *current : nullptr)),
                           "right-button menu", &unhandled);
  }
  // Every button of every bar runs its command in this window, or is grayed by
  // the handler that would run it. A place a box covers (the Formatting bar's
  // face and size) is no button: its box works on the window's list itself, and
  // is there to use.
  if (FrameBars* bars = FrameBarsOf(frame))
    for (CCrvToolBar* bar : bars->AllBars())
      for (int i = 0; bar && i < bar->GetButtonCount(); ++i) {
        const UINT command = bar->GetItemID(i);
        const std::string where = "\n  bar " + std::to_string(bar->BarId()) + " button " + std::to_string(command);
        if (command == 0) continue;
        if (!bar->GetButtonAction(i)->isVisible()) {
          FormatBar* format = bars->FormattingBar();
          QComboBox* box = !format                   ? nullptr
                           : command == kFaceComboId ? format->FaceCombo()
                           : command == kSizeComboId ? format->SizeCombo()
                                                     : nullptr;
          if (bar != format || !box || !box->isEnabled()) unhandled += where + " (hidden, no box to use)";
        } else if (!CMainFrame::HasCommandHandler(command)) {
          unhandled += where;
        }
      }
  return unhandled;
}

// The arrangements the data windows are opened in: beside the Address Book, each
// alone (no Address Book view open), and as panes of the split window with the
// Address Book or the Hotlist on top; Contacts and Related Entries as tabs of one
// window and the Journal and Income/Expense as tabs of the Personal window, or
// each in a frame of its own.
struct WindowArrangement {
  const char* name;
  bool split;
  // What stays open while each window is opened: the Address Book, the Hotlist
  // (in the split window: on top), or nothing.
  int beside;
  bool tabWindows = true;
};
constexpr int kNothingBeside = -1;
constexpr WindowArrangement kArrangements[] = {
    {"beside the Address Book", false, kKindAddressBook},
    {"alone", false, kNothingBeside},
    {"in the split window under the Address Book", true, kKindAddressBook},
    {"in the split window under the Hotlist", true, kKindHotlist},
    {"beside the Address Book, each in its own frame", false, kKindAddressBook, false},
    {"in the split window, each in its own frame", true, kKindAddressBook, false},
};

// Every item of the data-window menu and every button, in every data window and
// every arrangement, either runs there or says why it is grayed, for a reason that
// holds: nothing is grayed because nothing runs it, and nothing says a part of the
// program is not built.
class EveryItemRunsOrSaysWhy : public DataWindowMenuKeys {
 protected:
  void TearDown() override {
    if (mailStarted_) MailLayer::Instance().StopMailSystem();
    DataWindowMenuKeys::TearDown();
  }

  // A mail account, so that the E-mail window opens as well.
  void StartMail() {
    ASSERT_TRUE(mail_.isValid());
    StartLocalMailAccount(mail_.path());
    mailStarted_ = true;
  }

  // Idle passes, so that the lists load what the folder holds.
  void Settle() {
    for (int pass = 0; pass < 30; ++pass) {
      Pump();
      app_->OnIdle(0);
      app_->OnIdle(1);
    }
  }

  void CheckEveryWindowInEveryArrangement(CMainFrame* frame) {
    const auto check = [frame](const std::string& where) {
      std::string silent;
      const std::string unhandled = UnexplainedItemsAndButtons(*frame, &silent);
      EXPECT_EQ(silent, "") << where << ": grayed without a reason";
      EXPECT_EQ(unhandled, "") << where << ": nothing runs these";
    };
    for (const WindowArrangement& arrangement : kArrangements) {
      frame->CloseAllDataWindows(0);
      Pump();
      app_->SetSplitterMode(arrangement.split ? 1 : 0);
      app_->SetTabWindowMode(arrangement.tabWindows ? 1 : 0);
      app_->SetPersonalWindowMode(arrangement.tabWindows ? 1 : 0);
      for (const auto& window : kDataWindows) {
        // The Address Book opened in the split window takes the Hotlist's place on top.
        if (arrangement.beside == kKindHotlist && window.kind == kKindAddressBook) continue;
        frame->CloseAllDataWindows(0);
        Pump();
        if (arrangement.beside == kKindAddressBook) frame->OpenAddressBookWindow();
        if (arrangement.beside == kKindHotlist) frame->OpenHotlistWindow();
        Settle();
        // A window that follows the current entry asks first for a list to follow
        // (dialog 202): alone, it follows the Hotlist, so that no Address Book view
        // is open.
        QTimer answer;
        bool asked = false;
        QObject::connect(&answer, &QTimer::timeout, [&asked] {
          for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<OpenListChoiceDialog*>(w); dialog && dialog->isVisible()) {
              asked = true;
              CheckDlgButton(dialog->GetSafeHwnd(), 1094, 0);
              CheckDlgButton(dialog->GetSafeHwnd(), 1095, BST_CHECKED);
              dialog->OnOK();
            }
        });
        answer.start(0);
        (frame->*window.open)();
        answer.stop();
        Settle();
        const bool follows = window.kind == kKindContacts || window.kind == kKindUserFields ||
                             window.kind == kKindNotes || window.kind == kKindDocuments ||
                             window.kind == kKindRelatedEntries;
        EXPECT_EQ(asked, follows && arrangement.beside == kNothingBeside) << window.kind << " " << arrangement.name;
        const std::string where = "kind " + std::to_string(window.kind) + " " + arrangement.name;
        ASSERT_EQ(CurrentCommandState().activeWindowKind, window.kind) << where << "\n" << BoxTexts();
        check(where);
      }
    }
    EXPECT_EQ(BoxTexts(), "") << "no message box comes up while the windows open";
  }

  QTemporaryDir mail_;
  bool mailStarted_ = false;
};

TEST_F(EveryItemRunsOrSaysWhy, InANewFolder) {
  CMainFrame* frame = StartWithAddressBook();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  StartMail();
  CheckEveryWindowInEveryArrangement(frame);
}

// Fault guarded: the E-mail list's right-button Preferences did nothing; it opens
// the Preferences on their E-mail page, as the Calendar's opens its own page.
TEST_F(EveryItemRunsOrSaysWhy, TheEmailListsPreferencesOpenTheEmailPage) {
  CMainFrame* frame = StartWithAddressBook();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  StartMail();
  frame->OpenEmailWindow();
  Pump();
  ASSERT_EQ(CurrentCommandState().activeWindowKind, kKindEmail);
  std::vector<int> pages;
  const auto previous = GetFrameSheets().preferences;
  GetFrameSheets().preferences = [&pages](int page) {
    pages.push_back(page);
    return false;
  };
  SendMessage(HWND(frame), WM_COMMAND, 10405, 0);
  Pump();
  GetFrameSheets().preferences = previous;
  EXPECT_EQ(pages, std::vector<int>{static_cast<int>(PrefPage::kEmail)});
}

// With rows in the lists and an entry chosen, what an empty folder greys for want
// of rows is offered, or greyed for a reason that holds.
TEST_F(EveryItemRunsOrSaysWhy, InAFolderWithEntries) {
  const std::string folder = FilledFolder("filled", 12, 5, 1, 1);
  ASSERT_FALSE(folder.empty());
  CMainFrame* frame = Start("/P:" + folder);
  ASSERT_NE(frame, nullptr) << BoxTexts();
  app_->SetSplitterMode(0);
  frame->CloseAllDataWindows(0);
  frame->OpenAddressBookWindow();
  Settle();
  const ListWindowData* book = GetListWindowData(GetKindListWindow(kKindAddressBook));
  ASSERT_TRUE(book && book->list.head && book->current) << "the Address Book lists the entries, one chosen";
  StartMail();
  CheckEveryWindowInEveryArrangement(frame);
}

// The words of a label or prompt that say what the item does, each cut to its
// stem: no letter mark, keys, dots, small words or names the program put in.
std::vector<std::string> MeaningWords(std::string text, const std::vector<std::string>& names) {
  text = text.substr(0, text.find('\t'));
  // What stands in parentheses says where, not what ("Next Entry (Notes)").
  for (size_t open; (open = text.find('(')) != std::string::npos;)
    text.erase(open, text.find(')', open) == std::string::npos ? std::string::npos : text.find(')', open) - open + 1);
  const auto isLetter = [&text](size_t at) { return at < text.size() && std::isalpha(static_cast<unsigned char>(text[at])); };
  for (const std::string& name : names)
    for (size_t at = 0; !name.empty() && (at = text.find(name, at)) != std::string::npos;) {
      if ((at > 0 && isLetter(at - 1)) || isLetter(at + name.size())) ++at;
      else text.erase(at, name.size());
    }
  static const std::set<std::string> kSmall = {"a",   "an",   "the",  "of",  "for",  "by",    "to",  "in",
                                               "and", "or",   "on",   "with", "from", "as",   "at",  "its",
                                               "it",  "is",   "be",   "this", "that", "one",  "each", "every",
                                               "all", "about"};
  std::vector<std::string> words;
  std::string word;
  const auto flush = [&] {
    if (kSmall.contains(word)) word.clear();
    if (word.size() > 3 && word.ends_with("ies")) word.replace(word.size() - 3, 3, "y");
    else if (word.size() > 3 && word.back() == 's' && !word.ends_with("ss")) word.pop_back();
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (const char c : text) {
    if (std::isalpha(static_cast<unsigned char>(c))) word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    else if (c != '&' && c != '\'') flush();
  }
  flush();
  return words;
}

// One word stands for another when they share their stem or one begins the other
// ("delete" and "deleted", "print" and "printing").
bool SameWord(const std::string& a, const std::string& b) {
  const std::string& shorter = a.size() < b.size() ? a : b;
  const std::string& longer = a.size() < b.size() ? b : a;
  return shorter == longer || (shorter.size() >= 4 && longer.starts_with(shorter));
}

// The items whose label says something their command's prompt does not: each
// word of the label is in the prompt, and every command has a prompt of its own.
void CollectMislabelled(QMenu* popup, const std::string& path, const std::vector<std::string>& names,
                        std::string* wrong) {
  static const MenuPromptTable table;
  static const MenuPromptSources sources = DefaultMenuPromptSources();
  for (QAction* action : popup->actions()) {
    if (action->isSeparator()) continue;
    const std::string label = QStringToAnsi(action->text());
    if (QMenu* sub = action->menu()) {
      emit sub->aboutToShow();
      CollectMislabelled(sub, path + " > " + label, names, wrong);
      continue;
    }
    const uint32_t command = CommandOfAction(action);
    // The window list names windows, not commands.
    if (command == 0 || command >= 0xFF00) continue;
    const std::string prompt = CommandPrompt(table, command, sources);
    const std::vector<std::string> promptWords = MeaningWords(prompt, {});
    std::string missing;
    for (const std::string& word : MeaningWords(label, names))
      if (std::none_of(promptWords.begin(), promptWords.end(), [&](const std::string& p) { return SameWord(word, p); }))
        missing += " " + word;
    if (prompt.empty() || prompt == GetText(MenuPromptTable::kDefaultText) || !missing.empty())
      *wrong += "\n  " + path + " > " + label + " (" + std::to_string(command) + "): \"" + prompt + "\"" +
                (missing.empty() ? std::string() : " lacks" + missing);
  }
}

// Every item of every data window's menus has a label. Fault guarded: the
// Opportunities window's Search menu showed its eleven searches without names.
void CollectUnlabelled(QMenu* popup, const std::string& path, std::string* unlabelled) {
  for (QAction* action : popup->actions()) {
    if (action->isSeparator()) continue;
    const std::string label = QStringToAnsi(action->text());
    if (label.empty()) *unlabelled += "\n  " + path + " > (" + std::to_string(CommandOfAction(action)) + ")";
    if (QMenu* sub = action->menu()) {
      emit sub->aboutToShow();
      CollectUnlabelled(sub, path + " > " + label, unlabelled);
    }
  }
}

TEST_F(DataWindowMenuKeys, EveryItemOfEveryDataWindowHasALabel) {
  CMainFrame* frame = StartWithAddressBook();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  void (CMainFrame::*const opens[])() = {
      &CMainFrame::OpenAddressBookWindow, &CMainFrame::OpenContactsWindow, &CMainFrame::OpenRelatedEntriesWindow,
      &CMainFrame::OpenUserFieldsWindow,  &CMainFrame::OpenNotesWindow,    &CMainFrame::OpenDocumentsWindow,
      &CMainFrame::OpenHotlistWindow,     &CMainFrame::OpenCalendarWindow, &CMainFrame::OpenJournalWindow,
      &CMainFrame::OpenExpensesWindow,    &CMainFrame::OpenOpportunitiesWindow};
  for (const auto open : opens) {
    (frame->*open)();
    Pump();
    std::string unlabelled;
    for (QAction* top : frame->menuBar()->actions()) {
      QMenu* popup = top->menu();
      if (!popup) continue;
      emit popup->aboutToShow();
      CollectUnlabelled(popup, QStringToAnsi(top->text()), &unlabelled);
      popup->hide();
    }
    EXPECT_EQ(unlabelled, "") << "window kind " << CurrentCommandState().activeWindowKind;
  }
}

// Fault guarded: Search > Exact Entry ran the note search, Saved Search the
// document search and Other Fields > User-defined Field the last-change search;
// every item of every built window's menus names what its command does.
TEST_F(DataWindowMenuKeys, EveryItemOfEveryBuiltWindowSaysWhatItsCommandDoes) {
  CMainFrame* frame = StartWithAddressBook();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  // The windows whose prompts name what their items do.
  const std::set<int> named = {kKindAddressBook, kKindContacts, kKindUserFields, kKindNotes, kKindRelatedEntries,
                               kKindOpportunities};
  for (const auto& window : kDataWindows) {
    if (!named.count(window.kind)) continue;
    (frame->*window.open)();
    Pump();
    const CommandState state = CurrentCommandState();
    ASSERT_EQ(state.activeWindowKind, window.kind) << BoxTexts();
    SubmenuFacts facts;
    ReadSubmenuFacts(state, &facts);
    std::vector<std::string> names = facts.list.columnTitles;
    for (const std::string* name : {&facts.list.currentName, &facts.selectedEntryName, &facts.linkedEntryName,
                                    &facts.addressBookSortTitle, &facts.entryWalk.previousName, &facts.entryWalk.nextName})
      names.push_back(*name);
    std::string wrong;
    for (QAction* top : frame->menuBar()->actions()) {
      QMenu* popup = top->menu();
      if (!popup) continue;
      emit popup->aboutToShow();
      CollectMislabelled(popup, QStringToAnsi(top->text()), names, &wrong);
      popup->hide();
    }
    EXPECT_EQ(wrong, "") << "kind " << window.kind << ": labels their commands' prompts do not bear out";
  }
}

QAction* FindCommandAction(QMenu* popup, uint32_t command) {
  for (QAction* action : popup->actions()) {
    if (QMenu* sub = action->menu()) {
      emit sub->aboutToShow();
      if (QAction* found = FindCommandAction(sub, command)) return found;
    } else if (!action->isSeparator() && CommandOfAction(action) == command) {
      return action;
    }
  }
  return nullptr;
}

// Fault guarded: the Address Book's Columns and All Fields items and the following
// windows' previous and next entry items were grayed as unavailable although
// their views run them; a frame's own button state must not make a command that
// nothing runs look available either.
TEST_F(DataWindowMenuKeys, ACommandCountsAsRunWhenTheActiveViewRunsIt) {
  CMainFrame* frame = StartWithAddressBook();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  const struct {
    void (CMainFrame::*open)();
    uint32_t command;
    bool runs;
  } cases[] = {
      {&CMainFrame::OpenAddressBookWindow, 33202, true},  // Columns
      {&CMainFrame::OpenAddressBookWindow, 33404, true},  // All Fields
      {&CMainFrame::OpenAddressBookWindow, 33306, true},  // Task List: the entry's task list
      {&CMainFrame::OpenContactsWindow, 33222, true},      // Next Entry
      {&CMainFrame::OpenNotesWindow, 33223, true},         // Previous Entry
      // The print menu of the lists (printed by the printing library, installed
      // at start-up), its Documents item by the document editor's link.
      {&CMainFrame::OpenAddressBookWindow, 10157, true},
      {&CMainFrame::OpenAddressBookWindow, 10154, true},
      {&CMainFrame::OpenAddressBookWindow, 10153, true},
      {&CMainFrame::OpenContactsWindow, 10159, true},
      // Regression: Combine Contacts was grayed as a part still to come, though
      // the combine is built.
      {&CMainFrame::OpenContactsWindow, 10307, true},
      // Regression: the Opportunities window's reports were grayed on its Print
      // menu, though the reports are built.
      {&CMainFrame::OpenOpportunitiesWindow, 10261, true},
      {&CMainFrame::OpenOpportunitiesWindow, 10284, true},
  };
  for (const auto& c : cases) {
    (frame->*c.open)();
    Pump();
    EXPECT_EQ(CMainFrame::HasCommandHandler(c.command), c.runs) << c.command;
  }
}

// Fault guarded: View > Document Search On stayed greyed, "no filter is set",
// after a document search had set one; the item follows the search's filter as
// the Notes window's does the note search's.
TEST_F(DataWindowMenuKeys, TheDocumentsFilterSwitchFollowsTheDocumentSearch) {
  CMainFrame* frame = StartWithAddressBook();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  AddressBookSearchDialogs& dialogs = GetAddressBookSearchDialogs();
  const auto previous = dialogs.documents;
  dialogs.documents = [](HWND, DocumentSearchCriteria& criteria) {
    criteria.allDates = 1;
    return 1;
  };
  SendMessage(HWND(frame), WM_COMMAND, kCommandSearchDocuments, 0);
  Pump();
  dialogs.documents = previous;
  ASSERT_TRUE(IsDocumentSearchActive());
  frame->OpenDocumentsWindow();
  Pump();
  ASSERT_EQ(CurrentCommandState().activeWindowKind, kKindDocuments);
  const auto filterItem = [frame]() -> QAction* {
    for (QAction* top : frame->menuBar()->actions())
      if (top->menu()) {
        emit top->menu()->aboutToShow();
        if (QAction* found = FindCommandAction(top->menu(), kCommandToggleDocumentSearch)) return found;
      }
    return nullptr;
  };
  for (const int label : {2669, 2670}) {
    QAction* item = filterItem();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled()) << GetText(label);
    EXPECT_EQ(QStringToAnsi(item->text()), GetText(label));
    SendMessage(HWND(frame), WM_COMMAND, kCommandToggleDocumentSearch, 0);
    Pump();
  }
  FreeDocumentSearchFilter();
}

// Fault guarded: File > Output Tasks stayed greyed in a Hotlist with tasks,
// though the Hotlist puts its tasks out, and so did the right-click Output menu.
TEST_F(DataWindowMenuKeys, TheHotlistOffersToPutOutItsTasks) {
  CMainFrame* frame = StartWithAddressBook();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  frame->OpenHotlistWindow();
  Pump();
  ASSERT_EQ(CurrentCommandState().activeWindowKind, kKindHotlist);
  tasks_test::InsertTestTask(CurrentUserId, "Call back", GetTodayDate());
  SendMessage(GetActiveView(), WM_COMMAND, kRefreshHotlistCommand, 0);
  const auto rows = [] {
    const ListWindowData* data = GetListWindowData(GetKindListWindow(kKindHotlist));
    return data && data->list.head;
  };
  for (int pass = 0; pass < 200 && !rows(); ++pass) {
    Pump();
    app_->OnIdle(0);
    app_->OnIdle(1);
  }
  ASSERT_TRUE(rows());
  QAction* output = nullptr;
  for (QAction* top : frame->menuBar()->actions())
    if (top->menu()) {
      emit top->menu()->aboutToShow();
      if (QAction* found = FindCommandAction(top->menu(), 10177)) output = found;
    }
  ASSERT_NE(output, nullptr);
  EXPECT_TRUE(output->isEnabled());
  EXPECT_TRUE(CMainFrame::HasCommandHandler(10177));
}

// A label as a help text names it: without its letter mark, keys and dots.
std::string PlainLabel(const QString& label) {
  std::string plain = QStringToAnsi(label.left(label.indexOf('\t') < 0 ? label.size() : label.indexOf('\t')));
  std::erase(plain, '&');
  while (!plain.empty() && plain.back() == '.') plain.pop_back();
  return plain;
}

// The menus a help text sends the user to: "the Search menu" and "Edit > New".
std::vector<std::vector<std::string>> NamedMenuPaths(const std::string& text) {
  std::vector<std::vector<std::string>> paths;
  static const std::regex menu(R"(the ([A-Z][\w/-]*) menu)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), menu); it != std::sregex_iterator(); ++it)
    paths.push_back({(*it)[1]});
  static const std::regex path(R"(([A-Z][\w/-]*)((?: > [A-Z][\w/-]*(?: [A-Z][\w/-]*)*)+))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), path); it != std::sregex_iterator(); ++it) {
    std::vector<std::string> steps{(*it)[1]};
    const std::string rest = (*it)[2];
    for (size_t at = 0; (at = rest.find(" > ", at)) != std::string::npos; at += 3)
      steps.push_back(rest.substr(at + 3, rest.find(" > ", at + 3) - at - 3));
    paths.push_back(steps);
  }
  return paths;
}

// Fault guarded: F1 in the Address Book sent the user to the Entry menu, whose
// items are all greyed there.
TEST_F(DataWindowMenuKeys, TheHelpTopicsNameOnlyMenuItemsThatWork) {
  CMainFrame* frame = StartWithAddressBook();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  for (const uint32_t topic : {53001u, kHelpContentsTopic, kHelpKeywordTopic, kHelpFinderTopic}) {
    const std::string text = HelpTopicText(topic);
    for (const std::vector<std::string>& path : NamedMenuPaths(text)) {
      const std::string named = std::accumulate(std::next(path.begin()), path.end(), path[0],
                                                [](std::string all, const std::string& step) { return all + " > " + step; });
      QMenu* popup = nullptr;
      for (QAction* top : frame->menuBar()->actions())
        if (top->menu() && PlainLabel(top->text()) == path[0]) popup = top->menu();
      ASSERT_NE(popup, nullptr) << topic << " names " << named;
      emit popup->aboutToShow();
      if (path.size() == 1) {
        const QList<QAction*> items = popup->actions();
        EXPECT_TRUE(std::any_of(items.begin(), items.end(),
                                [](QAction* item) { return !item->isSeparator() && item->isEnabled(); }))
            << topic << " names " << named << ", whose items are all greyed";
        continue;
      }
      QAction* item = nullptr;
      for (size_t step = 1; step < path.size() && popup; ++step) {
        item = nullptr;
        for (QAction* action : popup->actions())
          if (PlainLabel(action->text()) == path[step]) item = action;
        popup = item ? item->menu() : nullptr;
      }
      ASSERT_NE(item, nullptr) << topic << " names " << named;
      EXPECT_TRUE(item->isEnabled()) << topic << " names " << named << ", which is greyed";
    }
  }
}

}  // namespace
