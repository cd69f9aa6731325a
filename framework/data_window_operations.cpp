/*
 * Free functions through which the program reaches the data windows and the main frame. Requests
 * about a window go from its handle to the view, then to the MDI child frame, then to the MDI
 * client that receives the message. Requests about the main frame go through the callbacks kept in
 * host, which SetMainFrameHost replaces as a whole; a missing callback gives a neutral answer or
 * no action. InstallFrameworkSeams hands several of these functions on to other parts of the
 * program.
 */
#include "framework/data_window_operations.h"
#include "framework/base_view_seams.h"

#include "core/main_frame_seams.h"
#include "core/fields/field_seams.h"
#include "core/main_timer_tick.h"
#include "framework/framework_seams.h"
#include "framework/list_window.h"
#include "platform/ui/app.h"
#include "platform/ui/frames.h"
#include "platform/ui/view.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

#include <QMdiSubWindow>
#include <utility>

namespace {

MainFrameHost host;

CMDIFrameWnd* MainFrame() {
  const HWND window = GetMainFrameWindow();
  if (!IsWindow(window)) return nullptr;
  return dynamic_cast<CMDIFrameWnd*>(window.widget());
}

CView* ViewOf(HWND window) { return IsWindow(window) ? dynamic_cast<CView*>(window.widget()) : nullptr; }

CMDIChildWnd* FrameOfView(CView* view) { return view ? dynamic_cast<CMDIChildWnd*>(view->GetParentFrame()) : nullptr; }

// The MDI client that holds a child frame.
HWND ClientOf(CMDIChildWnd* frame) {
  CMDIFrameWnd* main = frame ? frame->GetMDIFrame() : nullptr;
  return main ? HWND(main->MDIGetClient()) : HWND();
}

// Result is deduced from neutral, so the neutral value also fixes the return type: 0 gives int,
// HWND() a handle. A callback that returns void cannot pass through here, so its wrapper makes the
// same two tests itself.
template <typename Result, typename Member, typename... Args>
Result AskHost(const Member& member, Result neutral, Args&&... args) {
  if (!MainFrame() || !member) return neutral;
  return member(std::forward<Args>(args)...);
}

}  // namespace

void SetMainFrameHost(MainFrameHost newHost) { host = std::move(newHost); }

bool IsMainFrameHostInstalled() { return host.kindFrameWindow && host.setPhoneLogAlert; }

HWND GetActiveView() {
  CMDIFrameWnd* main = MainFrame();
  if (!main) return HWND();
  const HWND active = HandleFromParam(SendMessage(HWND(main->MDIGetClient()), WM_MDIGETACTIVE));
  auto* child = dynamic_cast<CMDIChildWnd*>(active.widget());
  CView* view = child ? child->GetActiveView() : nullptr;
  return view ? HWND(view) : HWND();
}

int GetActiveViewKind() {
  auto* view = dynamic_cast<DataViewInterface*>(ViewOf(GetActiveView()));
  return view ? view->WindowKind() : -1;
}

int ActivateDataWindow(HWND window) {
  CView* view = ViewOf(window);
  CMDIChildWnd* frame = FrameOfView(view);
  if (!frame) return 0;
  const HWND client = ClientOf(frame);
  // A minimized frame is restored, since activating alone would leave it an icon.
  SendMessage(client, IsIconic(HWND(frame)) ? WM_MDIRESTORE : WM_MDIACTIVATE, HandleToParam(HWND(frame)));
  // In split mode a paged frame picks the page that holds the view through its own interface; in
  // every other case the view becomes the frame's active one.
  if (auto* paged = dynamic_cast<PagedFrameInterface*>(frame); paged && IsSplitMode())
    paged->SelectPageOfView(view);
  else
    frame->SetActiveView(view);
  return 1;
}

void CloseDataWindow(HWND window) {
  if (CMDIChildWnd* frame = FrameOfView(ViewOf(window)))
    SendMessage(ClientOf(frame), WM_MDIDESTROY, HandleToParam(HWND(frame)));
}

// Takes the frame's own handle, unlike CloseDataWindow, which takes a view's; a view passed here
// fails the cast and nothing closes.
void CloseFrameWindow(HWND window) {
  auto* frame = IsWindow(window) ? dynamic_cast<CMDIChildWnd*>(window.widget()) : nullptr;
  if (frame) SendMessage(ClientOf(frame), WM_MDIDESTROY, HandleToParam(window));
}

HWND GetKindFrameWindow(int kind) {
  const HWND frame = AskHost(host.kindFrameWindow, HWND(), kind);
  return IsWindow(frame) ? frame : HWND();
}

