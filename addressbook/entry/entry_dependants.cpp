/*
 * Finds, locks and deletes the records that belong to an entry. The Collect functions walk an
 * index or a file and gather record positions in a DoomedRecords list without changing anything;
 * LockDoomedRecords and then DeleteDoomedRecords go through that list and reach the records by
 * position. A DependantFile describes where a record kind keeps its entry key, owner and private
 * flag, so one walk serves several files. Locks outlast a failed call, so the caller unlocks the
 * files whatever the outcome.
 */
#include "addressbook/entry/entry_dependants.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "addressbook/list/entry_rows.h"
#include "addressbook/list/open_files.h"
#include "core/error_report.h"
#include "data/appointment_records.h"
#include "data/document_records.h"
#include "data/entry_record.h"
#include "data/extended_get.h"
#include "data/field_values.h"
#include "data/note_records.h"
#include "data/opportunity_records.h"
#include "data/record_calls.h"
#include "data/task_records.h"
#include "data/user_file_record.h"
#include "folders/access.h"

// After the file come the index, the buffer size and the byte offsets of the entry key, owner,
// private flag and field number; a negative offset switches the test on that field off. For field
// values the key lies at 0 and the field number at 26, and without an owner they pass the access
// test.
const DependantFile kFieldValueDependants{kFieldValueFile, 0, kFieldValueRecordSize, 0, -1, -1, 26};
const DependantFile kNoteDependants{kNoteFile, 0, kNoteRecordSize, 20, offsetof(NoteRecord, accessOwner), 48, -1};
const DependantFile kDocumentDependants{kDocumentFile, 1, kDocumentRecordSize, 20, 8, 46, -1};
const DependantFile kAppointmentDependants{kAppointmentFile, 1, kAppointmentRecordSize, 44, -1, -1, -1};
const DependantFile kTaskDependants{kTaskFile, 3, kTaskRecordSize, 28, -1, -1, -1};
const DependantFile kEntryRecords{kEntryFile, 0, kEntryRecordSize, 24, 10, 22, -1};

namespace {

// Second party of a related-entry link.
constexpr uint32_t kLinkSecondIdOffset = 44;
constexpr uint32_t kLinkSecondContactOffset = 68;

// A walk that ended at another entry's record (read whole or not) or at the end.
bool EndOfWalk(int status)
{
    return status == 0 || status == rm::kStatusDataBufferTooShort || status == rm::kStatusKeyNotFound ||
           status == rm::kStatusEndOfFile;
}

int Position(const DependantFile& kind, const uint8_t* key, uint32_t* position)
{
    return CurrentRecordPosition(kind.file, key, kind.keyNumber, position);
}

// Two walks can meet the same record, as when a link names the entry on both sides. File and
// position together identify it; listed twice, it would make the second deletion fail on a record
// already gone.
void AddDoomed(DoomedRecords& doomed, const DependantFile& kind, uint32_t position, const EntryKey& key,
               bool dropKeyLock = false)
{
    for (const DoomedRecord& d : doomed)
        if (d.file == kind.file && d.position == position) return;
    doomed.push_back({kind.file, kind.keyNumber, kind.bufferSize, position, key, dropKeyLock});
}

}  // namespace

int ReadEntryRecord(const char* id, uint16_t contactNumber, void* record, int lockType)
{
    uint8_t key[64] = {};
    const EntryKey k = MakeEntryKey(id, contactNumber);
    std::memcpy(key, &k, sizeof k);
    uint32_t length = kEntryRecordSize;
    return GetRecord(rm::kGetEqual, kEntryFile, record, &length, key, 0, lockType, MainFileTable());
}

namespace {

// Reads the entry into *entry when the user may see it.
bool ReadVisibleEntry(const char* id, uint16_t contactNumber, EntryRecord* entry)
{
    // False covers a file that did not open, a failed read and an entry the user may not see. In
    // the last case *entry is already filled, so callers may use it only after true.
    OpenFiles open({kEntryFile});
    if (!open.ok || ReadEntryRecord(id, contactNumber, entry, kNoLock) != 0) return false;
    const int othersRight = UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate;
    return CanAccessRecordOwner(entry->privateFlag, entry->owner, othersRight) != 0;
}

}  // namespace

bool MaySeeEntry(const char* id, uint16_t contactNumber)
{
    auto entry = std::make_unique<EntryRecord>();
    return ReadVisibleEntry(id, contactNumber, entry.get());
}

bool ReadVisibleEntryName(const std::string& id, uint16_t contactNumber, std::string* name)
{
    auto entry = std::make_unique<EntryRecord>();
    if (!ReadVisibleEntry(id.c_str(), contactNumber, entry.get())) return false;
    char text[400] = {};
    FormatEntryName(entry.get(), text, 0);
    *name = text;
    return true;
}

// key must point at 256 readable bytes or more, because that many are copied whatever the index
// needs; a bare EntryKey will not do. The copy keeps the walk's own key buffer unchanged for its
// next read.
int CurrentRecordPosition(DataFileNumber file, const uint8_t* key, int keyNumber, uint32_t* position)
{
    uint8_t scratch[256];
    std::memcpy(scratch, key, sizeof scratch);
    uint32_t length = sizeof *position;
    return GetRecordPosition(file, position, &length, scratch, keyNumber, MainFileTable());
}

