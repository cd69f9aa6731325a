#pragma once
// The call list (command 10211): the calls the user logged on one day, the
// chosen call's note, and the way to the Address Book with the chosen calls'
// entries, from which the phone dialer walks them or dials the chosen call again.
// The main frame is disabled while it is open.

#include <string>

#include "platform/ui/messages.h"
#include "platform/ui/window_handle.h"
#include "telephony/call_list_print.h"

// Opens the call list for today; nothing happens when it is open already or the
// user may not see calls. The window, or a null handle.
HWND ShowCallList(HWND owner);
bool IsCallListOpen();
// Prints the chosen calls (the marked ones, else all, or the current one when the
// print scope says so) as dialog 326 chose: the list or the details. 0 when done.
int PrintCallList(const CallListPrintChoice& choice);
// The printout's title: the window's caption, the user when the folder has
// others, and the day.
std::string CallListPrintTitle();

// Where the list keeps its column widths and row height (under text 4057), kept
// by the shell above; until it is filled in the list opens with its default
// columns and forgets the user's.
struct CallListColumnStore {
  int (*save)(HWND host, int subKeyText, int mark) = nullptr;
  int (*load)(HWND host, int subKeyText, int mark, int layoutOnLast) = nullptr;
};
void SetCallListColumnStore(const CallListColumnStore& store);
const CallListColumnStore& GetCallListColumnStore();
void CloseCallList();

// A field callback for a field that is there to be read: while the field is shut
// (disabled or protected) it drops the mouse's cursor, click, double-click and
// right-click messages, so the field stays readable but does not react.
LRESULT ShutFieldMouseFilter(HWND field, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr int kCallListRows = 102;
inline constexpr int kCallListNote = 104;
inline constexpr int kCallListDay = 107;
inline constexpr int kCallListSpin = 108;
inline constexpr int kCallListShowButton = 112;
inline constexpr int kCallListPrintButton = 113;
