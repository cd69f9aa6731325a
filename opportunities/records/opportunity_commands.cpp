/*
 * Runs the commands of the opportunity list: create, edit, delete, duplicate, refresh, show the
 * linked entry, and run the step summary or analysis. The commands share one record buffer,
 * reached through CurrentOpportunity, so reading another opportunity replaces what the previous
 * read left there. A command typically reads the record under a lock, lets a dialog work on the
 * buffer, writes it back, refreshes the list row inside an OpportunityListRun and then releases
 * the locks. Follow-up commands chosen in a dialog are posted to the main window last, after that
 * cleanup.
 */
#include "opportunities/records/opportunity_commands.h"

#include <cstring>
#include <memory>
#include <vector>

#include "addressbook/entry/entry_delete.h"
#include "addressbook/entry/new_entry_keys.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/windows/entry_drops.h"
#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/event_sounds.h"
#include "core/main_frame_seams.h"
#include "data/extended_get.h"
#include "opportunities/records/analysis_seams.h"
#include "core/memory.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/opportunity_records.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "data/sales_process_records.h"
#include "data/task_records.h"
#include "folders/access.h"
#include "framework/base_documents.h"
#include "framework/data_window_operations.h"
#include "framework/framework_seams.h"
#include "framework/item_list.h"
#include "framework/list_busy.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "opportunities/records/opportunity_dialog.h"
#include "opportunities/records/opportunity_list.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/sales_teams.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "tasks/hotlist_upkeep.h"

// Holds the source passed with the latest follow-up command, because the posted WM_COMMAND itself
// carries only the command number.
int32_t PendingCommandSource = 0;

