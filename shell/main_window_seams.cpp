/*
 * Connects hooks of the lower libraries to the running application, so that those libraries can
 * reach the main window without knowing its classes. InstallMainWindowSeams registers them all in
 * one pass. The functions look up the application, its frame and its bars afresh at each call, so
 * installing them does not need a frame; until there is one they do nothing or return 0 or an
 * empty handle.
 */
#include "shell/main_window_seams.h"
#include "addressbook/list/entry_refresh.h"

#include "shell/frame_toolbars.h"
#include "toolbars/frame_bars.h"

#include "core/date_time.h"
#include "core/desktop_settings.h"
#include "core/locale_settings.h"
#include "core/main_frame_seams.h"
#include "core/window_placement.h"
#include "data/data_seams.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/menus.h"
#include "folders/folder_seams.h"
#include "framework/data_window_operations.h"
#include "shell/main_app.h"
#include "shell/main_frame.h"
#include "shell/shell_seams.h"
#include "shell/status_bar.h"
#include "shell/program_state.h"
#include "shell/smart_tips.h"
#include "printing/printer_settings.h"

#include <QMenu>
#include <QWidget>
#include <cstdio>

namespace {

void SetMainWindowTitle(const char* caption) {
  // The caption is converted from the Windows code page to Unicode; a null caption empties the
  // title.
  if (QWidget* frame = MainFrameWindow.widget()) frame->setWindowTitle(AnsiToQString(caption ? caption : ""));
}

void CheckMainMenuItem(int command, bool checked) {
  if (!TheApp) return;
  // The mark goes to both menus so that they agree whichever one is shown; a menu that does not
  // exist is skipped.
  for (QMenu* menu : {TheApp->InitMenu(), TheApp->ClientListMenu()})
    if (menu) CheckMenuItem(menu, static_cast<UINT>(command), checked);
}

// A lost database server answers again: the lists read their rows afresh and
// every window is painted again.
void RefreshAfterServerBack() {
  RefreshAllEntryRows();
  if (QWidget* client = MdiClientWindow.widget()) client->update();
}

void RefreshRegionalSettings() {
  ForgetRegionalSettings();
  // update() only queues a paint, so the windows are drawn after the old settings have been
  // forgotten.
  if (QWidget* client = MdiClientWindow.widget()) client->update();
}

// The frame the main frame keeps for a window kind, as the data-window operations
// number the kinds.
HWND KindFrameWindow(int kind) {
  CMainFrame* frame = TheApp ? TheApp->Frame() : nullptr;
  if (!frame) return HWND();
  static const std::pair<int, DataFrameClass> kinds[] = {
      {0, DataFrameClass::kClient},        {1, DataFrameClass::kContact},
      {2, DataFrameClass::kCategory},      {3, DataFrameClass::kNotes},
      {4, DataFrameClass::kDocuments},     {5, DataFrameClass::kCalendar},
      {6, DataFrameClass::kHotlist},       {7, DataFrameClass::kDiary},
      {8, DataFrameClass::kIncomeExpense}, {9, DataFrameClass::kOpportunities},
      {10, DataFrameClass::kEmail},        {11, DataFrameClass::kRelatedEntries},
      {98, DataFrameClass::kPersonalTabWindow}, {99, DataFrameClass::kSplit},
  };
  // Contacts and Related Entries are pages of the tabbed window while the program
  // opens them as tabs.
  if ((kind == 1 || kind == 11) && TheApp->IsTabWindowMode() && !TheApp->IsSplitterMode())
    return HWND(frame->DataFrame(DataFrameClass::kTabWindow));
  // The table is reached only when the tab rule above does not apply: kind 1 with the splitter on
  // gives the kContact frame here, though tab mode is on. A number outside the table, such as 12,
  // gives an empty handle.
  for (const auto& [number, frameClass] : kinds)
    if (number == kind) return HWND(frame->DataFrame(frameClass));
  return HWND();
}

// The lambdas capture nothing, so the returned host can be copied and kept without holding a
// pointer that could go stale.
MainFrameHost MainFrameOperations() {
  MainFrameHost host;
  host.kindFrameWindow = KindFrameWindow;
  host.splitMode = [] { return TheApp ? TheApp->IsSplitterMode() : 0; };
  host.mayOpen = [](int kind) {
    CMainFrame* frame = TheApp ? TheApp->Frame() : nullptr;
    // Without a frame the answer is 0, the same as a refusal.
    return frame ? frame->CanOpenWindowKind(kind) : 0;
  };
  host.setStatusPaneText = [](int pane, const std::string& text) {
    CMainFrame* frame = TheApp ? TheApp->Frame() : nullptr;
    return frame ? frame->SetStatusPaneText(pane, text) : 0;
  };
  host.refreshStatusBar = [] {
    if (CMainFrame* frame = TheApp ? TheApp->Frame() : nullptr) frame->RefreshStatusBar(1);
  };
  host.keepStatusMessage = [](const std::string& text) {
    if (CMainFrame* frame = TheApp ? TheApp->Frame() : nullptr) frame->KeepStatusMessage(text);
  };
  // Background work moves the Status Indicator's picture.
  host.activityAnimation = [](int delta) {
    CMainFrame* frame = TheApp ? TheApp->Frame() : nullptr;
    if (CKvzStatusBar* status = frame ? FrameStatusBar(*frame) : nullptr) {
      // Only the sign of delta counts: a positive value starts the animation, zero or a negative
      // one ends it.
      if (delta > 0) status->BeginBusyAnimation();
      else status->EndBusyAnimation();
    }
    FrameBars* bars = frame ? FrameBarsOf(*frame) : nullptr;
    // The status bar has been served by now, so a missing indicator does not stop its animation.
    if (!bars || !bars->StatusIndicator()) return;
    if (delta > 0) bars->StatusIndicator()->StartAnimation();
    else bars->StatusIndicator()->StopAnimation();
  };
  // The Phone Log button blinks on every other tick while calls wait, and shows
  // plainly again every twenty seconds.
  host.setPhoneLogAlert = [](int flag) {
    CMainFrame* frame = TheApp ? TheApp->Frame() : nullptr;
    FrameBars* bars = frame ? FrameBarsOf(*frame) : nullptr;
    if (PhoneLogBar* standard = bars ? bars->Standard() : nullptr) standard->SetAlerting(flag != 0);
  };
  host.paintPhoneLogAlert = [] {
    CMainFrame* frame = TheApp ? TheApp->Frame() : nullptr;
    FrameBars* bars = frame ? FrameBarsOf(*frame) : nullptr;
    // The clock is passed as the second within the minute: 125000 milliseconds are 125 seconds,
    // and 125 % 60 gives 5.
    if (PhoneLogBar* standard = bars ? bars->Standard() : nullptr)
      standard->PaintAlert(static_cast<int>(ReadClockMilliseconds() / 1000 % 60));
  };
  host.showNextSmartTip = [](int kind) {
    if (!TheApp || !TheApp->Frame()) return 0;
    ShowNextSmartTip(kind, false);
    // The 1 says that the request was passed on, not that a tip appeared.
    return 1;
  };
  return host;
}

}  // namespace

