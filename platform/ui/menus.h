#pragma once
// Menus and accelerators from their resources. A menu item's action sends
// WM_COMMAND with the item's id to the menu's target window (code 0, lParam 0); a
// pop-up's items are brought up to date by the target's command routing just
// before it opens (the class library's WM_INITMENUPOPUP handling). An accelerator
// sends WM_COMMAND with code 1.

#include "platform/resources/accelerator_table.h"
#include "platform/resources/menu_template.h"
#include "platform/ui/command_target.h"
#include "platform/ui/messages.h"

#include <functional>

class QAction;
class QMenu;
class QMenuBar;

// Fills the menu bar with the template's pop-ups (items at the top level too).
void BuildMenuBar(QMenuBar* bar, const MenuTemplate& menu, HWND target, CCmdTarget* router = nullptr);
// A pop-up menu of the template's first pop-up (a context menu resource), owned by
// the caller.
QMenu* BuildPopupMenu(const MenuItem& popup, HWND target, CCmdTarget* router = nullptr);
// The action of a command id anywhere in the menu (null when absent).
QAction* FindMenuCommand(QWidget* menuOrBar, UINT id);
bool EnableMenuItem(QWidget* menuOrBar, UINT id, bool enable);
bool CheckMenuItem(QWidget* menuOrBar, UINT id, bool check);
void UpdateMenuCommands(QMenu* menu, CCmdTarget* router);

// Shows a pop-up menu at a screen point and returns the chosen command (0 for
// none); with `sendCommand` the command also goes to `target` as WM_COMMAND. A test
// sink set with SetPopupMenuAnswerSink answers in place of the user.
UINT TrackPopupMenu(QMenu* menu, int x, int y, HWND target, bool sendCommand = true);
using PopupMenuAnswerSink = std::function<UINT(QMenu* menu)>;
PopupMenuAnswerSink SetPopupMenuAnswerSink(PopupMenuAnswerSink sink);

// A key message (WM_KEYDOWN/WM_SYSKEYDOWN for virtual keys, WM_CHAR/WM_SYSCHAR for
// characters) that the table knows becomes WM_COMMAND to `target`; true then.
bool TranslateAccelerator(HWND target, const AcceleratorTable& table, const MSG& message);
