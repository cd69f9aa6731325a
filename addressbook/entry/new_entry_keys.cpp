/*
 * Makes keys for new entries and opportunities and fills a new entry from the user's Default
 * Entry. Both id makers go through ReserveId, which holds the settings record locked while
 * FindFreeNewId counts on to an unused id and the counter is written back. PrepareNewEntry builds
 * the shared EntryBuffer around such an id, and AddNamedEntry completes and inserts it, adds the
 * list row and then copies the Default Entry's field values and notes. The two copy loops insert
 * into the file they are walking, so they note their position before an insert and return to it
 * afterwards.
 */
#include "addressbook/entry/new_entry_keys.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "addressbook/list/entry_rows.h"
#include "addressbook/list/open_files.h"
#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/change_log.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/id_counter.h"
#include "data/note_records.h"
#include "data/opportunity_records.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "framework/item_list.h"

namespace {

constexpr int kSettingsRecordNameText = 73;
// A 16-bit counter passes every value once in this many steps.
constexpr int kCounterValues = 65536;

// Shared result of GetDefaultEntryId: the next call overwrites it, so a caller that needs the id
// for longer copies it, as PrepareNewEntry does into defaultId.
char defaultEntryId[64];

const char* SettingsRecordName()
{
    const char* name = GetText(kSettingsRecordNameText);
    return name && *name ? name : "SYSTEM";
}

using IdInUse = std::function<bool(const char* id)>;

// Reads the settings record under its lock, takes the next free id of the counter
// and writes the counter back. switchNeeded: only while the word at 46 is set (or
// forced).
int ReserveId(int16_t SystemRecord::*counter, char letter, const IdInUse& inUse, bool switchNeeded,
              int forceKey, char* out)
{
    // Emptied before the first early return, so a caller can test the buffer as well as the
    // result.
    out[0] = '\0';
    OpenFiles files{kUsersFile};
    if (!files.ok) return kNewIdNotGenerated;
    UserFileRecord settings;
    // The lock spans reading the counter, searching and writing it back. Without it two stations
    // could start from the same value and hand out the same id. From here on the code must reach
    // UnlockCurrentRecord, so add no return in between.
    if (GetUserFileRecord(kUsersFile, SettingsRecordName(), kSystemRecordKind, kLockWait, &settings) != 0)
        return kNewIdNotGenerated;
    int result = kNewIdNotGenerated;
    if (!switchNeeded || forceKey || settings.system.word46) {
        const CalendarDate today = GetTodayDate();
        // The record stores the counter signed but it is counted unsigned: a stored -1 is 65535
        // here, and the next step wraps to 0.
        uint16_t value = static_cast<uint16_t>(settings.system.*counter);
        result = FindFreeNewId(&value, today, static_cast<uint32_t>(GetDatabaseNumber(kEntryFile)), letter,
                            inUse, out);
        if (result == 0) {
            settings.system.*counter = static_cast<int16_t>(value);
            uint32_t length = kUserFileRecordSize;
            char key[64] = {};
            // If the counter cannot be stored, the id is withdrawn too: the record would still
            // hold the old value, and the next caller would be offered the same id.
            if (UpdateRecord(kUsersFile, &settings, &length, key, 0, MainFileTable()) != 0) {
                out[0] = '\0';
                result = kNewIdNotGenerated;
            }
        }
    }
    UnlockCurrentRecord(kUsersFile);
    // Shown after the unlock, so the settings record is not kept locked while the message is up.
    if (result == kNewIdsUsedUp) ShowMessage(kTextNewIdsUsedUp, 2);
    return result;
}

bool EntryIdTaken(const char* id) { return EntryIdExists(id) == 1; }

}  // namespace

int FindFreeNewId(uint16_t* counter, const CalendarDate& today, uint32_t databaseNumber, char letter,
                  const std::function<bool(const char* id)>& inUse, char* out)
{
    uint16_t value = *counter;
    for (int tries = 0; tries < kCounterValues; ++tries) {
        // Counted up before the test, because the stored value is the last one handed out. From 41
        // the first id tried uses 42, from 65535 it uses 0, and the starting value itself comes
        // last, as try 65,536.
        ++value;
        FormatNewEntryId(out, today, value, databaseNumber, letter);
        if (!inUse(out)) {
            *counter = value;
            return 0;
        }
    }
    // The buffer still holds the last id tried, which is in use, so it must not reach the caller.
    out[0] = '\0';
    return kNewIdsUsedUp;
}

