#include "shell/frame_popups.h"

#include "core/collation.h"
#include "core/error_report.h"
#include "core/event_sounds.h"
#include "core/text_store.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/menus.h"
#include "platform/ui/window_messages.h"
#include "shell/frame_menu.h"
#include "shell/frame_toolbars.h"
#include "shell/main_frame.h"
#include "shell/menu_model.h"
#include "shell/smart_tips.h"
#include "toolbars/frame_bars.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QToolButton>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

constexpr int kSaveListFailed = 32772;
constexpr int kRestoreListFailed = 32773;
constexpr uint32_t kPrintCommand = 10041;
constexpr uint32_t kTransferCommand = 10177;
constexpr uint32_t kNewEntryMenu = 373;
constexpr uint32_t kQuickSearchMenu = 489;
constexpr uint32_t kToolbarMenu = 151;
constexpr uint32_t kViewBarItem = 183;
constexpr uint32_t kDummyItem = 34105;
constexpr uint32_t kCustomizeItem = 34104;
// Income/Expense puts out its transactions only past its five summary rows.
constexpr int kIncomeExpenseSummaryRows = 5;
// Lists whose rows the user may mark (and so put out).
constexpr uint32_t kMarkableList = 0x1000;
constexpr size_t kCustomBarNameLimit = 99;

bool Has(uint16_t word, uint16_t bits) { return (word & bits) == bits; }

QAction* AddItem(QMenu* menu, uint32_t command, int text, bool enabled = true) {
  auto* action = new QAction(AnsiToQString(GetText(text)), menu);
  action->setData(QVariant::fromValue(command));
  action->setEnabled(enabled);
  // The command rules run over the menu afterwards and keep this graying.
  if (!enabled) action->setProperty(kGrayedByShapingProperty, true);
  menu->addAction(action);
  return action;
}

// The command rules over a menu about to show: what nothing runs yet, or what the
// user may not do now, is grayed as in the frame's menus.
void ApplyCommandRules(QMenu* menu) {
  RenderMenuModel(BuildMenuModel(CurrentCommandState(), &CMainFrame::HasCommandHandler, &CMainFrame::CommandUpdateAnswer), menu);
}

// The list window of the active view as these menus read it: the Calendar's and
// Income/Expense's lie deeper, the Calendar's monthly views have none.
HWND ActiveListWindow(const CommandState& state) {
  if (state.calendarNoList) return HWND();
  return GetKindListWindow(state.activeWindowKind);
}

// The facts of the active view's list, read with the current item list kept.
// False when the item list could not be saved (reported).
bool ReadActiveList(const CommandState& state, PopupListFacts* facts) {
  const HWND window = ActiveListWindow(state);
  if (!window) return true;
  if (!PushItemList()) {
    ShowMessage(kSaveListFailed, 2);
    return false;
  }
  if (ListWindowData* data = LoadListWindowList(window)) {
    facts->present = true;
    facts->options = data->options;
    for (ItemNode* node = GetFirstItem(); node; node = node->next) ++facts->rowCount;
  }
  if (!PopItemList()) ShowMessage(kRestoreListFailed, 1);
  return true;
}

// Tracks a menu; the chosen item goes to the frame as its command (the items of
// these menus run nothing of their own).
void TrackAndPost(CMainFrame& frame, QMenu* menu, QPoint at) {
  if (const UINT chosen = TrackPopupMenu(menu, at.x(), at.y(), HWND(&frame), false))
    PostMessage(HWND(&frame), WM_COMMAND, chosen, 0);
}

// Shows a menu loaded from the resource module, resolved, at a point. What grays
// and checks its items is `prepare`: the command rules unless another is given.
void TrackResourceMenu(CMainFrame& frame, uint32_t id, QPoint at,
                       const std::function<void(QMenu*)>& prepare = ApplyCommandRules) {
  const ResourceModule* module = GetResourceModule();
  std::unique_ptr<FrameMenu> loaded = module ? FrameMenu::Load(*module, ResourceId(id)) : nullptr;
  QMenu* menu = ResolveMenuToTrack(loaded ? loaded->Submenu(0) : nullptr);
  if (!menu) {
    PlayEventSound(kSoundActionNotAllowed);
    return;
  }
  prepare(menu);
  TrackAndPost(frame, menu, at);
}

// The point under a tool-bar button of the frame: its bottom left corner, or the
// mouse when the button is not shown.
QPoint BelowButton(CMainFrame& frame, uint32_t command) {
  for (QToolButton* button : frame.findChildren<QToolButton*>()) {
    QAction* action = button->defaultAction();
    if (button->isVisible() && action && action->data().toUInt() == command)
      return button->mapToGlobal(button->rect().bottomLeft());
  }
  return QCursor::pos();
}

}  // namespace

