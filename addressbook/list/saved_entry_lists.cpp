/*
 * Stores lists of entry keys under a name and turns them back into rows of a list window. Saving
 * takes the window's rows through ListRowKeys to a new record or over an existing one; loading
 * goes through ReadSavedList to ShowEntryKeys, which reads each entry afresh, so entries that are
 * gone or closed to the user drop out. Changes to an existing list pass ReadForChange first, which
 * locks the record and checks the user. Two list numbers in the user's record and the one-time
 * nextSavedList decide what ShowLastSessionList opens.
 */
#include "addressbook/list/saved_entry_lists.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "addressbook/list/address_book_files.h"
#include "addressbook/list/entry_list_builder.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/list/entry_reads.h"
#include "addressbook/list/list_state.h"
#include "addressbook/list/open_files.h"
#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/extended_get.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_chunks.h"
#include "data/saved_lists.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "framework/item_list.h"
#include "framework/list_busy.h"

namespace {

constexpr int kPushFailed = 32772;
constexpr int kPopFailed = 32773;
// The two list numbers, in the reserved part of the user's record behind the
// three column set-up numbers.
constexpr int kLastSessionListOffset = 2124;
constexpr int kLastUsedListOffset = 2126;

// A list number waiting to be shown once; 0 when none waits. ShowLastSessionList takes it before
// looking at the user's record.
int nextSavedList = 0;

std::string LastSessionName()
{
    const char* text = GetText(kTextLastSessionList);
    return text ? text : "";
}

bool IsOwner(const SavedListRecord& r)
{
    return CollateCompare(FieldText(r.owner, sizeof r.owner).c_str(), CurrentUserId) == 0;
}
bool IsVisible(const SavedListRecord& r) { return r.privateFlag == 0 || IsOwner(r); }
// The master user may change lists of others, but ReadForChange asks IsVisible first, so another
// user's private list stays closed to the master user too.
bool MayChange(const SavedListRecord& r)
{
    return IsOwner(r) || CollateCompare(CurrentUserId, MasterUserName) == 0;
}
bool IsLastSession(const SavedListRecord& r)
{
    return CollateCompare(FieldText(r.name, sizeof r.name).c_str(), LastSessionName().c_str()) == 0;
}

// Callers that only want to know whether a list can be read pass a null head. A negative item
// count in the record is given out as 0.
void TakeHead(const SavedListRecord& r, SavedListHead* head)
{
    if (!head) return;
    head->number = r.listNumber;
    head->name = FieldText(r.name, sizeof r.name);
    head->owner = FieldText(r.owner, sizeof r.owner);
    head->type = r.privateFlag;
    head->count = std::max(r.itemCount, 0);
}

// One work record of file 8 for the length of an operation.
struct ListRecord {
    ListRecord() : record(std::make_unique<SavedListRecord>()) {}
    // The key is the list number as two bytes at the start of a zeroed buffer. A successful read
    // also makes the record the current one, which the chunk writes, the item read and the delete
    // that follow rely on.
    int Read(int number, int lockType)
    {
        std::memset(record.get(), 0, kSavedListHeadSize);
        char key[256] = {};
        const uint16_t wanted = static_cast<uint16_t>(number);
        std::memcpy(key, &wanted, sizeof wanted);
        uint32_t length = kSavedListRecordSize;
        return GetVariableRecord(rm::kGetEqual, kSavedListFile, record.get(), &length, key, 0, lockType,
                         MainFileTable());
    }
    std::unique_ptr<SavedListRecord> record;
};

// Every list's head in number order; visit returns false to stop.
template <typename Visit>
void ForEachSavedList(Visit visit)
{
    ListRecord work;
    char key[256] = {};
    uint32_t length = kSavedListRecordSize;
    int status = GetVariableRecord(rm::kGetGreaterOrEqual, kSavedListFile, work.record.get(), &length, key, 0, kNoLock,
                           MainFileTable());
    while (status == 0) {
        if (!visit(*work.record)) return;
        // The length is passed by address and may come back as the size of the record just read,
        // so the full buffer size is set again before each read.
        length = kSavedListRecordSize;
        status = GetVariableRecord(rm::kGetNext, kSavedListFile, work.record.get(), &length, key, 0, kNoLock,
                           MainFileTable());
    }
}

// Writes the items over the current record from offset 100 and cuts what lay
// behind them; the head's count and length follow.
int WriteItemsOver(SavedListRecord* head, const std::vector<EntryKey>& keys)
{
    char key[256] = {};
    head->itemCount = static_cast<int32_t>(keys.size());
    head->itemBytes = static_cast<int32_t>(keys.size() * sizeof(EntryKey));
    if (int status = WriteRecordChunkAt(kSavedListFile, head, kSavedListHeadSize, key, 0, 0, MainFileTable()))
        return status;
    for (size_t done = 0; done < keys.size();) {
        const size_t chunk = std::min<size_t>(keys.size() - done, kSavedListChunkItems);
        uint32_t bytes = static_cast<uint32_t>(chunk * sizeof(EntryKey));
        if (int status = AppendRecordChunk(kSavedListFile, keys.data() + done, &bytes, key, 0, kChunkNextMode,
                                           MainFileTable()))
            return status;
        done += chunk;
    }
    return TruncateRecordChunks(kSavedListFile, key, 0, MainFileTable());
}

// Reads list `number` locked for a change by the current user: 0, or why not.
int ReadForChange(ListRecord& work, int number)
{
    const int status = work.Read(number, kLockWait);
    if (status) return status;
    if (!IsVisible(*work.record)) return kSavedListNotVisible;
    return MayChange(*work.record) ? 0 : kSavedListNotOwner;
}

int ReadUser(int lockType) { return GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, lockType, nullptr); }

