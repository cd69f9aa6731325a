#pragma once
// The "Dial" command of other programs and the automation object: dials a
// telephone of the conversation's entry, a number given outright, or hangs up.

#include <string>

#include "data/entry_record.h"

// The kinds of the command's first argument.
inline constexpr int kDialPhone1 = 1;       // 1 to 4: the entry's telephones
inline constexpr int kDialPhoneByLabel = 5;  // the telephone with the label given
inline constexpr int kDialNumber = 6;        // the number given, as it stands
inline constexpr int kDialHangUp = 7;

// The number of the entry's telephone whose label (its extension text) equals
// the label under the collation; empty when none does.
std::string FindPhoneByLabel(const EntryRecord& entry, const std::string& label);

// Dials for the command: kinds 1 to 4 and 5 (argument: the label, at most 9
// characters) in their dialable form, 6 (argument: the number, at most 39) as it
// stands, 7 hangs up and gives the modem's port back. Returns 1.
int DialFromEntry(const EntryRecord& entry, int kind, const std::string& argument);
