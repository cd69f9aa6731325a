#include "shell/frame_tip_bars.h"

#include "addressbook/entry/entry_field_values.h"
#include "core/collation.h"
#include "core/text_store.h"
#include "framework/base_view.h"
#include "framework/data_window_operations.h"
#include "framework/framework_seams.h"
#include "framework/window_table.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/window_messages.h"
#include "shell/command_dispatcher.h"
#include "shell/command_permission.h"
#include "shell/frame_commands.h"
#include "shell/frame_toolbars.h"
#include "shell/main_app.h"
#include "shell/main_frame.h"
#include "shell/shell_seams.h"
#include "shell/smart_tips.h"
#include "toolbars/frame_bars.h"
#include "toolbars/list_font_commands.h"
#include "toolbars/user_bar.h"

#include <QMdiArea>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace {

constexpr uint16_t kNotesAddRight = 0x2;
constexpr UINT kRunMacroByName = 10256;
constexpr int kNoMacroPlayerText = 38000;
constexpr unsigned kEveryEntryType = kAppliesCompany | kAppliesIndividual | kAppliesContact;
// The names and fonts of these bars, and the prompts of their buttons.
constexpr int kBarTexts[] = {34216, 34240, 34498, 34371};
constexpr unsigned kBarCommands[] = {32794, 34146, 34147, 33314, 33315, 33403, 33311, 33312,
                                     32811, 32810, 33046, 32807, 32808, 32809};

CMainFrame* RunningFrame() { return TheApp ? TheApp->Frame() : nullptr; }

MainToolBar* TipBarOf(CMainFrame* frame) {
  FrameBars* bars = frame ? FrameBarsOf(*frame) : nullptr;
  return bars ? bars->SmartTipBar() : nullptr;
}

void WireSmartTipBar(CMainFrame& frame, MainToolBar& bar) {
  bar.showNextFrameTip = [](int kind) { ShowNextSmartTip(kind, true); };
  QPointer<MainToolBar> guardedBar(&bar);
  bar.showNextViewTip = [guardedBar] {
    auto* view = dynamic_cast<CBaseView*>(GetActiveView().widget());
    if (!view || !guardedBar) return false;
    const int shown = guardedBar->TipsShown();
    view->ShowNextTip(1);
    // A view without tip texts of its own shows nothing: the click then brings
    // a general tip rather than nothing at all.
    return guardedBar && guardedBar->TipsShown() != shown;
  };
  QPointer<CMainFrame> guarded(&frame);
  bar.focusMainWindow = [guarded] {
    if (guarded) guarded->setFocus();
  };
}

void WireActionBar(CMainFrame& frame, FrameToolBar& bar) {
  bar.activeViewKind = [] { return GetActiveViewKind(); };
  bar.mailSystemsInstalled = [] {
    const auto& installed = GetFrameworkSeams().mailSystemsInstalled;
    return installed && installed();
  };
  bar.userMayAddNotes = [] { return (CurrentCommandState().rights[3] & kNotesAddRight) != 0; };
  QPointer<CMainFrame> guarded(&frame);
  bar.sendCommand = [guarded](unsigned command) {
    if (guarded) ::SendMessage(HWND(guarded.data()), WM_COMMAND, static_cast<WPARAM>(command), 0);
  };
}

FormatBar* FormattingBarOf(CMainFrame* frame) {
  FrameBars* bars = frame ? FrameBarsOf(*frame) : nullptr;
  return bars ? bars->FormattingBar() : nullptr;
}

// The Formatting bar works on the active data window: it follows each window
// that becomes active, once the window's view has entered the window table.
void WireFormattingBar(CMainFrame& frame, FormatBar& bar) {
  QPointer<CMainFrame> guardedFrame(&frame);
  bar.chooseColours = [guardedFrame] {
    if (guardedFrame) ChooseListColors(HWND(guardedFrame.data()), false);
  };
  bar.focusActiveView = [] {
    if (QWidget* view = GetActiveView().widget()) view->setFocus();
  };
  QPointer<FormatBar> guarded(&bar);
  QObject::connect(frame.MDIGetClient(), &QMdiArea::subWindowActivated, &bar, [guarded] {
    QTimer::singleShot(0, [guarded] {
      if (!guarded) return;
      // The window's slot names its kind: the Calendar's monthly views, which have
      // no list, format the Calendar's own appearance.
      guarded->AttachTarget(GetActiveView() ? GetActiveWindowKind() : -1);
      guarded->UpdateFromTarget();
    });
  });
}