// A record that cannot be read gives 0, the same as a user without a stored number.
int UserListNumber(int offset)
{
    OpenFiles files{kUsersFile};
    if (!files.ok || ReadUser(kNoLock) != 0) return 0;
    uint16_t number = 0;
    std::memcpy(&number, UserRecordBuffer.bytes + offset, sizeof number);
    return number;
}

// Two bytes change but the whole record is written, so it is read again under a lock first;
// otherwise older buffer contents would overwrite what was stored meanwhile.
int StoreUserListNumber(int offset, int number)
{
    OpenFiles files{kUsersFile};
    if (!files.ok) return kSavedListNoFiles;
    if (int status = ReadUser(kLockWait)) return status;
    const uint16_t value = static_cast<uint16_t>(number);
    std::memcpy(UserRecordBuffer.bytes + offset, &value, sizeof value);
    uint32_t length = kUserFileRecordSize;
    char key[64] = {};
    const int status = UpdateRecord(kUsersFile, &UserRecordBuffer, &length, key, 0, MainFileTable());
    // Released whether or not the update worked.
    UnlockCurrentRecord(kUsersFile);
    // UserRecordBuffer is shared, and ShowEntryKeys takes the user's rights from it. Reading once
    // more brings it back to what the file holds, also after a failed update; the status returned
    // stays the update's.
    ReadUser(kNoLock);
    return status;
}

// The first list named as the last-session list that the user owns.
int OwnLastSessionList()
{
    int found = 0;
    ForEachSavedList([&](const SavedListRecord& r) {
        if (IsLastSession(r) && IsOwner(r)) {
            found = r.listNumber;
            return false;
        }
        return true;
    });
    return found;
}

}  // namespace

// Last-session lists are left out, the user's own included, so FindSavedList cannot find one by
// name either. The result is also empty when the file cannot be opened.
std::vector<SavedListHead> ListVisibleSavedLists()
{
    std::vector<SavedListHead> heads;
    OpenFiles files{kSavedListFile};
    if (!files.ok) return heads;
    ForEachSavedList([&](const SavedListRecord& r) {
        if (IsVisible(r) && !IsLastSession(r)) {
            heads.emplace_back();
            TakeHead(r, &heads.back());
        }
        return true;
    });
    return heads;
}

// The name is cut to the length that saving cuts it to; a longer one would otherwise never match
// the list saved under it. Of several matches the lowest number wins, and 0 means none.
int FindSavedList(const std::string& name)
{
    const std::string wanted = name.substr(0, kSavedListNameLength);
    for (const SavedListHead& head : ListVisibleSavedLists())
        if (CollateCompare(head.name.c_str(), wanted.c_str()) == 0) return head.number;
    return 0;
}

