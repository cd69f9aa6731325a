#pragma once
#include <string>
// The records that hang on an Address Book entry, file by file, as the delete,
// combine and split operations walk them: where each record keeps its EntryKey,
// owner and private flag, and the key that begins with the EntryKey.

#include <cstdint>
#include <vector>

#include "data/file_table.h"
#include "data/record_heads.h"

// Related-entry links live among the opportunity links of data file 26.
inline constexpr DataFileNumber kLinkFile = 26;
inline constexpr uint16_t kRelatedEntryLinkKind = 14;

struct DependantFile {
    DataFileNumber file;
    int keyNumber;          // a key that begins with the EntryKey
    uint32_t bufferSize;    // the file's whole record buffer
    uint32_t entryOffset;   // where the EntryKey lies
    int ownerOffset;        // -1: the record has no owner that limits who sees it
    int privateOffset;      // -1: no private flag
    int fieldNumberOffset;  // field values: the field number (lock records are kept)
};

extern const DependantFile kFieldValueDependants;
extern const DependantFile kNoteDependants;
extern const DependantFile kDocumentDependants;
extern const DependantFile kAppointmentDependants;
extern const DependantFile kTaskDependants;
extern const DependantFile kEntryRecords;

// One record found for deletion, by its position.
struct DoomedRecord {
    DataFileNumber file;
    int keyNumber;
    uint32_t bufferSize;
    uint32_t position;
    EntryKey entryKey;  // file 1: the key whose application lock is taken
    bool dropKeyLock;   // file 1: the lock record goes with the record
};
using DoomedRecords = std::vector<DoomedRecord>;

// Result bits of DeleteDoomedRecords and of DeleteMarkedEntryNodes.
inline constexpr uint32_t kDeletedAppointment = 1;
inline constexpr uint32_t kDeletedContact = 2;

// A record of the entry that the user may not delete (the whole entry then stays).
inline constexpr int kDependantNotAccessible = -3;

// Rights of the user's first rights word that the entry operations check
// themselves, however they were reached (menu, accelerator, macro, automation).
inline constexpr int16_t kRightAddEntries = 0x2;
inline constexpr int16_t kRightChangeEntries = 0x4;
inline constexpr int16_t kRightDeleteEntries = 0x8;

// True when the current user holds the right; otherwise the message says why.
bool HoldsEntryRight(int16_t right, int refusalMessage);

// Whether the current user may see a record with this private flag and owner
// (with the right to see the records of others).
bool MaySeeRecord(const void* record, const DependantFile& kind);

// The dependants of {id, contact number} in one file (contact number 0: those of
// every contact number). A record the user may not see answers
// kDependantNotAccessible, or is left out when skipHidden is set. 0 or a status.
int CollectDependants(const DependantFile& kind, const char* id, uint16_t contactNumber, bool skipHidden,
                      DoomedRecords& doomed);
// Related-entry links where the entry is the first party (by key 2) or the second
// (a walk of the whole file); contact number 0: every contact number of the id.
int CollectRelatedLinks(const char* id, uint16_t contactNumber, DoomedRecords& doomed);
// The entry records {id, from..to} of file 1; dropKeyLocks: their lock records
// in file 2 are deleted with them (contacts of a deleted entry).
int CollectEntryRecords(const char* id, uint16_t from, uint16_t to, bool skipHidden, DoomedRecords& doomed,
                        bool dropKeyLocks = false);
// Locks every record without waiting (entry records also by their entry key): 0,
// or the status of the first that could not be locked.
int LockDoomedRecords(const DoomedRecords& doomed);
// Deletes them in order; bits (may be null) receives 1 for an appointment. 0 or
// the status of the first failure.
int DeleteDoomedRecords(const DoomedRecords& doomed, uint32_t* bits);

// A read of a record longer than the buffer (a long document) answers 22 with
// the buffer filled: for these walks that is a record read. While one lives,
// such reads are not reported.
bool IsRecordRead(int status);
class QuietShortReads {
 public:
    QuietShortReads();
    ~QuietShortReads();
    QuietShortReads(const QuietShortReads&) = delete;
    QuietShortReads& operator=(const QuietShortReads&) = delete;

 private:
    int saved_;
};

// Reads the entry {id, contact number} of file 1 (get equal, key 0).
int ReadEntryRecord(const char* id, uint16_t contactNumber, void* record, int lockType);
// Whether the entry is there and the current user may see it (others' private
// entries only with the right to).
bool MaySeeEntry(const char* id, uint16_t contactNumber);
// The display name of an entry the user may see; false when it is missing or
// belongs to someone the user may not see.
bool ReadVisibleEntryName(const std::string& id, uint16_t contactNumber, std::string* name);
// The position of the file's current record; key: the walk's 256-byte key
// buffer, left as it was.
int CurrentRecordPosition(DataFileNumber file, const uint8_t* key, int keyNumber, uint32_t* position);

// True when the record's EntryKey has this id (and, for a non-zero contact
// number, this contact number).
bool BelongsTo(const EntryKey& key, const char* id, uint16_t contactNumber);