void FormatNewEntryId(char* out, const CalendarDate& today, uint16_t counter, uint32_t databaseNumber,
                      char letter)
{
    // The widths hold the largest values (65535 has five digits, 4294967295 has ten), so the
    // length is fixed at 6 + 5 + 10 + 1 = 22 and fits the 24 bytes with its terminator. 7 March
    // 2024, counter 42, database 1 and letter C give 240307, 00042, 0000000001 and C, written
    // without gaps.
    std::snprintf(out, 24, "%2.2d%2.2d%2.2d%5.5u%10.10lu%c", static_cast<int>(today.year % 100),
                  static_cast<int>(today.month), static_cast<int>(today.day), static_cast<unsigned>(counter),
                  static_cast<unsigned long>(databaseNumber), letter);
}

namespace {

// A user's Default Entry id into out (24 bytes): text 402 followed by the user id,
// cut to the 23 characters an entry id holds.
void FormatDefaultEntryId(const char* user, std::size_t userSize, char* out)
{
    const char* prefix = GetText(kTextDefaultEntryPrefix);
    // One byte longer than the owner field and zeroed, so a user id that fills its field without a
    // terminator still ends here.
    char name[kOwnerFieldSize + 1] = {};
    std::memcpy(name, user, std::min(userSize, sizeof name - 1));
    std::snprintf(out, sizeof EntryKey{}.IDentification, "%s%s", prefix ? prefix : "", name);
}

}  // namespace

const char* GetDefaultEntryId()
{
    FormatDefaultEntryId(CurrentUserId, kOwnerFieldSize, defaultEntryId);
    return defaultEntryId;
}

bool IsReservedMasterClientId(const char* id)
{
    if (!id) return false;
    char reserved[sizeof EntryKey{}.IDentification] = {};
    FormatDefaultEntryId("MASTER", 6, reserved);
    char given[sizeof EntryKey{}.IDentification] = {};
    // The given id is cut to the same 23 characters as the reserved one, so a long user prefix
    // text cannot make the two differ by length alone.
    std::memcpy(given, id, strnlen(id, sizeof given - 1));
    return CollateCompare(given, reserved) == 0;
}

int EntryIdExists(const char* id)
{
    // The answer 0 also covers a null or empty id and an entry file that does not open.
    if (!id || !*id) return 0;
    OpenFiles files{kEntryFile};
    if (!files.ok) return 0;
    EntryRecord saved;
    // The lookup is bracketed by a save and restore of the shared EntryBuffer, so the id search
    // can run while a caller has a record in it.
    std::memcpy(&saved, &EntryBuffer, sizeof saved);
    const int found = FindEntryByKey(id, 0, 0) == 0;
    std::memcpy(&EntryBuffer, &saved, sizeof saved);
    return found ? 1 : 0;
}

int MakeNewEntryId(char* buffer, int forceKey)
{
    return ReserveId(&SystemRecord::folderWord52, kEntryIdLetter, EntryIdTaken, true, forceKey, buffer);
}