namespace {

constexpr char kDefaultEntryKind = '5';
// UpdateOpportunities treats this status and the next one alike: the record is held elsewhere, so
// the user is asked what to do.
constexpr int kStatusLocked = 84;
constexpr int kStatusLockedToo = 85;
constexpr int kRecordInUseScreen = 338;

#pragma pack(push, 1)
// These structs are handed to the record calls as raw key bytes, so field order and packing are
// part of the key format. In TaskLinkKey, packing keeps the first 32-bit field at offset 26;
// default alignment would move it to 28 and shift the rest of the key.
struct OpportunityKey {
    char id[24];
    uint16_t number;
};
struct LinkKey {
    char id[24];
    uint16_t number;
    uint16_t kind;
};
struct TaskLinkKey {
    char id[24];
    uint16_t number;
    int32_t first;
    int32_t second;
};
#pragma pack(pop)

FileTable& Table() { return MainFileTable(); }

OpportunityKey KeyOf(const char* id, uint16_t number)
{
    // The id may fill its 24 bytes without a terminator, so strnlen limits the copy. The zeroed
    // key pads shorter ids: a 5-character id is followed by 19 zero bytes, which an exact match
    // depends on.
    OpportunityKey key{};
    std::memcpy(key.id, id, strnlen(id, sizeof key.id));
    key.number = number;
    return key;
}

// Reads the opportunity {id, number} by key 1 into the shared buffer.
int ReadOpportunity(const char* id, uint16_t number, int lockType)
{
    OpportunityRecord* record = CurrentOpportunity();
    // A missing buffer is reported as a status, so callers that check for status 0 never go on to
    // use a null record.
    if (!record) return rm::kStatusNotOpen;
    OpportunityKey key = KeyOf(id, number);
    uint32_t length = sizeof *record;
    // With a lock type given, the record stays locked after this returns. The caller has to
    // release it with UnlockAllRecords on the opportunity file, on its failure paths too.
    return GetRecord(rm::kGetEqual, kOpportunityFile, record, &length, &key, 1, lockType, Table());
}

// Writes the shared buffer back over the record last read. Call it only after a successful
// ReadOpportunity with nothing else read into the buffer in between; it does not check the buffer
// for null. The key starts empty because the update is not a lookup.
int UpdateCurrentOpportunity()
{
    OpportunityRecord* record = CurrentOpportunity();
    OpportunityKey key{};
    uint32_t length = sizeof *record;
    return UpdateRecord(kOpportunityFile, record, &length, &key, 1, Table());
}

void Refuse(int text)
{
    PlayEventSound(kSoundActionNotAllowed);
    ShowErrorMessage(text);
}

// Deletes every record of file 26 that belongs to the opportunity (key 1).
int DeleteOpportunityLinks(const char* id, uint16_t number)
{
    auto link = std::make_unique<OpportunityLinkRecord>();
    OpportunityKey key = KeyOf(id, number);
    // The record calls receive the key by address and may write to it, so an untouched copy serves
    // for both the comparison and each restart of the search.
    const OpportunityKey wanted = key;
    uint32_t length = sizeof *link;
    int status = GetRecord(rm::kGetGreaterOrEqual, kOpportunityLinkFile, link.get(), &length, &key, 1, kLockWait, Table());
    while (status == 0 && std::strncmp(link->linkedId, wanted.id, sizeof wanted.id) == 0 &&
           link->linkedNumber == wanted.number) {
        length = sizeof *link;
        status = DeleteRecord(kOpportunityLinkFile, link.get(), &length, &key, 1, Table());
        if (status != 0) break;
        // After a delete the search starts over from the wanted key instead of stepping on from a
        // record that is gone. An opportunity with 3 links therefore takes 4 reads, the last one
        // finding a different opportunity or no record.
        key = wanted;
        length = sizeof *link;
        status = GetRecord(rm::kGetGreaterOrEqual, kOpportunityLinkFile, link.get(), &length, &key, 1, kLockWait, Table());
    }
    // The read that ends the loop may have locked a record belonging to another opportunity, so
    // the locks are released even when nothing was deleted.
    UnlockAllRecords(kOpportunityLinkFile);
    // Running out of records is the normal end and counts as success. Stopping at another
    // opportunity's record leaves status 0 already; other statuses reach the caller as failures.
    return status == rm::kStatusKeyNotFound || status == rm::kStatusEndOfFile ? 0 : status;
}

// Deletes the opportunity's tasks (file 4, key 4), the Hotlist told of each.
int DeleteOpportunityTasks(const char* id, uint16_t number)
{
    int status = 0;
    for (;;) {
        // The key is rebuilt on each pass with both trailing numbers zero, so the search begins
        // again at the front of this opportunity's tasks after the previous one was deleted.
        TaskLinkKey key{};
        std::memcpy(key.id, id, strnlen(id, sizeof key.id));
        key.number = number;
        uint32_t length = sizeof TaskBuffer;
        status = GetRecord(rm::kGetGreaterOrEqual, kTaskFile, &TaskBuffer, &length, &key, 4, kLockWait, Table());
        if (status != 0 || std::strncmp(TaskBuffer.linkText, id, sizeof TaskBuffer.linkText) != 0 ||
            TaskBuffer.linkWord != number)
            break;
        // The Hotlist identifies a task by its file position, which has to be fetched while the
        // record still exists. The Hotlist is told only after the delete succeeds, so a failed
        // delete leaves its row in place.
        uint32_t position = 0;
        uint32_t positionLength = sizeof position;
        GetRecordPosition(kTaskFile, &position, &positionLength, &key, 4, Table());
        length = sizeof TaskBuffer;
        status = DeleteRecord(kTaskFile, &TaskBuffer, &length, &key, 4, Table());
        if (status != 0) break;
        UpdateHotlistTask(kHotlistRowRemove, static_cast<int32_t>(position));
    }
    UnlockAllRecords(kTaskFile);
    return status == 0 || status == rm::kStatusKeyNotFound || status == rm::kStatusEndOfFile ? 0 : status;
}

// Locks and reads the record first, since the delete acts on the record just read. The shared
// buffer is overwritten by this. A status of key not found is passed on, and
// DeleteMarkedOpportunities accepts it as already deleted.
int DeleteOpportunityRecord(const char* id, uint16_t number)
{
    int status = ReadOpportunity(id, number, kLockWait);
    if (status == 0) {
        OpportunityKey key{};
        uint32_t length = sizeof(OpportunityRecord);
        status = DeleteRecord(kOpportunityFile, CurrentOpportunity(), &length, &key, 1, Table());
    }
    UnlockAllRecords(kOpportunityFile);
    return status;
}

ItemNode* CurrentRow(HWND list)
{
    ItemNode** current = GetListWindowCurrentItemRef(list);
    return current ? *current : nullptr;
}

// Collects the marked rows in list order, or the current row alone when none is marked. Nodes
// without opportunity data are left out, so the result can be empty. The pointers are valid only
// while the list keeps these nodes.
std::vector<ItemNode*> MarkedRows(ListWindowData* window)
{
    std::vector<ItemNode*> rows;
    // The stored head is not relied on to be the first node; walking back through previous finds
    // the real start, so rows before it are not missed.
    ItemNode* node = window->list.head;
    while (node && node->previous) node = node->previous;
    for (; node; node = node->next)
        if ((node->flags & kItemMarked) && OpportunityRow(node)) rows.push_back(node);
    if (rows.empty() && window->current && OpportunityRow(window->current)) rows.push_back(window->current);
    return rows;
}

}  // namespace

