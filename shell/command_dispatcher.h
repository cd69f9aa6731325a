#pragma once
// The main frame's command hook: every WM_COMMAND of the frame passes here before
// the frame's message map. The core's commands (10000 to 10999 and a few of the
// application layer) are run here or passed to the subsystem that owns them; the
// custom tool-bar buttons 101 to 132 go to their user bar; 10850 to 10875 show the
// current document with a verb; everything else goes on to the message map, then
// to the active view and document.
//
// Only the command number counts: the low word of wParam. The high word (1 from an
// accelerator, 0 from a menu) does not, so a command comes to the same end from a
// menu, an accelerator, a tool-bar button, a macro or automation.

#include "platform/ui/window_handle.h"
#include "shell/command_owners.h"

class CMainFrame;

// The frame's own work for a command: the command's result.
using FrameCommandWork = int (*)(CMainFrame& frame, UINT command, LPARAM lParam);

struct CoreCommand {
  UINT first;
  UINT last;
  // What runs it, by the name of the function that does.
  const char* action;
  // The subsystem operation it needs; kCount when the frame's own work needs none.
  CommandOwner owner;
  // The frame's own work; null when the owner's operation runs the command alone.
  FrameCommandWork work;
};

// The table entry of a command; null when the table has none.
const CoreCommand* FindCoreCommand(UINT command);

enum class CommandRoute {
  kTable,         // a table entry runs it
  kUserBar,       // 101 to 132: the user bar in lParam runs it, else the base class
  kDocumentVerb,  // 10850 to 10875
  kBaseClass,     // the message map, the active view and document
};
CommandRoute RouteOfCommand(UINT command);

// The command hook (CMainFrame::OnCommand): true when the command was handled
// here, false when it goes on to the base class.
bool DispatchCoreCommand(CMainFrame& frame, UINT command, LPARAM lParam);

// Whether the command does something now: its table entry's owner (if it needs
// one) has filled its operation; outside the table, an Address Book command while
// the Address Book's view is open. Other commands answer false.
bool CoreCommandAvailable(UINT command);

// Message 1080 to the Address Book view: wParam the command, lParam the
// conversation or 0; the view answers -1 for a command that is not an Address
// Book command.
inline constexpr UINT WM_ADDRESS_BOOK_COMMAND = 1080;
