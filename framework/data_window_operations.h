#pragma once
// Free operations through which the procedural code (list code, printing, the
// record hooks, the timer, the command layer) reaches the main frame, its MDI
// child frames and their views. Each takes plain values, finds the window it needs
// and checks that it still exists; without a live main frame each does nothing and
// answers its neutral value (0, -1 or null).
//
// The main frame itself lives above this library: what only it can answer comes
// through MainFrameHost, which the shell fills at start-up. The data views and list
// loaders are classes still to come: they take part through the small interfaces
// below, which they implement.

#include "platform/ui/window_handle.h"

#include <cstdint>
#include <functional>
#include <string>

class CView;
class ListLoader;

// What every data view answers (the base view implements it).
class DataViewInterface {
 public:
  virtual ~DataViewInterface() = default;
  virtual int WindowKind() const = 0;  // the window's kind, -1 when it has none
  virtual void SetStatusText(const std::string& text) = 0;
  // The loader that follows this view's list (null for views without one).
  virtual ListLoader* GetListLoader() { return nullptr; }
  // The view's run-time class name ("CContactView", ...).
  virtual const char* RunTimeClassName() const = 0;
  // Asks the view's outside hook whether an entry may be deleted (1 allowed).
  virtual int AskHookBeforeDelete(const void* entry, int flag) {
    (void)entry;
    (void)flag;
    return 1;
  }
};

// A frame that shows several views as pages (the split Address Book window): it
// selects the page of a view instead of making the view active.
class PagedFrameInterface {
 public:
  virtual ~PagedFrameInterface() = default;
  virtual void SelectPageOfView(CView* view) = 0;
};

// The main frame's answers. Each member is filled by the shell; an empty one gives
// the operation's neutral value.
struct MainFrameHost {
  std::function<HWND(int kind)> kindFrameWindow;  // the frame the main frame keeps for a kind
  std::function<int()> splitMode;                 // the application's split-window setting
  std::function<int(int kind)> mayOpen;           // the may-open check, 1 allowed
  std::function<int(int pane, const std::string& text)> setStatusPaneText;
  std::function<void()> refreshStatusBar;
  std::function<void(const std::string& text)> keepStatusMessage;
  std::function<void(int delta)> activityAnimation;  // +1 start, -1 stop
  std::function<int(int kind)> showNextSmartTip;
  std::function<int32_t(int32_t value)> swapAppState;
  std::function<int32_t(int32_t value)> swapTimerValue;
  std::function<int()> busy;
  std::function<void(int32_t value)> setRepaintHold;
  std::function<void()> paintPhoneLogAlert;
  std::function<void(int flag)> setPhoneLogAlert;
  std::function<HWND()> toolWindow;
  std::function<HWND(int kind)> listWindowOfKind;  // the list window of the Address Book (0) or Contacts (1)
};
void SetMainFrameHost(MainFrameHost host);
// Whether the shell has filled the host (the start-up wiring's test asks).
bool IsMainFrameHostInstalled();

// Window kinds the operations name.
inline constexpr int kAddressBookKind = 0;
inline constexpr int kContactsKind = 1;
inline constexpr int kSplitAddressBookKind = 10;

// Active window and frames.
HWND GetActiveView();
int GetActiveViewKind();
int ActivateDataWindow(HWND view);
void CloseDataWindow(HWND view);
void CloseFrameWindow(HWND frame);
HWND GetKindFrameWindow(int kind);
// The loader of the open view of kind 1, 2, 3, 4 or 11; null for other kinds.
ListLoader* GetKindListLoader(int kind);
int IsSplitMode();
int CanOpenAddressBook();

// Status line, idle processing and busy animation.
void SetStatusText(int pane, const std::string& text);
void RefreshStatusBar();
void KeepStatusMessage(const std::string& text);
void SetViewStatusText(HWND view, const std::string& text);
void RunApplicationIdle();
void StartActivityAnimation();
void StopActivityAnimation();
int ShowNextSmartTip(int kind);
int32_t SwapAppState(int32_t value);
int32_t SwapMainFrameTimerValue(int32_t value);
int IsMainFrameBusy();
void SetMainFrameRepaintHold(int32_t value);
void PaintPhoneLogAlert();
// Non-zero: the Standard bar's Phone Log button blinks (calls wait to be looked
// at in the phone log); 0 ends it and the button is drawn plainly again.
void SetPhoneLogAlert(int flag);

// Outside objects.
HWND GetToolWindowOwner();
int AskEntryHookBeforeDelete(HWND listWindow, const void* entry, int flag);

// Fills the core's seams that these operations serve (the main timer's tip, phone
// log and timer value). Called once at start-up.
void InstallFrameworkSeams();
