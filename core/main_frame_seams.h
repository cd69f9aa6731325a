#pragma once
// The core sits below the window framework and the data layer, yet its message
// boxes need the main frame's window and the frame's own tool window, and
// ShowMessageAndUnlock releases record locks. The higher layers fill these in at
// start-up (the shell's InstallProgramSeams); until then there is no main frame
// and nothing is unlocked.

#include "platform/ui/window_handle.h"

#include <functional>

// The main frame's window, looked up on every call (it may have been destroyed).
// Filled in by the shell.
void SetMainFrameWindowSource(std::function<HWND()> source);
HWND GetMainFrameWindow();
bool IsMainFrameWindowSourceInstalled();

// The modeless tool window the main frame owns (null when none is open). Filled in
// by the tool windows (not built yet).
void SetFrameToolWindowSource(std::function<HWND()> source);
HWND GetFrameToolWindow();

// Releases every record lock of a data file (the record manager's unlock with key
// number -2). Filled in by the data layer.
void SetRecordUnlockSeam(std::function<void(int data_file)> unlock);
void UnlockAllRecordsOfFile(int data_file);
bool IsRecordUnlockSeamInstalled();
