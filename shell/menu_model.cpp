/*
 * Turns the state of the commands into enabled, grayed and checked menu items, and explains a
 * grayed one. BuildMenuModel packs the state with two optional callbacks, RenderMenuModel walks
 * the pop-up and asks MenuModel::Item about its commands, and GrayedItemReason asks Item again, so
 * reason and graying agree while the same model is used. An item marked as grayed by earlier
 * shaping stays gray even when the rules would allow it.
 */
#include "shell/menu_model.h"

#include "core/text_store.h"
#include "core/text_utilities.h"
#include "platform/codepage/cp1252.h"
#include "shell/frame_menu.h"

#include <QAction>
#include <QMenu>
#include <QVariant>
#include <vector>

namespace {

constexpr uint32_t kUsersPopupCommands[] = {kUserIdListCommand, 10406, 10410};
// The only item these rules check-mark: the Address Book in the split window.
constexpr uint32_t kSplitModeCommand = 10320;
constexpr uint32_t kRecordMacroMenuCommand = 10172;
constexpr const char* kUserIdListLabel = "User &ID List...";
// Texts of the reasons, in RefusalReason order from kNoFolder.
constexpr int kFirstRefusalText = 29901;
// The reason of an item the pop-up shaping grayed without naming its own.
constexpr int kShapingReasonText = 29911;

// Looks at this level only and does not enter submenus; null when the command is not there.
QAction* FindCommand(QMenu* popup, uint32_t command) {
  for (QAction* action : popup->actions())
    if (CommandOfAction(action) == command) return action;
  return nullptr;
}

// The users pop-up: the first pop-up, searched depth first, that holds one of its
// commands.
QMenu* FindUsersPopup(QMenu* popup) {
  for (QAction* action : popup->actions()) {
    QMenu* sub = action->menu();
    if (!sub) continue;
    for (const uint32_t command : kUsersPopupCommands)
      if (FindCommand(sub, command)) return sub;
    if (QMenu* inner = FindUsersPopup(sub)) return inner;
  }
  return nullptr;
}

// Can run repeatedly on the same menu: the item is added only when missing and removed only when
// present.
void ShapeUsersPopup(const MenuModel& model, QMenu* popup) {
  QMenu* users = FindUsersPopup(popup);
  if (!users) return;
  QAction* item = FindCommand(users, kUserIdListCommand);
  if (item && !model.userIdListShown) {
    users->removeAction(item);
    // Deletion waits for the event loop, so code still handling this action keeps a valid object.
    item->deleteLater();
  } else if (!item && model.userIdListShown) {
    QAction* first = users->actions().isEmpty() ? nullptr : users->actions().first();
    item = new QAction(QString::fromLatin1(kUserIdListLabel), users);
    item->setData(QVariant::fromValue(kUserIdListCommand));
    // With a null first action, for an empty menu, insertAction appends.
    users->insertAction(first, item);
  }
}

void ShapeItems(const MenuModel& model, QMenu* popup) {
  for (QAction* action : popup->actions()) {
    if (QMenu* sub = action->menu()) {
      ShapeItems(model, sub);
      continue;
    }
    const uint32_t command = CommandOfAction(action);
    // Items without a command, such as separators, keep their state.
    if (command == 0) continue;
    const MenuItemState item = model.Item(command);
    action->setEnabled(item.enabled && !action->property(kGrayedByShapingProperty).toBool());
    if (command == kSplitModeCommand) {
      action->setCheckable(true);
      action->setChecked(item.checked);
    }
    if (command == kRecordMacroMenuCommand) {
      // The record command is the stop while a recording runs; a shortcut after
      // the tab stays.
      const QString shown = action->text();
      const qsizetype tab = shown.indexOf('\t');
      const QString text = AnsiToQString(GetText(model.state.macroRecording ? 1069 : 1068));
      // The tail is copied from the tab on, so "Old\tF9" becomes the new text followed by "\tF9".
      // An empty stored text leaves the item unchanged.
      if (!text.isEmpty()) action->setText(tab < 0 ? text : text + shown.mid(tab));
    }
  }
}

}  // namespace

MenuItemState MenuModel::Item(uint32_t command) const {
  MenuItemState item;
  // The tests run in a fixed order and the first refusal gives the reason: permission, then a
  // handler, then the current answer. The check mark is independent, so a grayed item can still be
  // checked.
  const CommandVerdict verdict = CommandPermission(command, state);
  item.checked = verdict.checked;
  if (!verdict.allowed) {
    item.enabled = false;
    item.reason = verdict.reason;
  } else if (handled && !handled(command)) {
    item.enabled = false;
    item.unavailable = true;
    // Only a definite false grays the item; an answer without a value leaves it enabled.
    item.reason = RefusalReason::kNotAvailable;
  } else if (answer && answer(command) == false) {
    item.enabled = false;
    item.reason = RefusalReason::kNotNow;
  }
  return item;
}

MenuModel BuildMenuModel(const CommandState& state, std::function<bool(uint32_t command)> handled,
                         std::function<std::optional<bool>(uint32_t command)> answer) {
  MenuModel model;
  model.state = state;
  model.handled = std::move(handled);
  model.answer = std::move(answer);
  model.userIdListShown = state.administrator;
  return model;
}

void RenderMenuModel(const MenuModel& model, QMenu* popup) {
  if (!popup) return;
  // This comes first so that a newly inserted item is also enabled or grayed by ShapeItems.
  ShapeUsersPopup(model, popup);
  ShapeItems(model, popup);
}

std::string GrayedItemReason(const MenuModel& model, const QAction* action) {
  if (!action || action->isEnabled()) return {};
  const uint32_t command = CommandOfAction(action);
  const MenuItemState item = model.Item(command);
  // For an item grayed by shaping, its own text comes first, then the reason from the rules, and
  // the general text only when the rules have none.
  if (item.reason == RefusalReason::kNone || action->property(kGrayedByShapingProperty).toBool()) {
    const QVariant own = action->property(kGrayedReasonProperty);
    if (own.isValid()) return GetText(own.toInt());
    if (item.reason == RefusalReason::kNone) return GetText(kShapingReasonText);
  }
  return RefusalText(item.reason);
}

std::string RefusalText(RefusalReason reason) {
  if (reason == RefusalReason::kNone) return {};
  // The texts follow the enum order, so kNoFolder gives 29901 and the next reason 29902; a
  // reordered enum would show wrong texts.
  return GetText(kFirstRefusalText + static_cast<int>(reason) - static_cast<int>(RefusalReason::kNoFolder));
}