// A list that does not exist and another user's private one get the same answer. With items null
// this only checks the list and fills the head. The items vector is replaced only after all items
// were read, and keys without an id are skipped, so it can hold fewer than head->count.
int ReadSavedList(int number, SavedListHead* head, std::vector<EntryKey>* items)
{
    OpenFiles files{kSavedListFile};
    if (!files.ok) return kSavedListNoFiles;
    ListRecord work;
    if (work.Read(number, kNoLock) != 0 || !IsVisible(*work.record)) return kSavedListNotVisible;
    TakeHead(*work.record, head);
    if (!items) return 0;
    std::vector<EntryKey> all(static_cast<size_t>(std::max(work.record->itemCount, 0)));
    if (!all.empty())
        if (int status = ReadEntryListItems(kSavedListFile, all.data(), static_cast<uint32_t>(all.size()),
                                            MainFileTable()))
            return status;
    items->clear();
    for (const EntryKey& key : all)
        if (key.IDentification[0]) items->push_back(key);
    return 0;
}

// With marked rows only those count: of 10 rows with 3 marked, 3 keys come back; with none marked,
// all 10. The window's list is loaded as the working list just for reading, so it is not stored
// back before the pop.
std::vector<EntryKey> ListRowKeys(EntryListWindow& window)
{
    std::vector<EntryKey> keys;
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return keys;
    }
    LoadItemListState(&window.List());
    const bool marked = HasMarkedItems() != 0;
    for (ItemNode* node = GetFirstItem(); node; node = node->next) {
        if (!node->data || (marked && !(node->flags & kItemMarked))) continue;
        EntryKey key{};
        CopyTextField(key.IDentification, sizeof key.IDentification, RowEntryId(node->data).c_str());
        key.Contact_Number = RowContactNumber(node->data);
        keys.push_back(key);
    }
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    return keys;
}

// Always adds a record: a list that already has this name is neither looked for nor replaced here.
// Any type other than 0 is stored as 1, private.
int SaveKeysAsNew(const std::string& name, int type, const std::vector<EntryKey>& keys, int* number)
{
    OpenFiles files{kSavedListFile};
    if (!files.ok) return kSavedListNoFiles;
    auto head = std::make_unique<SavedListRecord>();
    std::memset(head.get(), 0, kSavedListHeadSize);
    CopyTextField(head->name, sizeof head->name, name.substr(0, kSavedListNameLength).c_str());
    CopyTextField(head->owner, sizeof head->owner, CurrentUserId);
    head->privateFlag = static_cast<int16_t>(type ? 1 : 0);
    int year, month, day, weekday, hour, minute, second, hundredths;
    GetToday(&year, &month, &day, &weekday);
    GetTimeOfDay(&hour, &minute, &second, &hundredths);
    head->savedDate = StoredDate{static_cast<uint8_t>(day), static_cast<uint8_t>(month), static_cast<uint16_t>(year)};
    // The hundredths are not kept; the stored time is exact to the second.
    head->savedTime = StoredTime{0, static_cast<uint8_t>(second), static_cast<uint8_t>(minute),
                                 static_cast<uint8_t>(hour)};
    const int status = SaveEntryList(kSavedListFile, head.get(), keys.data(), static_cast<uint32_t>(keys.size()),
                                     MainFileTable());
    // The number is taken from the head after the save and handed out only on success.
    if (status == 0 && number) *number = head->listNumber;
    return status;
}

// Only the items, their count and their length change; name, owner, type and saved date are
// written back as they were read.
int SaveKeysOver(int number, const std::vector<EntryKey>& keys)
{
    OpenFiles files{kSavedListFile};
    if (!files.ok) return kSavedListNoFiles;
    ListRecord work;
    int status = ReadForChange(work, number);
    if (status == 0) status = WriteItemsOver(work.record.get(), keys);
    UnlockAllRecords(kSavedListFile, MainFileTable());
    return status;
}

int SaveListAsNew(EntryListWindow& window, const std::string& name, int type, int* number)
{
    return SaveKeysAsNew(name, type, ListRowKeys(window), number);
}

int SaveListOver(EntryListWindow& window, int number) { return SaveKeysOver(number, ListRowKeys(window)); }

