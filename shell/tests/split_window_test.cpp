// The split Address Book window over a start on a folder: its right-hand tabs by
// the user's rights, its panes and tab from the "Split Window" values, the switch
// to separate windows and back, the Personal window's tab and the start-up list
// choice.

#include "shell/tests/shell_fixture.h"

#include "addressbook/windows/address_book_list.h"
#include "addressbook/list/fixture/fixture_folder.h"
#include "addressbook/list/saved_entry_lists.h"
#include "addressbook/windows/address_book_window.h"
#include "addressbook/windows/personal_window.h"
#include "addressbook/windows/split_window.h"
#include "addressbook/windows/tab_data_window.h"
#include "data/user_file_record.h"
#include "framework/data_window_operations.h"
#include "framework/entry_row_head.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/tab_window.h"
#include "framework/window_table.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tests/test_support.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"
#include "shell/address_book_dialogs.h"
#include "shell/frame_toolbars.h"
#include "tasks/hotlist_window.h"
#include "toolbars/frame_bars.h"
#include "toolbars/icon_bar.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <cstring>
#include <functional>

namespace {

constexpr int kAddressBookWord = 0;
constexpr int kCategoriesWord = 2;
constexpr int kNotesWord = 4;
constexpr int kDocumentsWord = 7;

class SplitWindowTest : public FolderShellFixture {
 protected:
  // A folder with a few entries, made before the program starts on it.
  std::string FilledFolder() { return FolderShellFixture::FilledFolder("filled", 30, 11, 1, 1); }

  // The program started on a filled folder with its list loaded; null, and a
  // failure, when it did not start.
  CMainFrame* StartOnFilledFolder() {
    const std::string folder = FilledFolder();
    if (folder.empty()) {
      ADD_FAILURE() << "no folder";
      return nullptr;
    }
    CMainFrame* frame = Start("/P:" + folder);
    if (!frame) {
      ADD_FAILURE() << BoxTexts();
      return nullptr;
    }
    RunIdleUntilListed();
    return frame;
  }

  CCrvSplitWnd* Split(CMainFrame* frame) {
    return dynamic_cast<CCrvSplitWnd*>(frame->DataFrame(DataFrameClass::kSplit));
  }

  // The Address Book opened again once the split window's values say these panes
  // and this tab.
  CCrvSplitWnd* ReopenWithStoredPanes(CMainFrame* frame, int height, int width, int activeTab) {
    frame->CloseAllDataWindows(0);
    Pump();
    AppProfile& profile = app_->Profile();
    profile.WriteInt("Split Window", "Client Hotlist View Height", height);
    profile.WriteInt("Split Window", "Contact View Width", width);
    profile.WriteInt("Split Window", "Active Tab", activeTab);
    profile.WriteString("Split Window", "Show Address Book", "Yes");
    frame->OpenAddressBookWindow();
    Pump();
    return Split(frame);
  }

  static std::vector<std::string> Labels(SECTabWnd* tabs) {
    std::vector<std::string> labels;
    for (int i = 0; tabs && i < tabs->GetTabCount(); ++i) labels.push_back(tabs->GetTabControl()->GetTab(i)->label);
    return labels;
  }

  static int ActiveTab(SECTabWnd* tabs) {
    int index = -1;
    return tabs && tabs->GetActivePage(&index) ? index : -1;
  }

  // The key of the Address Book's current row (id and contact number).
  static std::string CurrentKey() {
    HWND list = GetKindListWindow(kKindAddressBook);
    ItemNode** current = list ? GetListWindowCurrentItemRef(list) : nullptr;
    if (!current || !*current || !(*current)->data) return {};
    return std::string(static_cast<const char*>((*current)->data), kRowContactOffset + 2);
  }

  // Makes the row at that place current in the Address Book list; its key.
  static std::string MakeRowCurrent(int place) {
    HWND list = GetKindListWindow(kKindAddressBook);
    if (!list || !PushItemList()) return {};
    ItemNode* node = nullptr;
    if (LoadListWindowList(list)) {
      node = GetFirstItem();
      for (int i = 0; node && i < place; ++i) node = node->next;
    }
    PopItemList();
    ItemNode** current = GetListWindowCurrentItemRef(list);
    if (!node || !current) return {};
    *current = node;
    return CurrentKey();
  }

