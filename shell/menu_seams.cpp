/*
 * Shapes a frame pop-up as it opens and keeps the status line in step while the user moves through
 * it. InstallMenuSeams puts ShapeFramePopup into the shell's updateMenu seam. Each call pauses the
 * animations, takes a model of the current command state, runs the optional submenu shaper,
 * renders the model and connects the prompt handlers. Hovering then shows prompts, and hiding the
 * top-level pop-up resumes the animations and restores the default text.
 */
#include "shell/menu_seams.h"

#include "core/text_store.h"
#include "framework/framework_seams.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/menus.h"
#include "shell/command_owners.h"
#include "shell/frame_menu.h"
#include "shell/main_app.h"
#include "shell/main_frame.h"
#include "shell/menu_model.h"
#include "shell/menu_prompts.h"
#include "shell/shell_seams.h"
#include "shell/user_menu_entries.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>

namespace {

constexpr uint32_t kSendMailCommand = 10299;
const char* const kPromptConnectedProperty = "crvPromptConnected";

const MenuPromptTable& PromptTable() {
  static const MenuPromptTable table;
  return table;
}

// Grayed items can be highlighted, as on Windows, so that their prompts (which say
// why they are grayed) show; choosing one still does nothing.
class GrayedItemsHighlightStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_Menu_AllowActiveAndDisabled) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// One style serves every pop-up, as QWidget::setStyle takes no ownership. The QPointer turns null
// if the style is destroyed, and the next call makes another. It is built from the application
// style's name because a QProxyStyle given the style object itself would take ownership of it.
QStyle* MenuStyle() {
  static QPointer<QStyle> style;
  if (!style) style = new GrayedItemsHighlightStyle(QApplication::style()->name());
  return style;
}

CMainFrame* Frame() { return TheApp ? TheApp->Frame() : nullptr; }

MenuModel CurrentMenuModel() {
  return BuildMenuModel(CurrentCommandState(), &CMainFrame::HasCommandHandler, &CMainFrame::CommandUpdateAnswer);
}

// The position of a pop-up in one of the two frame menus, and which menu.
bool TopLevelPosition(const QMenu* popup, bool* dataWindowMenu, int* position, int* barItems) {
  if (!TheApp) return false;
  for (const bool data : {true, false}) {
    const QMenu* bar = data ? TheApp->ClientListMenu() : TheApp->InitMenu();
    if (!bar) continue;
    const QList<QAction*> items = bar->actions();
    // Separators count as positions too, since actions() lists them. The outputs are written only
    // on a match.
    for (int i = 0; i < items.size(); ++i)
      if (items[i]->menu() == popup) {
        *dataWindowMenu = data;
        *position = i;
        *barItems = static_cast<int>(items.size());
        return true;
      }
  }
  return false;
}

void ShowPrompt(const std::string& text) {
  if (CMainFrame* frame = Frame()) frame->SetStatusPaneText(0, text);
}

void ShowSubmenuPrompt(const QMenu* popup) {
  bool data = false;
  int position = -1, count = 0;
  const int text = TopLevelPosition(popup, &data, &position, &count) ? SubmenuPromptText(data, position, count) : 0;
  // A nested submenu gives 0, and the empty text then clears the prompt of the item highlighted
  // before it.
  ShowPrompt(text ? GetText(text) : "");
}

// A grayed item says why after its prompt.
void ShowItemPrompt(QAction* action) {
  if (!action || action->isSeparator()) return;
  if (QMenu* sub = action->menu()) {
    ShowSubmenuPrompt(sub);
    return;
  }
  const uint32_t command = CommandOfAction(action);
  if (command == 0) return;
  std::string prompt = CommandPrompt(PromptTable(), command, DefaultMenuPromptSources());
  if (!action->isEnabled()) {
    // The model is built afresh here, so the reason follows the command state at the moment of
    // hovering, not at the time the pop-up opened.
    const std::string why = GrayedItemReason(CurrentMenuModel(), action);
    if (!why.empty()) prompt = prompt.empty() ? why : prompt + "  " + why;
  }
  ShowPrompt(prompt);
}

void ConnectPrompts(QMenu* popup, bool topLevel) {
  // ShapeFramePopup comes here at every opening; without this mark each opening would add another
  // set of connections.
  if (popup->property(kPromptConnectedProperty).toBool()) return;
  popup->setProperty(kPromptConnectedProperty, true);
  popup->setStyle(MenuStyle());
  QObject::connect(popup, &QMenu::hovered, popup, [](QAction* action) { ShowItemPrompt(action); });
  // Only the top-level pop-up ends the pause: when a nested one closes, the menu may still be
  // open.
  if (topLevel)
    QObject::connect(popup, &QMenu::aboutToHide, popup, [] {
      Seams().pauseAnimations(false);
      if (CMainFrame* frame = Frame()) frame->ShowDefaultStatusText();
    });
  for (QAction* action : popup->actions())
    if (QMenu* sub = action->menu()) ConnectPrompts(sub, false);
}

DataWindowSubmenuShaper& SubmenuShaper() {
  static DataWindowSubmenuShaper shaper;
  return shaper;
}

constexpr int kSubmenuLabelLimit = 39;

void ShapeFramePopup(QMenu* popup) {
  if (!popup) return;
  // The logo bar's and status line's animations rest while a menu is open.
  Seams().pauseAnimations(true);
  const MenuModel model = CurrentMenuModel();
  bool data = false;
  int position = -1, count = 0;
  // The shaper must run before RenderMenuModel, which leaves the items it marked as grayed by
  // shaping alone. Both get the same state snapshot. Pop-ups of the start menu, and any pop-up
  // while no view is active, skip this step.
  if (SubmenuShaper() && model.state.activeView && TopLevelPosition(popup, &data, &position, &count) && data)
    SubmenuShaper()(popup, QStringToAnsi(popup->title()).substr(0, kSubmenuLabelLimit), model.state);
  RenderMenuModel(model, popup);
  ConnectPrompts(popup, true);
  ShowSubmenuPrompt(popup);
}

}  // namespace

void UpdateMailMenuItem(QMenu* dataWindowMenu) {
  const FrameworkSeams& framework = GetFrameworkSeams();
  // A seam nobody has filled counts as no mail system, so the item is grayed.
  const bool installed = framework.mailSystemsInstalled && framework.mailSystemsInstalled();
  if (QAction* item = FindMenuCommand(dataWindowMenu, kSendMailCommand)) item->setEnabled(installed);
}

// An empty function switches the extra shaping off, as ShapeFramePopup tests it before each call.
void SetDataWindowSubmenuShaper(DataWindowSubmenuShaper shaper) { SubmenuShaper() = std::move(shaper); }

const DataWindowSubmenuShaper& GetDataWindowSubmenuShaper() { return SubmenuShaper(); }

void InstallMenuSeams() {
  ShellSeams& seams = Seams();
  seams.updateMenu = ShapeFramePopup;
  // The dispatcher runs the user entries through their owner's slot.
  SetCommandOwner(CommandOwner::kUserMenuEntry, [](HWND, UINT command, LPARAM) {
    RunUserMenuEntry(command);
    return 1;
  });
}

bool IsMenuShapingInstalled() {
  // target() finds the function only under its exact stored type, so updateMenu must hold the
  // plain function pointer; wrapped in a lambda it would count as not installed.
  auto* shape = Seams().updateMenu.target<void (*)(QMenu*)>();
  return shape && *shape == &ShapeFramePopup;
}
