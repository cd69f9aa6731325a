#pragma once
// The run-time shape of the frame's two menus: which items are enabled and
// check-marked, whether the administrator's User ID List item is there, and why an
// item is grayed. The shape is a function of a CommandState snapshot (a menu
// model); RenderMenuModel puts it onto the Qt menu as a pop-up is about to show.

#include "core/text_utilities.h"  // ShortenMenuName
#include "shell/command_permission.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;

inline constexpr uint32_t kUserIdListCommand = 10402;
// An item property: the pop-up's own shaping grayed the item, which the command
// rules then leave grayed.
inline constexpr const char* kGrayedByShapingProperty = "crvGrayedByShaping";
// An item property: the text number that says why the pop-up's own shaping grayed
// the item (no property: the shaping's general reason).
inline constexpr const char* kGrayedReasonProperty = "crvGrayedReason";

struct MenuItemState {
  bool enabled = true;
  bool checked = false;
  RefusalReason reason = RefusalReason::kNone;
  // Nothing runs this command in the active window (reason kNotAvailable).
  bool unavailable = false;
};

struct MenuModel {
  CommandState state;
  // Whether a command does something at all in the active window.
  std::function<bool(uint32_t command)> handled;
  // What the update handler of the command answers now; empty when none answers.
  std::function<std::optional<bool>(uint32_t command)> answer;
  // 10402 belongs on the users pop-up (administrator only).
  bool userIdListShown = false;

  MenuItemState Item(uint32_t command) const;
};

MenuModel BuildMenuModel(const CommandState& state, std::function<bool(uint32_t command)> handled,
                         std::function<std::optional<bool>(uint32_t command)> answer = {});

// Shapes a pop-up and the pop-ups inside it: every item's enabled and checked
// state, and the User ID List item inserted at the top of the users pop-up (the
// first pop-up holding 10402, 10406 or 10410) or removed from it.
void RenderMenuModel(const MenuModel& model, QMenu* popup);

// The text that says why a grayed item is grayed; empty for kNone.
std::string RefusalText(RefusalReason reason);

// Why a grayed item of a shown pop-up is grayed: the pop-up shaping's reason, else
// the command rules' one, else the handler's. Empty for an enabled item.
std::string GrayedItemReason(const MenuModel& model, const QAction* action);