  static int ListedRows() {
    HWND list = GetKindListWindow(kKindAddressBook);
    int rows = 0;
    if (list && PushItemList()) {
      if (LoadListWindowList(list))
        for (ItemNode* n = GetFirstItem(); n; n = n->next) ++rows;
      PopItemList();
    }
    return rows;
  }

  // The Address Book fills its list in idle time: idle passes until it shows rows
  // (a bounded number of them).
  void RunIdleUntilListed() {
    for (int pass = 0; pass < 200 && ListedRows() == 0; ++pass) {
      Pump();
      app_->OnIdle(0);
      app_->OnIdle(1);
    }
    Pump();
  }

};

TEST_F(SplitWindowTest, TheProgramStartsOnAFolderInTheSplitWindowWithTheAddressBookOverTheFollowingTabs) {
  CMainFrame* frame = Start("/P:" + FolderPath("fresh"));
  ASSERT_NE(frame, nullptr) << BoxTexts();
  EXPECT_EQ(app_->IsSplitterMode(), 1);
  CCrvSplitWnd* split = Split(frame);
  ASSERT_NE(split, nullptr) << BoxTexts();
  EXPECT_EQ(split->IsAddressBookShown(), 1);
  EXPECT_NE(split->FindChildView("CClientView"), nullptr);
  EXPECT_EQ(Labels(split->LeftTabs()), (std::vector<std::string>{"Contacts", "Related Entries"}));
  EXPECT_EQ(Labels(split->RightTabs()), (std::vector<std::string>{"Notes", "User-Defined Fields", "Documents"}));
  // The following views in the tabs are the windows of their kinds: they follow
  // the current entry through the window table.
  for (const auto& [kind, name] : {std::pair{kKindContacts, "CContactView"}, std::pair{kKindNotes, "CNotesView"},
                                   std::pair{kKindUserFields, "CCategoryView"},
                                   std::pair{kKindRelatedEntries, "CRelatedEntriesView"}})
    EXPECT_EQ(GetWindowTableSlot(kind).widget(), split->FindChildView(name)) << name;
  EXPECT_EQ(split->GetActiveView(), split->FindChildView("CClientView"));
  // Regression: the Contacts and User-Defined Fields panes put their own titles on
  // the window that held them as tabs.
  Pump();
  EXPECT_EQ(split->windowTitle().left(12).toStdString(), "Address Book");
}

TEST_F(SplitWindowTest, TheRightHandTabsFollowTheUsersRights) {
  CMainFrame* frame = Start("/P:" + FolderPath("rights"));
  ASSERT_NE(frame, nullptr) << BoxTexts();
  frame->CloseAllDataWindows(0);
  Pump();
  const UserFileRecord saved = UserRecordBuffer;
  const struct {
    bool notes, categories, documents;
    std::vector<std::string> tabs;
  } kCases[] = {
      {true, true, true, {"Notes", "User-Defined Fields", "Documents"}},
      {false, true, true, {"User-Defined Fields", "Documents"}},
      {true, false, false, {"Notes"}},
      {false, false, true, {"Documents"}},
      {true, false, true, {"Notes", "Documents"}},
  };
  for (const auto& c : kCases) {
    UserRecordBuffer = saved;
    UserRecordBuffer.user.rights[kNotesWord] = c.notes ? 0x1 : 0;
    UserRecordBuffer.user.rights[kCategoriesWord] = c.categories ? 0x1 : 0;
    UserRecordBuffer.user.rights[kDocumentsWord] = c.documents ? 0x1 : 0;
    frame->OpenAddressBookWindow();
    CCrvSplitWnd* split = Split(frame);
    ASSERT_NE(split, nullptr) << c.tabs.size();
    EXPECT_EQ(Labels(split->RightTabs()), c.tabs);
    EXPECT_EQ(split->FindChildView("CNotesView") != nullptr, c.notes);
    frame->CloseAllDataWindows(0);
    Pump();
  }

  // Rights gained or lost while the window is open: the next folder notice puts
  // the tabs in step, in their fixed order.
  UserRecordBuffer = saved;
  UserRecordBuffer.user.rights[kCategoriesWord] = 0;
  frame->OpenAddressBookWindow();
  CCrvSplitWnd* split = Split(frame);
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(Labels(split->RightTabs()), (std::vector<std::string>{"Notes", "Documents"}));
  UserRecordBuffer.user.rights[kCategoriesWord] = 0x1;
  UserRecordBuffer.user.rights[kNotesWord] = 0;
  split->NotifyActiveView(1042);
  EXPECT_EQ(Labels(split->RightTabs()), (std::vector<std::string>{"User-Defined Fields", "Documents"}));
  EXPECT_EQ(GetWindowTableSlot(kKindNotes), HWND()) << "the Notes view went with its tab";

  // Without the Address Book right the window goes.
  UserRecordBuffer.user.rights[kAddressBookWord] = 0;
  split->NotifyActiveView(1042);
  Pump();
  EXPECT_EQ(frame->DataFrame(DataFrameClass::kSplit), nullptr);
  UserRecordBuffer = saved;
}

TEST_F(SplitWindowTest, PaneSizesAndTheActiveTabComeFromTheSplitWindowValues) {
  CMainFrame* frame = Start("/P:" + FolderPath("sizes"));
  ASSERT_NE(frame, nullptr) << BoxTexts();
  CCrvSplitWnd* split = ReopenWithStoredPanes(frame, 130, 170, 2);
  ASSERT_NE(split, nullptr);
  AppProfile& profile = app_->Profile();
  EXPECT_EQ(split->UpperPaneHeight(), 130);
  EXPECT_EQ(split->LeftColumnWidth(), 170);
  EXPECT_EQ(ActiveTab(split->RightTabs()), 2);

  // What the window shows now is what it stores, and what a reset gives up.
  split->SelectKindTab(kKindNotes);
  frame->SaveSplitWindowSettings(99);
  EXPECT_EQ(profile.GetInt("Split Window", "Active Tab", -1), 0);
  EXPECT_EQ(profile.GetInt("Split Window", "Client Hotlist View Height", -1), 130);
  EXPECT_EQ(profile.GetInt("Split Window", "Contact View Width", -1), 170);
  EXPECT_EQ(profile.GetString("Split Window", "Show Address Book", "?"), "Yes");

  frame->ResetSplitWindowPanes(99);
  QWidget* client = split->widget();
  ASSERT_NE(client, nullptr);
  EXPECT_NEAR(split->UpperPaneHeight(), client->height() / 2, 3);
  EXPECT_NEAR(split->LeftColumnWidth(), client->width() / 3, 3);
  EXPECT_EQ(ActiveTab(split->RightTabs()), 0);
  frame->RestoreSplitWindowPanes(99);
  EXPECT_EQ(split->UpperPaneHeight(), 130);
  EXPECT_EQ(split->LeftColumnWidth(), 170);

  // Another kind than 99 leaves the window alone.
  frame->ResetSplitWindowPanes(98);
  EXPECT_EQ(split->UpperPaneHeight(), 130);
}

TEST_F(SplitWindowTest, WithoutValuesTheUpperPaneTakesHalfAndTheLeftColumnAThird) {
  CMainFrame* frame = Start("/P:" + FolderPath("defaults"));
  ASSERT_NE(frame, nullptr) << BoxTexts();
  Pump();
  CCrvSplitWnd* split = Split(frame);
  ASSERT_NE(split, nullptr);
  QWidget* client = split->widget();
  ASSERT_NE(client, nullptr);
  EXPECT_NEAR(split->UpperPaneHeight(), client->height() / 2, 3);
  EXPECT_NEAR(split->LeftColumnWidth(), client->width() / 3, 3);
  EXPECT_EQ(ActiveTab(split->RightTabs()), 0);
}

// The frame shows the title of the list on top: the Hotlist's counts while it is
// there, and the Address Book's again when it comes back or the layout is reset.
TEST_F(SplitWindowTest, TheFrameTitleIsThatOfTheListOnTopWithItsCounts) {
  CMainFrame* frame = StartOnFilledFolder();
  ASSERT_NE(frame, nullptr);
  frame->show();
  CCrvSplitWnd* split = Split(frame);
  ASSERT_NE(split, nullptr);
  // The counts come once the list has been counted in idle time.
  const auto countedTitle = [&] {
    for (int pass = 0; pass < 200; ++pass) {
      split = Split(frame);
      if (split && split->windowTitle().startsWith("Address Book") && split->windowTitle().size() > 12) break;
      Pump();
      app_->OnIdle(0);
      app_->OnIdle(1);
    }
    return split ? split->windowTitle() : QString();
  };
  const QString counted = countedTitle();
  ASSERT_TRUE(counted.startsWith("Address Book") && counted.size() > 12) << counted.toStdString();

  split->ShowTopPane(kSplitTopHotlist);
  Pump();
  SetHotlistTitleText("Hotlist 2 Tasks [1 uncompleted]");
  EXPECT_EQ(split->windowTitle(), "Hotlist 2 Tasks [1 uncompleted]");
  split->ShowTopPane(kSplitTopAddressBook);
  Pump();
  EXPECT_EQ(split->windowTitle(), counted);

  frame->SendMessage(WM_COMMAND, 10225);
  Pump();
  EXPECT_EQ(countedTitle(), counted) << BoxTexts();
}

// A pane stored at nothing could not be found again: the next start showed the
// Notes tab alone until the layout was reset.
TEST_F(SplitWindowTest, AStoredSizeOfNothingGivesTheDefaultPanes) {
  CMainFrame* frame = Start("/P:" + FolderPath("zero"));
  ASSERT_NE(frame, nullptr) << BoxTexts();
  frame->show();
  CCrvSplitWnd* split = ReopenWithStoredPanes(frame, 0, 0, 0);
  ASSERT_NE(split, nullptr);
  QWidget* client = split->widget();
  ASSERT_NE(client, nullptr);
  EXPECT_NEAR(split->UpperPaneHeight(), client->height() / 2, 3);
  EXPECT_NEAR(split->LeftColumnWidth(), client->width() / 3, 3);
}

TEST_F(SplitWindowTest, TheToggleGoesToSeparateWindowsAndBackKeepingTheCurrentEntry) {
  CMainFrame* frame = StartOnFilledFolder();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(Split(frame), nullptr) << BoxTexts();
  const std::string key = MakeRowCurrent(4);
  ASSERT_FALSE(key.empty());

  SendMessage(HWND(frame), WM_COMMAND, 10320, 0);
  RunIdleUntilListed();
  EXPECT_EQ(app_->IsSplitterMode(), 0);
  EXPECT_EQ(frame->DataFrame(DataFrameClass::kSplit), nullptr);
  EXPECT_NE(frame->DataFrame(DataFrameClass::kClient), nullptr);
  EXPECT_NE(GetWindowTableSlot(kKindAddressBook), HWND());
  EXPECT_GT(ListedRows(), 0) << "regression: making the entry current took the list's rows";
  EXPECT_EQ(CurrentKey(), key) << "separate windows";
  // Regression: the icon bar stayed in split mode, its window buttons hidden.
  CCrvIconBar* icon = FrameBarsOf(*frame) ? FrameBarsOf(*frame)->IconBar() : nullptr;
  ASSERT_NE(icon, nullptr);
  constexpr unsigned kPaneButtons[] = {34148, 34149, 34150, 34151};  // Contacts, fields, Notes, Documents
  for (unsigned command : kPaneButtons) EXPECT_FALSE(icon->Button(command)->isHidden()) << command;

  SendMessage(HWND(frame), WM_COMMAND, 10320, 0);
  RunIdleUntilListed();
  EXPECT_EQ(app_->IsSplitterMode(), 1);
  EXPECT_EQ(frame->DataFrame(DataFrameClass::kClient), nullptr);
  CCrvSplitWnd* split = Split(frame);
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->IsAddressBookShown(), 1);
  EXPECT_EQ(GetWindowTableSlot(kKindAddressBook).widget(), split->FindChildView("CClientView"));
  EXPECT_EQ(CurrentKey(), key) << "back in the split window";
  for (unsigned command : kPaneButtons) EXPECT_TRUE(icon->Button(command)->isHidden()) << command;
  // The user's choice is the one the next run starts with.
  app_->ExitInstance();
  EXPECT_EQ(app_->Profile().GetString("Split Window", "Splitter Mode", "?"), "Yes");
}

