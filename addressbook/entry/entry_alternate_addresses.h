#pragma once
// The alternate addresses of an entry in the entry editor: records of file 1 with
// the entry's id, kind '4' and contact numbers from 60000; one address of the
// entry (its own, number 0, or an alternate one) is its mailing address.

#include <cstdint>
#include <string>
#include <vector>

#include "addressbook/entry/entry_editor.h"

// The user's fifth rights word decides over alternate addresses, in every
// operation that shows, adds, changes or deletes them.
inline constexpr unsigned kAlternateRightView = 0x1;
inline constexpr unsigned kAlternateRightCreate = 0x2;
inline constexpr unsigned kAlternateRightChange = 0x4;
inline constexpr unsigned kAlternateRightDelete = 0x8;
inline constexpr int kMessageNoAlternateViewRight = 33560;  // then create, change, delete

// True when the current user holds the alternate-address right (one bit);
// otherwise its message says why.
bool HoldsAlternateAddressRight(unsigned right);

inline constexpr int kIndividualAddressDialog = 123;
inline constexpr int kCompanyAddressDialog = 124;

// Sets the mailing-address number of every record {id, 0 to 59999} that mails to
// `number` back to 0 (mask bit 25) and refreshes their rows; the Snapshot of the
// entry being edited follows. 1, or 0 when a record could not be changed.
int ClearMailingAddressReferences(uint16_t number, EntryRecord* snapshot);

// The mailing-address lines of the entry in EntryBuffer (those that are not empty).
std::vector<std::string> MailingAddressLines(const EntryRecord& entry, const std::string& attention);

// Dialogs 123 and 124 over EntryBuffer: 1 when confirmed (in edit mode only when a
// field changed); the change bits of the fields changed go into the mask.
int RunIndividualAddressDialog(HWND parent, int newMode);
int RunCompanyAddressDialog(HWND parent, int newMode);
