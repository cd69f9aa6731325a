// The openers of the data windows: every data window is opened through one of
// them. An opener refuses without a folder (and without a logged-in user), checks
// the user's right, brings an open window to the front instead of opening a
// second one, opens the window's data files and lets its document template make
// the window. A window whose template is not built yet shows the notice that it
// is not available, so that no command for it does nothing.

#include "shell/main_frame.h"

#include "addressbook/windows/personal_window.h"
#include "addressbook/windows/split_window.h"
#include "addressbook/windows/tab_data_window.h"
#include "core/text_store.h"
#include "data/file_table.h"
#include "data/user_file_record.h"
#include "framework/entry_row_head.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/no_rights_view.h"
#include "framework/window_operations.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/document.h"
#include "platform/ui/view.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "shell/frame_messages.h"
#include "shell/frame_toolbars.h"
#include "shell/main_app.h"
#include "shell/main_window_helpers.h"
#include "shell/open_list_choice_dialog.h"
#include "shell/program_state.h"
#include "shell/shell_seams.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

constexpr int kSplitWindowKind = 99;
constexpr int kPersonalWindowKind = 98;
// Bytes of an entry row's data that name the entry: the id, then the contact number.
constexpr size_t kEntryKeyBytes = kRowContactOffset + 2;
// A list event that makes every following window load again.
constexpr LPARAM kReloadEvent = 0xFFFF;

constexpr int kNoFolderText = 32812;
constexpr int kNotAvailableText = 34260;
constexpr int kMessageCaptionText = 405;

// Check numbers of CanOpenWindowKind.
enum Check : int {
  kCheckOpportunities = 0, kCheckAddressBook = 1, kCheckContacts = 2, kCheckCategories = 3,
  kCheckNotes = 4, kCheckDocuments = 5, kCheckHotlist = 6, kCheckCalendar = 7, kCheckJournal = 8,
  kCheckIncomeExpense = 9, kCheckSplit = 10, kCheckEmail = 11,
};

// The rights words of the user record: bit 0 of each opens a window.
constexpr int kAddressBookRightWord = 0;  // offset 994
constexpr int kCategoriesRightWord = 2;   // offset 998
constexpr int kNotesRightWord = 4;        // offset 1002
constexpr int kDocumentsRightWord = 7;    // offset 1008
// The opportunity rights word lies outside the six rights words.
constexpr size_t kOpportunityRightOffset = 1098;

bool Right(int word) { return (UserRecordBuffer.user.rights[word] & 0x1) != 0; }

bool OpportunitiesRight() {
  int16_t word = 0;
  std::memcpy(&word, reinterpret_cast<const char*>(&UserRecordBuffer.user) + kOpportunityRightOffset, sizeof word);
  return (word & 0x1) != 0;
}

// Template index, frame class and title of each window an opener makes.
struct WindowDescription {
  int templateIndex;
  DataFrameClass frameClass;
  const char* title;
};
constexpr WindowDescription kOpportunities{0, DataFrameClass::kOpportunities, "Opportunities"};
constexpr WindowDescription kAddressBook{1, DataFrameClass::kClient, "Address Book"};
constexpr WindowDescription kContacts{2, DataFrameClass::kContact, "Contacts"};
constexpr WindowDescription kCategories{3, DataFrameClass::kCategory, "User-defined Fields"};
constexpr WindowDescription kNotes{4, DataFrameClass::kNotes, "Notes"};
constexpr WindowDescription kDocuments{5, DataFrameClass::kDocuments, "Documents"};
constexpr WindowDescription kHotlist{6, DataFrameClass::kHotlist, "Hotlist"};
constexpr WindowDescription kCalendar{7, DataFrameClass::kCalendar, "Calendar"};
constexpr WindowDescription kJournal{8, DataFrameClass::kDiary, "Journal"};
constexpr WindowDescription kIncomeExpense{9, DataFrameClass::kIncomeExpense, "Income/Expense"};
constexpr WindowDescription kSplit{10, DataFrameClass::kSplit, "Address Book"};
constexpr WindowDescription kEmail{11, DataFrameClass::kEmail, "E-mail"};
constexpr WindowDescription kRelatedEntries{12, DataFrameClass::kRelatedEntries, "Related Entries"};
constexpr WindowDescription kTabWindow{13, DataFrameClass::kTabWindow, "Contacts"};
constexpr WindowDescription kPersonal{14, DataFrameClass::kPersonalTabWindow, "Personal"};

