/*
 * Keeps one process-wide stack of help context numbers and posts the top one to a registered
 * window as a command. The target must be set before contexts are pushed, since setting it empties
 * the stack. Separately, it passes the help file's path and a fixed table of contexts to whatever
 * callbacks the mail layer has supplied.
 */
#include "core/help_context.h"

#include "core/file_paths.h"
#include "platform/ui/window_messages.h"

#include <array>
#include <utility>

namespace {

struct HelpState {
  HWND target;
  std::uint16_t command = 0;
  std::array<std::uint16_t, kHelpContextStackSize> contexts{};
  int count = 0;
};

HelpState& State() {
  static HelpState state;
  return state;
}

MailHelpSeam g_mailHelp;

// The mail layer's dialogs 0 to 5 and their help contexts.
constexpr std::array<std::uint16_t, 6> kMailDialogContexts = {51387, 51392, 51393,
                                                              51391, 51394, 51388};

}  // namespace

void SetHelpTarget(HWND window, std::uint16_t command) {
  HelpState& s = State();
  s.target = window;
  s.command = command;
  s.count = 0;
}

int PushHelpContext(std::uint16_t context) {
  HelpState& s = State();
  // A refused push leaves the stack as it was, so pop only after a push that returned 0; otherwise
  // an outer dialog's context goes.
  if (s.count >= kHelpContextStackSize) return -1;
  s.contexts[static_cast<size_t>(s.count++)] = context;
  return 0;
}

int PopHelpContext() {
  HelpState& s = State();
  if (s.count == 0) return -1;
  --s.count;
  return 0;
}

std::uint16_t TopHelpContext() {
  const HelpState& s = State();
  return s.count ? s.contexts[static_cast<size_t>(s.count - 1)] : 0;
}

void PostHelpCommand() {
  const HelpState& s = State();
  if (!s.target) return;
  PostMessage(s.target, WM_COMMAND, s.command, static_cast<LPARAM>(TopHelpContext()));
}

void SetMailHelpSeam(MailHelpSeam seam) { g_mailHelp = std::move(seam); }

int InitMailHelp(HWND mainWindow) {
  if (g_mailHelp.initHelpSystem)
    g_mailHelp.initHelpSystem(mainWindow, GetProgramFolderPath() + kHelpFileName);
  if (g_mailHelp.setDialogHelpContext) {
    // The table index is the dialog number: dialog 3 gets 51391.
    for (size_t dialog = 0; dialog < kMailDialogContexts.size(); ++dialog)
      g_mailHelp.setDialogHelpContext(static_cast<int>(dialog), kMailDialogContexts[dialog]);
  }
  return 0;
}
