#pragma once
// The menus that drop from the frame's tool-bar buttons instead of running one
// command (New Entry, Quick Search, Print, Transfer) and the tool-bar menu of a
// right click on the bars. The chosen item arrives as an ordinary command, so
// whatever it runs checks the user's rights itself; the greying here only
// reflects them.
//
// Each menu is built in two steps so that tables of states can test it: what the
// menu reads of the program (a CommandState and a few list facts) and the building
// from those facts.

#include "shell/command_permission.h"

#include <QPoint>
#include <cstdint>
#include <string>
#include <vector>

class CMainFrame;
class QMenu;

// What to do with a built menu.
enum class PopupOutcome {
  kShow,         // track the menu
  kPrintAtOnce,  // no menu: command 10041 goes to the main window
  kNotAllowed,   // nothing to offer: the action-not-allowed sound
};

// The active view's list as the Print and Transfer menus see it.
struct PopupListFacts {
  // The view has a list window (the Calendar's monthly views have none).
  bool present = false;
  int rowCount = 0;
  std::uint32_t options = 0;
};

// Print (button 34111): the menu of the active window kind, or printing at once
// for the kinds without one.
PopupOutcome BuildPrintMenu(QMenu* menu, const CommandState& state, const PopupListFacts& list);
// Transfer (button 32798).
PopupOutcome BuildTransferMenu(QMenu* menu, const CommandState& state, const PopupListFacts& list);

// A custom tool bar as the tool-bar menu lists it.
struct CustomBarEntry {
  std::string name;  // Windows-1252
  std::uint32_t id = 0;
};
// Menu 151's first pop-up shaped: "&View" (183) grayed without an active data
// window, the custom bars in the collating order of their names after a separator
// where "(dummy)" stood, "(dummy)" removed, "&Customize..." grayed without a folder.
void ShapeToolbarMenu(QMenu* menu, bool activeDataWindow, bool folderOpen, std::vector<CustomBarEntry> customBars);

// The menu a pop-up resolves to: null when it has no items (nothing is shown),
// the only item's pop-up when that is all it holds (repeatedly), else itself.
QMenu* ResolveMenuToTrack(QMenu* menu);

// The text of the next tool-bar smart tip, advancing the frame's tool-bar cursor.
std::string NextToolbarTip(int* cursor);

// The frame's handlers of buttons 33047, 33054, 34111 and 32798; at shows the
// menu's top left corner in screen coordinates.
void ShowNewEntryMenu(CMainFrame& frame, QPoint at);
void ShowQuickSearchMenu(CMainFrame& frame, QPoint at);
void ShowPrintMenu(CMainFrame& frame, QPoint at);
void ShowTransferMenu(CMainFrame& frame, QPoint at);
// The tool-bar menu at a point of the screen.
void ShowToolbarMenu(CMainFrame& frame, QPoint at);

// Maps the four buttons onto the frame: each drops its menu under the button.
void MapFramePopupButtons(CMainFrame& frame);
