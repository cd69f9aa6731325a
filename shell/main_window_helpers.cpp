/*
 * Carries out small checks and reports for the program, with wording taken from the numbered text
 * store and cut to fixed lengths. Errors go to a box without an owner, so they can be shown before
 * a frame exists. The int results differ in sense: 1 from CanCloseConversations lets the program
 * close, while 1 from CheckEngineVersion means it has to end.
 */
#include "shell/main_window_helpers.h"

#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/record_calls.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "platform/resources/menu_template.h"
#include "platform/ui/menus.h"
#include "shell/program_state.h"
#include "shell/shell_seams.h"

#include <QApplication>
#include <string>

QMenu* SecondWindowMenu = nullptr;

namespace {

std::string Cut(std::string text, size_t length) {
  if (text.size() > length) text.resize(length);
  return text;
}

// A system-modal error box on the desktop: no owner.
void ShowSystemError(const std::string& text) {
  MessageBox(HWND(), text, Cut(GetText(405), 39), MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
}

}  // namespace

void EnableWindowMenuItem(uint32_t command, uint32_t flags) {
  // The bits above the low 16 are dropped, so command 0x18001 reaches the menus as 0x8001.
  command &= 0xFFFF;
  flags &= 0xFFFF;
  const bool enable = !(flags & (MF_GRAYED | MF_DISABLED));
  if (WindowMenuHandle) EnableMenuItem(WindowMenuHandle, command, enable);
  if (SecondWindowMenu) EnableMenuItem(SecondWindowMenu, command, enable);
}

int ReportClassRegistrationFailure(const char* windowClass) {
  // The format text is cut before the class name goes in, and the finished message is cut again; a
  // null name prints as empty.
  const std::string text = Cut(FormatText(Cut(GetText(936), 79), windowClass ? windowClass : ""), 79);
  // The box comes before CloseTextStore because its caption is read from the store.
  ShowSystemError(text);
  CloseTextStore();
  CloseErrorFile();
  if (const int status = StopRecordManager()) ReportRecordError(status, 2, 32843);
  return 0;
}

int CanCloseConversations() {
  QWidget* frame = MainFrameWindow.widget();
  if (!frame) return 1;
  for (QWidget* child : frame->findChildren<QWidget*>()) {
    const std::string name = Cut(GetClassName(HWND(child)), 39);
    if (name != "CRVWINServer" && name != "AutomationClass") continue;
    const auto alert = Seams().conversationCloseAlert(HWND(child));
    if (!alert) continue;
    const std::string text = Cut(alert->text, 254);
    if (alert->kind == 1) {
      if (text.empty()) ShowInfoMessage(1930);
      else ShowInfoMessage(1929, text.c_str());
      // The first refusal ends the search, so later conversations are not asked.
      return 0;
    }
    if (alert->kind == 2) {
      const bool ok = text.empty() ? AskOkCancel(1931, 0) : AskOkCancel(1929, 0, text.c_str());
      // OK only moves on to the next child, so the user may be asked several times.
      if (!ok) return 0;
    }
  }
  return 1;
}

int CheckEngineVersion() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int version = Seams().recordManagerVersion();
  QApplication::restoreOverrideCursor();
  if (version >= kMinimumEngineVersion) return 0;
  StopRecordManager();
  if (version == -1002) ShowSystemError(Cut(GetText(3639), 250));
  else if (version != 0) ShowSystemError(Cut(GetText(2752), 250));
  return 1;
}