// The stand-in window of a kind whose own window is not built yet: the notice
// that it is not available, in a frame the openers and the stored window states
// treat as that kind's window.
class NotAvailableFrame : public CMDIChildWnd {
 public:
  explicit NotAvailableFrame(const char* title) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(AnsiToQString(title));
    auto* panel = new NoRightsPanel;
    panel->SetTextId(kNotAvailableText);
    setWidget(panel);
    resize(420, 220);
  }
};

CCrvSplitWnd* SplitFrameOf(CMainFrame& frame) {
  return dynamic_cast<CCrvSplitWnd*>(frame.DataFrame(DataFrameClass::kSplit));
}

CPersonalTabWindowWnd* PersonalFrameOf(CMainFrame& frame) {
  return dynamic_cast<CPersonalTabWindowWnd*>(frame.DataFrame(DataFrameClass::kPersonalTabWindow));
}

// Lets the frame of a class that shows windows as tabs bring that kind's tab up.
void SelectTabOf(CMainFrame& frame, DataFrameClass frameClass, int kind) {
  if (auto* tabbed = dynamic_cast<CBaseMDIChildWnd*>(frame.DataFrame(frameClass))) tabbed->SelectKindTab(kind);
}

// The Address Book's current row, by the key its row data begins with; empty when
// there is none.
std::string CurrentAddressBookEntry() {
  HWND list = GetKindListWindow(kKindAddressBook);
  ItemNode** current = list ? GetListWindowCurrentItemRef(list) : nullptr;
  if (!current || !*current || !(*current)->data) return {};
  return std::string(static_cast<const char*>((*current)->data), kEntryKeyBytes);
}

// Makes the entry of that key current in the Address Book list again and lets the
// windows that follow it load it.
void MakeAddressBookEntryCurrent(const std::string& key) {
  HWND list = GetKindListWindow(kKindAddressBook);
  if (key.size() != kEntryKeyBytes || !list) return;
  std::string data = key;
  ItemNode* found = FindSameEntryInList(list, LooseItemNode(data.data()).get());
  ItemNode** current = GetListWindowCurrentItemRef(list);
  if (!found || !current) return;
  // The list window's operations take over the current item list: the caller's
  // is kept around them.
  if (!PushItemList()) return;
  *current = found;
  RepaintListWindow(list, false);
  PopItemList();
  if (HWND view = GetWindowTableSlot(kKindAddressBook)) ::SendMessage(view, WM_LIST_EVENT, 0, kReloadEvent);
}

}  // namespace

int CMainFrame::CanOpenWindowKind(int number) const {
  if (!FolderIsOpen || !userLoggedIn_ || number < 0 || number > kCheckEmail) return 0;
  switch (number) {
    case kCheckOpportunities: return OpportunitiesRight();
    case kCheckAddressBook:
    case kCheckContacts: return Right(kAddressBookRightWord);
    case kCheckCategories: return Right(kCategoriesRightWord);
    case kCheckNotes: return Right(kNotesRightWord);
    case kCheckDocuments: return Right(kDocumentsRightWord);
    case kCheckSplit:
      return Right(kAddressBookRightWord) &&
             (Right(kDocumentsRightWord) || Right(kNotesRightWord) || Right(kCategoriesRightWord));
    default: return 1;
  }
}