// Regression: Combine Contacts reached nothing from the Contacts pane.
TEST_F(SplitWindowTest, CombineContactsRunsFromTheContactsPane) {
  const std::string folder = FilledFolder();
  ASSERT_FALSE(folder.empty());
  CMainFrame* frame = Start("/P:" + folder);
  ASSERT_NE(frame, nullptr) << BoxTexts();
  RunIdleUntilListed();
  ASSERT_FALSE(MakeRowCurrent(0).empty());
  // The panes follow the new current entry.
  SendMessage(GetWindowTableSlot(kKindAddressBook), WM_LIST_EVENT, 0, 0);
  HWND pane = GetKindListWindow(kKindContacts);
  ASSERT_TRUE(pane);
  for (int pass = 0; pass < 200 && !(GetListWindowCurrentItemRef(pane) && *GetListWindowCurrentItemRef(pane));
       ++pass) {
    Pump();
    app_->OnIdle(0);
    app_->OnIdle(1);
  }
  ASSERT_TRUE(GetListWindowCurrentItemRef(pane) && *GetListWindowCurrentItemRef(pane));
  boxes_.clear();
  answer_ = [](const MessageBoxRequest&) { return IDCANCEL; };
  SendMessage(GetWindowTableSlot(kKindContacts), WM_COMMAND, 10307, 0);
  // With nothing else marked the combine asks about none and does nothing.
  ASSERT_EQ(boxes_.size(), 1u) << BoxTexts();
  EXPECT_NE(boxes_[0].text.find("Combine the records of the 0 other marked contacts"), std::string::npos) << BoxTexts();
}

