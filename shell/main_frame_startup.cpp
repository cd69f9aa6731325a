// The frame's part of the start: the deferred start-up once the message loop runs,
// the windows of the last run, the help tours and the tip of the day; and the
// stored states from which the next start reopens the windows.

#include "shell/main_frame.h"

#include "addressbook/list/saved_entry_lists.h"
#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/registry_access.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "core/window_placement.h"
#include "data/config_file.h"
#include "data/file_table.h"
#include "folders/folder_directory.h"
#include "framework/window_table.h"
#include "platform/ui/message_box.h"
#include "shell/address_book_dialogs.h"
#include "shell/frame_commands.h"
#include "shell/frame_messages.h"
#include "shell/main_app.h"
#include "shell/main_window_helpers.h"
#include "shell/program_state.h"
#include "shell/shell_seams.h"
#include "shell/smart_tips.h"
#include "shell/splash_window.h"
#include "shell/window_layout.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <cstdio>

namespace {

constexpr int kWindowsOpenValueText = 918;
constexpr int kActiveKindValueText = 919;
constexpr int kNoFolderReadyText = 4462;
constexpr int kFirstFolderQuestion = 4465;
constexpr UINT kNewFolderCommand = 10023;
// The Personal window's stored tab: 8 Journal, 9 Income/Expense, 10 E-mail.
constexpr int kPersonalTabIncomeExpense = 9;
constexpr UINT kRestoreLayoutCommand = 10210;
constexpr UINT kIncomeExpenseCommand = 32772;
constexpr UINT WM_MDIICONARRANGE = 0x0228;
// The stored active kind of the split window (and of a kind unknown to an older
// layout): the Address Book or the Hotlist, as the split window shows.
constexpr int kSplitActiveKind = 99;
constexpr int kPersonalWindowKind = 98;

constexpr int kSplitSetting = 5686;
constexpr int kAddressBookSetting = 909;
constexpr int kPersonalSetting = 6115;

// Which stored setting holds the show state of each frame class, and the window
// kind it counts as when it is the active one.
struct FrameState {
  DataFrameClass frameClass;
  int setting;
  int kind;
};
constexpr FrameState kFrameStates[] = {
    {DataFrameClass::kClient, 909, kKindAddressBook},
    {DataFrameClass::kContact, 910, kKindContacts},
    {DataFrameClass::kTabWindow, 910, kKindContacts},
    {DataFrameClass::kCategory, 911, kKindUserFields},
    {DataFrameClass::kNotes, 912, kKindNotes},
    {DataFrameClass::kDocuments, 913, kKindDocuments},
    {DataFrameClass::kCalendar, 914, kKindCalendar},
    {DataFrameClass::kDiary, 915, kKindJournal},
    {DataFrameClass::kHotlist, 916, kKindHotlist},
    {DataFrameClass::kIncomeExpense, 917, kKindIncomeExpense},
    {DataFrameClass::kOpportunities, 2400, kKindOpportunities},
    {DataFrameClass::kSplit, 5686, kSplitActiveKind},
    {DataFrameClass::kEmail, 6100, kKindEmail},
    {DataFrameClass::kPersonalTabWindow, 6115, kKindJournal},
};

// The stored show state of a window (0 when none is stored).
int StoredShowState(int setting) {
  std::int32_t show = 0;
  return ReadWindowPlacement(setting, &show, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) ? show : 0;
}

bool Shown(int setting) { return StoredShowState(setting) > 0; }


}  // namespace