void CMainFrame::BringToFront(QWidget* frame) {
  auto* child = qobject_cast<QMdiSubWindow*>(frame);
  if (!child) return;
  if (child->isMinimized()) child->showNormal();
  MDIGetClient()->setActiveSubWindow(child);
  child->setFocus();
}

QWidget* CMainFrame::OpenDataWindow(int check, int templateIndex, DataFrameClass frameClass, int description) {
  (void)description;  // stored in the window's document once the documents carry it
  if (!FolderIsOpen) {
    MessageBox(HWND(this), GetText(kNoFolderText), GetText(kMessageCaptionText), MB_OK | MB_ICONINFORMATION);
    return nullptr;
  }
  if (!userLoggedIn_) {
    // A folder opened without a login: nothing opens until somebody logs in.
    SetStatusPaneText(0, GetText(kNoUserLoggedInText));
    return nullptr;
  }
  if (CanOpenWindowKind(check) != 1) return nullptr;
  if (QWidget* open = DataFrame(frameClass)) {
    BringToFront(open);
    return open;
  }
  if (!Seams().openWindowFiles(check)) return nullptr;
  if (CDocTemplate* docTemplate = GetDocumentTemplate(templateIndex)) {
    CDocument* document = docTemplate->OpenDocumentFile({}, true);
    if (!document) return nullptr;
    // The frame the template made is this kind's window from now on; the table
    // lets it go by itself when the frame is deleted.
    if (!DataFrame(frameClass) && !document->GetViews().empty())
      if (auto* made = dynamic_cast<QMdiSubWindow*>(document->GetViews().front()->GetParentFrame()))
        SetDataFrame(frameClass, made);
    QWidget* frame = DataFrame(frameClass);
    if (auto* child = qobject_cast<QMdiSubWindow*>(frame); child && child->isMinimized()) child->showNormal();
    return frame;
  }
  const char* title = "";
  for (const WindowDescription* d : {&kOpportunities, &kAddressBook, &kContacts, &kCategories, &kNotes, &kDocuments,
                                     &kHotlist, &kCalendar, &kJournal, &kIncomeExpense, &kSplit, &kEmail, &kTabWindow, &kRelatedEntries,
                                     &kPersonal})
    if (d->frameClass == frameClass) title = d->title;
  auto* frame = new NotAvailableFrame(title);
  frame->setObjectName(QString::fromLatin1(title));
  MDIGetClient()->addSubWindow(frame);
  SetDataFrame(frameClass, frame);
  frame->show();
  BringToFront(frame);
  return frame;
}

void CMainFrame::OpenOpportunitiesWindow() {
  OpenDataWindow(kCheckOpportunities, kOpportunities.templateIndex, kOpportunities.frameClass, 32825);
}

void CMainFrame::OpenAddressBookWindow() {
  if (TheApp && TheApp->IsSplitterMode()) {
    OpenSplitWindow(0);
    return;
  }
  OpenDataWindow(kCheckAddressBook, kAddressBook.templateIndex, kAddressBook.frameClass, 32814);
}

void CMainFrame::OpenSplitWindow(int start) {
  if (!TheApp || !TheApp->IsSplitterMode()) return;
  // The split window holds both lists: both sets of files before a new one.
  if (!DataFrame(kSplit.frameClass) && FolderIsOpen && userLoggedIn_ && CanOpenWindowKind(kCheckSplit) &&
      !Seams().openWindowFiles(kCheckAddressBook))
    return;
  OpenDataWindow(kCheckSplit, kSplit.templateIndex, kSplit.frameClass, start == 6 ? 32815 : 32814);
  if (CCrvSplitWnd* split = SplitFrameOf(*this)) split->SelectKindTab(start == 6 ? kKindHotlist : kKindAddressBook);
}

