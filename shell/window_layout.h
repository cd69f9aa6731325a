#pragma once
// The window layout: where the main window and each kind of data window stood,
// which of them were open, minimised or maximised, which list held the current
// entry, and the look of every kind's list. The whole layout is saved when the
// program closes and before the windows are closed on command; a single kind's
// placement whenever its window closes during the run. The same values, written
// below a favourite workspace's key, make a workspace (prefix not empty).
//
// Registry: user scope of the program key, sub-key prefix + text 906. Each
// placement is a text of eight numbers (text 905): show state, left, top, bottom,
// right, two desktop settings, the coordinate form. The sign of the show state
// says whether the window was open when the value was last decided (positive
// open, negative closed, 0 never open); its absolute value is 5 shown, 2
// minimised, 3 maximised.

#include "core/window_placement.h"

#include <cstdint>
#include <string>

class CMainFrame;
class QWidget;

// Window kinds of the layout besides the data window kinds 0 to 11.
inline constexpr int kLayoutPersonalKind = 98;
inline constexpr int kLayoutSplitKind = 99;

// Show states of a placement.
inline constexpr std::int32_t kPlacementShown = 5;
inline constexpr std::int32_t kPlacementMinimised = 2;
inline constexpr std::int32_t kPlacementMaximised = 3;
inline constexpr std::int32_t kPlacementNormal = 1;

struct PlacementText {
  std::int32_t show = 0;
  std::int32_t left = kPlacementUnset;
  std::int32_t top = kPlacementUnset;
  std::int32_t bottom = kPlacementUnset;
  std::int32_t right = kPlacementUnset;
  std::int32_t setting1 = 0;
  std::int32_t setting2 = 0;
  // 1 relative to the MDI client; 0 (or missing) an older text in screen coordinates.
  std::int32_t form = 1;

  bool RectangleSet() const;
  bool operator==(const PlacementText&) const = default;
};

// Splits at commas; a missing or unreadable field reads as 0.
PlacementText ParsePlacementText(const std::string& text);
std::string ComposePlacementText(const PlacementText& placement);

// The text a kind's value gets from a save. `now` is what the save found (its
// show state and rectangle; ignored when the window is not open), `stored` the
// text stored so far. A whole save of a closed window only marks the stored text
// closed; a minimised or maximised window keeps the rectangle of its last normal
// placement; a single save keeps the sign that the last whole save gave.
std::string ComposeKindPlacement(const std::string& stored, const PlacementText& now, bool open, bool wholeSave);

// The value-name text of a kind's placement (0 for a kind outside the table);
// Contacts and Related Entries share one value.
int LayoutValueText(int kind);

// Whole save (prefix empty: the program's own layout, which then marks itself
// saved so that the windows destroyed afterwards write nothing).
void SaveWindowLayout(CMainFrame& frame, const std::string& prefix = {});
// Single save of one kind, from the closing of its window.
void SaveWindowLayoutOfKind(CMainFrame& frame, int kind);
// Mode 0 restores the main window too; mode 1 leaves it alone.
void RestoreWindowLayout(CMainFrame& frame, int mode, const std::string& prefix = {});
// Command 10225, after the user agreed: every window back to the default
// arrangement, every stored placement and list look forgotten. 0 when cancelled.
int ResetWindowLayout(CMainFrame& frame);
// Command 10293.
void SaveLayoutAndCloseAll(CMainFrame& frame);

// The layout-stored flag (text 918) and the main list kind (text 919) of a layout;
// the program's own layout also finds them where the first store kept them (the
// program key itself).
std::int32_t ReadLayoutNumber(const std::string& prefix, int valueText, std::int32_t fallback);
std::int32_t ReadLayoutZoomed(const std::string& prefix);

// The kind a data frame's window saves under; -1 for a frame that is no kind's.
int LayoutKindOfFrame(CMainFrame& frame, QWidget* child);
// Watches a data frame so that closing it saves its kind's placement.
void WatchDataFrameForLayout(CMainFrame& frame, QWidget* child);

// Fills the command owners of the layout commands (10210, 10225, 10293).
void InstallWindowLayout();