void CMainFrame::OnDeferredStartup() {
  if (CheckEngineVersion()) {
    SendMessage(WM_CLOSE);
    return;
  }
  WholeLayoutSaved = 0;
  int opened = 0;

  std::string target;
  const int received = Seams().handleStartupFile(*this, CommandLineFileKind, CommandLineFolder, &target);
  if (received == -1) {
    SendMessage(WM_CLOSE);
    return;
  }
  if (received == 1) {
    SplashControl(HWND(this), kSplashRepaint);
    SetDataDirectory(target.c_str());
    userLoggedIn_ = true;
    OpenStartupWindows();
    opened = 1;
  } else {
    char path[kFolderLocationSize + 1] = {};
    char name[70] = {};
    if (CommandLineFolder[0]) std::snprintf(path, sizeof path, "%s", CommandLineFolder);
    // An instance started for a client opens the folder the client names: the
    // user's default folder would ask for a login or a list nobody sees.
    else if (!(TheApp && TheApp->IsEmbedded())) ReadDefaultDirectory(path, name, sizeof path, sizeof name);
    auto noFolder = [] {
      SetMainWindowTitle("");
      SetCurrentFolderName("");
      SetCurrentFolderPath("");
    };
    if (!path[0] || ChangeDirectory(path) != 0) {
      noFolder();
    } else {
      SetMainWindowTitle(name[0] ? name : path);
      SetCurrentFolderName(name);
      SetCurrentFolderPath(path);
      SplashControl(HWND(this), kSplashRepaint);
      const int result = Seams().openFolder(*this, path);
      SplashControl(HWND(this), kSplashRepaint);
      userLoggedIn_ = result == 1;
      if (result == 1) {
        ReadyTextNumber = kStandardReadyText;
        // A folder named on the command line is the one a plain start opens next,
        // as one chosen in the folder list is; a client's instance leaves the
        // user's choice alone.
        if (CommandLineFolder[0] && !(TheApp && TheApp->IsEmbedded()))
          SaveDefaultDirectory(path, GetCurrentFolderName());
        SetDataDirectory(path);
        OpenStartupWindows();
        opened = 1;
      } else if (result == 0) {
        // The data directory is set but nobody logged in: the openers refuse and
        // the status line says why.
        SetDataDirectory(path);
        ReadyTextNumber = kNoUserLoggedInText;
      } else {
        noFolder();
      }
    }
  }

  if (!FolderIsOpen) ReadyTextNumber = kNoFolderReadyText;
  for (QMdiSubWindow* child : MDIGetClient()->subWindowList()) child->update();
  RefreshStatusBar(1);
  // The frame is drawn before the splash window's wait, so that the wait shows
  // the program and not an empty window.
  repaint();
  SplashControl(HWND(this), kSplashClose);
  ShowDefaultStatusText();
  const bool minimised = TheApp && TheApp->ShowCommand() == SW_SHOWMINNOACTIVE;
  if (minimised) ::SendMessage(HWND(MDIGetClient()), WM_MDIICONARRANGE);
  // The first window of the program takes the keyboard once the splash window has
  // gone, so that Alt and the menu keys work at once; without a window manager
  // nothing else would give it to the frame.
  if (!minimised && isVisible()) {
    raise();
    activateWindow();
  }
  if (QMdiSubWindow* active = MDIGetClient()->activeSubWindow()) active->setFocus();
  Seams().startTelephony(*this, opened);
  // An instance started for a client stays hidden: no tip of the day waits there
  // for a user who cannot see it, and keeps its commands busy.
  // A start that opened no folder may offer to make the first one before the
  // tours; nobody can make one where no box can be seen.
  const bool mayOfferFolder = !opened && received != 1 && !CommandLineFolder[0] && !BoxesUnattended();
  if (!(TheApp && TheApp->IsEmbedded())) PostMessage(mayOfferFolder ? WM_OFFER_FIRST_FOLDER : WM_HELP_TOURS, 1);
  RefreshStatusBar(1);
  startedMinimised_ = minimised ? 1 : 0;
  if (minimised) {
    PostMessage(kMinimizeRequestMessage);
  } else {
    startupRunning_ = 0;
  }
  if (!minimised && TheApp && TheApp->Profile().GetInt("Wizards", "Startup", 0) != 0 && Seams().runStartupWizards)
    Seams().runStartupWizards(*this);
  // The bar's first text, the hint to open a folder, makes way for a tip.
  ShowNextSmartTip(kGeneralTipKind, true);
}

void CMainFrame::ChooseStartupList(int* showLastList) {
  if (!TheApp || !isEnabled()) return;
  const int choice = TheApp->StartupListChoice();
  if (choice == kStartupListLast || switchingWindows_) {
    if (showLastList) *showLastList = 1;
    return;
  }
  if (choice != kStartupListAsk) return;
  if (HasLastSessionList() != 0 || GetLastSessionListNumber() == 0) {
    // Nothing to offer: the run goes on with all entries, so that a list saved later
    // in the run (the Address Book closing when the windows are switched) asks
    // nothing then.
    TheApp->SetStartupListChoice(kStartupListAll);
    return;
  }
  // Nobody answers a box of an instance that a client started and has not shown.
  const bool hiddenForClient = TheApp->IsEmbedded() && !isVisible();
  if (BoxesUnattended() || hiddenForClient) {
    // No one could answer: the answer Escape gives, the last session's list.
    TheApp->SetStartupListChoice(kStartupListLast);
    if (showLastList) *showLastList = 1;
    return;
  }
  // The splash window would stand over the question and hide it.
  SplashControl(HWND(this), kSplashClose);
  ChooseListDialog dialog(this, showLastList);
  dialog.DoModal();
}

