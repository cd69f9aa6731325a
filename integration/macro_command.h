#pragma once
// The macro commands of the main frame: 10172 starts a recording and stops it
// (the recording stays in the macro memory), 10173 plays the macro in memory,
// 10219 (another program's RunMacro) and 10256 (a user tool-bar button) play the
// visible macro of the name in lParam. A name no visible macro has plays nothing
// and shows nothing. The state shows on the status line's first pane.

#include "platform/ui/window_handle.h"

#include <cstdint>

#include <string>
#include <vector>

class QByteArray;

// The question when a recording stops (dialog 224): store it under *name
// (private or not), keep it in memory only, or discard it. Tests answer it here;
// null asks with the dialog. Returns the previous one.
enum MacroStopAnswer { kMacroStore = 0, kMacroKeep = 1, kMacroDiscard = 2 };
using MacroStopQuestion = int (*)(std::string* name, int* privateWord);
MacroStopQuestion SetMacroStopQuestion(MacroStopQuestion question);

// 1 when the command did its work, 0 otherwise.
int RunMacroCommandOperation(HWND frame, unsigned command, std::intptr_t lParam);
bool MacroRecording();
bool MacroPlaying();
bool MacroInMemory();
// The names of the visible stored macros, in number order.
std::vector<std::string> VisibleMacroNames();
// Ends recording and playing; with freeMemory the macro in memory goes too.
void StopMacroRecorder(bool freeMemory);
// Stores the macro in memory under a name (with its options); true when stored.
bool StoreMacroInMemory(const std::string& name, int privateWord);
// The bytes of the macro in memory (tests).
const QByteArray& MacroMemory();
