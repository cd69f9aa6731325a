#pragma once
// The macro commands of the main frame: 10172 starts a recording and stops it
// (the recording stays in the macro memory), 10173 plays the macro in memory,
// 10219 (another program's RunMacro) and 10256 (a user tool-bar button) play the
// visible macro of the name in lParam. A name no visible macro has plays nothing
// and shows nothing. The state shows on the status line's first pane.
//
// The user's Pause key: while a macro plays it pauses the macro ("Macro paused")
// and goes on with it; while a recording runs it interrupts it with the question
// below, and while a recording waits by the user's choice it records again.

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

// The question when the user interrupts a recording (dialog 224 in its interrupt
// form): store it and stop, resume recording, discard it, or let it wait
// ("Macro recording interrupted") noting nothing until the Pause key resumes it.
// Tests answer it here; null asks with the dialog; nobody at the screen resumes.
enum MacroInterruptAnswer { kMacroStoreAndStop = 0, kMacroResume = 1, kMacroDiscardAndStop = 2, kMacroWait = 3 };
MacroStopQuestion SetMacroInterruptQuestion(MacroStopQuestion question);
// What the user's Pause key does (the recorder calls it; tests too).
void MacroPauseKey();
// The user paused the playing macro or let the recording wait.
bool MacroPausedByUser();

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
