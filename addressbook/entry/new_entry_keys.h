#pragma once
// Keys of new Address Book entries and opportunities, and the Default Entry that
// presets a user's new entries.
//
// A generated id is 22 characters: year modulo 100, month and day (two digits
// each), a 16-bit counter of the users file's settings record (five digits), the
// database number (ten digits) and a letter, 'C' for entries, 'O' for
// opportunities. The entry counter is the settings record's word at 52, the
// opportunity counter the word at 62 (both cleared when a folder is copied); the
// word at 46 switches generated entry ids on.
//
// The search for a free id counts the counter up at most once round its 65,536
// values; when every id of the day is taken the search fails with message
// kTextNewIdsUsedUp instead of looping. Today's date is read once per id, so
// the id looked up is the id handed out even across midnight.

#include <cstdint>
#include <functional>

#include "addressbook/list/entry_list_window.h"
#include "core/date_time.h"
#include "data/record_heads.h"

inline constexpr int kNewEntryIdLength = 22;
inline constexpr char kEntryIdLetter = 'C';
inline constexpr char kOpportunityIdLetter = 'O';

// Results of the id makers besides 0.
inline constexpr int kNewIdNotGenerated = 1;  // switch off, or the settings record unreadable
inline constexpr int kNewIdsUsedUp = -2;      // every counter value of the day is taken

// Status of AddNamedEntry when neither a generated nor a given id exists.
inline constexpr int kNoEntryIdStatus = 5;

// "All new ids for today are in use..." (shown when the id search fails).
inline constexpr int kTextNewIdsUsedUp = 33400;
// The Default Entry's id prefix, followed by the user id.
inline constexpr int kTextDefaultEntryPrefix = 402;

// Change bits that the Default Entry copies report.
inline constexpr uint32_t kCopiedFieldValuesBit = 64;
inline constexpr uint32_t kCopiedNotesBit = 4096;

// The 22-character id (and its terminator) into out, which holds 24 bytes.
void FormatNewEntryId(char* out, const CalendarDate& today, uint16_t counter,
                      uint32_t databaseNumber, char letter);

// The search behind every id maker: counts the counter up until inUse answers
// false, at most once round its 65,536 values. 0 with the id in out (24 bytes)
// and the counter moved; kNewIdsUsedUp with out empty and the counter unchanged.
int FindFreeNewId(uint16_t* counter, const CalendarDate& today, uint32_t databaseNumber, char letter,
                  const std::function<bool(const char* id)>& inUse, char* out);

// The Default Entry's id of the current user: text 402 followed by CurrentUserId
// (a shared buffer).
const char* GetDefaultEntryId();

// Whether an entry id is the administrator's Default Entry (text 402 followed by
// "MASTER", compared in collation order): a template, never listed as an entry.
bool IsReservedMasterClientId(const char* id);

// Whether an entry {id, 0} exists (key-only get equal on file 1, key 0).
int EntryIdExists(const char* id);

// A new entry id into buffer (24 bytes, empty when none is made): the entry
// counter counted up past every id in use and written back. 0, kNewIdNotGenerated
// (switch off and not forced, or the settings record cannot be read), or
// kNewIdsUsedUp after showing kTextNewIdsUsedUp. The current user's record is read
// back into the users-file buffer at the end.
int MakeNewEntryId(char* buffer, int forceKey);

// Prepares EntryBuffer for a new entry from the user's Default Entry. defaultFound
// (may be null) receives 1 when the Default Entry exists, defaultId (24 bytes, may
// be null) its id; key receives the generated id with contact number 0, or stays
// empty when none is generated. The kind characters of EntryBuffer are kept. 0, or
// kNewIdsUsedUp (the message was shown; EntryBuffer is then prepared without id).
int PrepareNewEntry(int* defaultFound, char* defaultId, EntryKey* key, int forceKey);

// A new opportunity id written into CurrentOpportunity (the id field and the
// 16-bit field after it 0): 1, or 0 when the settings record cannot be read or
// the day's ids are used up.
int MakeOpportunityKey();

// Copies the Default Entry's field values visible to the user whose definitions
// allow the kind ('1', '2', '3' or '5') to the new entry: kCopiedFieldValuesBit
// when at least one was copied, else 0.
uint32_t CopyDefaultFieldValues(const char* newId, const char* defaultId, uint16_t contactNumber,
                                char kind);
// Copies the Default Entry's notes, stamped now: kCopiedNotesBit when at least one
// was copied, else 0.
uint32_t CopyDefaultNotes(const char* newId, const char* defaultId, uint16_t newContact,
                          uint16_t defaultContact);

// Adds an entry named by a macro or an automation client: the kind in
// EntryBuffer.RecType ('1' a company, else a person), last name (or company name)
// `name`, id generated or else `id`. The row joins the window's list (may be null)
// as its current row. 0 or a record-manager status (kNoEntryIdStatus without id).
int AddNamedEntry(EntryListWindow* window, const char* owner, const char* name, const char* id);
