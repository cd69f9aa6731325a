/*
 * Keeps the standings of factors and roles, each stored as a standing record plus a link from its
 * owner. Every change first passes Refusal, which checks the user's right and then whether an
 * opportunity uses the owner, before a record is locked or written. Adding writes the standing and
 * then its link, and deleting goes the other way round. The functions hold no state of their own;
 * they work on the shared file table and the logged-in user's record, so a user must be loaded
 * first.
 */
#include "opportunities/records/opportunity_standings.h"

#include <algorithm>
#include <cstring>

#include "data/extended_get.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "data/sales_process_records.h"
#include "data/user_file_record.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/opportunity_setup_rules.h"
#include "opportunities/records/opportunity_setup_use.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace {

constexpr unsigned kMayAdd = 2, kMayChange = 4, kMayDelete = 8;
// Values of a standing's subKind. They are compared as whole numbers, not tested as bits, and 0
// means that nothing is built in.
constexpr uint16_t kNameFixed = 1, kValueFixed = 2;

#pragma pack(push, 1)
// Packed to 6 bytes, since the key must match the stored one without the padding a compiler would
// add. The links of one parent and kind lie next to each other under it, which LoadStandings
// relies on.
struct ParentKindKey {  // key 4 of the link files
    uint32_t parent;
    uint16_t kind;
};
struct ParentChildKey {  // key 3
    uint32_t parent;
    uint32_t child;
};
#pragma pack(pop)

constexpr size_t kSalesLibraryRightsOffset = 1096;

FileTable& Table() { return MainFileTable(); }

// Serves the standings file and the factor and role file alike, as both use StepRecord and find a
// number by key 1. With a lock, the caller must unlock the file on every way out.
int ReadByNumber(DataFileNumber file, int32_t number, StepRecord* record, int lock)
{
    char key[64] = {};
    std::memcpy(key, &number, sizeof number);
    uint32_t length = kStepRecordSize;
    return GetRecord(rm::kGetEqual, file, record, &length, key, 1, lock, Table());
}

// The link is read with a lock before it is deleted, and the link file is unlocked whatever the
// outcome. The record manager's status comes back as it is, so callers can tell "not found" from a
// real failure.
int DeleteLink(int32_t owner, int32_t standing)
{
    SetupLinkRecord link{};
    ParentChildKey key{static_cast<uint32_t>(owner), static_cast<uint32_t>(standing)};
    uint32_t length = kSetupLinkRecordSize;
    int status = GetRecord(rm::kGetEqual, kStandingLinkFile, &link, &length, &key, 3, kLockWait, Table());
    if (status == 0) status = DeleteRecord(kStandingLinkFile, &link, &length, &key, 3, Table());
    UnlockAllRecords(kStandingLinkFile);
    return status;
}

// The refusal common to every change, or 0.
int Refusal(int32_t owner, unsigned right)
{
    // The right is tested before the use, so a user without it gets 3667 even when the owner is in
    // use. With a rights word of 6 (2 + 4), adding and changing pass and deleting is refused.
    if ((SalesLibraryRights() & right) == 0) return kNoSetupRightMessage;
    if (FactorRoleUsedByOpportunity(owner)) return kInUseMessage;
    return 0;
}

}  // namespace

unsigned SalesLibraryRights()
{
    uint16_t word = 0;
    std::memcpy(&word, reinterpret_cast<const char*>(&UserRecordBuffer.user) + kSalesLibraryRightsOffset, sizeof word);
    return word;
}

int LoadStandings(int32_t owner, uint16_t kind, std::vector<StandingRow>* rows)
{
    rows->clear();
    SetupLinkRecord link{};
    ParentKindKey key{static_cast<uint32_t>(owner), kind};
    uint32_t length = kSetupLinkRecordSize;
    // Dead links are only collected during the walk. DeleteLink reads the same file by another
    // key, which would move the position the next read continues from.
    std::vector<int32_t> missing;
    int status = GetRecord(rm::kGetGreaterOrEqual, kStandingLinkFile, &link, &length, &key, 4, kNoLock, Table());
    for (; status == 0 && link.parent == static_cast<uint32_t>(owner) && link.childKind == kind;
         status = GetRecord(rm::kGetNext, kStandingLinkFile, &link, &length, &key, 4, kNoLock, Table())) {
        length = kSetupLinkRecordSize;
        StepRecord standing;
        const int read = ReadByNumber(kStandingFile, static_cast<int32_t>(link.child), &standing, kNoLock);
        if (read == rm::kStatusKeyNotFound) missing.push_back(static_cast<int32_t>(link.child));
        if (read != 0) continue;
        rows->push_back({RecordText(standing.name, sizeof standing.name), static_cast<int32_t>(standing.number),
                         standing.points, standing.subKind});
    }
    for (int32_t child : missing) DeleteLink(owner, child);
    // The sort is stable, so standings of equal value keep the order in which the links were read.
    std::stable_sort(rows->begin(), rows->end(), [](const StandingRow& a, const StandingRow& b) {
        return CompareStepOrder(&a.value, &b.value) > 0;
    });
    // Running out of links, or finding none, is the normal end and counts as success. After
    // another status the rows read so far stay in the list.
    if (status == rm::kStatusEndOfFile || status == rm::kStatusKeyNotFound) status = 0;
    return status;
}