int CMainFrame::NeedAddressBookOrHotlist(int check) {
  const bool split = TheApp && TheApp->IsSplitterMode();
  const bool listOpen = DataFrame(DataFrameClass::kClient) || DataFrame(DataFrameClass::kHotlist) ||
                        (split && DataFrame(DataFrameClass::kSplit));
  if (listOpen) return 1;
  // The question comes only for a window the user may open, and only once: after
  // a list was opened the opener goes on only while its own check still passes.
  if (!FolderIsOpen || !userLoggedIn_ || CanOpenWindowKind(check) != 1) return 1;
  return OpenAddressBookOrHotlistFirst() && CanOpenWindowKind(check) == 1;
}

int CMainFrame::OpenAddressBookOrHotlistFirst() {
  const bool addressBook = CanOpenWindowKind(kCheckAddressBook) == 1;
  const bool hotlist = CanOpenWindowKind(kCheckHotlist) == 1;
  if (!addressBook && !hotlist) return 0;
  OpenListChoiceDialog dialog(this);
  dialog.addressBookAllowed = addressBook;
  dialog.hotlistAllowed = hotlist;
  dialog.choice = addressBook ? 0 : 1;
  if (dialog.DoModal() != IDOK) return 0;
  if (dialog.choice == 1) OpenHotlistWindow();
  else OpenAddressBookWindow();
  return 1;
}

void CMainFrame::OpenContactsWindow() {
  if (TheApp && TheApp->IsSplitterMode()) {
    OpenSplitWindow(DataFrame(DataFrameClass::kSplit) && !IsSplitAddressBookShown() ? 6 : 0);
    SelectTabOf(*this, DataFrameClass::kSplit, kKindContacts);
    return;
  }
  if (FolderIsOpen && !NeedAddressBookOrHotlist(kCheckContacts)) return;
  if (TheApp && TheApp->IsTabWindowMode() && GetDocumentTemplate(kTabWindow.templateIndex)) {
    OpenDataWindow(kCheckContacts, kTabWindow.templateIndex, kTabWindow.frameClass, 34148);
    SelectTabOf(*this, kTabWindow.frameClass, kKindContacts);
  } else
    OpenDataWindow(kCheckContacts, kContacts.templateIndex, kContacts.frameClass, 34148);
}

void CMainFrame::OpenRelatedEntriesWindow() {
  if (TheApp && TheApp->IsSplitterMode()) {
    OpenSplitWindow(0);
    SelectTabOf(*this, DataFrameClass::kSplit, kKindRelatedEntries);
    return;
  }
  if (FolderIsOpen && !NeedAddressBookOrHotlist(kCheckContacts)) return;
  if (TheApp && TheApp->IsTabWindowMode() && GetDocumentTemplate(kTabWindow.templateIndex)) {
    OpenDataWindow(kCheckContacts, kTabWindow.templateIndex, kTabWindow.frameClass, 34148);
    SelectTabOf(*this, kTabWindow.frameClass, kKindRelatedEntries);
    return;
  }
  OpenDataWindow(kCheckContacts, kRelatedEntries.templateIndex, kRelatedEntries.frameClass, 34156);
}

// Categories, Notes and Documents follow the current entry: in splitter mode
// they are tabs of the split window; otherwise their own frames, which need the
// Address Book or the Hotlist open.
void CMainFrame::OpenFollowingWindow(int check, int templateIndex, DataFrameClass frameClass, int description) {
  if (TheApp && TheApp->IsSplitterMode()) {
    if (CanOpenWindowKind(check) || !FolderIsOpen) {
      OpenSplitWindow(0);
      // Check numbers 3 to 5 open the window kinds 2 to 4.
      SelectTabOf(*this, DataFrameClass::kSplit, check - 1);
    }
    return;
  }
  if (FolderIsOpen && !NeedAddressBookOrHotlist(check)) return;
  OpenDataWindow(check, templateIndex, frameClass, description);
}

