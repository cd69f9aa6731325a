// The frame's three grades of closing: the folder (the program stays without
// one), logging in again as another user, and the program itself; and the
// frame's destruction.

#include "shell/main_frame.h"

#include "core/error_report.h"
#include "core/text_store.h"
#include "data/config_file.h"
#include "data/file_table.h"
#include "data/record_calls.h"
#include "folders/folder_directory.h"
#include "folders/folder_presence.h"
#include "framework/window_table.h"
#include "platform/ui/message_box.h"
#include "platform/registry/registry_batch.h"
#include "platform/ui/timers.h"
#include "platform/ui/window_messages.h"
#include "shell/frame_messages.h"
#include "shell/main_app.h"
#include "shell/main_window_helpers.h"
#include "shell/program_state.h"
#include "shell/shell_seams.h"
#include "shell/smart_tips.h"
#include "shell/splash_window.h"
#include "shell/window_layout.h"

#include <cstdio>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>

namespace {

constexpr int kEditorBusyMessage = 953;

// A request of the document editor being handled, or its walk over a list, keeps
// the frame and the folder open. The walk is asked of the link itself: an editor
// that went away in the middle ended it without a request.
bool EditorHoldsFrame() { return EditorRequestBusy || Seams().editorWalksList(); }
constexpr int kBusyEndSessionMessage = 452;
constexpr int kOpenFolderTipText = 34263;
constexpr UINT kMailUserChanged = 0x285E;

// The first child of the MDI client that no other window owns.
QMdiSubWindow* FirstUnownedChild(QMdiArea* client) {
  for (QMdiSubWindow* child : client->subWindowList())
    if (!GetOwnerWindow(HWND(child))) return child;
  return nullptr;
}

}  // namespace

void CMainFrame::DestroyDataFrame(QWidget* frame) {
  if (const int kind = LayoutKindOfFrame(*this, frame); kind >= 0) SaveWindowLayoutOfKind(*this, kind);
  ::SendMessage(HWND(frame), WM_FRAME_DESTROYING);
  frame->hide();
  ::SendMessage(HWND(MDIGetClient()), WM_MDIDESTROY, static_cast<WPARAM>(HandleToParam(HWND(frame))));
  // The frame is deleted once control is back in the event loop; it is no open
  // window from now on.
  for (int c = 0; c < kDataFrameClassCount; ++c)
    if (DataFrame(static_cast<DataFrameClass>(c)) == frame) SetDataFrame(static_cast<DataFrameClass>(c), nullptr);
}

void CMainFrame::CloseAllDataWindows(int save) {
  if (save == 1) SaveWindowStates();
  const int saved = LayoutSavingEnabled;
  LayoutSavingEnabled = 0;
  MenuBarRedraw = 0;
  QMdiArea* client = MDIGetClient();
  client->hide();
  while (QMdiSubWindow* child = FirstUnownedChild(client)) {
    DestroyDataFrame(child);
    // A child that is no frame of ours leaves the list here.
    if (client->subWindowList().contains(child)) client->removeSubWindow(child);
  }
  MenuBarRedraw = 1;
  client->show();
  LayoutSavingEnabled = saved;
}

