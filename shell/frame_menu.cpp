/*
 * Turns a parsed menu template into a tree of QMenus under one parentless root. Load finds and
 * parses the resource, then FromTemplate fills the root recursively; command numbers travel in the
 * actions' data, where CommandOfAction reads them back.
 */
#include "shell/frame_menu.h"

#include "platform/codepage/cp1252.h"

#include <QAction>

namespace {

void AddItems(QMenu* menu, const std::vector<MenuItem>& items) {
  for (const MenuItem& item : items) {
    // Either mark makes a separator, and it is tested first, so such an item's text, id and
    // children are dropped.
    if (item.kind == MenuItem::Kind::kSeparator || (item.flags & MF_SEPARATOR)) {
      menu->addSeparator();
      continue;
    }
    const QString text = AnsiToQString(item.text);
    if (item.kind == MenuItem::Kind::kPopup) {
      // The pop-up belongs to its parent menu and dies with it.
      auto* popup = new QMenu(text, menu);
      AddItems(popup, item.items);
      QAction* action = menu->addMenu(popup);
      action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
      continue;
    }
    QAction* action = menu->addAction(text);
    action->setData(static_cast<uint>(item.id));
    action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    if (item.flags & MF_CHECKED) {
      // Must precede setChecked, which Qt ignores on an action that is not checkable.
      action->setCheckable(true);
      action->setChecked(true);
    }
  }
}

}  // namespace

void FrameMenu::DeleteLater::operator()(QMenu* menu) const { menu->deleteLater(); }

std::unique_ptr<FrameMenu> FrameMenu::FromTemplate(const MenuTemplate& menu) {
  std::unique_ptr<FrameMenu> result(new FrameMenu);
  result->bar_.reset(new QMenu);
  AddItems(result->bar_.get(), menu.items);
  return result;
}

std::unique_ptr<FrameMenu> FrameMenu::Load(const ResourceModule& module, const ResourceId& id) {
  const auto bytes = module.Find(RT_MENU, id);
  if (!bytes) return nullptr;
  const auto menu = ParseMenuTemplate(*bytes);
  if (!menu) return nullptr;
  return FromTemplate(*menu);
}

QMenu* FrameMenu::Submenu(int position) const {
  // Separators count as positions: after a pop-up and a separator, the next pop-up is at 2. A
  // plain item's position gives null.
  const QList<QAction*> actions = bar_->actions();
  if (position < 0 || position >= actions.size()) return nullptr;
  return actions[position]->menu();
}

uint32_t CommandOfAction(const QAction* action) {
  if (!action || action->menu() || action->isSeparator()) return 0;
  return action->data().toUInt();
}