int PrepareNewEntry(int* defaultFound, char* defaultId, EntryKey* key, int forceKey)
{
    char kinds[2];
    // The kind is set by the caller before the call. Both InitEntryRecord and reading the Default
    // Entry replace the whole buffer, so the two characters are put aside here and put back at the
    // end.
    std::memcpy(kinds, EntryBuffer.RecType, sizeof kinds);
    if (defaultFound) *defaultFound = 0;
    if (key) ClearEntryKey(key);

    // The id is made once and kept: formatting it again later could give another
    // day's id than the one checked free.
    char newId[32] = {};
    const int made = MakeNewEntryId(newId, forceKey);

    OpenFiles files{kEntryFile};
    InitEntryRecord(&EntryBuffer);
    CopyTextField(EntryBuffer.owner, sizeof EntryBuffer.owner, CurrentUserId);
    const char* defaultText = GetDefaultEntryId();
    if (defaultId) CopyTextField(defaultId, sizeof EntryKey{}.IDentification, defaultText);
    bool found = false;
    if (files.ok) {
        uint8_t keyBuffer[64] = {};
        const EntryKey defaultKey = MakeEntryKey(defaultText, 0);
        std::memcpy(keyBuffer, &defaultKey, sizeof defaultKey);
        uint32_t length = kEntryRecordSize;
        found = GetRecord(rm::kGetEqual, kEntryFile, &EntryBuffer, &length, keyBuffer, 0, kNoLock,
                          MainFileTable()) == 0;
        if (!found) {
            // The buffer is built afresh after a failed read instead of relying on what the read
            // left in it; the owner has to be set again because the initialisation clears the
            // record.
            InitEntryRecord(&EntryBuffer);
            CopyTextField(EntryBuffer.owner, sizeof EntryBuffer.owner, CurrentUserId);
        }
    }
    if (defaultFound) *defaultFound = found ? 1 : 0;
    std::memset(EntryBuffer.Last_Name, 0, sizeof EntryBuffer.Last_Name);
    EntryBuffer.highestContact = 0;
    EntryBuffer.listRowWord = 0;
    if (found) {
        // Only the low byte of the Default Entry's two words is taken over: 0x0101 becomes 0x0001.
        EntryBuffer.splitOffContact &= 0xFF;
        EntryBuffer.contactOption &= 0xFF;
        CopyTextField(EntryBuffer.nameKind, sizeof EntryBuffer.nameKind, "I");
    } else {
        EntryBuffer.splitOffContact = 1;
        EntryBuffer.contactOption = 1;
    }
    // A Default Entry that was read brings its own key along. It must go even when no id was made,
    // or the new entry would carry the template's key.
    ClearEntryKey(&EntryBuffer.key);
    if (made == 0) {
        CopyTextField(EntryBuffer.key.IDentification, sizeof EntryBuffer.key.IDentification, newId);
        if (key) *key = MakeEntryKey(newId, 0);
    }
    std::memcpy(EntryBuffer.RecType, kinds, sizeof kinds);
    // An id that was merely not generated still counts as success; the caller recognises it by the
    // empty key, as AddNamedEntry does.
    return made == kNewIdsUsedUp ? kNewIdsUsedUp : 0;
}

int MakeOpportunityKey()
{
    OpenFiles files{kOpportunityFile};
    if (!files.ok) return 0;
    OpportunityRecord* opportunity = CurrentOpportunity();
    if (!opportunity) return 0;
    auto taken = [](const char* id) {
        // OpportunityExists answers 0 for a hit, like a record-manager status, so the comparison
        // turns it into the true that the id search expects for a used id.
        return OpportunityExists(id, 0, 0, MainFileTable()) == 0;
    };
    char id[32] = {};
    // The id is reserved before the record is initialised, so a failure leaves the current
    // opportunity as it was. The word at 46 plays no part here.
    if (ReserveId(&SystemRecord::folderWord62, kOpportunityIdLetter, taken, false, 1, id) != 0) return 0;
    InitOpportunityRecord(opportunity);
    CopyTextField(opportunity->Opportunity_Identification, sizeof opportunity->Opportunity_Identification, id);
    opportunity->Opportunity_Contact_Number = 0;
    return 1;
}