// Fault guarded: once the Contacts or Notes pane had been active, a click on an
// Address Book row, Ctrl+1 or F6 left it active: the menus, the New items and
// File > Print > List stayed the other pane's.
TEST_F(SplitWindowTest, AClickOrAKeyInAPaneMakesThatPaneTheActiveView) {
  const std::string folder = FilledFolder();
  ASSERT_FALSE(folder.empty());
  CMainFrame* frame = Start("/P:" + folder);
  ASSERT_NE(frame, nullptr) << BoxTexts();
  RunIdleUntilListed();
  CCrvSplitWnd* split = Split(frame);
  ASSERT_NE(split, nullptr) << BoxTexts();
  CView* book = split->FindChildView("CClientView");
  CView* contacts = split->FindChildView("CContactView");
  CView* notes = split->FindChildView("CNotesView");
  ASSERT_TRUE(book && contacts && notes);
  const HWND bookList = GetKindListWindow(kKindAddressBook);
  ASSERT_TRUE(bookList);
  auto clickRow = [](HWND list, int row) {
    const LPARAM at = MAKELPARAM(20, 24 + row * 16);
    SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessage(list, WM_LBUTTONUP, 0, at);
    Pump();
  };
  auto command = [frame](int id) {
    SendMessage(HWND(frame), WM_COMMAND, id, 0);
    Pump();
  };
  const struct {
    const char* away;
    std::function<void()> leave;
    const char* back;
    std::function<void()> returnTo;
  } kCases[] = {
      {"Ctrl+2", [&] { command(32775); }, "a click on a row", [&] { clickRow(bookList, 2); }},
      {"the Notes tab", [&] { split->SelectFollowingTab(kKindNotes); }, "a click on a row",
       [&] { clickRow(bookList, 3); }},
      {"Ctrl+2", [&] { command(32775); }, "Ctrl+1", [&] { command(10238); }},
      {"Ctrl+2", [&] { command(32775); }, "F6 twice", [&] {
         command(57680);
         command(57680);
       }},
      {"Ctrl+2", [&] { command(32775); }, "Shift+F6", [&] { command(57681); }},
  };
  for (const auto& c : kCases) {
    c.leave();
    ASSERT_NE(split->GetActiveView(), book) << c.away;
    c.returnTo();
    EXPECT_EQ(split->GetActiveView(), book) << c.back << " after " << c.away;
    EXPECT_EQ(GetCurrentEntryView(), HWND(book)) << c.back << " after " << c.away;
  }
  // The pane the keyboard goes to is the active one, wherever it came from.
  ASSERT_TRUE(ShowActive(frame));
  command(32775);
  ASSERT_EQ(split->GetActiveView(), contacts);
  SetFocus(bookList);
  Pump();
  EXPECT_EQ(split->GetActiveView(), book) << "the keyboard in the Address Book list";
  SetFocus(GetFirstChildWindow(HWND(notes)));
  Pump();
  EXPECT_EQ(split->GetActiveView(), notes) << "the keyboard in the Notes list";
}