void CMainFrame::OpenUserFieldsWindow() {
  OpenFollowingWindow(kCheckCategories, kCategories.templateIndex, kCategories.frameClass, 34149);
}

void CMainFrame::OpenNotesWindow() { OpenFollowingWindow(kCheckNotes, kNotes.templateIndex, kNotes.frameClass, 34150); }

void CMainFrame::OpenDocumentsWindow() {
  OpenFollowingWindow(kCheckDocuments, kDocuments.templateIndex, kDocuments.frameClass, 34151);
}

void CMainFrame::OpenHotlistWindow() {
  if (TheApp && TheApp->IsSplitterMode()) {
    // The split window shows the Hotlist: the Address Book right decides.
    if (!FolderIsOpen || CanOpenWindowKind(kCheckAddressBook)) OpenSplitWindow(6);
    return;
  }
  OpenDataWindow(kCheckHotlist, kHotlist.templateIndex, kHotlist.frameClass, 32815);
}

void CMainFrame::OpenCalendarWindow() {
  OpenDataWindow(kCheckCalendar, kCalendar.templateIndex, kCalendar.frameClass, 32816);
}

void CMainFrame::OpenJournalWindow() {
  if (TheApp && TheApp->IsSplitterMode() && TheApp->IsPersonalWindowMode()) {
    if (FolderIsOpen && userLoggedIn_ && !CanOpenWindowKind(kCheckIncomeExpense)) return;
    OpenDataWindow(kCheckJournal, kPersonal.templateIndex, kPersonal.frameClass, 32817);
    SelectTabOf(*this, kPersonal.frameClass, kPersonalSelectJournal);
    return;
  }
  OpenDataWindow(kCheckJournal, kJournal.templateIndex, kJournal.frameClass, 32817);
}

void CMainFrame::OpenExpensesWindow() {
  if (TheApp && TheApp->IsSplitterMode() && TheApp->IsPersonalWindowMode()) {
    if (FolderIsOpen && userLoggedIn_ && !CanOpenWindowKind(kCheckJournal)) return;
    OpenDataWindow(kCheckIncomeExpense, kPersonal.templateIndex, kPersonal.frameClass, 32818);
    SelectTabOf(*this, kPersonal.frameClass, kPersonalSelectExpenses);
    return;
  }
  OpenDataWindow(kCheckIncomeExpense, kIncomeExpense.templateIndex, kIncomeExpense.frameClass, 32818);
}

void CMainFrame::OpenEmailWindow() {
  // The folder and the user come first: the mail system is started only for a
  // window that may open.
  if (!FolderIsOpen || !userLoggedIn_ || CanOpenWindowKind(kCheckEmail) != 1) {
    OpenDataWindow(kCheckEmail, kEmail.templateIndex, kEmail.frameClass, 34605);
    return;
  }
  if (!DataFrame(kEmail.frameClass)) {
    MailSystemStarting = 1;
    Seams().unregisterMailTask();
    const int started = Seams().startMailSystem(*this);
    MailSystemStarting = 0;
    if (!started) return;
  }
  OpenDataWindow(kCheckEmail, kEmail.templateIndex, kEmail.frameClass, 34605);
}

void CMainFrame::BroadcastToDataWindows(int code) { Seams().broadcastToDataWindows(code); }

void CMainFrame::OnFolderClosed() {
  if (QWidget* email = DataFrame(DataFrameClass::kEmail)) {
    DestroyDataFrame(email);
  }
  BroadcastToDataWindows(1035);
  if (!GetWindowTableSlot(kKindAddressBook) && CanOpenWindowKind(kCheckAddressBook))
    EnableWindowMenuItem(10010, MF_GRAYED);
}

