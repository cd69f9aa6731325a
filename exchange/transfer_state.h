#pragma once
// One transfer of Address Book entries into another folder: the state every copy
// operation counts into, the target folder's files in the dynamic slots, setting
// the target up and finishing it, the notes a transfer writes, and the summary
// file a transfer started by a command leaves behind.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/date_time.h"
#include "data/entry_record.h"
#include "data/file_table.h"
#include "platform/ui/window_handle.h"

class FolderCommand;

// The target folder's files while a transfer runs.
inline constexpr DataFileNumber kTargetEntrySlot = 29;
inline constexpr DataFileNumber kTargetValueSlot = 30;
inline constexpr DataFileNumber kTargetNoteSlot = 31;
inline constexpr DataFileNumber kTargetDefinitionSlot = 32;
inline constexpr DataFileNumber kTargetUsersSlot = 33;
inline constexpr DataFileNumber kTargetTaskSlot = 34;
inline constexpr DataFileNumber kTargetDocumentSlot = 35;
inline constexpr DataFileNumber kTargetAppointmentSlot = 36;
inline constexpr DataFileNumber kTargetCounterSlot = 37;
inline constexpr DataFileNumber kTargetLogSlot = 38;

// Related tables of the tables mask.
inline constexpr uint32_t kTransferFieldValues = 1;
inline constexpr uint32_t kTransferNotes = 2;
inline constexpr uint32_t kTransferAppointments = 4;
inline constexpr uint32_t kTransferDocuments = 8;
inline constexpr uint32_t kTransferTasks = 16;
inline constexpr uint32_t kTransferAllTables = 31;

// Bits of an entry's transfer flags word.
inline constexpr uint32_t kStampedByTransfer = 0x80000000u;
inline constexpr uint32_t kNotStampedBit = 0x40000000u;

// Modes of RecordTransfer.
inline constexpr int kTransferToFolder = 0;
inline constexpr int kTransferByMail = 1;
inline constexpr int kTransferIntoOpenFolder = 2;  // an import: the open folder receives

struct TransferCounts {
  int32_t added = 0;
  int32_t updated = 0;
  int32_t skipped = 0;  // unchanged field values, duplicate notes, documents, tasks and appointments
  int32_t deleted = 0;
};

// A comparable field of an entry kind: the bit of the field masks, its place in
// the entry record, how it is compared and the text that labels it.
enum class FieldCompare { kText, kOwnerFlag, kAddressReference, kFlag };
struct EntryFieldRow {
  int field;
  size_t offset;
  size_t width;
  FieldCompare compare;
  int32_t labelText;
};
struct EntryFieldTable {
  const EntryFieldRow* rows;
  size_t count;
};
enum EntryFieldTableKind { kCompanyFields, kIndividualFields, kContactFields, kCompanyAddressFields,
                           kIndividualAddressFields };
const EntryFieldTable& GetEntryFieldTable(EntryFieldTableKind kind);
// The table of a record of file 1 by its kind text ("1", "2", "31", "4" with the
// parent's kind at 9); null for kinds that have none (default entries).
const EntryFieldTable* EntryFieldTableOf(const EntryRecord& record);

struct TransferState {
  int32_t templateValues[4] = {};  // company, individual, company contact, individual contact
  int32_t templateNotes[4] = {};
  uint32_t takeOverMask = 0;
  ClockTime startTime{};
  ClockTime endTime{};
  TransferCounts entries, contacts, addresses, values, notes, appointments, documents, tasks;
  int32_t newIds = 0;
  int32_t definitionsAdded = 0;
  int32_t tableValuesAdded = 0;
  int32_t noteTextSet = 0;
  uint32_t tablesMask = 0;
  int32_t recordChangesInNotes = 0;
  int32_t replaceDuplicates = 0;
  int32_t synchroniseByStamps = 0;
  int32_t stampTransferredEntries = 0;
  uint8_t reservedFieldSetting = 0;
  int32_t matchById = 0;
  int32_t useSingleTableValue = 0;
  // Entries not written because their owner could not be resolved for the target
  // user (their contacts stay out too).
  int32_t ownerRefused = 0;
  // Source records the user who runs the transfer may not see, left out.
  int32_t accessRefused = 0;
  // The target's data files were made by this transfer (a new folder, an empty
  // directory, the folder of a transfer by e-mail): it is filled in bulk.
  int32_t newTarget = 0;
};

// The transfer that runs, null between transfers.
extern TransferState* CurrentTransfer;

// The options of the user who runs the transfer, from his settings record.
void LoadTransferOptions(TransferState& state);

// Sets up the target folder at targetPath: its files in slots 29 to 38 (missing
// ones created like the open folder's), the login there (a command gives the
// user and password), the transfer rights of the user logged in (targetUser, 12
// bytes). A missing or empty directory becomes a new folder (state.newTarget); one
// that holds some of a folder's files but not its entries is refused. With
// kTransferIntoOpenFolder targetPath is the open folder's own directory and the
// running user its user. 0 when the target is ready, else -1 after everything was
// released.
int RecordTransfer(const FolderCommand* command, HWND owner, const char* targetPath, char* targetUser,
                   TransferState& state, int mode);
// Closes and frees everything RecordTransfer set up, then shows the summary
// screen, or writes the summary file a command named (summaryPath). False when
// the summary file could not be written whole.
bool FinishRecordTransfer(HWND owner, const FolderCommand* command, const char* targetUser,
                          TransferState& state, bool confirmed, const std::string& summaryPath, int mode);
// Closes the target's files and frees their slots.
void ReleaseTransferTarget();

// Counts one result of the entry file (1 added under a new id, 3 added, 2
// skipped, 4 and 6 updated, 7 deleted) in the group of the kind text, and gives
// an added entry or contact the target user's new-entry defaults.
void CountTransferResult(const char* kind, int result, const char* targetUser);
void ApplyNewEntryDefaults(const EntryRecord& entry, const char* targetUser);

// Writes the note the text holds to the note file or slot for the entry key:
// updated at `position` when one is given (>= 0), else inserted. The position of
// the note, -1 when nothing was written.
int32_t WriteHistoryNote(DataFileNumber file, const char* entryId, uint16_t contactNumber,
                         const std::string& text, int32_t position);
// The transfer note of a source entry: text 1391, the note text and a line end.
int AddTransferNote(const char* entryId, const char* noteText);

// The 25 lines of the summary file, each ended by CR LF.
std::string FormatTransferSummary(const TransferState& state, const char* runningUser,
                                  const char* targetUser, bool direct);
// Writes them to path (made canonical) through a new file in the same directory
// that takes the name only when the name is a regular file or free. False, with
// *error set, when it was not written whole.
bool WriteTransferSummaryFile(const std::string& path, const TransferState& state, const char* targetUser,
                              bool direct, std::string* error);

// The login callback of the target: full transfer rights of the user logged in
// there (message 1372 otherwise). 0 when granted.
int CheckTargetTransferRights();
int CheckCurrentTransferRights();

// Whether the user who runs the transfer may see a record of this owner.
bool RunningUserMaySee(int privateFlag, const char* owner, size_t ownerWidth);

// Texts of the transfer.
inline constexpr int32_t kTransferNoteHeadText = 1391;
inline constexpr int32_t kOptionSetText = 1446;
inline constexpr int32_t kOptionClearText = 1447;
inline constexpr int32_t kOptionNotApplicableText = 1448;
inline constexpr int32_t kNoTransferRightsText = 1372;
inline constexpr int32_t kNotAFolderYetText = 1380;
inline constexpr int32_t kSummaryNotWrittenText = 1384;
