#pragma once
// Small screens of the core: starting another program by its command line, the
// information box, and the stamp that numbers a new database.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/window_handle.h"

inline constexpr int kRunProgramScreen = 249;
inline constexpr int kInfoBoxScreen = 345;
inline constexpr int kProgramNotStartedMessage = 1105;

// With a command line (a menu's program item) the program is started at once
// with every option off; without one screen 249 asks for it. The launcher's
// result when a start was tried (32 or more: started; below that message 1105
// names the command line), else the screen's result: 0 after Cancel, 1 after OK
// with an empty command line; 1 for a given empty command line; 0 when the screen
// cannot be made.
int RunProgramDialog(HWND owner, const char* commandLine);

// The program's launcher, which the automation library above fills: it starts an
// add-in or a program, or brings a running copy of the program to the front
// unless a new copy is asked for. Unfilled, the command line simply starts.
using RunProgramLauncher =
    std::function<int(const std::string& commandLine, bool newInstance, bool startMinimised)>;
void SetRunProgramLauncher(RunProgramLauncher launcher);
const RunProgramLauncher& GetRunProgramLauncher();

// Screen 345 over the main window. Its result, 0 when it cannot be made.
int RunInfoBox(HWND owner);

// Stores a new unique time stamp in *value. 1.
int FormatClockValue(std::uint32_t* value);