TEST_F(SplitWindowTest, ThePersonalWindowReopensOnItsSavedTab) {
  CMainFrame* frame = Start("/P:" + FolderPath("personal"));
  ASSERT_NE(frame, nullptr) << BoxTexts();
  ASSERT_EQ(app_->IsPersonalWindowMode(), 1);
  for (const auto& [open, expectedKind] :
       {std::pair{&CMainFrame::OpenExpensesWindow, 9}, std::pair{&CMainFrame::OpenJournalWindow, 8}}) {
    (frame->*open)();
    auto* personal = dynamic_cast<CPersonalTabWindowWnd*>(frame->DataFrame(DataFrameClass::kPersonalTabWindow));
    ASSERT_NE(personal, nullptr) << BoxTexts();
    EXPECT_EQ(personal->GetActiveTabKind(), expectedKind);
    // The window wears the active register's title (regression: it came up with
    // an empty caption) and icon.
    EXPECT_EQ(personal->GetWidget()->windowTitle(), expectedKind == 9 ? "Expenses" : "Journal");
    EXPECT_EQ(personal->GetShownTabIcon(), expectedKind);
    // Closed with the program's windows and opened again as the last run left it.
    frame->CloseAllDataWindows(1);
    Pump();
    EXPECT_EQ(app_->Profile().GetInt("Personal Window", "Active Tab", -1), expectedKind == 9 ? 1 : 0);
    EXPECT_EQ(frame->PersonalWindowTab(), expectedKind);
    frame->OpenStartupWindows();
    Pump();
    personal = dynamic_cast<CPersonalTabWindowWnd*>(frame->DataFrame(DataFrameClass::kPersonalTabWindow));
    ASSERT_NE(personal, nullptr) << BoxTexts();
    EXPECT_EQ(personal->GetActiveTabKind(), expectedKind);
    frame->CloseAllDataWindows(0);
    Pump();
  }
}

