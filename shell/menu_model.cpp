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

// Commands of the parts of the program not built yet, by the text naming the part.
struct PendingCommands {
  uint32_t first, last;
  int text;
};
constexpr PendingCommands kPendingCommands[] = {
    // Documents and the objects put into notes.
    {10242, 10242, 36960}, {10253, 10253, 36960}, {10304, 10304, 36960}, {10319, 10319, 36960},
    // The document editor's letters, faxes and documents.
    {10213, 10213, 36979}, {33227, 33227, 36979}, {33314, 33315, 36979},
    // Links, greyed while no open document is linked to a file.
    {10317, 10317, 36978},
    // Printing documents needs the documents' chooser.
    {10153, 10153, 36960},
    // The Hotlist and the Calendar, with the task list and the date chooser.
    {10150, 10152, 36961}, {10185, 10185, 36961}, {10243, 10244, 36961},
    {33149, 33149, 36961}, {33230, 33231, 36961}, {33378, 33378, 36961},
    // The Calendar's weekly and month views.
    {33147, 33148, 36990}, {33156, 33156, 36990},
    // E-mail.
    {10299, 10299, 36962}, {10415, 10417, 36962}, {33406, 33500, 36962}, {34617, 34617, 36962},
    // Opportunities.
    {10257, 10258, 36963}, {10261, 10288, 36963}, {10312, 10312, 36963}, {10401, 10401, 36963},
    {33341, 33361, 36963},
    // Reports and print-outs.
    {10041, 10041, 36964}, {10154, 10160, 36964}, {10167, 10167, 36964}, {10251, 10252, 36964},
    {10402, 10402, 36964}, {10406, 10406, 36964}, {10410, 10410, 36964}, {10425, 10425, 36964},
    {33311, 33312, 36964},
    // Income/Expense.
    {33206, 33206, 36965}, {33244, 33244, 36965},
    // The phone dialer and the activity timer.
    {10166, 10166, 36966}, {10231, 10231, 36966}, {10335, 10335, 36966},
    // Transfer.
    {10177, 10182, 36967},
    // The company library.
    {10423, 10423, 36968}, {10427, 10427, 36968},
    // Maps.
    {10403, 10403, 36969},
    // Import and export.
    {10042, 10043, 36967},
    // Keystroke macros.
    {10172, 10173, 36970}, {10219, 10219, 36970}, {10256, 10256, 36970}, {33256, 33256, 36970},
    // The set-up of user-defined fields.
    {10055, 10055, 36971},
    // Wizards and outside programs.
    {10175, 10175, 36972}, {10336, 10336, 36972}, {10414, 10414, 36972},
    // Customising the tool bars.
    {10146, 10146, 36973},
    // Copying entries to other programs.
    {10170, 10170, 36974},
    // Relating marked entries and the properties of a relation.
    {10426, 10426, 36975}, {10409, 10409, 36977},
    // The call list of the Hotlist.
    {10211, 10211, 36961},
};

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

void ShapeUsersPopup(const MenuModel& model, QMenu* popup) {
  QMenu* users = FindUsersPopup(popup);
  if (!users) return;
  QAction* item = FindCommand(users, kUserIdListCommand);
  if (item && !model.userIdListShown) {
    users->removeAction(item);
    item->deleteLater();
  } else if (!item && model.userIdListShown) {
    QAction* first = users->actions().isEmpty() ? nullptr : users->actions().first();
    item = new QAction(QString::fromLatin1(kUserIdListLabel), users);
    item->setData(QVariant::fromValue(kUserIdListCommand));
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
      if (!text.isEmpty()) action->setText(tab < 0 ? text : text + shown.mid(tab));
    }
  }
}

}  // namespace

MenuItemState MenuModel::Item(uint32_t command) const {
  MenuItemState item;
  const CommandVerdict verdict = CommandPermission(command, state);
  item.checked = verdict.checked;
  if (!verdict.allowed) {
    item.enabled = false;
    item.reason = verdict.reason;
  } else if (handled && !handled(command)) {
    item.enabled = false;
    item.unavailable = true;
    item.reason = RefusalReason::kNotAvailable;
  }
  return item;
}

MenuModel BuildMenuModel(const CommandState& state, std::function<bool(uint32_t command)> handled) {
  MenuModel model;
  model.state = state;
  model.handled = std::move(handled);
  model.userIdListShown = state.administrator;
  return model;
}

void RenderMenuModel(const MenuModel& model, QMenu* popup) {
  if (!popup) return;
  ShapeUsersPopup(model, popup);
  ShapeItems(model, popup);
}

int PendingSubsystemText(uint32_t command) {
  for (const PendingCommands& range : kPendingCommands)
    if (command >= range.first && command <= range.last) return range.text;
  return 0;
}

std::string GrayedItemReason(const MenuModel& model, const QAction* action) {
  if (!action || action->isEnabled()) return {};
  const uint32_t command = CommandOfAction(action);
  const MenuItemState item = model.Item(command);
  if (item.reason == RefusalReason::kNone || action->property(kGrayedByShapingProperty).toBool()) {
    const QVariant own = action->property(kGrayedReasonProperty);
    if (own.isValid()) return GetText(own.toInt());
    if (item.reason == RefusalReason::kNone) return GetText(kShapingReasonText);
  }
  if (item.reason == RefusalReason::kNotAvailable)
    if (const int text = PendingSubsystemText(command)) return GetText(text);
  return RefusalText(item.reason);
}

std::string RefusalText(RefusalReason reason) {
  if (reason == RefusalReason::kNone) return {};
  return GetText(kFirstRefusalText + static_cast<int>(reason) - static_cast<int>(RefusalReason::kNoFolder));
}