// Command 0 means that nothing was chosen. The source is stored before posting so that it is in
// place when the message is handled, and PostMessage lets the calling command finish before the
// follow-up runs.
void PostFollowUpCommand(int32_t command, int32_t source)
{
    if (command == 0) return;
    PendingCommandSource = source;
    if (HWND main = GetMainFrameWindow()) PostMessage(main, WM_COMMAND, static_cast<WPARAM>(command), 0);
}

// Copies the Address Book's current row into the caller's struct, so the result does not depend on
// the node afterwards. On false the struct is left untouched.
bool CurrentEntryRow(EntryRowChoice* row)
{
    const ItemNode* node = GetCurrentEntryItem();
    if (!node || !node->data) return false;
    row->entryId = RecordText(RowEntryId(node->data).c_str(), 24);
    row->contactNumber = RowContactNumber(node->data);
    row->name = node->name;
    return true;
}

// A missing current entry is passed on as null, so that NewOpportunityFor checks the right first
// and gives the message for a missing selection itself.
int NewOpportunity(HWND list)
{
    EntryRowChoice row;
    return NewOpportunityFor(list, CurrentEntryRow(&row) ? &row : nullptr);
}

// The opportunity is inserted before its dialog opens, so links saved from the dialog have a
// record to belong to. Every refusal comes before the insert and leaves nothing in the file. After
// the dialog, a team id of 0 means the opportunity was not kept, and it is deleted again with its
// links.
int NewOpportunityFor(HWND list, const EntryRowChoice* row)
{
    // The right lives here, not only in the list's options.
    if (!(OpportunityRights() & kMayAddOpportunities)) {
        Refuse(kNoRightText);
        return kRightRefused;
    }
    OpportunityRecord* record = CurrentOpportunity();
    if (!record) return rm::kStatusNotOpen;
    if (!MakeOpportunityKey()) return kOutOfMemoryResult;
    if (!row) {
        PlayEventSound(kSoundActionNotAllowed);
        ShowInfoText(ProgramString(kNoEntrySelectedText));
        return kNoCurrentEntry;
    }
    if (row->entryId.empty()) {
        PlayEventSound(kSoundActionNotAllowed);
        return kNoCurrentEntry;
    }
    auto entry = std::make_unique<EntryRecord>();
    EntryKey entryKey = MakeEntryKey(row->entryId.c_str(), 0);
    uint32_t length = sizeof *entry;
    if (GetRecord(rm::kGetEqual, kEntryFile, entry.get(), &length, &entryKey, 0, kNoLock, Table()) != 0) {
        Refuse(kEntryUnreadableText);
        return kNoCurrentEntry;
    }
    if (entry->RecType[0] == kDefaultEntryKind) {
        Refuse(kDefaultEntryText);
        return kDefaultEntryRefused;
    }
    // Without a rights callback the word is 0, so the bit for seeing others' private entries is
    // not granted. ShowEntryInAddressBook defaults the other way, to 1.
    const unsigned addressRights = GetFrameworkSeams().rightsWord ? GetFrameworkSeams().rightsWord(0) : 0;
    if (!CanAccessRecordOwner(entry->privateFlag, entry->owner, static_cast<int>(addressRights & kRightSeesOthersPrivate))) {
        Refuse(kEntryAccessText);
        return kEntryAccessRefused;
    }
    if (row->contactNumber != 0) {
        CopyTextField(record->Client_Identification, sizeof record->Client_Identification, row->entryId.c_str());
        record->Client_Contact_Number = 0;
        char name[325] = {};
        FormatEntryName(entry.get(), name, 0);
        CopyTextField(record->Opportunity_Name, sizeof record->Opportunity_Name, name);
    } else {
        CopyTextField(record->Client_Identification, sizeof record->Client_Identification, row->entryId.c_str());
        record->Client_Contact_Number = row->contactNumber;
        CopyTextField(record->Opportunity_Name, sizeof record->Opportunity_Name, row->name.substr(0, 79).c_str());
    }
    record->dateValues[0] = GetTodayDate();
    record->Opportunity_Status = kOpportunityInProgress;
    // The id and number are copied out of the shared buffer now, because the read-back, the dialog
    // and the cleanup work on that buffer while these values must keep naming the new record.
    const std::string id = RecordText(record->Opportunity_Identification, sizeof record->Opportunity_Identification);
    const uint16_t number = record->Opportunity_Contact_Number;
    OpportunityKey key{};
    length = sizeof *record;
    int status = InsertRecord(kOpportunityFile, record, &length, &key, 1, Table());
    // Reading the new record back takes the lock that is held while the dialog is open.
    if (status == 0) status = ReadOpportunity(id.c_str(), number, kLockWait);
    if (status != 0) {
        UnlockAllRecords(kOpportunityFile);
        return status;
    }
    int32_t command = 0, source = 0;
    RunOpportunityDialog(GetParent(list), kOpportunityDialogNew, &command, &source);
    int result = 0;
    if (record->Opportunity_Team_Identification != 0) {
        OpportunityListRun run(list);
        if (run.ok && !ReplaceOpportunityRow(run, nullptr, true)) result = kOutOfMemoryResult;
    } else {
        // Cancelled before a team was saved: the opportunity goes again.
        DeleteOpportunityLinks(id.c_str(), number);
        DeleteOpportunityRecord(id.c_str(), number);
        // A follow-up chosen in the dialog would refer to an opportunity that no longer exists, so
        // it is dropped.
        command = 0;
    }
    UnlockAllRecords(kOpportunityLinkFile);
    UnlockAllRecords(kOpportunityFile);
    PostFollowUpCommand(command, source);
    return result;
}