TEST_F(SplitWindowTest, OutsideTheSplitWindowContactsAndRelatedEntriesAreTabsOfOneWindow) {
  CMainFrame* frame = Start("/P:" + FolderPath("tabs"));
  ASSERT_NE(frame, nullptr) << BoxTexts();
  frame->CloseAllDataWindows(0);
  Pump();
  app_->SetSplitterMode(0);
  app_->SetTabWindowMode(1);
  frame->OpenAddressBookWindow();
  frame->OpenContactsWindow();
  auto* tabbed = dynamic_cast<CTabWindowWnd*>(frame->DataFrame(DataFrameClass::kTabWindow));
  ASSERT_NE(tabbed, nullptr) << BoxTexts();
  ASSERT_NE(tabbed->GetTabView(), nullptr);
  SECTabWnd* tabs = tabbed->GetTabView()->GetTabWindow();
  EXPECT_EQ(Labels(tabs), (std::vector<std::string>{"Contacts", "Related Entries"}));
  EXPECT_EQ(ActiveTab(tabs), 0);
  // Regression: the window came up with an empty caption.
  EXPECT_EQ(tabbed->GetWidget()->windowTitle(), "Contacts");
  const struct {
    void (CMainFrame::*open)();
    int kind;  // -1: select through the frame instead
    int tab;
  } kSteps[] = {
      {&CMainFrame::OpenRelatedEntriesWindow, -1, 1},
      {&CMainFrame::OpenContactsWindow, -1, 0},
      {nullptr, kKindRelatedEntries, 1},
      {nullptr, kKindNotes, 1},  // no tab of that kind: nothing changes
      {nullptr, kKindContacts, 0},
  };
  for (const auto& step : kSteps) {
    if (step.open) (frame->*step.open)();
    else tabbed->SelectKindTab(step.kind);
    EXPECT_EQ(frame->DataFrame(DataFrameClass::kTabWindow), tabbed) << "one window for both";
    EXPECT_EQ(ActiveTab(tabs), step.tab) << step.kind;
  }
  // The pages are the windows of their kinds, and the tabbed window their frame.
  EXPECT_EQ(GetKindFrameWindow(kKindContacts), HWND(tabbed));
  EXPECT_EQ(GetKindFrameWindow(kKindRelatedEntries), HWND(tabbed));
  EXPECT_NE(GetWindowTableSlot(kKindContacts), HWND());
  EXPECT_NE(GetWindowTableSlot(kKindRelatedEntries), HWND());

  // Without a folder the window closes at the next notice.
  const int open = FolderIsOpen;
  FolderIsOpen = 0;
  tabbed->NotifyActiveView(1042);
  FolderIsOpen = open;
  Pump();
  EXPECT_EQ(frame->DataFrame(DataFrameClass::kTabWindow), nullptr);
  EXPECT_EQ(GetWindowTableSlot(kKindContacts), HWND());
}

