#pragma once
// Incoming calls: the caller's number (and name) as the provider reports it, the
// Address Book entries whose first telephone ends in the caller's digits, and
// the call notes logged for them, or for a new contact of the user's entry for
// unlisted callers when the caller has no entry.

#include <cstdint>
#include <string>
#include <vector>

#include "data/record_heads.h"

// The caller's number and name as a provider reports them ("number,name"): the
// number cut to 21 characters and the name to 59, control characters dropped; a
// text beginning with O, P, L, E or I (out of area, private, ...) becomes the
// program's own text for it.
std::string CallerTextFromProvider(const std::string& reported);
// The number before the comma (at most 21 characters) and the name after it
// (at most 59).
std::string CallerNumber(const std::string& callerText);
std::string CallerName(const std::string& callerText);

struct CallerRow {
  std::uint32_t position = 0;  // of the entry in the Address Book file
  EntryKey key{};
  bool companyKind = false;  // the entry's kind text holds "1"
  std::string name;
};
// The entries the user may see whose first telephone's digits, read backwards,
// begin the caller's or are begun by them (a caller of 8 or 9 digits compared on
// the last 7); a company row goes when a row of its contact is there. The
// Address Book files must be open.
std::vector<CallerRow> FindCallerEntries(const std::string& callerText);
// Rows whose entry repeats that of a company row are left out, and the company
// row stands for the whole entry (contact 0).
void MergeDuplicateCallerRows(std::vector<CallerRow>& rows);

// The id of the user's entry for unlisted callers.
std::string UnlistedCallerEntryId();
// Records the caller as a new contact of that entry (made when missing); false
// when the user may not add unlisted callers or the contact cannot be added.
// Contact numbers stay below the alternate addresses' 60,000.
bool AddUnknownCallerContact(const std::string& callerText, EntryKey* added);

// Set when the user takes a call in the caller-ID window; the platform
// provider's next call is then that one.
bool IsCallerIdCallTaken();
void SetCallerIdCallTaken(bool taken);
void ClearCallerIdCallTaken();

// The call note of an incoming call (type 2) for the entry; 0 or the status.
int WriteCallerNote(const std::string& entryName, const EntryKey& key, const std::string& callerText);

// Logs the call: every row (or only the selected one) gets a note, with the
// user's call note mode; a caller without rows becomes an unlisted caller's
// contact. True when a note went to an entry other than the user's own.
bool LogIncomingCall(std::vector<CallerRow> rows, int selected, const std::string& callerText, int callNoteMode,
                     bool mayAddNotes);