// Holds the record lock from the read until the row has been refreshed, so the dialog works on a
// record others cannot change meanwhile. An opportunity that has vanished gives a message and
// result 4; other read failures are returned without one.
int EditOpportunity(HWND list)
{
    ItemNode* node = CurrentRow(list);
    const OpportunityListItem* row = OpportunityRow(node);
    OpportunityRecord* record = CurrentOpportunity();
    if (!row || !record) return 0;
    std::memset(record, 0, sizeof *record);
    const int status = ReadOpportunity(row->identification, row->contactNumber, kLockWait);
    if (status == rm::kStatusKeyNotFound) {
        ShowInfoMessage(kOpportunityGoneText);
        return 4;
    }
    if (status != 0) return status;
    int32_t command = 0, source = 0;
    RunOpportunityDialog(GetParent(list), kOpportunityDialogEdit, &command, &source);
    // A changed opportunity that was still new or updated moves to in progress and is written
    // again for that. Other statuses, closed ones included, stay as the dialog left them.
    if (OpportunityDialogChanged() && (record->Opportunity_Status == kOpportunityNew ||
                                       record->Opportunity_Status == kOpportunityUpdated)) {
        record->Opportunity_Status = kOpportunityInProgress;
        UpdateCurrentOpportunity();
    }
    {
        OpportunityListRun run(list);
        // The dialog may have led to a different current row, so the old node pointer is passed on
        // only if it is still the current one.
        if (run.ok) ReplaceOpportunityRow(run, CurrentRow(list) == node ? node : nullptr);
    }
    UnlockAllRecords(kOpportunityFile);
    PostFollowUpCommand(command, source);
    return 0;
}