void CMainFrame::OnClose() {
  if (IsDestroying() || MailSystemStarting) return;
  // Only while clients still hold an instance started for them: the window then
  // hides instead of closing.
  if (TheApp && TheApp->IsEmbedded() && Seams().automationHoldsProgram()) {
    const std::string text = GetText(34193);
    const std::string caption = GetText(34190);
    // Without a screen the notice goes to the error output: it asks nothing, and
    // the program must live on for its clients.
    if (BoxesUnattended())
      std::fprintf(stderr, "%s\n", UnattendedBoxLine(caption, text).c_str());
    else
      MessageBox(HWND(this), text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
  }
  if (libraryOpen_ && libraryFrame_ && !Seams().closeLibraryDocuments()) return;

  if (Seams().shiftHeld()) {
    // Save only: the layout whatever the layout-saving option says, and the bars.
    const int saving = LayoutSavingEnabled;
    LayoutSavingEnabled = 1;
    SaveWindowStates();
    LayoutSavingEnabled = saving;
    WholeLayoutSaved = 0;
    if (LayoutBelongsToUser) Seams().saveBars(*this);
    QCoreApplication::processEvents();
    return;
  }
  if (!CanCloseConversations()) return;
  if (EditorHoldsFrame()) {
    ShowInfoMessage(kEditorBusyMessage);
    WholeLayoutSaved = 0;
    return;
  }
  MainWindowClosingForEditor = 1;
  if (Seams().notifyDocumentEditor()) {
    WholeLayoutSaved = 0;
    return;
  }
  // From here on nothing refuses. The settings saved from here on go to their file
  // in one write.
  RegistryWriteBatch saving;
  Seams().closeDdeConversations();
  if (LayoutBelongsToUser) Seams().saveBars(*this);
  RibbonSuspended = 1;
  CloseAllDataWindows(1);
  RibbonSuspended = 0;
  WholeLayoutSaved = 0;
  if (Seams().automationHoldsProgram()) {
    hide();
    return;
  }
  DestroyFrame();
}

void CMainFrame::OnCloseFolder() {
  if (EditorHoldsFrame()) {
    ShowInfoMessage(kEditorBusyMessage);
    WholeLayoutSaved = 0;
    return;
  }
  FolderClosingForEditor = 1;
  if (Seams().notifyDocumentEditor()) {
    WholeLayoutSaved = 0;
    return;
  }
  if (wizardBar_) {
    delete wizardBar_.data();
    wizardBar_ = nullptr;
  }
  Seams().shutdownTelephony();
  CloseAllDataWindows(1);
  CloseAllDataFiles();
  // Nobody works in the folder from here any more: others may restore it.
  ReleaseFolderMark();
  userLoggedIn_ = false;
  SetMainWindowTitle("");
  SetCurrentFolderName("");
  SetCurrentFolderPath("");
  FolderClosingForEditor = 0;
  SaveDefaultDirectory("", "");
  ReadyTextNumber = kStandardReadyText;
  ShowDefaultStatusText();
  menuBar()->update();
  RefreshStatusBar(1);
  KeepStatusMessage("");
  SetStatusMessage(GetText(kOpenFolderTipText));
  ShowOpenFolderHint();
}

void CMainFrame::OnExit() {
  if (EditorHoldsFrame()) {
    ShowInfoMessage(kEditorBusyMessage);
    WholeLayoutSaved = 0;
    return;
  }
  SendMessage(WM_CLOSE);
}

void CMainFrame::OnLogin() {
  // Every command that logs in again comes here: the login itself, then the
  // windows the new user may not open go, and only then do the remaining ones
  // reload (message 0x40B, delivered after this returns).
  if (FolderIsOpen && Seams().openFolder(*this, "") == 1) {
    userLoggedIn_ = true;
    ReadyTextNumber = kStandardReadyText;
    CloseWindowsWithoutRight();
    PostMessage(WM_FOLDER_CLOSED);
    for (QMdiSubWindow* child : MDIGetClient()->subWindowList()) child->update();
    // The E-mail window reloads for the new user.
    if (const HWND mail = GetWindowTableSlot(kKindEmail)) ::PostMessage(mail, kMailUserChanged);
  }
  ShowDefaultStatusText();
  RefreshStatusBar(1);
  SetStatusMessage("");
}

void CMainFrame::CloseWindowsWithoutRight() {
  // The check number of each frame class's window (-1: decided by its tabs).
  static constexpr std::pair<DataFrameClass, int> kChecks[] = {
      {DataFrameClass::kOpportunities, 0}, {DataFrameClass::kClient, 1},      {DataFrameClass::kContact, 2},
      {DataFrameClass::kRelatedEntries, 2}, {DataFrameClass::kCategory, 3},   {DataFrameClass::kNotes, 4},
      {DataFrameClass::kDocuments, 5},      {DataFrameClass::kHotlist, 6},    {DataFrameClass::kCalendar, 7},
      {DataFrameClass::kDiary, 8},          {DataFrameClass::kIncomeExpense, 9}, {DataFrameClass::kSplit, 10},
      {DataFrameClass::kEmail, 11},         {DataFrameClass::kTabWindow, 2},  {DataFrameClass::kPersonalTabWindow, 8},
  };
  for (const auto& [frameClass, check] : kChecks) {
    QWidget* frame = DataFrame(frameClass);
    if (frame && !CanOpenWindowKind(check)) DestroyDataFrame(frame);
  }
}

int CMainFrame::OnQueryEndSession() {
  if (Seams().busyWindowUp()) {
    ShowInfoMessage(kBusyEndSessionMessage);
    QWidget* top = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
    top->raise();
    return 0;
  }
  if (Seams().warnDocumentsStillOpen()) return 0;
  Seams().releaseTempRootStorage();
  return 1;
}

void CMainFrame::OnDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (timerId_) {
    KillTimer(HWND(this), timerId_);
    timerId_ = 0;
  }
  Seams().closeHelp();
  if (Seams().endPlannerLink) Seams().endPlannerLink();
  Seams().stopMacroRecorder(1, 1);
  CloseAllDataFiles();
  if (const int status = StopRecordManager()) ReportRecordError(status, 2, 32843);
  Seams().dbTerminate();
  CloseErrorFile();
  if (TheApp) TheApp->DestroyClientListMenu();
  Seams().shutdownTelephony();
  // The splash window goes with its owner.
  if (GetSplashWindow()) DestroyWindow(GetSplashWindow());
  MdiClientWindow = HWND();
  MainFrameWindow = HWND();
  if (TheApp) TheApp->OnMainFrameDestroyed();
}