void CloseDataWindowsForFolder() {
  if (TheApp && TheApp->Frame()) TheApp->Frame()->CloseAllDataWindows(1);
}

// The sense is turned round here: a nonzero answer from the shell's seam becomes 0, and zero
// becomes 1.
int DocumentEditorConsents() { return Seams().notifyDocumentEditor() ? 0 : 1; }

bool QueryDefaultPrinter(DefaultPrinterInfo* info) { return QueryDefaultPrinterSettings(info); }

void InstallMainWindowSeams() {
  // The lambdas read the global handles at each call, so a window created later is found without
  // installing again.
  SetMainFrameWindowSource([] { return MainFrameWindow; });
  SetMdiClientWindowSource([] { return MdiClientWindow; });
  SetMainWindowTitleSeam(SetMainWindowTitle);
  SetMainMenuCheckSeam(CheckMainMenuItem);
  SetRegionalSettingsSeam(RefreshRegionalSettings);
  SetServerBackSeam(RefreshAfterServerBack);
  SetDefaultPrinterSeam(QueryDefaultPrinter);
  // The present set is fetched, two members are replaced and the whole is put back. Starting from
  // an empty set would wipe out the folder hooks that others have filled in.
  FolderWindowSeams folder = GetFolderWindowSeams();
  folder.closeAllDataWindows = CloseDataWindowsForFolder;
  folder.notifyDocumentEditor = DocumentEditorConsents;
  SetFolderWindowSeams(folder);
  SetMainFrameHost(MainFrameOperations());
}