// Works in three stages: collect ids under the list's own context, ask the user, then delete one
// opportunity at a time. Returns -1 when nothing was attempted and 0 once the deletion loop has
// run, even if some opportunities were skipped.
int DeleteMarkedOpportunities(HWND list)
{
    // The right lives here, not only in the list's options.
    if (!(OpportunityRights() & kMayDeleteOpportunities)) {
        Refuse(kNoRightText);
        return -1;
    }
    // The task file is opened up front because tasks are deleted along with the opportunity. Each
    // exit below has to close it again.
    if (OpenDataFile(kTaskFile, 0, "", 0, Table(), 0) != 0) return -1;
    struct Target {
        std::string id;
        uint16_t number;
    };
    // Ids and numbers are kept instead of node pointers, because rows are removed from the list
    // while the loop runs.
    std::vector<Target> targets;
    {
        ListWindowData* window = GetListWindowData(list);
        if (window) {
            PushItemList();
            LoadListWindowList(list);
            for (ItemNode* node : MarkedRows(window)) {
                const OpportunityListItem* row = OpportunityRow(node);
                // One row whose leader check fails refuses the whole selection, before anything is
                // deleted. The list pushed above is popped first, so the message appears with the
                // previous list restored.
                if (!IsPrivilegedForLeader(row->leader)) {
                    targets.clear();
                    PopItemList();
                    Refuse(kNotLeaderText);
                    CloseDataFile(kTaskFile, Table());
                    return -1;
                }
                targets.push_back({RecordText(row->identification, 24), row->contactNumber});
            }
            PopItemList();
        }
    }
    // The checks run left to right, so an empty selection asks nothing, and the OK/Cancel question
    // appears only if the warning dialog returned 1.
    if (targets.empty() ||
        RunDeleteOpportunitiesWarning(GetParent(list), 0, 0, static_cast<int>(targets.size())) != 1 ||
        !AskOkCancel(kDeleteQuestionText, MB_DEFBUTTON2 | MB_ICONQUESTION)) {
        CloseDataFile(kTaskFile, Table());
        return -1;
    }
    HWND owner = GetParent(list);
    BeginFoundBusy(owner);
    int deleted = 0;
    for (const Target& target : targets) {
        // The list is not the current one here: its window keeps its own rows.
        if (PollBusy(HWND(), deleted)) break;
        // Dependent records go before the opportunity itself. If links or tasks cannot be deleted,
        // the opportunity and its row remain, so the user can select it and try again.
        if (DeleteOpportunityLinks(target.id.c_str(), target.number) != 0) continue;
        if (DeleteOpportunityTasks(target.id.c_str(), target.number) != 0) continue;
        DeleteFieldValuesOfKey(target.id.c_str(), target.number);
        const int status = DeleteOpportunityRecord(target.id.c_str(), target.number);
        UnlockAllRecords(kOpportunityLinkFile);
        UnlockAllRecords(kTaskFile);
        UnlockAllRecords(kOpportunityFile);
        // A record that is already gone counts as deleted, so its stale row is removed below as
        // well.
        if (status != 0 && status != rm::kStatusKeyNotFound) continue;
        ++deleted;
        OpportunityListRun run(list);
        if (!run.ok) continue;
        for (ItemNode* node = GetFirstItem(); node; node = node->next)
            if (const OpportunityListItem* row = OpportunityRow(node);
                row && RecordText(row->identification, 24) == target.id && row->contactNumber == target.number) {
                RemoveOpportunityNode(run.window, node);
                break;
            }
    }
    EndBusy(owner);
    UnlockAllRecords(kOpportunityLinkFile);
    UnlockAllRecords(kTaskFile);
    UnlockAllRecords(kOpportunityFile);
    CloseDataFile(kTaskFile, Table());
    return 0;
}