// The texts of these bars join the ones the frame's bars already name.
void AddBarTexts() {
  ToolbarSeams& seams = GetToolbarSeams();
  auto text = seams.text;
  seams.text = [text](int number) {
    if (number == kFirstHintText) return SmartTipText(number);
    if (std::find(std::begin(kBarTexts), std::end(kBarTexts), number) != std::end(kBarTexts)) {
      const char* found = GetText(number);
      return std::string(found ? found : "");
    }
    return text ? text(number) : std::string();
  };
  auto commandText = seams.commandText;
  seams.commandText = [commandText](unsigned command) {
    if (std::find(std::begin(kBarCommands), std::end(kBarCommands), command) != std::end(kBarCommands)) {
      const char* found = GetText(static_cast<int>(command));
      return std::string(found ? found : "");
    }
    return commandText ? commandText(command) : std::string();
  };
}

// What the user bars' field-value and macro buttons need of the program.
void WireUserBarButtons() {
  UserBarSeams& seams = GetUserBarSeams();
  seams.currentFieldValue = [](const std::string& field, std::string& value) {
    return CurrentEntryFieldValue(field, value);
  };
  seams.runMacro = [](const std::string& name) {
    CMainFrame* frame = RunningFrame();
    if (!frame) return false;
    // The macro command's own rules and guards decide, as from the menu.
    if (const auto& allowed = GetToolbarSeams().commandAllowed; allowed && allowed(kRunMacroByName) == 0) return false;
    return RunMacroCommand(*frame, kRunMacroByName, reinterpret_cast<LPARAM>(name.c_str())) == 1;
  };
  seams.unavailableReason = [](int type) {
    if (type == kButtonMacro && !CoreCommandAvailable(kRunMacroByName)) return std::string(GetText(kNoMacroPlayerText));
    return std::string();
  };
}

}  // namespace

int CurrentEntryFieldValue(const std::string& field, std::string& value) {
  value.clear();
  std::string id;
  int contact = 0;
  if (!DefaultSelectedEntry(&id, &contact)) return 0;
  // Only the definitions the user may see are read, each with its value or an
  // empty row.
  EditorFieldValues values;
  if (LoadEntryFieldValues(id.c_str(), static_cast<uint16_t>(contact), kEveryEntryType, false, true, &values) != 0)
    return -2;
  for (const EditorFieldValue& entry : values) {
    if (CollateCompare(entry.name.c_str(), field.c_str()) != 0) continue;
    if (!entry.stored) return -3;
    if (entry.type == kTextValue) value = entry.text;
    return 1;
  }
  return -2;
}

std::string SmartTipText(int number) {
  // Looked up quietly: a tip the program has no text for shows nothing, where
  // the message file's look-up would stop the user with an error box.
  for (const ResourceModule* module : {GetResourceModule(), GetStringModule()})
    if (const auto text = module ? module->FindString(static_cast<unsigned>(number)) : std::nullopt)
      return std::string(*text);
  return {};
}

void InstallFrameTipBars() {
  AddBarTexts();
  WireUserBarButtons();
  GetFrameworkSeams().formatBarCommand = [](int command) {
    if (FormatBar* bar = FormattingBarOf(RunningFrame())) bar->OnFormatCommand(static_cast<unsigned>(command));
  };
  GetFrameworkSeams().showTip = [](int text, int flag, int kind) {
    if (MainToolBar* bar = TipBarOf(RunningFrame())) bar->SetTipText(SmartTipText(text), flag != 0, kind);
  };
  auto createBars = Seams().createBars;
  Seams().createBars = [createBars](CMainFrame& frame) {
    if (createBars && !createBars(frame)) return false;
    FrameBars* bars = FrameBarsOf(frame);
    if (!bars) return true;
    if (MainToolBar* tips = bars->SmartTipBar()) WireSmartTipBar(frame, *tips);
    if (FrameToolBar* action = bars->ActionBar()) WireActionBar(frame, *action);
    if (FormatBar* format = bars->FormattingBar()) WireFormattingBar(frame, *format);
    return true;
  };
}