PopupOutcome BuildPrintMenu(QMenu* menu, const CommandState& state, const PopupListFacts& list) {
  const int kind = state.activeWindowKind;
  if (!state.activeView) return PopupOutcome::kNotAllowed;
  // The Calendar's monthly views print what they show.
  const bool items = state.calendarNoList || (list.present && list.rowCount > 0);
  const bool alwaysMenu = kind == kKindHotlist || kind == kKindOpportunities || kind == kKindCalendar;
  if (!items && !alwaysMenu) return PopupOutcome::kNotAllowed;
  switch (kind) {
    case kKindAddressBook:
    case kKindContacts:
    case kKindRelatedEntries:
    case kKindHotlist: {
      const bool hotlist = kind == kKindHotlist;
      const bool mayPrint = items && Has(state.rights[0], 0x1);
      if (hotlist) {
        AddItem(menu, 10167, 665, items);
        menu->addSeparator();
      }
      AddItem(menu, 10153, 666, mayPrint);
      AddItem(menu, 10154, 667, mayPrint);
      AddItem(menu, 10155, 668, mayPrint);
      menu->addSeparator();
      if (!hotlist) AddItem(menu, 10157, 669, mayPrint);
      AddItem(menu, 10158, 670, mayPrint);
      AddItem(menu, 10159, 671, mayPrint);
      AddItem(menu, 10160, 672, mayPrint && Has(state.rights[3], 0x1));
      menu->addSeparator();
      AddItem(menu, 10251, 2289, mayPrint);
      if (hotlist) AddItem(menu, 10252, 2290);
      return PopupOutcome::kShow;
    }
    case kKindCalendar:
      AddItem(menu, kPrintCommand, 2293, items);
      AddItem(menu, 10252, 2290);
      return PopupOutcome::kShow;
    case kKindOpportunities: {
      AddItem(menu, kPrintCommand, 2777, items);
      AddItem(menu, 10312, 3781, items);
      static constexpr std::pair<uint32_t, int> kGroups[][2] = {{{10261, 2778}, {10266, 2883}},
                                                                  {{10262, 2779}, {10263, 2880}},
                                                                  {{10264, 2881}, {10265, 2882}},
                                                                  {{10283, 3709}, {10284, 3710}}};
      for (const auto& group : kGroups) {
        menu->addSeparator();
        for (const auto& [command, text] : group) AddItem(menu, command, text);
      }
      return PopupOutcome::kShow;
    }
    default:
      return PopupOutcome::kPrintAtOnce;
  }
}

PopupOutcome BuildTransferMenu(QMenu* menu, const CommandState& state, const PopupListFacts& list) {
  const int kind = state.activeWindowKind;
  const bool calendarWithoutList = kind == kKindCalendar && state.calendarNoList;
  if (!state.activeView || (!list.present && !calendarWithoutList)) return PopupOutcome::kNotAllowed;
  int label = 1406;
  if (kind == kKindCalendar) label = 1409;
  else if (kind == kKindIncomeExpense) label = 1408;
  else if (kind == kKindJournal) label = 1407;
  else if (kind == kKindHotlist) label = 1410;
  const int needed = kind == kKindIncomeExpense ? kIncomeExpenseSummaryRows + 1 : 1;
  const bool puts = calendarWithoutList || ((list.options & kMarkableList) && list.rowCount >= needed);
  AddItem(menu, kTransferCommand, label, puts);
  AddItem(menu, 10178, 1460);
  AddItem(menu, 10179, 1461);
  AddItem(menu, 10180, 1462, Has(state.rights[2], 0x1));
  AddItem(menu, 10181, 1463, !(state.macroRecording || state.macroPlaying || state.macroPaused));
  AddItem(menu, 10182, 1464);
  return PopupOutcome::kShow;
}