int AddStanding(int32_t owner, uint16_t kind, const std::string& name, int value, int32_t* number)
{
    if (int refused = Refusal(owner, kMayAdd)) return refused;
    if (int refused = CheckStanding(name, value)) return refused;
    StepRecord factor;
    if (ReadByNumber(kFactorRoleFile, owner, &factor, kNoLock) != 0) return -1;
    // Only factors are closed to new standings by flag 1; a role takes them whatever its flag.
    if (kind == kFactorStandingKind && factor.subKind == kNameFixed) return kBuiltInStandingMessage;
    StepRecord standing;
    InitStandingRecord(&standing);
    standing.kind = kind;
    standing.points = static_cast<int16_t>(value);
    CopyTextField(standing.name, sizeof standing.name, name.c_str());
    char key[64] = {};
    uint32_t length = kStepRecordSize;
    if (InsertSetupRecord(kStandingFile, &standing, &length, key, 0, Table()) != 0) return -1;
    SetupLinkRecord link;
    InitStandingLink(&link);
    link.parent = static_cast<uint32_t>(owner);
    // The number is taken from the record after its insert, so the link has to be written second.
    link.child = standing.number;
    link.childKind = kind;
    char linkKey[64] = {};
    length = kSetupLinkRecordSize;
    if (InsertRecord(kStandingLinkFile, &link, &length, linkKey, 0, Table()) != 0) {
        // A standing without its link would be lost to every list.
        StepRecord locked;
        if (ReadByNumber(kStandingFile, static_cast<int32_t>(standing.number), &locked, kLockWait) == 0) {
            char deleteKey[64] = {};
            std::memcpy(deleteKey, &standing.number, sizeof standing.number);
            length = kStepRecordSize;
            DeleteRecord(kStandingFile, &locked, &length, deleteKey, 1, Table());
        }
        UnlockAllRecords(kStandingFile);
        return -1;
    }
    if (number) *number = static_cast<int32_t>(standing.number);
    return 0;
}

int EditStanding(int32_t owner, uint16_t kind, int32_t number, const std::string& name, int value)
{
    if (int refused = Refusal(owner, kMayChange)) return refused;
    StepRecord standing;
    if (ReadByNumber(kStandingFile, number, &standing, kLockWait) != 0 || standing.kind != kind) {
        UnlockAllRecords(kStandingFile);
        return -1;
    }
    // What the built-in flag fixes stays as stored, whatever was typed.
    const std::string newName = standing.subKind == kNameFixed ? RecordText(standing.name, sizeof standing.name) : name;
    // For a standing with flag 2 and 50 points, a typed 70 is dropped and 50 stays, while a new
    // name is taken. The check below therefore judges what will be stored, not what was typed.
    const int newValue = standing.subKind == kValueFixed ? standing.points : value;
    if (int refused = CheckStanding(newName, newValue)) {
        UnlockAllRecords(kStandingFile);
        return refused;
    }
    CopyTextField(standing.name, sizeof standing.name, newName.c_str());
    standing.points = static_cast<int16_t>(newValue);
    char key[64] = {};
    std::memcpy(key, &number, sizeof number);
    uint32_t length = kStepRecordSize;
    const int status = UpdateRecord(kStandingFile, &standing, &length, key, 1, Table());
    UnlockAllRecords(kStandingFile);
    return status == 0 ? 0 : -1;
}

int DeleteStanding(int32_t owner, uint16_t kind, int32_t number)
{
    if (int refused = Refusal(owner, kMayDelete)) return refused;
    StepRecord standing;
    // A record of the wrong kind has been read and locked all the same, so this way out must
    // unlock too.
    if (ReadByNumber(kStandingFile, number, &standing, kLockWait) != 0 || standing.kind != kind) {
        UnlockAllRecords(kStandingFile);
        return -1;
    }
    if (standing.subKind != 0) {
        UnlockAllRecords(kStandingFile);
        return kBuiltInStandingMessage;
    }
    int status = DeleteLink(owner, number);
    // A link that is already gone does not stop the deletion. After another failure the standing
    // is kept, so that no link is left pointing at a deleted record.
    if (status == 0 || status == rm::kStatusKeyNotFound) {
        char key[64] = {};
        std::memcpy(key, &number, sizeof number);
        uint32_t length = kStepRecordSize;
        status = DeleteRecord(kStandingFile, &standing, &length, key, 1, Table());
    }
    UnlockAllRecords(kStandingFile);
    UnlockAllRecords(kStandingLinkFile);
    return status == 0 ? 0 : -1;
}