ListLoader* GetKindListLoader(int kind) {
  const char* className = nullptr;
  // These kinds are numbered apart from the kView constants: 4 means CDocumentsView here, while
  // kViewNotes is 4 and kViewDocuments is 5.
  switch (kind) {
    case 1: className = "CContactView"; break;
    case 2: className = "CCategoryView"; break;
    case 3: className = "CNotesView"; break;
    case 4: className = "CDocumentsView"; break;
    case 11: className = "CRelatedEntriesView"; break;
    default: return nullptr;
  }
  CMDIFrameWnd* main = MainFrame();
  if (!main) return nullptr;
  // Class names are compared as text, and the first match ends the search even when its loader is
  // null.
  for (CMDIChildWnd* child : main->GetChildFrames())
    for (CView* view : child->GetViews())
      if (auto* data = dynamic_cast<DataViewInterface*>(view);
          data && std::string(data->RunTimeClassName()) == className)
        return data->GetListLoader();
  return nullptr;
}

int IsSplitMode() { return AskHost(host.splitMode, 0) ? 1 : 0; }

int CanOpenAddressBook() {
  return AskHost(host.mayOpen, 0, IsSplitMode() ? kSplitAddressBookKind : 1) ? 1 : 0;
}

void SetStatusText(int pane, const std::string& text) { AskHost(host.setStatusPaneText, 0, pane, text); }

void RefreshStatusBar() {
  if (MainFrame() && host.refreshStatusBar) host.refreshStatusBar();
}

void KeepStatusMessage(const std::string& text) {
  if (MainFrame() && host.keepStatusMessage) host.keepStatusMessage(text);
}

void SetViewStatusText(HWND window, const std::string& text) {
  if (auto* view = IsWindow(window) ? dynamic_cast<DataViewInterface*>(window.widget()) : nullptr)
    view->SetStatusText(text);
}

void RunApplicationIdle() {
  if (CWinApp* app = AfxGetApp()) app->OnIdle(0);
}

void StartActivityAnimation() {
  if (MainFrame() && host.activityAnimation) host.activityAnimation(+1);
}

void StopActivityAnimation() {
  if (MainFrame() && host.activityAnimation) host.activityAnimation(-1);
}

int ShowNextSmartTip(int kind) { return AskHost(host.showNextSmartTip, 0, kind); }
// Needs only its callback, not a main frame, so it also answers while no main window exists.
int32_t SwapAppState(int32_t value) { return host.swapAppState ? host.swapAppState(value) : 0; }
int32_t SwapMainFrameTimerValue(int32_t value) { return AskHost(host.swapTimerValue, int32_t{0}, value); }
int IsMainFrameBusy() { return AskHost(host.busy, 0); }

void SetMainFrameRepaintHold(int32_t value) {
  if (MainFrame() && host.setRepaintHold) host.setRepaintHold(value);
}

void PaintPhoneLogAlert() {
  if (MainFrame() && host.paintPhoneLogAlert) host.paintPhoneLogAlert();
}

void SetPhoneLogAlert(int flag) {
  if (MainFrame() && host.setPhoneLogAlert) host.setPhoneLogAlert(flag);
}

HWND GetToolWindowOwner() {
  const HWND tool = AskHost(host.toolWindow, HWND());
  return IsWindow(tool) ? tool : HWND();
}

// The hook is asked only when listWindow is the list of one of the two kinds below and its direct
// parent is a data view. Any other list gets 1 without a question.
int AskEntryHookBeforeDelete(HWND listWindow, const void* entry, int flag) {
  for (const int kind : {kAddressBookKind, kContactsKind}) {
    const HWND list = AskHost(host.listWindowOfKind, HWND(), kind);
    if (!IsWindow(list) || list != listWindow) continue;
    // The list's host is the view that carries the outside hook.
    if (auto* view = dynamic_cast<DataViewInterface*>(GetParent(list).widget()))
      return view->AskHookBeforeDelete(entry, flag);
  }
  return 1;
}

// The functions defined above look up the main frame at each call, so they can be installed before
// that window exists.
void InstallFrameworkSeams() {
  // A dialog field's help goes to the first pane of the main window's status line.
  SetFieldStatusTextSeam([](const char* text) {
    SetStatusText(0, text ? text : "");
    return true;
  });
  FrameworkSeams& framework = GetFrameworkSeams();
  framework.showFrameTip = [](int kind) { ShowNextSmartTip(kind); };
  framework.activeDataView = &GetActiveView;
  // The window may be a view or any window inside one (a list, a pane).
  framework.activateDataWindowOf = [](HWND window) {
    // ActivateDataWindow answers 0 for a window that is not a view in a child frame, so the climb
    // goes on: for a list directly inside such a view the first try gives 0 and the second, on the
    // view, succeeds.
    for (HWND at = window; at; at = GetParent(at))
      if (ActivateDataWindow(at)) return true;
    return false;
  };
  MainTimerSeams& seams = GetMainTimerSeams();
  seams.showNextSmartTip = &ShowNextSmartTip;
  seams.bindFocusedListWindow = &BindFocusedListWindow;
  seams.paintPhoneLogAlert = &PaintPhoneLogAlert;
  seams.swapFrameTimerValue = &SwapMainFrameTimerValue;
  InstallBaseViewSeams();
}