void CMainFrame::MapWindowCommands() {
  struct CommandOpener {
    UINT command;
    void (CMainFrame::*open)();
  };
  // The menus' commands and the Window menu's numbered commands.
  static constexpr CommandOpener kOpeners[] = {
      {32774, &CMainFrame::OpenAddressBookWindow}, {10010, &CMainFrame::OpenAddressBookWindow},
      {10238, &CMainFrame::OpenAddressBookWindow}, {32775, &CMainFrame::OpenContactsWindow},
      {10239, &CMainFrame::OpenContactsWindow},    {32773, &CMainFrame::OpenUserFieldsWindow},
      {10240, &CMainFrame::OpenUserFieldsWindow},  {32776, &CMainFrame::OpenNotesWindow},
      {10241, &CMainFrame::OpenNotesWindow},       {32777, &CMainFrame::OpenDocumentsWindow},
      {10242, &CMainFrame::OpenDocumentsWindow},   {32778, &CMainFrame::OpenHotlistWindow},
      {10013, &CMainFrame::OpenHotlistWindow},     {10243, &CMainFrame::OpenHotlistWindow},
      {32771, &CMainFrame::OpenCalendarWindow},    {10012, &CMainFrame::OpenCalendarWindow},
      {10244, &CMainFrame::OpenCalendarWindow},    {32779, &CMainFrame::OpenJournalWindow},
      {10014, &CMainFrame::OpenJournalWindow},     {10245, &CMainFrame::OpenJournalWindow},
      {32833, &CMainFrame::OpenJournalWindow},     {32772, &CMainFrame::OpenExpensesWindow},
      {10027, &CMainFrame::OpenExpensesWindow},    {10246, &CMainFrame::OpenExpensesWindow},
      {10257, &CMainFrame::OpenOpportunitiesWindow}, {10420, &CMainFrame::OpenRelatedEntriesWindow},
      {34617, &CMainFrame::OpenEmailWindow},       {10320, &CMainFrame::OnToggleSplitMode},
      {32826, &CMainFrame::OnCloseFolder},         {10015, &CMainFrame::OnCloseFolder},
      {32829, &CMainFrame::OnLogin},               {10040, &CMainFrame::OnLogin},
      {10046, &CMainFrame::OpenStartupWindows},    {10016, &CMainFrame::OnExit},
      {ID_APP_EXIT, &CMainFrame::OnExit},
  };
  for (const CommandOpener& entry : kOpeners) MapCommand(entry.command, [this, open = entry.open] { (this->*open)(); });
  // Activities Log has no window.
  MapCommand(32780, [] {});

  MapMessage(WM_HELP_TOURS, [this](WPARAM wParam, LPARAM) -> LRESULT {
    OnHelpToursRequest(wParam);
    return 0;
  });
  MapMessage(WM_OFFER_FIRST_FOLDER, [this](WPARAM wParam, LPARAM) -> LRESULT {
    OnOfferFirstFolder();
    PostMessage(WM_HELP_TOURS, wParam);
    return 0;
  });
  MapMessage(WM_TIP_OF_THE_DAY, [this](WPARAM, LPARAM) -> LRESULT {
    OnTipOfTheDayRequest();
    return 0;
  });
  MapMessage(WM_FOLDER_CLOSED, [this](WPARAM, LPARAM) -> LRESULT {
    OnFolderClosed();
    return 0;
  });
  MapMessage(WM_FOLDER_CHANGED, [this](WPARAM, LPARAM) -> LRESULT {
    BroadcastToDataWindows(1037);
    return 0;
  });
  MapMessage(WM_FOLDER_NOTICE, [this](WPARAM, LPARAM) -> LRESULT {
    BroadcastToDataWindows(1042);
    return 0;
  });
}

void CMainFrame::SaveSplitWindowSettings(int kind, const std::string& prefix) {
  if (CCrvSplitWnd* split = SplitFrameOf(*this); split && kind == kSplitWindowKind) split->SaveSettings(prefix);
}

void CMainFrame::ResetSplitWindowPanes(int kind) {
  if (CCrvSplitWnd* split = SplitFrameOf(*this); split && kind == kSplitWindowKind) split->ResetPanes();
}