// Answers the next Choose an Address Book List dialog with a choice and the check
// box.
// Set to end a wait for the question that never came.
bool StopAnsweringChooseList = false;

// `splashUp` tells whether the splash window was still up when it came.
void AnswerChooseList(int radio, bool dontAsk, bool* answered = nullptr, bool* splashUp = nullptr) {
  StopAnsweringChooseList = false;
  QTimer::singleShot(0, [radio, dontAsk, answered, splashUp] {
    if (StopAnsweringChooseList) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<ChooseListDialog*>(w);
      if (!dialog || !dialog->isVisible()) continue;
      if (splashUp) *splashUp = static_cast<bool>(GetSplashWindow());
      CheckDlgButton(dialog->GetSafeHwnd(), 1209, radio == 0 ? BST_CHECKED : 0);
      CheckDlgButton(dialog->GetSafeHwnd(), 1210, radio == 1 ? BST_CHECKED : 0);
      CheckDlgButton(dialog->GetSafeHwnd(), 1015, dontAsk ? BST_CHECKED : 0);
      dialog->OnOK();
      if (answered) *answered = true;
      return;
    }
    AnswerChooseList(radio, dontAsk, answered, splashUp);
  });
}

TEST_F(SplitWindowTest, TheChooseListDialogWritesItsChoice) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  AppProfile& profile = app_->Profile();
  const struct {
    int radio;
    bool dontAsk;
    int choice, flag, stored;  // stored -1: nothing written
  } kCases[] = {
      {0, true, 1, 0, 1},
      {1, true, 2, 1, 2},
      {1, false, 2, 1, -1},
      {0, false, 1, 0, -1},
  };
  for (const auto& c : kCases) {
    profile.WriteInt("StartUp", "View List", -1);
    int flag = -5;
    ChooseListDialog dialog(frame, &flag);
    AnswerChooseList(c.radio, c.dontAsk);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(app_->StartupListChoice(), c.choice);
    EXPECT_EQ(flag, c.flag);
    EXPECT_EQ(profile.GetInt("StartUp", "View List", -1), c.stored) << c.radio << c.dontAsk;
  }
  // Built, the choice is already set: Escape leaves it.
  { ChooseListDialog withoutFlag(frame, nullptr); }
  EXPECT_EQ(app_->StartupListChoice(), 1);
  int flag = 0;
  { ChooseListDialog withFlag(frame, &flag); }
  EXPECT_EQ(app_->StartupListChoice(), 2);
}