bool IsRecordRead(int status) { return status == 0 || status == rm::kStatusDataBufferTooShort; }
QuietShortReads::QuietShortReads() : saved_(GetReportShortReads()) { SetReportShortReads(0); }
QuietShortReads::~QuietShortReads() { SetReportShortReads(saved_); }

// The copy adds a terminator, since an id that fills its field has none. Contact number 0 matches
// each number of the id, while 3 matches only 3.
bool BelongsTo(const EntryKey& key, const char* id, uint16_t contactNumber)
{
    char stored[sizeof key.IDentification + 1] = {};
    std::memcpy(stored, key.IDentification, sizeof key.IDentification);
    if (std::strcmp(stored, id) != 0) return false;
    return contactNumber == 0 || key.Contact_Number == contactNumber;
}

bool HoldsEntryRight(int16_t right, int refusalMessage)
{
    if (UserRecordBuffer.user.rights[0] & right) return true;
    ShowMessage(refusalMessage, 2);
    return false;
}

// A kind without an owner or private flag offset has no access rule here, so its records pass.
bool MaySeeRecord(const void* record, const DependantFile& kind)
{
    if (kind.ownerOffset < 0 || kind.privateOffset < 0) return true;
    const auto* bytes = static_cast<const uint8_t*>(record);
    int16_t privateFlag;
    std::memcpy(&privateFlag, bytes + kind.privateOffset, sizeof privateFlag);
    return CanAccessRecordOwner(privateFlag, reinterpret_cast<const char*>(bytes + kind.ownerOffset),
                                UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate) != 0;
}

// The walk starts at the first record at or after {id, contactNumber} and ends at the first that
// does not belong, so the index must sort by id and then number. With number 0 it takes in each
// contact of the id. When a hidden record stops it, doomed may already hold earlier finds, and the
// caller must not go on to delete them.
int CollectDependants(const DependantFile& kind, const char* id, uint16_t contactNumber, bool skipHidden,
                      DoomedRecords& doomed)
{
    QuietShortReads quiet;
    std::vector<uint8_t> record(kind.bufferSize);
    uint8_t key[256] = {};
    const EntryKey from = MakeEntryKey(id, contactNumber);
    std::memcpy(key, &from, sizeof from);
    uint32_t length = kind.bufferSize;
    int status = GetRecord(rm::kGetGreaterOrEqual, kind.file, record.data(), &length, key, kind.keyNumber,
                           kNoLock, MainFileTable());
    while (IsRecordRead(status)) {
        EntryKey entry;
        std::memcpy(&entry, record.data() + kind.entryOffset, sizeof entry);
        if (!BelongsTo(entry, from.IDentification, contactNumber)) break;
        bool take = true;
        if (kind.fieldNumberOffset >= 0) {
            uint16_t field;
            std::memcpy(&field, record.data() + kind.fieldNumberOffset, sizeof field);
            // The entry's lock record lies among its field values and must survive this walk; it
            // is released through the key lock calls instead.
            take = field != kEntryLockFieldNumber;
        }
        if (take && !MaySeeRecord(record.data(), kind)) {
            if (!skipHidden) return kDependantNotAccessible;
            take = false;
        }
        if (take) {
            uint32_t position = 0;
            // Asked while the record is still the current one, before the next read moves on.
            if (int failed = Position(kind, key, &position)) return failed;
            AddDoomed(doomed, kind, position, entry);
        }
        length = kind.bufferSize;
        status = GetRecord(rm::kGetNext, kind.file, record.data(), &length, key, kind.keyNumber, kNoLock,
                           MainFileTable());
    }
    return EndOfWalk(status) ? 0 : status;
}

// The static buffer is shared by all calls, so walks cannot be nested. A missing entry is no
// error: the read lands on a later record or finds none, the loop does not start and the result is
// 0 with nothing added.
int CollectEntryRecords(const char* id, uint16_t from, uint16_t to, bool skipHidden, DoomedRecords& doomed,
                        bool dropKeyLocks)
{
    static EntryRecord record;
    uint8_t key[256] = {};
    const EntryKey start = MakeEntryKey(id, from);
    std::memcpy(key, &start, sizeof start);
    uint32_t length = kEntryRecordSize;
    int status = GetRecord(rm::kGetGreaterOrEqual, kEntryFile, &record, &length, key, 0, kNoLock, MainFileTable());
    while (status == 0 && BelongsTo(record.key, start.IDentification, 0) && record.key.Contact_Number <= to) {
        bool take = true;
        if (!MaySeeRecord(&record, kEntryRecords)) {
            if (!skipHidden) return kDependantNotAccessible;
            take = false;
        }
        if (take) {
            uint32_t position = 0;
            if (int failed = Position(kEntryRecords, key, &position)) return failed;
            AddDoomed(doomed, kEntryRecords, position, record.key, dropKeyLocks);
        }
        length = kEntryRecordSize;
        status = GetRecord(rm::kGetNext, kEntryFile, &record, &length, key, 0, kNoLock, MainFileTable());
    }
    return EndOfWalk(status) ? 0 : status;
}