uint32_t CopyDefaultFieldValues(const char* newId, const char* defaultId, uint16_t contactNumber, char kind)
{
    // Bits matched against a definition's appliesTo. With appliesTo 6, kind '3' (bit 4) is copied
    // and kind '1' (bit 1) is not; kind '5' matches any of the three bits, and an unlisted kind
    // gives 0, which copies nothing.
    const uint16_t kindBit = kind == '1' ? 1 : kind == '2' ? 2 : kind == '3' ? 4 : kind == '5' ? 7 : 0;
    OpenFiles files{kFieldValueFile, kDefinitionFile};
    if (!files.ok || !newId || !*newId || !defaultId || !*defaultId) return 0;
    const int othersRight = UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate;
    WaitCursorOn();
    uint32_t copied = 0;
    FieldValueRecord value;
    uint8_t key[kFieldValueKeySize] = {};
    const EntryKey from = MakeEntryKey(defaultId, 0);
    // The rest of the key stays zero, so the get lands on the first value stored under the Default
    // Entry's id.
    std::memcpy(key, &from, sizeof from);
    uint32_t length = sizeof value;
    int status = GetRecord(rm::kGetGreaterOrEqual, kFieldValueFile, &value, &length, key, 0, kNoLock,
                           MainFileTable());
    while (status == 0 && std::strncmp(value.entry.IDentification, from.IDentification,
                                       sizeof from.IDentification) == 0) {
        // Values of other contact numbers are passed over without ending the walk, which runs
        // until the id changes. The entry lock field belongs to the record it locks and is not
        // carried over.
        if (value.entry.Contact_Number == 0 && value.fieldNumber != kEntryLockFieldNumber) {
            uint32_t position = 0, positionLength = sizeof position;
            uint8_t positionKey[kFieldValueKeySize];
            std::memcpy(positionKey, key, sizeof key);
            // Taken before the insert, which can move the file's current position away from the
            // record being copied. A separate key buffer keeps the walk's own key intact.
            GetRecordPosition(kFieldValueFile, &position, &positionLength, positionKey, 0, MainFileTable());
            DefinitionRecord definition{};
            uint8_t definitionKey[kDefinitionKeySize] = {};
            const uint16_t parts[3] = {kFieldDefinition, value.fieldNumber, 0};
            std::memcpy(definitionKey, parts, sizeof parts);
            uint32_t definitionLength = sizeof definition;
            const bool defined = GetRecord(rm::kGetEqual, kDefinitionFile, &definition, &definitionLength,
                                           definitionKey, 0, kNoLock, MainFileTable()) == 0;
            if (defined && (definition.appliesTo & kindBit) &&
                CanAccessRecordOwner(definition.privateFlag, definition.owner, othersRight)) {
                FieldValueRecord copy = value;
                copy.entry = MakeEntryKey(newId, contactNumber);
                uint32_t copyLength = sizeof copy;
                uint8_t copyKey[kFieldValueKeySize] = {};
                // A value that cannot be inserted is skipped and the rest are still tried; the bit
                // reports that at least one went in.
                if (InsertRecord(kFieldValueFile, &copy, &copyLength, copyKey, 0, MainFileTable()) == 0)
                    copied = kCopiedFieldValuesBit;
            }
            // Back to the Default Entry's value by its position.
            std::memcpy(&value, &position, sizeof position);
            length = sizeof value;
            // The get by position expects the position in the first four bytes of the data buffer.
            // If it fails, the walk ends, since get next would have no known place to go on from.
            if (GetRecordDirect(kFieldValueFile, &value, &length, key, 0, kNoLock, MainFileTable()) != 0)
                break;
        }
        length = sizeof value;
        status = GetRecord(rm::kGetNext, kFieldValueFile, &value, &length, key, 0, kNoLock, MainFileTable());
    }
    WaitCursorOff();
    return copied;
}

uint32_t CopyDefaultNotes(const char* newId, const char* defaultId, uint16_t newContact, uint16_t defaultContact)
{
    OpenFiles files{kNoteFile};
    if (!files.ok || !newId || !*newId || !defaultId || !*defaultId) return 0;
    // Static storage shared between calls, so the function must not be entered again while a copy
    // is running.
    static NoteRecord note;
    uint32_t copied = 0;
    uint8_t key[kNoteKeySize] = {};
    const EntryKey from = MakeEntryKey(defaultId, defaultContact);
    std::memcpy(key, &from, sizeof from);
    uint32_t length = sizeof note;
    int status = GetRecord(rm::kGetGreaterOrEqual, kNoteFile, &note, &length, key, 0, kNoLock, MainFileTable());
    while (status == 0 &&
           std::strncmp(note.entry.IDentification, from.IDentification, sizeof from.IDentification) == 0 &&
           note.entry.Contact_Number == defaultContact) {
        uint32_t position = 0, positionLength = sizeof position;
        uint8_t positionKey[kNoteKeySize];
        std::memcpy(positionKey, key, sizeof key);
        GetRecordPosition(kNoteFile, &position, &positionLength, positionKey, 0, MainFileTable());
        // The buffer that was read is turned into the copy in place, so the original note has to
        // be read again before the walk goes on.
        note.entry = MakeEntryKey(newId, newContact);
        note.noteDateValue = GetTodayDate();
        note.noteTimeValue = GetCurrentClockTime();
        // Notes are stored only as long as their text: ten characters take kNoteTextOffset + 11
        // bytes, the last for the terminator.
        uint32_t noteLength = kNoteTextOffset + static_cast<uint32_t>(FieldTextLength(note.text, sizeof note.text)) + 1;
        uint8_t insertKey[kNoteKeySize] = {};
        if (InsertRecord(kNoteFile, &note, &noteLength, insertKey, 0, MainFileTable()) == 0)
            copied = kCopiedNotesBit;
        std::memcpy(&note, &position, sizeof position);
        length = sizeof note;
        if (GetRecordDirect(kNoteFile, &note, &length, key, 0, kNoLock, MainFileTable()) != 0) break;
        length = sizeof note;
        status = GetRecord(rm::kGetNext, kNoteFile, &note, &length, key, 0, kNoLock, MainFileTable());
    }
    return copied;
}

