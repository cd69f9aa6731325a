#pragma once
// The record copy engine: Address Book entries of the open folder, with their
// contacts, alternate addresses, field values, notes, documents, tasks and
// appointments, written into the target folder that RecordTransfer set up. An
// entry the target already holds is skipped, updated or replaced as the options
// and the change and transfer stamps decide; keys the target already uses are
// made anew; every record written is owned as the target user's owner rules say,
// and only records the user who runs the transfer may see are read at all.

#include <cstdint>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "data/entry_record.h"
#include "data/record_heads.h"
#include "platform/ui/window_handle.h"

struct TransferState;

// A moment of the change or transfer stamps.
struct Stamp {
  CalendarDate date{};
  ClockTime time{};
};
// -1, 0 or 1 by year, month, day, hour, minute, second.
int CompareStamps(const Stamp& a, const Stamp& b);
Stamp ChangeStampOf(const EntryRecord& record);
Stamp TransferStampOf(const EntryRecord& record);

// Entry states.
enum EntryState : int {
  kAddedUnderNewId = 1,
  kNotWritten = 2,
  kAddedUnderOwnId = 3,
  kEqualInTarget = 4,
  kOwnerRefused = 9,
  kOwnerRefusedNewId = 10,
  kEqualOwnerRefused = 11,
};
// Duplicate actions (and the states of merged records).
inline constexpr int kActionSkip = 2;
inline constexpr int kActionUpdate = 4;
inline constexpr int kActionReplace = 6;
// States of a record under merge beside the actions.
inline constexpr int kOnlyInTarget = 5;
inline constexpr int kNewInTarget = 3;

// x, y: the source's change and transfer stamps; t1, t2: the target's.
int DecideDuplicateAction(const Stamp& x, const Stamp& y, const Stamp& t1, const Stamp& t2, int state,
                          bool replace, bool sync);

// One record of the target entry under merge: the entry itself, its contacts and
// alternate addresses.
struct TargetContactItem {
  int state = kOnlyInTarget;
  uint16_t sourceNumber = 0;
  uint16_t targetNumber = 0;
  Stamp change, transfer;
  char kind = 0;
  int32_t position = -1;
  int32_t notePosition = -1;
  uint16_t crc = 0;
  std::string name;
};
using TargetContactItems = std::vector<TargetContactItem>;
// The target number of a source contact number: the last item that holds it as
// its source number; -1 when none does.
int MapContactNumber(const TargetContactItems& items, uint16_t sourceNumber);

// The field masks of an entry: {changed-fields mask, transfer flags word}.
struct FieldMaskPair {
  uint32_t changed = 0xFFFFFFFFu;
  uint32_t flags = 0xFFFFFFFFu;
};

// Copies one entry with its contacts and addresses. target starts as the
// source's key and ends as the key of the entry in the target. The entry state,
// or the duplicate action when it was merged; items: its records as merged.
int CopyEntry(const EntryKey& source, EntryKey* target, const char* targetUser, FieldMaskPair* masks,
              TargetContactItems* items);

// Places an entry an import holds in memory: images[0] is the entry, the others
// its contacts and addresses. As CopyEntry, but a duplicate is always updated, or
// replaced under the replace option.
int ImportEntry(const std::vector<EntryRecord>& images, EntryKey* target, const char* targetUser,
                TargetContactItems* items);

// Copies every entry of `marked` (entries met twice are copied once) with the
// related tables of the tables mask; noteText (when the note option is set) is
// added as a note to every source entry that was written. 0.
int TransferEntriesDirect(HWND owner, const char* noteText, const std::vector<EntryKey>& marked,
                          const char* targetUser);

// Related-record families: 0 or the status that ended the reading.
int CopyEntryNotes(const char* sourceId, const char* targetId, int state, bool idChanged, const char* targetUser,
                   const TargetContactItems& items);
int CopyEntryDocuments(const char* sourceId, const char* targetId, int state, bool idChanged,
                       const char* targetUser, const TargetContactItems& items);
int CopyEntryTasks(const char* sourceId, const char* targetId, int state, bool idChanged, const char* targetUser,
                   const TargetContactItems& items);
int CopyEntryAppointments(const char* sourceId, const char* targetId, int state, bool idChanged,
                          const char* targetUser, const TargetContactItems& items);
// Hotlist items of no entry, read at their position in file 4 or 7.
int CopyTaskWithoutEntry(const char* targetUser, int32_t position);
int CopyAppointmentWithoutEntry(const char* targetUser, int32_t position);

// What a transfer into a new folder writes of an entry, prepared as for a new
// entry of the target (owners resolved for the target user, stamps set, records
// the running user may not see left out). The entry's records of file 1; none
// when the entry itself is refused.
int CollectNewTargetEntry(const char* id, const char* targetUser, std::vector<EntryRecord>* records);
// The records of one related table (kTransferNotes, kTransferAppointments,
// kTransferTasks, kTransferDocuments: the 178-byte heads) with their positions in
// the source, each cut to its stored length.
int CollectNewTargetRelated(uint32_t table, const char* id, const char* targetUser,
                            std::vector<std::vector<uint8_t>>* records, std::vector<int32_t>* positions);

// The new entry id of the target: year, month and day of today, the target's
// entry counter (5 digits), its database number (10 digits) and "C"; empty when
// the target's settings record cannot be read.
std::string MakeNewEntryId();
// The first contact number of the target entry that its records do not use:
// the source's own when free, else for a contact the one after the entry's last
// contact number and for an alternate address the next from 60,000.
int MakeNewContactNumber(const char* targetId, uint16_t sourceNumber, char kind, const EntryRecord& targetEntry);
