#pragma once
// Program-wide values that the application object and the main frame set at
// start-up and every subsystem reads.

#include "platform/ui/window_handle.h"

#include <cstdint>

class QMenu;
class ResourceModule;

// The main frame's window and its MDI client; none before the frame exists and
// after it is destroyed. Also reachable through core's GetMainFrameWindow and
// GetMdiClientWindow, which the application object points here.
extern HWND MainFrameWindow;
extern HWND MdiClientWindow;

// The MDI window-list submenu: submenu 3 of the start menu "InitMenu".
extern QMenu* WindowMenuHandle;

// The resource module as the shell loaded it (menus, accelerators, dialogs).
extern const ResourceModule* ResourceModuleHandle;

// 0 Windows NT family, 1 Win32s, 2 Windows 95 family. This platform offers what the
// NT family did, so it is 0.
extern int PlatformKind;
// 1: the newer shell (version 4 or later) is present.
extern int NewShellVersion;

// The folder or file named on the command line and what it is (0 none, 1 mailed
// folder, 2 e-mail transfer file, 3 transfer file). At most 143 characters.
inline constexpr int kCommandLineFolderSize = 144;
extern char CommandLineFolder[kCommandLineFolderSize];
extern int CommandLineFileKind;

// Window layout: whether single windows save their placements, and the mark that
// the whole layout has been saved.
extern int LayoutSavingEnabled;
extern int WholeLayoutSaved;
// 0 in an instance started for an automation client: its windows are the
// client's, hidden or sized for nobody, and the user's next start must not take
// them for the user's layout. Set again at every start.
extern int LayoutBelongsToUser;

// The document editor link's hand-over flags, cleared when the frame is created.
extern int MainWindowClosingForEditor;
extern int FolderClosingForEditor;
extern int EditorClosing;

// Set by the document editor link while it handles a request of the editor: the
// folder and the program may not close meanwhile.
extern int EditorRequestBusy;
// Set while the E-mail opener starts the mail system; the main window's close is
// ignored meanwhile.
extern int MailSystemStarting;
// While set the ribbon ignores window activations (start-up windows, closing all).
extern int RibbonSuspended;
// 0 while every data window closes, so that each frame's deactivation does not
// redraw the menu bar.
extern int MenuBarRedraw;

// The text shown in the status line's message pane when nothing else is.
extern int32_t ReadyTextNumber;
inline constexpr int32_t kStandardReadyText = 937;
