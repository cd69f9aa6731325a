#pragma once
// Combining duplicates: the records that hang on the marked entries (contacts,
// alternate addresses, field values, notes, documents, appointments, tasks) are
// copied to the list's current entry, renumbered into its contact numbering;
// what the kept entry already has is left out (contacts by display name and kind,
// the rest by fingerprint, see entry_copies.h). The marked entries stay; the drop
// command deletes them afterwards when the user asked for that.
//
// Contact numbers stay below 60,000 and alternate-address numbers below 65,536:
// a combine that would pass them stops with kTextNumbersUsedUp and copies
// nothing more. Records the user may not see are not copied, nor is anything that
// hangs on them (it would land on another person's contact number); the sources
// holding such records are counted and said, as a delete would keep them whole.
// Both combines need the right to change entries, whoever calls them.

#include <cstdint>

#include "addressbook/list/entry_list_window.h"
#include "data/entry_record.h"

inline constexpr int kTextCombineQuestion = 416;
inline constexpr int kTextCombineBusy = 417;
inline constexpr int kTextCombineContactsQuestion = 2702;
inline constexpr int kTextCombineContactsBusy = 2705;
inline constexpr int kTextCombineBusyCancel = 2706;
inline constexpr int kTextEntryToCombineMissing = 33510;
inline constexpr int kTextEntryToCombineDenied = 33150;
inline constexpr int kTextNumbersUsedUp = 33512;
inline constexpr int kTextNoChangeRight = 33515;
inline constexpr int kTextSourcesKept = 33517;

// Change bits that CombineSelectedContacts reports to the change log.
inline constexpr uint32_t kCombinedValues = 64;
inline constexpr uint32_t kCombinedNotes = 4096;
inline constexpr uint32_t kCombinedDocuments = 512;
inline constexpr uint32_t kCombinedTasks = 0x8000;

// The Address Book's combine (command 10143 and the drop of one row on another):
// 1 when the user answered OK, 0 for another answer or nothing marked, -1 without
// the right to change entries, when the kept or a marked entry is missing or not
// the user's to see, or numbers ran out.
int CombineEntries(EntryListWindow* window);

// The Contacts window's combine (command 10307): the records of the marked
// contacts go to the current contact of the same entry. 1 when something was
// copied, 0 otherwise, -1 without the right to change entries or when the kept
// contact cannot be used.
int CombineSelectedContacts(EntryListWindow* window);

// What the Calendar window does when appointments were copied; the shell fills it.
void SetCombineCalendarRefresh(void (*refresh)());