// Builds the copy from the list row instead of reading the source record, so it carries only what
// the row holds, plus the strategy cost looked up afresh. It starts with today's date and the new
// status.
int DuplicateOpportunity(HWND list)
{
    if (!(OpportunityRights() & kMayAddOpportunities)) {
        Refuse(kNoRightText);
        return kRightRefused;
    }
    OpportunityRecord* record = CurrentOpportunity();
    const OpportunityListItem* source = OpportunityRow(CurrentRow(list));
    if (!record || !source) return 0;
    // Copied by value because the list is changed further down, while the source id is still
    // needed to find the competitors.
    const OpportunityListItem row = *source;
    if (!MakeOpportunityKey()) return kOutOfMemoryResult;
    record->dateValues[0] = GetTodayDate();
    record->Opportunity_Status = kOpportunityNew;
    std::memcpy(record->Client_Identification, row.entryId, sizeof record->Client_Identification);
    record->Client_Contact_Number = row.entryContactNumber;
    std::memcpy(record->Opportunity_Leader, row.leader, sizeof record->Opportunity_Leader);
    record->Opportunity_Team_Identification = row.team;
    std::memcpy(record->Opportunity_Name, row.entryText, sizeof record->Opportunity_Name);
    std::memcpy(record->Opportunity_Objective, row.objective, sizeof record->Opportunity_Objective);
    // A strategy that exists is copied with its total cost; "not using a strategy"
    // and a vanished strategy leave strategy 0 and cost 0.
    record->long98 = 0;
    record->Opportunity_Cost = 0;
    if (row.strategy > 0) {
        auto strategy = std::make_unique<StrategyRecord>();
        uint32_t number = static_cast<uint32_t>(row.strategy);
        uint32_t length = sizeof *strategy;
        if (GetRecord(rm::kGetEqual, kStrategyFile, strategy.get(), &length, &number, 1, kNoLock, Table()) == 0) {
            record->long98 = row.strategy;
            record->Opportunity_Cost = GetOpportunityAnalysisSeams().strategyTotalCost(row.strategy);
        }
    }
    const std::string newId = RecordText(record->Opportunity_Identification, 24);
    const uint16_t newNumber = record->Opportunity_Contact_Number;
    OpportunityKey key{};
    uint32_t length = sizeof *record;
    int status = InsertRecord(kOpportunityFile, record, &length, &key, 1, Table());
    if (status != 0) return status;
    {
        OpportunityListRun run(list);
        if (run.ok) ReplaceOpportunityRow(run, nullptr, true);
    }
    // The competitors go with the copy under link ids of their own.
    auto link = std::make_unique<OpportunityLinkRecord>();
    // Key 2 adds the link kind after the opportunity, so the competitors lie together and the scan
    // can stop at the first record with another kind or owner.
    LinkKey linkKey{};
    std::memcpy(linkKey.id, row.identification, sizeof linkKey.id);
    linkKey.number = row.contactNumber;
    linkKey.kind = kCompetitorLinkKind;
    std::vector<OpportunityLinkRecord> competitors;
    length = sizeof *link;
    for (int read = GetRecord(rm::kGetGreaterOrEqual, kOpportunityLinkFile, link.get(), &length, &linkKey, 2, kNoLock,
                              Table());
         read == 0 && std::strncmp(link->linkedId, row.identification, 24) == 0 &&
         link->linkedNumber == row.contactNumber && link->linkKind == kCompetitorLinkKind;
         read = GetRecord(rm::kGetNext, kOpportunityLinkFile, link.get(), &length, &linkKey, 2, kNoLock, Table())) {
        // The competitors are gathered before any is inserted, because inserting into the same
        // file during the scan could disturb the position that the next read continues from.
        competitors.push_back(*link);
        length = sizeof *link;
    }
    for (OpportunityLinkRecord& copy : competitors) {
        std::memset(&copy.id, 0, sizeof copy.id);
        CopyTextField(copy.linkedId, sizeof copy.linkedId, newId.c_str());
        copy.linkedNumber = newNumber;
        copy.long34 = static_cast<int32_t>(MakeTimeStamp());
        copy.long38 = 0;
        LinkKey insertKey{};
        uint32_t insertLength = sizeof copy;
        InsertRecord(kOpportunityLinkFile, &copy, &insertLength, &insertKey, 2, Table());
    }
    if (HWND view = GetParent(list)) PostMessage(view, WM_OPPORTUNITY_TITLE, 0, 0);
    return 0;
}