// Works in two passes, one for each party of a link. The first follows index 2 from {id, number,
// link kind}; the second compares the other party in each record it steps to, so its time grows
// with the whole file.
int CollectRelatedLinks(const char* id, uint16_t contactNumber, DoomedRecords& doomed)
{
    const DependantFile links{kLinkFile, 2, 536, 8, -1, -1, -1};
    static OpportunityLinkRecord link;
    uint8_t key[256] = {};
    const EntryKey from = MakeEntryKey(id, contactNumber);
    std::memcpy(key, &from, sizeof from);
    std::memcpy(key + sizeof from, &kRelatedEntryLinkKind, sizeof kRelatedEntryLinkKind);
    uint32_t length = sizeof link;
    int status = GetRecord(rm::kGetGreaterOrEqual, kLinkFile, &link, &length, key, 2, kNoLock, MainFileTable());
    while (status == 0) {
        EntryKey first;
        std::memcpy(first.IDentification, link.linkedId, sizeof first.IDentification);
        first.Contact_Number = link.linkedNumber;
        if (!BelongsTo(first, from.IDentification, contactNumber)) break;
        // The index range can also hold links of other kinds, above all when number 0 spans
        // several contacts, so the kind is tested on each record.
        if (link.linkKind == kRelatedEntryLinkKind) {
            uint32_t position = 0;
            if (int failed = Position(links, key, &position)) return failed;
            AddDoomed(doomed, links, position, first);
        }
        length = sizeof link;
        status = GetRecord(rm::kGetNext, kLinkFile, &link, &length, key, 2, kNoLock, MainFileTable());
    }
    if (!EndOfWalk(status)) return status;

    // The second party has no key: the whole file is walked.
    length = sizeof link;
    status = StepFirstRecord(kLinkFile, &link, &length, MainFileTable());
    while (status == 0) {
        EntryKey second;
        const auto* bytes = reinterpret_cast<const uint8_t*>(&link);
        std::memcpy(second.IDentification, bytes + kLinkSecondIdOffset, sizeof second.IDentification);
        std::memcpy(&second.Contact_Number, bytes + kLinkSecondContactOffset, sizeof second.Contact_Number);
        if (link.linkKind == kRelatedEntryLinkKind && BelongsTo(second, from.IDentification, contactNumber)) {
            uint32_t position = 0;
            uint8_t unused[256] = {};
            if (int failed = Position(links, unused, &position)) return failed;
            AddDoomed(doomed, links, position, second);
        }
        length = sizeof link;
        status = StepNextRecord(kLinkFile, &link, &length, MainFileTable());
    }
    return EndOfWalk(status) ? 0 : status;
}

// Stops at the first record it cannot get and leaves the earlier locks in place for the caller to
// release. kLockNoWait makes a record held elsewhere come back at once as a status, which the
// caller can put to the user.
int LockDoomedRecords(const DoomedRecords& doomed)
{
    QuietShortReads quiet;
    std::vector<uint8_t> record;
    for (const DoomedRecord& d : doomed) {
        if (d.file == kEntryFile) {
            if (int status = LockEntryKey(kFieldValueFile, &d.entryKey, kLockNoWait)) return status;
        }
        record.assign(d.bufferSize, 0);
        // The direct read takes the position from the first bytes of the data buffer and then
        // overwrites them with the record.
        std::memcpy(record.data(), &d.position, sizeof d.position);
        uint32_t length = d.bufferSize;
        uint8_t key[256] = {};
        const int status = GetRecordDirect(d.file, record.data(), &length, key, d.keyNumber, kLockNoWait,
                                           MainFileTable());
        if (!IsRecordRead(status)) return status;
    }
    return 0;
}

// Works in list order, so what was collected first goes first. A failure ends the loop, while bits
// keeps what was deleted up to then.
int DeleteDoomedRecords(const DoomedRecords& doomed, uint32_t* bits)
{
    QuietShortReads quiet;
    std::vector<uint8_t> record;
    for (const DoomedRecord& d : doomed) {
        record.assign(d.bufferSize, 0);
        std::memcpy(record.data(), &d.position, sizeof d.position);
        uint32_t length = d.bufferSize;
        uint8_t key[256] = {};
        // Reading again makes this record the current one, which is the one DeleteRecord removes.
        int status = GetRecordDirect(d.file, record.data(), &length, key, d.keyNumber, kLockNoWait, MainFileTable());
        if (IsRecordRead(status)) {
            length = d.bufferSize;
            status = DeleteRecord(d.file, record.data(), &length, key, d.keyNumber, MainFileTable());
        }
        if (status) return status;
        if (d.file == kAppointmentFile && bits) *bits |= kDeletedAppointment;
        // Only records collected with dropKeyLocks give up their key lock here; other entry
        // records keep theirs until the caller unlocks the field value file.
        if (d.file == kEntryFile && d.dropKeyLock) ReleaseEntryKeyLock(kFieldValueFile, &d.entryKey);
    }
    return 0;
}