// Rewrites just the head, so the items behind it stay. The type is set together with the name, and
// a caller that wants to keep it has to pass the old one.
int RenameSavedList(int number, const std::string& name, int type)
{
    OpenFiles files{kSavedListFile};
    if (!files.ok) return kSavedListNoFiles;
    ListRecord work;
    int status = ReadForChange(work, number);
    if (status == 0) {
        SavedListRecord* r = work.record.get();
        std::memset(r->name, 0, sizeof r->name);
        CopyTextField(r->name, sizeof r->name, name.substr(0, kSavedListNameLength).c_str());
        r->privateFlag = static_cast<int16_t>(type ? 1 : 0);
        char key[256] = {};
        status = WriteRecordChunkAt(kSavedListFile, r, kSavedListHeadSize, key, 0, 0, MainFileTable());
    }
    UnlockAllRecords(kSavedListFile, MainFileTable());
    return status;
}

// Numbers stored in users' records are not touched. One that still points to the deleted list
// fails in ReadSavedList, and ShowLastSessionList then moves on to its next choice.
int DeleteSavedList(int number)
{
    OpenFiles files{kSavedListFile};
    if (!files.ok) return kSavedListNoFiles;
    ListRecord work;
    int status = ReadForChange(work, number);
    if (status == 0) {
        uint32_t length = kSavedListRecordSize;
        char key[256] = {};
        status = DeleteRecord(kSavedListFile, work.record.get(), &length, key, 0, MainFileTable());
    }
    UnlockAllRecords(kSavedListFile, MainFileTable());
    return status;
}

// Answers other than kSavedListNotOwner show nothing; reporting those is left to the caller.
void ReportSavedListRefusal(int answer, const std::string& owner)
{
    if (answer == kSavedListNotOwner) ShowInfoMessage(kMessageListOfAnotherUser, owner.c_str());
}

// Returns the number of rows shown, which is below the number of keys when entries are missing,
// closed to the user or repeated.
int ShowEntryKeys(EntryListWindow& window, const std::vector<EntryKey>& keys)
{
    // The running search ends before the rows go, so that it cannot add its own to the new list.
    // Both steps come before the files are opened, which leaves the list empty if that fails.
    EndCurrentSearch(0);
    ClearEntryList(window);
    // Rows read the entry's parent, its user-defined fields and its addresses.
    if (OpenAddressBookFiles() != 0) return 0;
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        CloseAddressBookFiles();
        return 0;
    }
    LoadItemListState(&window.List());
    int shown = 0;
    const int othersRight = UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate;
    // A long list takes a while to read in: Cancel shows the entries read so far.
    BeginSortBusy(HWND());
    for (const EntryKey& key : keys) {
        if (StepBusy(HWND())) break;
        if (!key.IDentification[0]) continue;
        const std::string id = FieldText(key.IDentification, sizeof key.IDentification);
        // The row is built from EntryBuffer, so this read has to come before AppendEntryRow. A key
        // whose entry cannot be read is passed over without a message.
        if (!ReadEntryByKey(MainFileTable(), id.c_str(), key.Contact_Number, rm::kGetEqual, EntryBuffer)) continue;
        if (CanAccessRecordOwner(EntryBuffer.privateFlag, EntryBuffer.owner, othersRight) != 1) continue;
        // The same entry twice in a list file shows once.
        if (FindEntryNode(id.c_str(), key.Contact_Number)) continue;
        // A row that cannot be added ends the loading, but the rows added so far are still sorted
        // and shown.
        if (!AppendEntryRow(kRowFull)) break;
        ++shown;
    }
    EndBusy(HWND());
    // Sorted once at the end, so the order of the keys in the saved list does not decide the order
    // of the rows.
    SortItemList();
    // The list opens on its first row, as a search's new list does: without a
    // current row no command of the list has an entry to work on.
    ItemNode* first = GetFirstItem();
    window.SetCurrentRow(first);
    // The rows exist only in the working list until this stores them in the window's; the pop then
    // brings back the working list from before.
    StoreItemListState(&window.List());
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    CloseAddressBookFiles();
    window.ResetView(first);
    window.UpdateCountsTitle();
    return shown;
}