// Regression: the start-up setting was never read and the question never asked:
// the Address Book always opened on the last session's list.
TEST_F(SplitWindowTest, TheAddressBookOpensOnTheListTheSettingOrTheUserChooses) {
  const std::string folder = FilledFolder();
  ASSERT_FALSE(folder.empty());
  CMainFrame* frame = Start("/P:" + folder);
  ASSERT_NE(frame, nullptr) << BoxTexts();
  RunIdleUntilListed();
  const int all = ListedRows();
  ASSERT_GT(all, 1);
  const std::string key = MakeRowCurrent(3);
  ASSERT_FALSE(key.empty());
  // A last session's list of one entry.
  AddressBookListWindow* list = GetAddressBookList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(SaveLastSessionList(*list), 0);
  const int session = GetLastSessionListNumber();
  ASSERT_GT(session, 0);
  const RowIdText id = RowEntryId(key.data());
  ASSERT_EQ(SaveKeysOver(session, {MakeEntryKey(id, RowContactNumber(key.data()))}), 0);

  const struct {
    const char* name;
    int setting;
    int answer;  // the radio the user picks; -1 no one answers
    bool attended;
    bool lastList;
  } kCases[] = {
      {"all entries", kStartupListAll, -1, true, false},
      {"the last list", kStartupListLast, -1, true, true},
      {"asked, all entries", kStartupListAsk, 0, true, false},
      {"asked, the last list", kStartupListAsk, 1, true, true},
      {"no one to ask", kStartupListAsk, -1, false, true},
  };
  for (const auto& c : kCases) {
    app_->SetStartupListChoice(c.setting);
    ASSERT_EQ(SetLastUsedListNumber(0), 0);
    const UnattendedMode mode = SetUnattendedMode(c.attended ? UnattendedMode::kOff : UnattendedMode::kOn);
    bool asked = false;
    // Regression: the splash window of the start stood over the question.
    SplashControl(HWND(frame), kSplashShow);
    bool splashUp = false;
    if (c.answer >= 0) AnswerChooseList(c.answer, false, &asked, &splashUp);
    SendMessage(GetWindowTableSlot(kKindAddressBook), WM_CHOOSE_STARTUP_LIST, 1, 0);
    SetUnattendedMode(mode);
    EXPECT_FALSE(splashUp) << c.name;
    SplashControl(HWND(frame), kSplashClose);
    const int expected = c.lastList ? 1 : all;
    for (int pass = 0; pass < 200 && ListedRows() != expected; ++pass) {
      Pump();
      app_->OnIdle(0);
      app_->OnIdle(1);
    }
    EXPECT_EQ(ListedRows(), expected) << c.name;
    EXPECT_EQ(asked, c.answer >= 0) << c.name;
  }
}

// Regression: a folder with no last session's list asked nothing at start, but the
// Address Book closing on the switch to separate windows saved one, and its new
// window asked the start-up question in the middle of the run.
TEST_F(SplitWindowTest, TheStartUpListQuestionComesAtMostOnceARun) {
  CMainFrame* frame = StartOnFilledFolder();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(Split(frame), nullptr) << BoxTexts();
  ASSERT_EQ(GetLastSessionListNumber(), 0);

  const UnattendedMode mode = SetUnattendedMode(UnattendedMode::kOff);
  bool asked = false;
  AnswerChooseList(1, false, &asked);
  SendMessage(HWND(frame), WM_COMMAND, 10320, 0);
  RunIdleUntilListed();
  ASSERT_EQ(app_->IsSplitterMode(), 0);
  EXPECT_GT(GetLastSessionListNumber(), 0);
  SendMessage(HWND(frame), WM_COMMAND, 10320, 0);
  RunIdleUntilListed();
  StopAnsweringChooseList = true;
  SetUnattendedMode(mode);
  EXPECT_FALSE(asked);
  EXPECT_GT(ListedRows(), 1);
}

}  // namespace

// Regression: logging in again freed the Address Book's rows while its list window
// still showed them, and the next paint read freed memory.
TEST_F(SplitWindowTest, LoggingInAgainRelistsTheAddressBookWithoutPaintingFreedRows) {
  CMainFrame* frame = StartOnFilledFolder();
  ASSERT_NE(frame, nullptr);
  const int listed = ListedRows();
  ASSERT_GT(listed, 1);
  HWND list = GetKindListWindow(kKindAddressBook);
  ASSERT_TRUE(list);
  frame->OnLogin();
  // The list is painted after each message the login posted, as a screen would.
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents();
    if (HWND shown = GetKindListWindow(kKindAddressBook)) {
      InvalidateRect(shown, nullptr, true);
      UpdateWindow(shown);
    }
  }
  RunIdleUntilListed();
  EXPECT_EQ(ListedRows(), listed);
}
