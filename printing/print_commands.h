#pragma once
// The print menu of the Address Book, Contacts, Hotlist and Related Entries windows
// (commands 10153 to 10160), dispatched for the window that received the command.
// The list report is run here; the other printouts register their command beside it.

#include "platform/ui/window_handle.h"

#include <functional>

inline constexpr int kPrintDocumentCommand = 10153;
inline constexpr int kPrintLabelsCommand = 10154;
inline constexpr int kPrintEnvelopesCommand = 10155;
inline constexpr int kPrintListCommand = 10157;
inline constexpr int kPrintDetailReportCommand = 10158;
inline constexpr int kPrintAddressListCommand = 10159;
inline constexpr int kPrintNotesReportCommand = 10160;

// Which list the command prints: 0 the Contacts list, 1 the window's own (Address
// Book, Hotlist), 2 the Related Entries list. For labels and envelopes, non-zero
// lets companies and individuals bring their contacts.
using PrintCommandHandler = std::function<int(HWND window, int listSelector)>;
void SetPrintCommandHandler(int command, PrintCommandHandler handler);

// 0 when the command was run (or is one of the print menu's and does nothing),
// 1 when it is no print command here.
int RunPrintCommand(HWND window, int command, int listSelector);

// The list report of the window's list; 0 done, non-zero cancelled or failed.
int PrintListCommand(HWND window, int listSelector);
// Labels and envelopes of the window's list; contactsAllowed lets companies and
// individuals bring their contacts.
int PrintLabelsCommand(HWND window, int contactsAllowed);
int PrintEnvelopesCommand(HWND window, int contactsAllowed);
// The address list report of the window's list.
int PrintAddressListCommand(HWND window, int listSelector);

inline constexpr int kPrintCurrentEnvelopeCommand = 33311;
inline constexpr int kPrintCurrentLabelCommand = 33312;
// One envelope (33311) or label (33312) for the current entry, or for an address
// the user types when there is none.
int PrintCurrentEntryMailing(int command);

// Puts the print menu and the list printing in place: the handlers above, and the
// runner the list windows call for the print menu's commands.
void InstallListPrinting();