// When the list cannot be read, keys stays empty and the window's list is still cleared; the
// status tells the caller why.
int LoadSavedListNow(EntryListWindow& window, int number)
{
    std::vector<EntryKey> keys;
    const int status = ReadSavedList(number, nullptr, &keys);
    ShowEntryKeys(window, keys);
    return status;
}

int GetLastUsedListNumber() { return UserListNumber(kLastUsedListOffset); }
int GetLastSessionListNumber() { return UserListNumber(kLastSessionListOffset); }
int SetLastUsedListNumber(int number) { return StoreUserListNumber(kLastUsedListOffset, number); }
int SetLastSessionListNumber(int number) { return StoreUserListNumber(kLastSessionListOffset, number); }
void SetNextSavedList(int number) { nextSavedList = number; }
int GetNextSavedList() { return nextSavedList; }

// Covers the two sources ShowLastSessionList tries without its fallback. The numbers are not
// checked, so 1 does not promise that the list can still be read.
int HasLastSessionList() { return GetLastUsedListNumber() != 0 || nextSavedList != 0 ? 1 : 0; }

// Tries the waiting list, then the last used one, then, with fallback, the last-session list. With
// nothing waiting, last used 7 deleted and session 12 the user's own, fallback 1 shows list 12 and
// fallback 0 returns 0. The answer 1 means a list was chosen, even if none of its entries could be
// shown.
int ShowLastSessionList(EntryListWindow& window, int fallback)
{
    if (nextSavedList) {
        const int next = nextSavedList;
        // Cleared before the list is tried, so a number that cannot be read is not tried again
        // next time.
        nextSavedList = 0;
        if (ReadSavedList(next, nullptr, nullptr) == 0) {
            LoadSavedListNow(window, next);
            return 1;
        }
    }
    const int lastUsed = GetLastUsedListNumber();
    SavedListHead head;
    if (lastUsed && ReadSavedList(lastUsed, &head, nullptr) == 0 &&
        CollateCompare(head.name.c_str(), LastSessionName().c_str()) != 0) {
        LoadSavedListNow(window, lastUsed);
        return 1;
    }
    if (!fallback) return 0;
    const int session = GetLastSessionListNumber();
    // Only the user's own last-session list is shown as such.
    if (session && ReadSavedList(session, &head, nullptr) == 0 &&
        CollateCompare(head.name.c_str(), LastSessionName().c_str()) == 0 &&
        CollateCompare(head.owner.c_str(), CurrentUserId) == 0) {
        LoadSavedListNow(window, session);
        return 1;
    }
    return 0;
}

// Writes nothing and returns 0 when the last used list is a readable one with a name of its own,
// since ShowLastSessionList would open that one before any last-session list.
int SaveLastSessionList(EntryListWindow& window)
{
    EndCurrentSearch(1);
    const int lastUsed = GetLastUsedListNumber();
    SavedListHead head;
    if (lastUsed && ReadSavedList(lastUsed, &head, nullptr) == 0 &&
        CollateCompare(head.name.c_str(), LastSessionName().c_str()) != 0)
        return 0;
    // Every row is kept, marked or not, and no row stays marked.
    if (PushItemList()) {
        LoadItemListState(&window.List());
        // ListRowKeys would take just the marked rows if marks were left.
        UnmarkAllItems();
        StoreItemListState(&window.List());
        PopItemList();
    }
    const std::vector<EntryKey> keys = ListRowKeys(window);
    int session = GetLastSessionListNumber();
    {
        OpenFiles files{kSavedListFile};
        if (!files.ok) return kSavedListNoFiles;
        ListRecord work;
        // The stored number counts only if it still leads to a last-session list of this user;
        // otherwise the file is searched for one before a new list is made.
        if (session && (work.Read(session, kNoLock) != 0 || !IsOwner(*work.record) || !IsLastSession(*work.record)))
            session = 0;
        if (!session) session = OwnLastSessionList();
    }
    if (session) return SaveKeysOver(session, keys);
    int number = 0;
    // Saved as private, so other users do not see it. Its number then goes into the user's record,
    // where the next session looks for it.
    if (int status = SaveKeysAsNew(LastSessionName(), 1, keys, &number)) return status;
    return SetLastSessionListNumber(number);
}