// Re-reads the marked opportunities, or all rows if none is marked, and brings the list in line
// with the file. Rows whose record is gone are removed, and their number is the return value. Open
// strategies may also get a recomputed close probability.
int UpdateOpportunities(HWND list)
{
    OpportunityRecord* record = CurrentOpportunity();
    ListWindowData* data = GetListWindowData(list);
    if (!record || !data || !data->current) return 0;
    OpportunityAnalysisSeams& analysis = GetOpportunityAnalysisSeams();
    // Stays false when the library cannot be opened. Rows are still refreshed then, but
    // probabilities are left alone and the library is not closed at the end.
    const bool library = analysis.openStrategyLibraryFiles && analysis.openStrategyLibraryFiles();
    struct Target {
        std::string id;
        uint16_t number;
        std::string entryText, objective;
        uint16_t status;
    };
    std::vector<Target> targets;
    {
        PushItemList();
        LoadListWindowList(list);
        bool anyMarked = false;
        for (ItemNode* node = GetFirstItem(); node; node = node->next) anyMarked |= (node->flags & kItemMarked) != 0;
        for (ItemNode* node = GetFirstItem(); node; node = node->next)
            if (const OpportunityListItem* row = OpportunityRow(node); row && (!anyMarked || (node->flags & kItemMarked)))
                targets.push_back({RecordText(row->identification, 24), row->contactNumber,
                                   RecordText(row->entryText, 80), RecordText(row->objective, 254), row->status});
        PopItemList();
    }
    HWND owner = GetParent(list);
    BeginBusy(owner, {}, 1, 2);
    int removed = 0;
    int count = 0;
    for (const Target& target : targets) {
        // The loading dots are refreshed at rows 0, 30, 60 and so on, not for each record.
        if (count++ % 30 == 0) ShowLoadingDots(list, false);
        if (StepBusy(list)) break;
        int status = 0;
        bool stop = false;
        for (;;) {
            // Reading without waiting returns a locked status at once, so the user can decide.
            // Answer 4 tries again, 0 ends the whole run, and other answers leave the status
            // locked, which skips this opportunity further down.
            status = ReadOpportunity(target.id.c_str(), target.number, kLockNoWait);
            if (status != kStatusLocked && status != kStatusLockedToo) break;
            const int answer = AskOpportunityInUse(owner, target.entryText.c_str(), target.objective.c_str());
            if (answer == 4) continue;
            stop = answer == 0;
            break;
        }
        if (stop) break;
        OpportunityListRun run(list);
        if (!run.ok) break;
        // The node is looked up by id and number on each pass, since earlier passes may have
        // replaced or removed nodes.
        ItemNode* node = GetFirstItem();
        for (; node; node = node->next)
            if (const OpportunityListItem* row = OpportunityRow(node);
                row && RecordText(row->identification, 24) == target.id && row->contactNumber == target.number)
                break;
        if (status == rm::kStatusKeyNotFound) {
            if (node) RemoveOpportunityNode(run.window, node);
            ++removed;
            continue;
        }
        if (status != 0 || !node) continue;
        // Only opportunities with a real strategy whose row showed updated or in progress are
        // recomputed; the status comes from the row as it was when the run began.
        if (record->long98 > 0 && library && (target.status == kOpportunityUpdated ||
                                               target.status == kOpportunityInProgress)) {
            const int probability = analysis.computeCloseProbability(record->Opportunity_Probability_Of_Close);
            // The probability is a change like any other: it needs the change right.
            if (probability != record->Opportunity_Probability_Of_Close &&
                (OpportunityRights() & kMayChangeOpportunities)) {
                record->Opportunity_Probability_Of_Close = static_cast<uint16_t>(probability);
                UpdateCurrentOpportunity();
            }
        }
        ReplaceOpportunityRow(run, node);
        UnlockAllRecords(kOpportunityFile);
    }
    if (library && analysis.closeStrategyLibraryFiles) analysis.closeStrategyLibraryFiles();
    UnlockAllRecords(kOpportunityFile);
    EndBusy(owner);
    UpdateOpportunitiesTitle(list);
    if (removed > 0) ShowInfoMessage(kRowsRemovedText, removed);
    return removed;
}

int ShowOpportunityEntry(HWND list)
{
    const OpportunityListItem* row = OpportunityRow(CurrentRow(list));
    if (!row || row->entryId[0] == '\0') return 0;
    return ShowEntryInAddressBook(RecordText(row->entryId, sizeof row->entryId).c_str(), row->entryContactNumber);
}

// Prefers the entry chosen for the step action. Without a callback, a choice or an entry id it
// falls back to the opportunity's own client.
int ShowStepActionEntry(HWND list)
{
    std::string entryId;
    uint16_t contact = 0;
    const auto& chosen = GetOpportunityAnalysisSeams().stepActionEntry;
    if (chosen && chosen(&entryId, &contact) && !entryId.empty()) return ShowEntryInAddressBook(entryId.c_str(), contact);
    return ShowOpportunityEntry(list);
}

// Returns 0 when the entry is shown and 1 otherwise. A missing Address Book right refuses
// silently, while an entry that cannot be brought up gives a sound and a message.
int ShowEntryInAddressBook(const char* entryId, uint16_t contactNumber)
{
    const unsigned addressRights = GetFrameworkSeams().rightsWord ? GetFrameworkSeams().rightsWord(0) : 1;
    if (!(addressRights & 1)) return 1;
    // The Address Book, opened if need be, comes forward on the entry.
    if (BringEntryUpInAddressBook(MakeEntryKey(entryId, contactNumber))) return 0;
    PlayEventSound(kSoundActionNotAllowed);
    ShowInfoMessage(kEntryNotShownText);
    return 1;
}

