#pragma once
// The main frame's own command handlers, command states and private messages:
// undo-search, deleting an entry, the phone log, the Page Setup and Preferences
// sheets over the administrator's settings record, and the request of a second
// start of the program to bring this one to the front.

#include "platform/ui/messages.h"

#include <functional>

class CMainFrame;

// The modal sheets of the preferences subsystem, filled when it is built; until
// then their commands have no handler and their items stay grayed. Each answers
// true when the user ended it with OK.
struct FrameSheets {
  std::function<bool()> pageSetup;
  // page 0: the sheet's first page.
  std::function<bool(int page)> preferences;
};
FrameSheets& GetFrameSheets();

// The private messages of the main frame whose handlers other subsystems own
// (the document editor link, the macro recorder, telephony, the planner link,
// adding a document). Each is filled when its subsystem is built; a message whose
// handler is missing is ignored.
using FrameMessageHandler = std::function<LRESULT(HWND frame, UINT message, WPARAM wParam, LPARAM lParam)>;
struct FrameMessageTargets {
  FrameMessageHandler editorLink;     // 1038
  FrameMessageHandler macroCommand;   // 1057 and 2046
  FrameMessageHandler dial;           // 1086
  FrameMessageHandler plannerLink;    // 1089
  FrameMessageHandler addDocument;    // 1096
  FrameMessageHandler telephonyEvent;  // 1124
};
FrameMessageTargets& GetFrameMessageTargets();

// Maps the handlers, the command states and the private messages onto the frame.
void MapFrameHandlers(CMainFrame& frame);

// The settings record of the administrator in the users file, held locked while
// `sheet` runs: 1 the sheet ended with OK, 2 with Cancel (the help context of the
// sheet is popped), 0 the record could not be read (the sheet does not run), -1 the
// users file could not be opened. Whatever the sheet did, every lock of the users
// file is released afterwards and the logged-in user's own record, read again as
// the sheet may have changed it, is back in the users file's buffer.
int RunOnMasterSettingsRecord(const std::function<bool()>& sheet);

// 1 when any row of the current item list has the selected bit (bit 0 of the byte
// at offset 29 of the row's entry data), else 0.
int IsAnyEntrySelected();
// Whether undo-search has something to undo: the Address Book list's saved rows or
// a selected entry, and no Address Book search running. False (reported) when the
// current item list cannot be saved around the look.
bool UndoSearchPossible();
// Command 32984: the Address Book in front, then command 10097 when there is
// something to undo, else the not-allowed sound.
void RequestUndoSearch(CMainFrame& frame);

// Message 1147 with wParam 1234 and lParam 56789: a second start of the program
// asks this one to come to the front.
inline constexpr unsigned kBringToFrontMessage = 1147;