void ShapeToolbarMenu(QMenu* menu, bool activeDataWindow, bool folderOpen, std::vector<CustomBarEntry> customBars) {
  if (!menu) return;
  if (!activeDataWindow) EnableMenuItem(menu, kViewBarItem, false);
  QAction* dummy = FindMenuCommand(menu, kDummyItem);
  if (!customBars.empty() && dummy) {
    for (CustomBarEntry& bar : customBars)
      if (bar.name.size() > kCustomBarNameLimit) bar.name.resize(kCustomBarNameLimit);
    std::stable_sort(customBars.begin(), customBars.end(), [](const CustomBarEntry& a, const CustomBarEntry& b) {
      return CollateCompare(a.name.c_str(), b.name.c_str()) < 0;
    });
    auto* separator = new QAction(menu);
    separator->setSeparator(true);
    menu->insertAction(dummy, separator);
    for (const CustomBarEntry& bar : customBars) {
      auto* item = new QAction(AnsiToQString(bar.name), menu);
      item->setData(QVariant::fromValue(bar.id));
      menu->insertAction(dummy, item);
    }
  }
  if (dummy) {
    menu->removeAction(dummy);
    dummy->deleteLater();
  }
  if (!folderOpen) EnableMenuItem(menu, kCustomizeItem, false);
}

QMenu* ResolveMenuToTrack(QMenu* menu) {
  while (menu) {
    const QList<QAction*> items = menu->actions();
    if (items.isEmpty()) return nullptr;
    if (items.size() == 1 && items.front()->menu()) {
      menu = items.front()->menu();
      continue;
    }
    return menu;
  }
  return nullptr;
}

void ShowNewEntryMenu(CMainFrame& frame, QPoint at) { TrackResourceMenu(frame, kNewEntryMenu, at); }

void ShowQuickSearchMenu(CMainFrame& frame, QPoint at) { TrackResourceMenu(frame, kQuickSearchMenu, at); }

void ShowPrintMenu(CMainFrame& frame, QPoint at) {
  const CommandState state = CurrentCommandState();
  PopupListFacts list;
  // A list that cannot be looked at counts as empty.
  ReadActiveList(state, &list);
  QMenu menu;
  switch (BuildPrintMenu(&menu, state, list)) {
    case PopupOutcome::kShow:
      ApplyCommandRules(&menu);
      TrackAndPost(frame, &menu, at);
      break;
    case PopupOutcome::kPrintAtOnce:
      PostMessage(HWND(&frame), WM_COMMAND, kPrintCommand, 0);
      break;
    case PopupOutcome::kNotAllowed:
      PlayEventSound(kSoundActionNotAllowed);
      break;
  }
}

void ShowTransferMenu(CMainFrame& frame, QPoint at) {
  const CommandState state = CurrentCommandState();
  PopupListFacts list;
  if (!ReadActiveList(state, &list)) return;
  QMenu menu;
  if (BuildTransferMenu(&menu, state, list) == PopupOutcome::kShow) {
    ApplyCommandRules(&menu);
    TrackAndPost(frame, &menu, at);
  } else {
    PlayEventSound(kSoundActionNotAllowed);
  }
}

void ShowToolbarMenu(CMainFrame& frame, QPoint at) {
  const CommandState state = CurrentCommandState();
  std::vector<CustomBarEntry> bars;
  if (FrameBars* frameBars = FrameBarsOf(frame))
    for (CCrvToolBar* bar : frameBars->CustomBars())
      if (bar) bars.push_back({bar->GetName(), bar->BarId()});
  // The check marks and graying are the frame's bar handlers' (a bar that is not
  // made yet has none and is grayed), then the menu's own shaping.
  TrackResourceMenu(frame, kToolbarMenu, at, [&](QMenu* menu) {
    UpdateMenuCommands(menu, &frame);
    ShapeToolbarMenu(menu, state.activeView, state.folderOpen, bars);
    FrameBars* frameBars = FrameBarsOf(frame);
    for (QAction* item : menu->actions()) {
      const uint32_t id = item->data().toUInt();
      if (id < kFirstCustomBarId || id >= kFirstCustomBarId + kMaxCustomBars) continue;
      item->setCheckable(true);
      item->setChecked(frameBars && frameBars->IsBarShown(id));
    }
    ShowToolbarSmartTip(frame);
  });
}

void MapFramePopupButtons(CMainFrame& frame) {
  struct Button {
    uint32_t command;
    void (*show)(CMainFrame&, QPoint);
  };
  static constexpr Button kButtons[] = {{33047, &ShowNewEntryMenu},
                                        {33054, &ShowQuickSearchMenu},
                                        {34111, &ShowPrintMenu},
                                        {32798, &ShowTransferMenu}};
  for (const Button& button : kButtons)
    frame.MapCommand(button.command, [&frame, button] {
      // The buttons' own rules say when they may drop their menus at all.
      if (!CommandPermission(button.command, CurrentCommandState()).allowed) {
        PlayEventSound(kSoundActionNotAllowed);
        return;
      }
      button.show(frame, BelowButton(frame, button.command));
    });
}