int AddNamedEntry(EntryListWindow* window, const char* owner, const char* name, const char* id)
{
    const char kind = EntryBuffer.RecType[0];
    int defaultFound = 0;
    char defaultId[24] = {};
    EntryKey key{};
    const bool noGivenId = !id || !*id;
    // Without a given id the switch is overridden and running out of ids is fatal. With one, the
    // generated id still takes precedence when the switch is on, and the given id fills in when
    // none was made.
    if (PrepareNewEntry(&defaultFound, defaultId, &key, noGivenId ? 1 : 0) == kNewIdsUsedUp && noGivenId)
        return kNoEntryIdStatus;
    if (!key.IDentification[0]) {
        if (noGivenId) return kNoEntryIdStatus;
        key = MakeEntryKey(id, 0);
        EntryBuffer.key = key;
    }
    if (owner && *owner) CopyTextField(EntryBuffer.owner, sizeof EntryBuffer.owner, owner);
    EntryBuffer.changedFieldMask = 0xFFFFFFFFu;
    EntryBuffer.changeFlags = 0xFFFFFFFFu | 0x80000000u;
    if (kind == '1') {
        CopyTextField(EntryBuffer.nameKind, sizeof EntryBuffer.nameKind, "C");
        // Clears what the Default Entry may have supplied for a person; a company keeps its name
        // in Last_Name.
        for (char* field : {EntryBuffer.MrMs, EntryBuffer.First_Name, EntryBuffer.middleInitial,
                            EntryBuffer.Position, EntryBuffer.salutation, EntryBuffer.Company})
            std::memset(field, 0, 80);
    } else {
        CopyTextField(EntryBuffer.nameKind, sizeof EntryBuffer.nameKind, "I");
    }
    EntryBuffer.splitOffContact = 0;
    EntryBuffer.contactOption = 0;
    CopyTextField(EntryBuffer.Last_Name, sizeof EntryBuffer.Last_Name, name ? name : "");

    OpenFiles files{kEntryFile};
    if (!files.ok) return 3;
    uint32_t length = kEntryRecordSize;
    uint8_t keyBuffer[64] = {};
    // The counter has already been written back, so a failed insert leaves a gap in the ids and
    // does not free the number.
    if (int status = InsertRecord(kEntryFile, &EntryBuffer, &length, keyBuffer, 0, MainFileTable())) return status;

    if (window) {
        PushItemList();
        // The list functions work on one current list. Push puts that one aside, the window's
        // state is loaded, and it must be stored back before the pop or the new row is lost to the
        // window.
        LoadItemListState(&window->List());
        char rowName[400] = {};
        void* data = MakeEntryListNode(rowName, 0, kRowFull, nullptr);
        if (ItemNode* row = data ? InsertItemSorted(rowName, data) : nullptr) window->SetCurrentRow(row);
        else FreeEntryRowData(data);
        StoreItemListState(&window->List());
        PopItemList();
    }
    if (defaultFound) {
        // The added record is kept aside because EntryBuffer is shared, and put back after the
        // copying so that the row notifications below find the new entry in it.
        const EntryRecord added = EntryBuffer;
        uint32_t bits = CopyDefaultFieldValues(key.IDentification, defaultId, 0, kind);
        bits |= CopyDefaultNotes(key.IDentification, defaultId, 0, 0);
        EntryBuffer = added;
        // Runs when something was copied; both kinds together give 64 + 4096 = 4160.
        if (bits) TouchEntryRecord(bits, key.IDentification, 0, kLockWait);
    }
    if (window) {
        window->UpdateCountsTitle();
        window->Update();
        window->NotifyCurrentEntryChanged();
    }
    return 0;
}