void CMainFrame::OpenStartupWindows() {
  const bool split = TheApp && TheApp->IsSplitterMode();
  const bool addressBookRight = CanOpenWindowKind(1);
  if (addressBookRight && StoredShowState(split ? kSplitSetting : kAddressBookSetting) > 0)
    Seams().chooseStartupList(*this);

  QMdiArea* client = MDIGetClient();
  client->hide();
  RibbonSuspended = 1;
  WholeLayoutSaved = 0;

  if (ReadLayoutNumber({}, kWindowsOpenValueText, 0) != 0) {
    if (split) {
      if (addressBookRight && Shown(kSplitSetting)) OpenSplitWindow(IsSplitAddressBookShown() ? 0 : 6);
    } else {
      if (addressBookRight && Shown(909)) OpenAddressBookWindow();
      if (Shown(916)) OpenHotlistWindow();
      if (addressBookRight && Shown(910)) OpenContactsWindow();
      if (CanOpenWindowKind(3) && Shown(911)) OpenUserFieldsWindow();
      if (CanOpenWindowKind(4) && Shown(912)) OpenNotesWindow();
      if (CanOpenWindowKind(5) && Shown(913)) OpenDocumentsWindow();
    }
    if (CanOpenWindowKind(0) && Shown(2400)) OpenOpportunitiesWindow();
    if (Shown(6100)) OpenEmailWindow();
    if (Shown(914)) OpenCalendarWindow();
    if (split && TheApp->IsPersonalWindowMode()) {
      if (Shown(kPersonalSetting)) {
        if (PersonalWindowTab() == kPersonalTabIncomeExpense) {
          OpenExpensesWindow();
          PostMessage(WM_COMMAND, kIncomeExpenseCommand);
        } else {
          OpenJournalWindow();
        }
      }
    } else {
      if (Shown(915)) OpenJournalWindow();
      if (Shown(917)) OpenExpensesWindow();
    }
  } else {
    if (addressBookRight) {
      if (split) OpenSplitWindow(0);
      else OpenAddressBookWindow();
    }
    if (!startedMinimised_) PostMessage(WM_COMMAND, kRestoreLayoutCommand);
  }

  int active = ReadLayoutNumber({}, kActiveKindValueText, -1);
  if (active == -1 || active == kSplitActiveKind) active = IsSplitAddressBookShown() ? kKindAddressBook : kKindHotlist;
  QWidget* frame = nullptr;
  if (split && (active == kKindAddressBook || active == kKindHotlist)) frame = DataFrame(DataFrameClass::kSplit);
  for (const FrameState& state : kFrameStates)
    if (!frame && state.kind == active) frame = DataFrame(state.frameClass);
  if (frame) {
    BringToFront(frame);
    if (ReadLayoutZoomed({}) == 1)
      if (QMdiSubWindow* child = client->activeSubWindow()) child->showMaximized();
  }

  client->show();
  RibbonSuspended = 0;
  ShowDefaultStatusText();
}

void CMainFrame::SaveWindowStates() {
  if (!LayoutBelongsToUser) return;
  SaveWindowLayout(*this);
  // The split and Personal windows keep their panes and tabs for the next opening.
  SaveSplitWindowSettings(kSplitActiveKind);
  SavePersonalWindowSettings(kPersonalWindowKind);
}

void CMainFrame::OnHelpToursRequest(WPARAM wParam) {
  if (isEnabled() && !startedMinimised_) {
    Seams().runHelpTours(*this, wParam == 1 ? 1 : 0);
    ShowDefaultStatusText();
  }
  if (wParam == 1) PostMessage(WM_TIP_OF_THE_DAY);
}

void CMainFrame::OnOfferFirstFolder() {
  if (FolderIsOpen || !isEnabled()) return;
  char path[kFolderLocationSize + 1] = {};
  ReadDefaultDirectory(path, nullptr, sizeof path, 0);
  if (path[0]) return;
  int listed = 0;
  if (OpenFolderDirectory(true) == 0) {
    ForEachFolderEntry([&](const FolderDirectoryEntry&) { return ++listed, false; });
    CloseFolderDirectory();
  }
  if (listed) return;
  if (AskYesNo(kFirstFolderQuestion, 0) != 1) return;
  SendMessage(WM_COMMAND, kNewFolderCommand);
}

void CMainFrame::OnTipOfTheDayRequest() {
  if (!isEnabled() || startedMinimised_) return;
  Seams().runTipOfTheDay(*this);
  ShowDefaultStatusText();
}

