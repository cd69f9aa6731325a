#pragma once
// Menus of the main frame, built from the resource module's menu templates. They
// are loaded before the frame exists and swapped in and out of its menu bar, so
// each is an object of its own (what a menu handle is) rather than the bar's.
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
  // A menu can go while one of its items is being triggered (File > Exit destroys
  // the frame and its menus from inside the item's signal): Qt still touches the
  // menu after the handler returns, so it is deleted once control is back in the
  // event loop.
  struct DeleteLater {
    void operator()(QMenu* menu) const;
  };
  std::unique_ptr<QMenu, DeleteLater> bar_;
};

// The command number of an item (0 for a pop-up or a separator). Items keep it as
// their action's data, where the window layer's menu operations (FindMenuCommand,
// EnableMenuItem, UpdateMenuCommands of platform/ui/menus.h) find it.
uint32_t CommandOfAction(const QAction* action);