// Serves both commands, with the strategy field choosing the path: none chosen gives only a
// message, not using one opens the plain dialogs, and a real strategy number goes to the analysis
// callbacks. The record stays locked throughout, and the result tells whether it was changed.
int RunStepSummaryOrAnalysis(HWND list, int command)
{
    OpportunityRecord* record = CurrentOpportunity();
    ItemNode* node = CurrentRow(list);
    const OpportunityListItem* row = OpportunityRow(node);
    if (!record || !row) {
        PlayEventSound(kSoundActionNotAllowed);
        return 0;
    }
    constexpr int kStepSummary = 33341;
    constexpr int kClientMissingText = 3553;
    constexpr int kNoStrategyText = 2707;
    constexpr int kStrategyMissingText = 3563;
    const int status = ReadOpportunity(row->identification, row->contactNumber, kLockWait);
    if (status != 0) {
        if (status != kStatusLocked) ShowInfoMessage(kOpportunityGoneText);
        UnlockAllRecords(kOpportunityFile);
        return 0;
    }
    auto entry = std::make_unique<EntryRecord>();
    EntryKey entryKey = MakeEntryKey(RecordText(record->Client_Identification, 24).c_str(), 0);
    uint32_t length = sizeof *entry;
    // A missing client is reported but does not stop the command, as the steps below work from the
    // opportunity record.
    if (GetRecord(rm::kGetEqual, kEntryFile, entry.get(), &length, &entryKey, 0, kNoLock, Table()) != 0)
        ShowInfoMessage(kClientMissingText);
    int changed = 0;
    int32_t followUp = 0;
    if (record->long98 == kNoStrategyChosen) {
        ShowInfoMessage(kNoStrategyText);
    } else if (record->long98 == kNotUsingStrategy) {
        // Changing the dates or the probability is a change of the opportunity.
        const bool mayChange = (OpportunityRights() & kMayChangeOpportunities) != 0;
        if (command == kStepSummary) {
            // An opportunity without a start date is offered today's, but that date is stored only
            // if the dialog returns true.
            CalendarDate start = IsNoDate(record->dateValues[0]) ? GetTodayDate() : record->dateValues[0];
            CalendarDate close = record->dateValues[2];
            const bool hadClose = !IsNoDate(close);
            if (RunSalesStepsSummaryDialog(GetParent(list), &start, &close,
                                           IsClosedStatus(record->Opportunity_Status) || !mayChange)) {
                record->dateValues[0] = start;
                // The first close date entered is kept in slot 1 as well as slot 2. Entering 10
                // May on a record without one sets both; moving it to 1 June later changes only
                // slot 2, so slot 1 keeps 10 May.
                if (!hadClose) record->dateValues[1] = close;
                record->dateValues[2] = close;
                changed = 1;
            }
        } else {
            int percent = record->Opportunity_Probability_Of_Close;
            // The dialog opens even without the change right, but its percentage is then discarded
            // and the record is not written.
            if (RunOpportunityAnalysisDialog(GetParent(list), &percent) && mayChange) {
                record->Opportunity_Probability_Of_Close = static_cast<uint16_t>(percent);
                changed = 1;
            }
        }
    } else {
        auto strategy = std::make_unique<StrategyRecord>();
        uint32_t number = static_cast<uint32_t>(record->long98);
        length = sizeof *strategy;
        // The strategy is read only to make sure it still exists; its contents are not used here.
        if (GetRecord(rm::kGetEqual, kStrategyFile, strategy.get(), &length, &number, 1, kNoLock, Table()) != 0) {
            PlayEventSound(kSoundActionNotAllowed);
            ShowInfoMessage(kStrategyMissingText);
        } else {
            OpportunityAnalysisSeams& analysis = GetOpportunityAnalysisSeams();
            const auto& run = command == kStepSummary ? analysis.runSalesStepSummary : analysis.runOpportunityAnalysis;
            changed = run ? run(GetMainFrameWindow(), &followUp) : 0;
        }
    }
    if (changed) {
        if (record->Opportunity_Status == kOpportunityNew || record->Opportunity_Status == kOpportunityUpdated)
            record->Opportunity_Status = kOpportunityInProgress;
        UpdateCurrentOpportunity();
    }
    // Starts as true so that a list run that cannot begin does not block the follow-up. Only a
    // failed row replacement does.
    bool appended = true;
    {
        OpportunityListRun run(list);
        if (run.ok) appended = ReplaceOpportunityRow(run, CurrentRow(list) == node ? node : nullptr);
    }
    UnlockAllRecords(kOpportunityFile);
    // The source tells the two commands apart: 1 for the step summary, 2 for the analysis. In the
    // paths without a strategy followUp is still 0, so nothing is posted.
    if (appended) PostFollowUpCommand(followUp, command == kStepSummary ? 1 : 2);
    return changed;
}