void CMainFrame::RestoreSplitWindowPanes(int kind, const std::string& prefix) {
  if (CCrvSplitWnd* split = SplitFrameOf(*this); split && kind == kSplitWindowKind) split->RestorePanes(prefix);
}

void CMainFrame::SavePersonalWindowSettings(int kind, const std::string& prefix) {
  if (CPersonalTabWindowWnd* personal = PersonalFrameOf(*this); personal && kind == kPersonalWindowKind)
    personal->SaveActiveTab(prefix);
}

void CMainFrame::ResetPersonalWindow(int kind) {
  if (CPersonalTabWindowWnd* personal = PersonalFrameOf(*this); personal && kind == kPersonalWindowKind)
    personal->SelectJournalTab();
}

void CMainFrame::RestorePersonalWindow(int kind, const std::string& prefix) {
  if (CPersonalTabWindowWnd* personal = PersonalFrameOf(*this); personal && kind == kPersonalWindowKind)
    personal->RestoreActiveTab(StoredPersonalTabKind(prefix));
}

int CMainFrame::IsSplitAddressBookShown() const {
  if (auto* split = dynamic_cast<CCrvSplitWnd*>(DataFrame(DataFrameClass::kSplit))) return split->IsAddressBookShown();
  if (!TheApp) return 1;
  return strcasecmp(TheApp->Profile().GetString("Split Window", "Show Address Book", "Yes").c_str(), "Yes") == 0 ? 1
                                                                                                                  : 0;
}

int CMainFrame::PersonalWindowTab() const {
  if (auto* personal = dynamic_cast<CPersonalTabWindowWnd*>(DataFrame(DataFrameClass::kPersonalTabWindow)))
    return personal->GetActiveTabKind();
  return StoredPersonalTabKind();
}

void CMainFrame::OnToggleSplitMode() {
  if (!TheApp || !FolderIsOpen) return;
  const HWND mainList = GetMainListView();
  const bool addressBookMain = !mainList || mainList == GetWindowTableSlot(kKindAddressBook);
  const std::string entry = CurrentAddressBookEntry();
  const bool toSplit = !TheApp->IsSplitterMode();
  const std::vector<DataFrameClass> closing =
      toSplit ? std::vector<DataFrameClass>{DataFrameClass::kClient,   DataFrameClass::kHotlist,
                                            DataFrameClass::kTabWindow, DataFrameClass::kContact,
                                            DataFrameClass::kRelatedEntries, DataFrameClass::kCategory,
                                            DataFrameClass::kNotes,    DataFrameClass::kDocuments,
                                            DataFrameClass::kDiary,    DataFrameClass::kIncomeExpense}
              : std::vector<DataFrameClass>{DataFrameClass::kSplit, DataFrameClass::kPersonalTabWindow};
  std::vector<QPointer<QWidget>> closed;
  for (DataFrameClass c : closing)
    if (QWidget* open = DataFrame(c)) {
      closed.emplace_back(open);
      DestroyDataFrame(open);
    }
  TheApp->SetSplitterMode(toSplit ? 1 : 0);
  // The split window shows these windows as panes; separate windows need their buttons.
  FollowSplitMode(*this);
  // The windows open again from the event loop, once the closed ones are gone: an
  // Address Book list going after its successor came would take that one's rows.
  QTimer::singleShot(0, this, [this, closed, toSplit, addressBookMain, entry] {
    for (const QPointer<QWidget>& frame : closed) delete frame.data();
    switchingWindows_ = 1;
    if (toSplit) {
      OpenSplitWindow(addressBookMain ? 0 : 6);
    } else {
      OpenStartupWindows();
      if (addressBookMain) OpenAddressBookWindow();
      else OpenHotlistWindow();
    }
    switchingWindows_ = 0;
    MakeAddressBookEntryCurrent(entry);
  });
}
