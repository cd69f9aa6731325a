#pragma once
// The one way outside programs start: menu items that name a program, the icon
// bar, user tool-bar buttons, the run-program screen and the opening of document
// files. An add-in (a library whose name ends in ".so") is loaded and its entry
// called; a program already running is brought to the front instead of starting
// a second copy; otherwise the program starts, and failing that the desktop opens
// the text.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/window_handle.h"

// Results as the program starter numbers them: 32 and above mean started.
// command: a program (path or name) or an add-in library, quoted or not.
int LaunchProgramOrAddIn(const std::string& command, const std::vector<std::string>& parameters, bool doNotLook,
                         bool startMinimised, bool minimiseMainWindow);

// Whether the text names an add-in: ".so" at its end (any letter case) after at
// least one character of name.
bool IsAddInName(const std::string& command);

// The process of the user's own that runs the program: its executable's file name
// without folder and extension equals the name or the alternative (letter case
// aside). 0 when none.
std::int64_t FindRunningProgram(const std::string& name, const std::string& alternative);

// Brings a window of the process to the front; false where none can be (no X11
// display, no window of it). Tests put their own (null: the desktop's again).
using ProgramWindowRaiser = std::function<bool(std::int64_t process, bool minimised)>;
void SetProgramWindowRaiser(ProgramWindowRaiser raiser);

// The entry an add-in exports, as a C symbol, with the main window as an opaque
// handle; 0 for success.
using AddInEntry = std::int32_t (*)(std::intptr_t mainWindow, std::int32_t folderOpen, const char* userId,
                                    std::int32_t, std::int32_t, std::int32_t, std::int32_t);
inline constexpr const char* kAddInEntryName = "CrvAddInEntry";
