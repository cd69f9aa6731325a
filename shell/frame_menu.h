#pragma once
// Menus of the main frame, built from the resource module's menu templates.
//
// A loaded menu is a QMenu whose actions are the items of the menu bar: each
// top-level pop-up is an action with a submenu, as the submenus of a Windows menu
// bar are. Every item action carries its command number; the frame puts a menu's
// actions into its menu bar and turns a triggered item into WM_COMMAND. The texts
// keep their '&' mnemonics and the accelerator text after a tab, which Qt shows on
// the right as Windows does; the keys themselves act through the accelerator
// tables, never through Qt shortcuts.

#include "platform/resources/menu_template.h"
#include "platform/resources/resource_module.h"

#include <QMenu>
#include <cstdint>
#include <memory>

class QAction;

class FrameMenu {
 public:
  static std::unique_ptr<FrameMenu> FromTemplate(const MenuTemplate& menu);
  // Null when the module has no such menu or its bytes are damaged.
  static std::unique_ptr<FrameMenu> Load(const ResourceModule& module, const ResourceId& id);

  // The menu whose actions are the items of the menu bar.
  QMenu* bar() const { return bar_.get(); }
  // The pop-up at a position of the bar (GetSubMenu); null when there is none.
  QMenu* Submenu(int position) const;

 private:
  FrameMenu() = default;
  std::unique_ptr<QMenu> bar_;
};

// The command number of an item (0 for a pop-up or a separator).
uint32_t CommandOfAction(const QAction* action);
// The first item with the command anywhere below the menu, depth first.
QAction* FindMenuCommand(const QMenu* menu, uint32_t command);
// Enables or grays an item by command (MF_GRAYED or MF_DISABLED in flags gray
// it). The item's previous flags (MF_GRAYED when it was grayed, else 0), or -1
// when the menu has no such item.
int EnableMenuItem(QMenu* menu, uint32_t command, uint32_t flags);
