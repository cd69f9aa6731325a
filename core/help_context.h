#pragma once
// Help: the stack of help contexts through which F1 opens the topic of whatever
// dialog is active, and the hand-over of the help file to the mail layer.
//
// Dialogs push their context when they are activated and pop it when they are
// deactivated; F1 (the common field hook, the core's dialog procedures) calls
// PostHelpCommand, which asks the help target for the context on top.

#include "platform/ui/window_handle.h"

#include <cstdint>
#include <functional>
#include <string>

inline constexpr int kHelpContextStackSize = 24;
inline constexpr const char* kHelpFileName = "CRVWIN.HLP";

// Where help requests go (set once by the main frame); empties the stack.
void SetHelpTarget(HWND window, std::uint16_t command);
// 0, or -1 when kHelpContextStackSize contexts are stacked (the context is dropped).
int PushHelpContext(std::uint16_t context);
// 0, or -1 when the stack is empty.
int PopHelpContext();
// The context on top, 0 when the stack is empty.
std::uint16_t TopHelpContext();
// Posts WM_COMMAND to the help target: the command id in wParam, the context on
// top of the stack (0 when empty) in lParam. Nothing without a target.
void PostHelpCommand();

// The mail layer's help set-up, filled in by the mail subsystem; until then
// InitMailHelp hands nothing over.
struct MailHelpSeam {
  std::function<void(HWND mainWindow, const std::string& helpFile)> initHelpSystem;
  std::function<void(int dialog, std::uint16_t context)> setDialogHelpContext;
};
void SetMailHelpSeam(MailHelpSeam seam);

// Gives the mail layer the help file CRVWIN.HLP of the program folder with the main
// window, then the help contexts of its six dialogs. Called when the main frame is
// created and again when the mail settings change. Returns 0.
int InitMailHelp(HWND mainWindow);
