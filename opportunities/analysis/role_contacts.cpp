/*
 * Keeps the contacts that fill a role in an opportunity as link records, and runs the two modal
 * screens that show and choose them. The functions up to ListContactsByName work on the files and
 * use no window; the screens call them and fill a list host from the rows they return. Adding,
 * replacing and removing write at once, and the last two also hand the open tasks of the contact
 * to whoever now stands behind its stamp. The painter, the comparison and the type-ahead reach
 * their rows through the shared pointer shownRows, which must point at the vector of the screen in
 * front before its list is filled. Each run function keeps its state on the stack, puts it in a
 * global for the window procedure and restores the previous pointers afterwards, so the chooser
 * can run on top of the contacts screen.
 */
#include "opportunities/analysis/role_contacts.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/checked_format.h"
#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/fields/field_manager.h"
#include "core/fields/lookup_fields.h"
#include "core/help_context.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/extended_get.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "data/task_records.h"
#include "folders/access.h"
#include "framework/list_host.h"
#include "framework/window_operations.h"
#include "framework/window_table.h"
#include "opportunities/analysis/analysis_model.h"
#include "opportunities/analysis/step_list.h"
#include "opportunities/analysis/step_schedule.h"
#include "opportunities/records/opportunity_rows.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"
#include "tasks/entry_task_list.h"
#include "tasks/task_buffer.h"

namespace {

// Both kinds of link are in the same file. Kind 13 ties a contact to a role; kind 1 is what
// ReassignRoleTasks walks to find the tasks that depend on such a contact.
constexpr uint16_t kAssignmentKind = 1, kRoleContactKind = 13;
constexpr int kHiddenEntryText = 3858;

using TaskKey4 = OpportunityTaskKey;

FileTable& Table() { return MainFileTable(); }

// In a link of kind 13 the bytes of unused44 are in use despite the name: 0 to 23 hold the entry
// id and 24 to 25 the contact number. The two readers and SetLinkEntry have to agree on this
// layout.
std::string LinkEntryId(const OpportunityLinkRecord& link)
{
    return RecordText(reinterpret_cast<const char*>(link.unused44), 24);
}
uint16_t LinkEntryContact(const OpportunityLinkRecord& link)
{
    uint16_t contact = 0;
    // Copied byte by byte because the number lies inside a byte field, where its alignment is not
    // assured.
    std::memcpy(&contact, link.unused44 + 24, sizeof contact);
    return contact;
}
void SetLinkEntry(OpportunityLinkRecord* link, const std::string& entryId, uint16_t contact)
{
    // Clearing first removes the tail of a longer id that was there before. An id of more than 24
    // bytes is cut.
    std::memset(link->unused44, 0, 24);
    std::memcpy(link->unused44, entryId.data(), std::min<size_t>(entryId.size(), 24));
    std::memcpy(link->unused44 + 24, &contact, sizeof contact);
}

// The opportunity must be open and the user must hold the right to change opportunities. Each
// function here that writes a role contact tests this itself, so a caller that leaves its buttons
// enabled still gets -1.
bool MayChange(const OpportunityRecord& o)
{
    return !IsClosedStatus(o.Opportunity_Status) && (OpportunityRights() & kMayChangeOpportunities) != 0;
}

// Returns the record manager's status, 0 when the entry was read. Nothing is locked, so the record
// is for display and not for writing back.
int ReadEntry(const std::string& id, uint16_t contact, EntryRecord* entry)
{
    EntryKey key = MakeEntryKey(id.c_str(), contact);
    uint32_t length = kEntryRecordSize;
    return GetRecord(rm::kGetEqual, kEntryFile, entry, &length, &key, 0, kNoLock, Table());
}

// Name, entry text and company line of a contact; false when its entry is gone.
bool Describe(RoleContact* row)
{
    auto entry = std::make_unique<EntryRecord>();
    if (ReadEntry(row->entryId, row->contact, entry.get()) != 0) return false;
    // An entry the user may not see is there, but shows nothing of itself.
    if (CanAccessEntry(row->entryId.c_str(), row->contact, SecurityOn, 0, CurrentUserId, -1) != 1) {
        row->hidden = true;
        row->name = Text(kHiddenEntryText, "(private entry)");
        return true;
    }
    char name[400] = {};
    FormatEntryName(entry.get(), name, 0);
    row->name = name;
    row->entryText = RecordText(entry->Position, sizeof entry->Position);
    // Contact 0 carries its company in its own record. For another number, say 3, the company line
    // is the Last_Name of contact 0 under the same id; if that record cannot be read the line
    // stays empty and the row is still used.
    if (row->contact == 0) {
        row->companyLine = RecordText(entry->Company, sizeof entry->Company);
    } else {
        auto company = std::make_unique<EntryRecord>();
        if (ReadEntry(row->entryId, 0, company.get()) == 0)
            row->companyLine = RecordText(company->Last_Name, sizeof company->Last_Name);
    }
    return true;
}

// Role and stamp together name one contact of the opportunity. A caller that passes a lock has to
// release it, which the writers below do with UnlockAllRecords.
int ReadRoleContact(const OpportunityRecord& o, int32_t role, int32_t stamp, OpportunityLinkRecord* link, int lock)
{
    return ReadStepLink(o, role, stamp, kRoleContactKind, link, lock);
}

}  // namespace

// Walks key 3 from the opportunity and role onwards and stops at the first link that belongs to
// another opportunity or role. Links of other kinds can lie in between and are passed over. Role 0
// stands for no role and gives an empty list.
std::vector<RoleContact> LoadRoleContacts(const OpportunityRecord& o, int32_t role)
{
    std::vector<RoleContact> rows;
    if (role == 0) return rows;
    auto link = std::make_unique<OpportunityLinkRecord>();
    OpportunityLinkKey3 key{};
    std::memcpy(key.id, o.Opportunity_Identification, sizeof key.id);
    key.number = o.Opportunity_Contact_Number;
    key.first = role;
    uint32_t length = kOpportunityLinkRecordSize;
    std::vector<OpportunityLinkRecord> links;
    for (int s = GetRecord(rm::kGetGreaterOrEqual, kOpportunityLinkFile, link.get(), &length, &key, 3, kNoLock, Table());
         s == 0 && std::memcmp(link->linkedId, o.Opportunity_Identification, 24) == 0 &&
         link->linkedNumber == o.Opportunity_Contact_Number && link->long34 == role;
         s = GetRecord(rm::kGetNext, kOpportunityLinkFile, link.get(), &length, &key, 3, kNoLock, Table())) {
        // The length is passed by address with each read, so it is set back to the full buffer
        // size before the next one.
        length = kOpportunityLinkRecordSize;
        if (link->linkKind == kRoleContactKind) links.push_back(*link);
    }
    // The links are copied out before the first is described, so the entry reads and access checks
    // of Describe do not fall into the middle of the walk.
    for (const OpportunityLinkRecord& l : links) {
        RoleContact row;
        row.role = role;
        row.stamp = l.long38;
        row.entryId = LinkEntryId(l);
        row.contact = LinkEntryContact(l);
        row.comment = RecordText(l.text, sizeof l.text);
        // A contact whose entry is gone is left out of the list, but its link stays in the file. A
        // private one is kept, with its id and without its details.
        if (Describe(&row)) rows.push_back(row);
    }
    return rows;
}

// Compares with the rows of LoadRoleContacts. A private contact therefore counts as present, since
// its id is in the row, while a link whose entry is gone does not.
bool RoleHasContact(const OpportunityRecord& o, int32_t role, const std::string& entryId, uint16_t contact)
{
    for (const RoleContact& row : LoadRoleContacts(o, role))
        if (row.entryId == entryId && row.contact == contact) return true;
    return false;
}

// Returns -1 when the change is not allowed or role or entry is missing, the duplicate key status
// when the role already has the contact, and otherwise the status of the insert. The stamp is
// handed out on success only, and the pointer may be null.
int AddRoleContact(const OpportunityRecord& o, int32_t role, const std::string& entryId, uint16_t contact,
                   int32_t* stamp)
{
    if (!MayChange(o) || role == 0 || entryId.empty()) return -1;
    if (RoleHasContact(o, role, entryId, contact)) return rm::kStatusDuplicateKey;
    auto link = std::make_unique<OpportunityLinkRecord>();
    auto existing = std::make_unique<OpportunityLinkRecord>();
    // A stamp names its contact for good: never 0 or -1, never one taken.
    int32_t chosen = 0;
    do chosen = static_cast<int32_t>(MakeTimeStamp());
    while (chosen == 0 || chosen == -1 || ReadRoleContact(o, role, chosen, existing.get(), kNoLock) == 0);
    InitOpportunityLinkRecord(link.get());
    std::memcpy(link->linkedId, o.Opportunity_Identification, sizeof link->linkedId);
    link->linkedNumber = o.Opportunity_Contact_Number;
    link->long34 = role;
    link->long38 = chosen;
    link->linkKind = kRoleContactKind;
    SetLinkEntry(link.get(), entryId, contact);
    char key[64] = {};
    uint32_t length = kOpportunityLinkRecordSize;
    const int status = InsertRecord(kOpportunityLinkFile, link.get(), &length, key, 3, Table());
    if (status == 0 && stamp) *stamp = chosen;
    return status;
}

// Only the entry bytes are rewritten. The stamp and the comment stay, so assignments that name
// this stamp now lead to the new contact. No search for a duplicate is made here: the caller
// passes a contact not yet in the role, as the chooser's lists offer.
int ReplaceRoleContact(const OpportunityRecord& o, int32_t role, int32_t stamp, const std::string& entryId,
                       uint16_t contact)
{
    if (!MayChange(o) || entryId.empty()) return -1;
    auto link = std::make_unique<OpportunityLinkRecord>();
    int status = ReadRoleContact(o, role, stamp, link.get(), kLockNoWait);
    if (status == 0) {
        SetLinkEntry(link.get(), entryId, contact);
        char key[64] = {};
        uint32_t length = kOpportunityLinkRecordSize;
        status = UpdateRecord(kOpportunityLinkFile, link.get(), &length, key, 3, Table());
    }
    // Runs after a failed read or update as well, so no lock is left behind. It comes before
    // ReassignRoleTasks, which reads the same file again.
    UnlockAllRecords(kOpportunityLinkFile);
    if (status == 0) ReassignRoleTasks(o, role, stamp);
    return status;
}

int RemoveRoleContact(const OpportunityRecord& o, int32_t role, int32_t stamp)
{
    if (!MayChange(o)) return -1;
    auto link = std::make_unique<OpportunityLinkRecord>();
    int status = ReadRoleContact(o, role, stamp, link.get(), kLockNoWait);
    if (status == 0) {
        char key[64] = {};
        uint32_t length = kOpportunityLinkRecordSize;
        status = DeleteRecord(kOpportunityLinkFile, link.get(), &length, key, 3, Table());
    }
    UnlockAllRecords(kOpportunityLinkFile);
    // The link is gone by now, so ReassignRoleTasks finds no role contact under the stamp and
    // gives the open tasks to the client of the opportunity.
    if (status == 0) ReassignRoleTasks(o, role, stamp);
    return status;
}

// Returns 1 when the comment was written, 0 when it was the same already and -1 on failure or
// refusal. The screen relies on the difference: only 1 turns its Cancel into Close, so looking
// through the rows does not count as a change.
int SaveRoleContactComment(const OpportunityRecord& o, int32_t role, int32_t stamp, const std::string& comment)
{
    if (!MayChange(o)) return -1;
    auto link = std::make_unique<OpportunityLinkRecord>();
    int result = -1;
    if (ReadRoleContact(o, role, stamp, link.get(), kLockNoWait) == 0) {
        if (RecordText(link->text, sizeof link->text) == comment) {
            result = 0;
        } else {
            CopyTextField(link->text, sizeof link->text, comment.c_str());
            char key[64] = {};
            uint32_t length = kOpportunityLinkRecordSize;
            result = UpdateRecord(kOpportunityLinkFile, link.get(), &length, key, 3, Table()) == 0 ? 1 : -1;
        }
    }
    UnlockAllRecords(kOpportunityLinkFile);
    return result;
}

// Returns 1 when the task was updated or when its taskFlag is 1, in which case it keeps the entry
// it has. Returns 0 when the task cannot be read and locked or the update fails.
int UpdateTaskContact(const OpportunityRecord& o, int32_t step, int32_t activity, const std::string& entryId,
                      uint16_t contact)
{
    auto task = std::make_unique<TaskRecord>();
    TaskKey4 key = OpportunityTaskKeyOf(o, step, activity);
    uint32_t length = kTaskRecordSize;
    int result = 0;
    if (GetRecord(rm::kGetEqual, kTaskFile, task.get(), &length, &key, 4, kLockNoWait, Table()) == 0) {
        if (task->taskFlag == 1) {
            result = 1;
        } else {
            task->entry = MakeEntryKey(entryId.c_str(), contact);
            // The record is written only as long as its text needs: a text of 31 characters gives
            // 31 + 269 = 300 bytes. The length must be computed anew here, because the read used
            // the variable for the full buffer size.
            length = static_cast<uint32_t>(std::strlen(task->text)) + 269;
            result = UpdateRecord(kTaskFile, task.get(), &length, &key, 4, Table()) == 0 ? 1 : 0;
        }
    }
    UnlockAllRecords(kTaskFile);
    return result;
}

// Brings the tasks into line with the link as it stands in the file, so it has to run after the
// link was changed or deleted. Key 2 groups the links of the opportunity by kind, and of the
// assignments only those with this role, this stamp and Done equal to 0 are taken.
int ReassignRoleTasks(const OpportunityRecord& o, int32_t role, int32_t stamp)
{
    std::vector<OpportunityLinkRecord> assignments;
    auto link = std::make_unique<OpportunityLinkRecord>();
    OpportunityLinkKey2 key{};
    std::memcpy(key.id, o.Opportunity_Identification, sizeof key.id);
    key.number = o.Opportunity_Contact_Number;
    key.kind = kAssignmentKind;
    // Each read overwrites the key with that of the record found. The untouched copy shows when
    // the walk leaves this opportunity or the assignment kind.
    const OpportunityLinkKey2 wanted = key;
    uint32_t length = kOpportunityLinkRecordSize;
    for (int s = GetRecord(rm::kGetEqual, kOpportunityLinkFile, link.get(), &length, &key, 2, kNoLock, Table());
         s == 0 && std::memcmp(&key, &wanted, sizeof key) == 0;
         s = GetRecord(rm::kGetNext, kOpportunityLinkFile, link.get(), &length, &key, 2, kNoLock, Table())) {
        length = kOpportunityLinkRecordSize;
        if (OpportunityLinkFields::Role(*link) == role && OpportunityLinkFields::ContactStamp(*link) == stamp &&
            OpportunityLinkFields::Done(*link) == 0)
            assignments.push_back(*link);
    }
    // The client of the opportunity is the fallback. It is replaced when a link still exists under
    // the stamp and names an entry: after a replacement the tasks go to the new contact, after a
    // removal to the client.
    std::string entryId = RecordText(o.Client_Identification, 24);
    uint16_t contact = o.Client_Contact_Number;
    auto roleContact = std::make_unique<OpportunityLinkRecord>();
    if (ReadRoleContact(o, role, stamp, roleContact.get(), kNoLock) == 0 && !LinkEntryId(*roleContact).empty()) {
        entryId = LinkEntryId(*roleContact);
        contact = LinkEntryContact(*roleContact);
    }
    // In an assignment long34 is the step and long38 the activity, the two numbers that lead to
    // its task through key 4.
    for (const OpportunityLinkRecord& a : assignments) UpdateTaskContact(o, a.long34, a.long38, entryId, contact);
    UnlockAllRecords(kOpportunityLinkFile);
    return 1;
}

namespace {

// The contacts of one company entry not yet in the role, each asked of `cancelled`
// (true: stop). False when the search was cancelled.
bool AddCompanyContacts(const OpportunityRecord& o, int32_t role, const std::string& company,
                        std::vector<RoleContact>* rows, const std::function<bool(int found)>& cancelled)
{
    auto entry = std::make_unique<EntryRecord>();
    // Starting at contact 1 leaves out contact 0, the company's own record. The walk ends at the
    // first other id or at number 60000, so numbers 1 to 59999 are offered.
    EntryKey key = MakeEntryKey(company.c_str(), 1);
    uint32_t length = kEntryRecordSize;
    std::vector<uint16_t> contacts;
    for (int s = GetRecord(rm::kGetGreaterOrEqual, kEntryFile, entry.get(), &length, &key, 0, kNoLock, Table());
         s == 0 && RecordText(entry->key.IDentification, 24) == company && entry->key.Contact_Number < 60000;
         s = GetRecord(rm::kGetNext, kEntryFile, entry.get(), &length, &key, 0, kNoLock, Table())) {
        length = kEntryRecordSize;
        if (entry->key.Contact_Number > 0) contacts.push_back(entry->key.Contact_Number);
    }
    // The numbers were gathered first because RoleHasContact and Describe do reads of their own,
    // Describe on this very file, which would move the position that kGetNext continues from.
    for (uint16_t contact : contacts) {
        if (RoleHasContact(o, role, company, contact)) continue;
        RoleContact row;
        row.role = role;
        row.entryId = company;
        row.contact = contact;
        // The chooser offers only what the user may see.
        if (!Describe(&row) || row.hidden) continue;
        rows->push_back(row);
        // Asked after the row was added, so a cancelled search keeps the contact just found. An
        // empty function means that nobody can cancel.
        if (cancelled && cancelled(static_cast<int>(rows->size()))) return false;
    }
    return true;
}

}  // namespace

// Searches in two stages: first the ids of the companies whose name begins with the text, then the
// contacts of each. An empty text returns no rows, since it would fit every company name.
std::vector<RoleContact> ListContactsByCompany(const OpportunityRecord& o, int32_t role, const std::string& company,
                                               const std::function<bool(int found)>& cancelled)
{
    std::vector<RoleContact> rows;
    const std::string prefix = company.substr(0, 39);
    if (prefix.empty()) return rows;
    auto entry = std::make_unique<EntryRecord>();
    uint8_t key[256] = {};
    // Key 1 starts with the kind of name, 'C' for these entries, and has the name from byte 2 on.
    // The name is cut to 39 characters and the rest of the key is zero, so the read lands on the
    // first name that can begin with the text.
    key[0] = 'C';
    std::memcpy(key + 2, prefix.data(), prefix.size());
    uint32_t length = kEntryRecordSize;
    std::vector<std::string> companies;
    for (int s = GetRecord(rm::kGetGreaterOrEqual, kEntryFile, entry.get(), &length, key, 1, kNoLock, Table());
         s == 0 && entry->nameKind[0] == 'C' &&
         CollateCompareN(entry->Last_Name, prefix.c_str(), static_cast<int>(prefix.size())) == 0;
         s = GetRecord(rm::kGetNext, kEntryFile, entry.get(), &length, key, 1, kNoLock, Table())) {
        length = kEntryRecordSize;
        const std::string id = RecordText(entry->key.IDentification, 24);
        const bool company = entry->RecType[0] == '1' || entry->RecType[0] == '2';
        // An id is taken once, even when several records found under the name belong to it.
        // Otherwise its contacts would be listed twice.
        if (company && std::find(companies.begin(), companies.end(), id) == companies.end()) companies.push_back(id);
    }
    // Stops at the first company whose search was cancelled and returns the rows gathered up to
    // then.
    for (const std::string& id : companies)
        if (!AddCompanyContacts(o, role, id, &rows, cancelled)) break;
    return rows;
}

// The contacts stored under the id of the opportunity's client. The walk covers a single entry id,
// so no cancel function is passed.
std::vector<RoleContact> ListCompanyContacts(const OpportunityRecord& o, int32_t role)
{
    std::vector<RoleContact> rows;
    AddCompanyContacts(o, role, RecordText(o.Client_Identification, 24), &rows, nullptr);
    return rows;
}

// Like the search by company, but over name kind 'I', and each record found is itself a candidate.
// The contact number comes from the record and may be 0. Entries with RecType '2' are accepted by
// both searches.
std::vector<RoleContact> ListContactsByName(const OpportunityRecord& o, int32_t role, const std::string& name,
                                            const std::function<bool(int found)>& cancelled)
{
    std::vector<RoleContact> rows;
    const std::string prefix = name.substr(0, 39);
    if (prefix.empty()) return rows;
    auto entry = std::make_unique<EntryRecord>();
    uint8_t key[256] = {};
    key[0] = 'I';
    std::memcpy(key + 2, prefix.data(), prefix.size());
    uint32_t length = kEntryRecordSize;
    std::vector<std::pair<std::string, uint16_t>> found;
    for (int s = GetRecord(rm::kGetGreaterOrEqual, kEntryFile, entry.get(), &length, key, 1, kNoLock, Table());
         s == 0 && entry->nameKind[0] == 'I' &&
         CollateCompareN(entry->Last_Name, prefix.c_str(), static_cast<int>(prefix.size())) == 0;
         s = GetRecord(rm::kGetNext, kEntryFile, entry.get(), &length, key, 1, kNoLock, Table())) {
        length = kEntryRecordSize;
        const bool person = (entry->RecType[0] == '2' || entry->RecType[0] == '3') && entry->RecType[1] != '5';
        if (person) found.emplace_back(RecordText(entry->key.IDentification, 24), entry->key.Contact_Number);
    }
    // The role test and Describe wait until the walk is over, because Describe reads the same file
    // and would disturb its position.
    for (const auto& [id, contact] : found) {
        if (RoleHasContact(o, role, id, contact)) continue;
        RoleContact row;
        row.role = role;
        row.entryId = id;
        row.contact = contact;
        if (!Describe(&row) || row.hidden) continue;
        rows.push_back(row);
        if (cancelled && cancelled(static_cast<int>(rows.size()))) break;
    }
    return rows;
}

// ---- Screens 347 and 310 ----------------------------------------------------------------

namespace {

constexpr int kRoleCombo = 102, kContactList = 104, kCommentField = 106, kAddButton = 107, kRemoveButton = 108;
constexpr int kActionButton = 109, kReplaceButton = 110;
constexpr int kChooserRole = 101, kChooserList = 102, kCompanyChoice = 103, kNameChoice = 104, kNameField = 105,
              kByCompanyChoice = 106, kByCompanyField = 107, kRefillButton = 108;
constexpr int kCompanyChoiceText = 2728, kSearchBusyKind = 1, kFoundCountText = 955, kSearchingText = 3842;
constexpr int kSearchingCompanyText = 3863;
constexpr int kHeadings[3] = {2743, 2744, 2745};
constexpr int kRoleContactEdges[3] = {23, 47, 85};
constexpr int kChooserEdges[3] = {28, 49, 84};
constexpr int kRemoveQuestion = 3845, kContactWord = 3772, kCloseCaption = 900, kTitleText = 3754;
// The registry sub-key text under which the contact list's column widths are kept.
constexpr int kContactColumnsSetting = 3756;
// Commands that end the contacts screen. The number is kept in the state and handed to the caller
// of RunRoleContactsDialog, who can carry it out once the screen is gone.
constexpr int kActionCommands[] = {10212, 10213, 10231, 10234, 10235, 10236, 10287, 10311,
                                   33311, 33312, 33314, 33315, 33403};

// An item of the list holds just the index of its row. The host can then sort its items while the
// vector keeps its order, so a position in the list and an index in the vector are different
// things; CurrentIndex leads from one to the other.
struct ContactRowData {
    int32_t index;
};

// The rows a host shows: set for the screen being painted.
std::vector<RoleContact>* shownRows = nullptr;

// Returns null when no rows are set, the item has no data or its index is outside the vector now
// set. The callbacks below then paint nothing, treat the two items as equal or report no match.
const RoleContact* RowOf(const ItemNode* node)
{
    if (!shownRows || !node || !node->data) return nullptr;
    const int32_t index = static_cast<const ContactRowData*>(node->data)->index;
    return index >= 0 && index < static_cast<int32_t>(shownRows->size()) ? &(*shownRows)[index] : nullptr;
}

std::string Cell(const RoleContact& row, int column)
{
    return column == 0 ? row.name : column == 1 ? row.entryText : row.companyLine;
}

void ContactPainter(HWND, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height, int lineHeight,
                    const ListColumn* columns, int)
{
    const RoleContact* row = RowOf(node);
    if (!row) return;
    int left = xOffset;
    for (int column = 0; column < 3; ++column) {
        // The defined columns give the right edges, shifted by the horizontal scroll. Without
        // columns each cell is 40 characters wide: at 8 pixels a character the cells run from 0 to
        // 320, 320 to 640 and 640 to 960.
        const int right = columns ? columns[column].rightEdgePx + xOffset : left + 40 * charWidth;
        if (right > left) {
            if (columns) SetTextColor(dc, columns[column].textColour);
            RECT cell{left + (column == 0 ? charWidth : charWidth / 2), y, right, y + height};
            // A row higher than one line has room to wrap its text; otherwise the text stays on a
            // single line.
            DrawText(dc, Cell(*row, column).c_str(), -1, &cell,
                     DT_NOPREFIX | (height > lineHeight ? DT_WORDBREAK : DT_SINGLELINE));
        }
        left = right;
    }
}

// Compares from the sort column to the right and then by entry id. Sorted by column 1, rows are
// ordered by entry text, company line and id, and the name plays no part. A negative sort column
// counts as 0.
int CompareContacts(const ItemNode* a, const ItemNode* b)
{
    const RoleContact* x = RowOf(a);
    const RoleContact* y = RowOf(b);
    if (!x || !y) return 0;
    for (int column = std::max(GetItemSortColumn(), 0); column < 3; ++column)
        if (const int result = CollateCompare(Cell(*x, column).c_str(), Cell(*y, column).c_str())) return result;
    return x->entryId.compare(y->entryId);
}

// Serves two purposes. In phase 1 it compares the typed text with the cell in the sort column; in
// any other phase it copies that cell into the buffer, at most length bytes, which is why the
// const is cast away.
int ContactTypeAhead(const ItemNode* node, const char* text, int length, int phase)
{
    const RoleContact* row = RowOf(node);
    if (!row) return 1;
    const std::string offered = Cell(*row, std::clamp(GetItemSortColumn(), 0, 2));
    if (phase == 1) return CollateCompareN(offered.c_str(), text, length);
    std::memcpy(const_cast<char*>(text), offered.data(), std::min(offered.size(), static_cast<size_t>(std::max(length, 0))));
    return 0;
}

// The callbacks are installed before any row is added, because FillHost sorts at once. The columns
// belong to the list window inside the host, so they are left undefined when that window does not
// exist.
void SetUpHost(HWND host, const int* edges, uint32_t options)
{
    SendMessage(host, kHostSetRowPainter, 0, reinterpret_cast<LPARAM>(&ContactPainter));
    SendMessage(host, kHostSetCompare, 0, reinterpret_cast<LPARAM>(&CompareContacts));
    SendMessage(host, kHostSetTypeAheadCompare, 0, reinterpret_cast<LPARAM>(&ContactTypeAhead));
    SendMessage(host, kHostSetOptions, 0, options);
    SendMessage(host, kHostSetColumnCount, 3, 0);
    HWND list = GetFirstChildWindow(host);
    if (!list) return;
    CreateListGridPen(list, PS_SOLID);
    for (int column = 0; column < 3; ++column)
        DefineListColumn(list, column, edges[column], 0xFF0000, GetText(kHeadings[column]), 131, nullptr);
}

// The parameter current is a position in the sorted list, not an index into rows. The caller must
// have set shownRows to the same vector, because the sort looks the rows up there.
void FillHost(HWND host, const std::vector<RoleContact>& rows, int current)
{
    SendMessage(host, kHostFreeAll, 0, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        // The host takes each block with kHostAppend, and nothing here frees it directly; the next
        // fill begins with kHostFreeAll. If memory runs out the list is shorter than the vector,
        // which CurrentIndex copes with.
        auto* block = static_cast<ContactRowData*>(AllocateMemory(sizeof(ContactRowData)));
        if (!block) break;
        block->index = static_cast<int32_t>(i);
        SendMessage(host, kHostAppend, 0, reinterpret_cast<LPARAM>(block));
    }
    SendMessage(host, kHostSort, 0, 0);
    SendMessage(host, kHostShowFromFirst, 0, 0);
    const int count = static_cast<int>(SendMessage(host, kHostCount, 0, 0));
    // The position is held within the list. After removing position 4 of five contacts the count
    // is 4, and position 3 is shown. An empty list is disabled.
    if (count > 0) SendMessage(host, kHostShowAt, static_cast<WPARAM>(std::clamp(current, 0, count - 1)), 0);
    EnableWindow(host, count > 0);
}

// Returns the index into the rows of the screen, or -1 when the list is empty or the position has
// no data. Callers must test for -1 before they use it.
int CurrentIndex(HWND host)
{
    if (SendMessage(host, kHostCount, 0, 0) <= 0) return -1;
    const LRESULT data = SendMessage(host, kHostDataAt, SendMessage(host, kHostCurrentPosition, 0, 0), 0);
    return data == -1 || data == 0 ? -1 : reinterpret_cast<const ContactRowData*>(data)->index;
}

// shownIndex is the row whose comment stands in the edit field, or -1 for none; it can differ from
// the current row while the selection moves. stored records that something was written, and the
// result of the dialog depends on it. The opportunity belongs to the caller.
struct ContactsScreen {
    OpportunityRecord* opportunity = nullptr;
    int32_t role = 0;
    std::vector<int32_t> roles;
    std::vector<RoleContact> rows;
    int shownIndex = -1;
    bool stored = false;
    bool mayChange = false;
    int32_t command = 0;
    PVSCREEN screen = 0;
    HWND window;
};
ContactsScreen* contacts = nullptr;

HWND ContactHost() { return GetDlgItem(contacts->window, kContactList); }

void MarkStored()
{
    contacts->stored = true;
    SetDlgItemText(contacts->window, IDCANCEL, Text(kCloseCaption, "Close"));
}

void SaveComment()
{
    // The column widths go with every save of the comment, as the user left them.
    if (const auto& store = GetEntryTaskColumnStore(); store.save && GetFirstChildWindow(ContactHost()))
        store.save(ContactHost(), kContactColumnsSetting, 0);
    // Saves under shownIndex rather than the current row. When the list reports a new selection
    // the current row has already moved, while the field still holds the text of the row before.
    if (contacts->shownIndex < 0 || contacts->shownIndex >= static_cast<int>(contacts->rows.size()) || !contacts->mayChange)
        return;
    const RoleContact& row = contacts->rows[static_cast<size_t>(contacts->shownIndex)];
    if (SaveRoleContactComment(*contacts->opportunity, row.role, row.stamp,
                               GetDlgItemText(contacts->window, kCommentField)) == 1)
        MarkStored();
}

void ShowComment()
{
    // The save must come before shownIndex is changed, or the text in the field would be written
    // to the row now selected.
    SaveComment();
    contacts->shownIndex = CurrentIndex(ContactHost());
    const bool any = contacts->shownIndex >= 0;
    SetDlgItemText(contacts->window, kCommentField,
                   any ? contacts->rows[static_cast<size_t>(contacts->shownIndex)].comment : std::string());
    EnableWindow(GetDlgItem(contacts->window, kCommentField), any && contacts->mayChange);
    EnableWindow(GetDlgItem(contacts->window, kActionButton), any);
    EnableWindow(GetDlgItem(contacts->window, kRemoveButton), any && contacts->mayChange);
    EnableWindow(GetDlgItem(contacts->window, kReplaceButton), any && contacts->mayChange);
}

void Refill(int current)
{
    // The field still holds the text of a row from the old vector. Without this reset the save
    // inside ShowComment would write it to whatever row has the same index in the new one.
    contacts->shownIndex = -1;
    contacts->rows = LoadRoleContacts(*contacts->opportunity, contacts->role);
    shownRows = &contacts->rows;
    FillHost(ContactHost(), contacts->rows, current);
    ShowComment();
    EnableWindow(GetDlgItem(contacts->window, kAddButton), contacts->mayChange && contacts->role != 0);
}

void Add()
{
    SaveComment();
    std::string entryId;
    uint16_t contact = 0;
    // The chooser takes over shownRows while it runs and puts it back on return. A result other
    // than 1 means that no contact was chosen, and the list stays as it is.
    if (RunContactChooser(contacts->window, contacts->role, &entryId, &contact) != 1) return;
    shownRows = &contacts->rows;
    if (AddRoleContact(*contacts->opportunity, contacts->role, entryId, contact, nullptr) != 0) return;
    MarkStored();
    Refill(0);
}

void Replace()
{
    const int index = CurrentIndex(ContactHost());
    if (index < 0) return;
    // The comment is written before the chooser opens. ReplaceRoleContact keeps the text stored in
    // the link, so what was typed stays with the role contact when another person takes its place.
    SaveComment();
    const RoleContact row = contacts->rows[static_cast<size_t>(index)];
    std::string entryId;
    uint16_t contact = 0;
    const int position = static_cast<int>(SendMessage(ContactHost(), kHostCurrentPosition, 0, 0));
    if (RunContactChooser(contacts->window, row.role, &entryId, &contact) != 1) return;
    shownRows = &contacts->rows;
    if (ReplaceRoleContact(*contacts->opportunity, row.role, row.stamp, entryId, contact) != 0) return;
    MarkStored();
    Refill(position);
}

void Remove()
{
    const int index = CurrentIndex(ContactHost());
    if (index < 0) return;
    // The second button is the default, so pressing Enter by habit does not remove the contact.
    if (AskYesNo(kRemoveQuestion, MB_DEFBUTTON2, Text(kContactWord, "contact")) != 1) return;
    const RoleContact row = contacts->rows[static_cast<size_t>(index)];
    const int position = static_cast<int>(SendMessage(ContactHost(), kHostCurrentPosition, 0, 0));
    contacts->shownIndex = -1;
    if (RemoveRoleContact(*contacts->opportunity, row.role, row.stamp) != 0) return;
    MarkStored();
    Refill(position);
}

void FillRoles()
{
    HWND combo = GetDlgItem(contacts->window, kRoleCombo);
    contacts->roles.clear();
#pragma pack(push, 1)
    // Packed, the key is 6 bytes, 4 for the parent and 2 for the kind. Otherwise the compiler
    // would round the structure up to 8.
    struct {
        uint32_t parent;
        uint16_t kind;
    } key{static_cast<uint32_t>(contacts->opportunity->long98), 4};
#pragma pack(pop)
    SetupLinkRecord link{};
    uint32_t length = kSetupLinkRecordSize;
    int selected = -1;
    for (int s = GetRecord(rm::kGetGreaterOrEqual, kStrategyFactorRoleLinkFile, &link, &length, &key, 4, kNoLock, Table());
         s == 0 && link.parent == key.parent && link.childKind == 4;
         s = GetRecord(rm::kGetNext, kStrategyFactorRoleLinkFile, &link, &length, &key, 4, kNoLock, Table())) {
        length = kSetupLinkRecordSize;
        StepRecord role;
        // A link whose role cannot be read gets no line in the combo box and no place in roles.
        // The two are filled together because a row number of the box is used as an index into
        // roles.
        if (ReadSalesProcessRecord(kFactorRoleFile, static_cast<int32_t>(link.child), &role) != 0) continue;
        const std::string name = RecordText(role.name, sizeof role.name);
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        contacts->roles.push_back(static_cast<int32_t>(link.child));
        if (static_cast<int32_t>(link.child) == contacts->role) selected = static_cast<int>(contacts->roles.size()) - 1;
    }
    // Role 0 then leads through the rest of the screen: LoadRoleContacts returns no rows and
    // Refill keeps the Add button off.
    if (contacts->roles.empty()) {
        EnableWindow(combo, false);
        contacts->role = 0;
        return;
    }
    // When the role asked for is not among those listed, the first one is shown and becomes the
    // role of the screen.
    if (selected < 0) selected = 0;
    contacts->role = contacts->roles[static_cast<size_t>(selected)];
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(selected));
}

LRESULT ContactsProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!contacts) return PvDefDialogProc(screen, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        contacts->window = screen;
        CenterWindowOnScreen(screen);
        SetWindowText(screen, Text(kTitleText, "Role Contacts"));
        SetUpHost(ContactHost(), kRoleContactEdges, contacts->mayChange ? 17 : 1);
        if (const auto& store = GetEntryTaskColumnStore(); store.load)
            store.load(ContactHost(), kContactColumnsSetting, 0, 1);
        // The order matters: the host and its columns exist before rows arrive, and FillRoles
        // settles the role that Refill loads.
        FillRoles();
        Refill(0);
        return 0;
    }
    if (message != WM_COMMAND) return PvDefDialogProc(screen, message, wParam, lParam);
    const int control = LOWORD(wParam), code = HIWORD(wParam);
    if (control == kRoleCombo && code == CBN_SELCHANGE) {
        // Saved first, because Refill discards the rows that tell which contact the text in the
        // field belongs to.
        SaveComment();
        const int row = static_cast<int>(SendDlgItemMessage(screen, kRoleCombo, CB_GETCURSEL));
        if (row >= 0 && row < static_cast<int>(contacts->roles.size())) contacts->role = contacts->roles[static_cast<size_t>(row)];
        Refill(0);
        return 0;
    }
    if (control == kContactList && code == 1) {
        ShowComment();
        return 0;
    }
    if (control == kAddButton && code == BN_CLICKED) return Add(), 0;
    if (control == kReplaceButton && code == BN_CLICKED) return Replace(), 0;
    if (control == kRemoveButton && code == BN_CLICKED) return Remove(), 0;
    if (control == kActionButton && code == BN_CLICKED) {
        const int index = CurrentIndex(ContactHost());
        StepActionContact chosen;
        if (index >= 0) {
            chosen.entryId = contacts->rows[static_cast<size_t>(index)].entryId;
            chosen.contact = contacts->rows[static_cast<size_t>(index)].contact;
        }
        RECT button{};
        GetWindowRect(GetDlgItem(screen, kActionButton), &button);
        // The menu opens at the lower left corner of the button. GetWindowRect gives screen
        // coordinates, so the corner is converted to those of the screen window.
        POINT corner{button.left, button.bottom};
        ScreenToClient(screen, &corner);
        ShowStepActionMenu(screen, 2, corner, chosen);
        return 0;
    }
    if (std::find(std::begin(kActionCommands), std::end(kActionCommands), control) != std::end(kActionCommands)) {
        // A command leaves the screen like OK does: the comment is saved first, so that the result
        // already counts it as a change.
        SaveComment();
        contacts->command = control;
        PvEndScreen(contacts->screen, contacts->stored ? 1 : 0);
        return 0;
    }
    if ((control == IDOK || control == IDCANCEL) && code == BN_CLICKED) {
        // Cancel drops the text typed since the last save. The result still says whether anything
        // was written earlier, since those changes stay.
        if (control == IDOK) SaveComment();
        PvEndScreen(contacts->screen, contacts->stored ? 1 : 0);
        return 0;
    }
    return PvDefDialogProc(screen, message, wParam, lParam);
}

// entryId and contact point at the caller's variables. Choose fills them only when a row is
// current, so they keep their values when the chooser ends without a choice.
struct ChooserScreen {
    OpportunityRecord* opportunity = nullptr;
    int32_t role = 0;
    std::vector<RoleContact> rows;
    std::string* entryId = nullptr;
    uint16_t* contact = nullptr;
    PVSCREEN screen = 0;
    HWND window;
};
ChooserScreen* chooser = nullptr;

void Choose(HWND screen)
{
    const int index = CurrentIndex(GetDlgItem(screen, kChooserList));
    if (index < 0) {
        PvEndScreen(chooser->screen, 0);
        return;
    }
    *chooser->entryId = chooser->rows[static_cast<size_t>(index)].entryId;
    *chooser->contact = chooser->rows[static_cast<size_t>(index)].contact;
    PvEndScreen(chooser->screen, 1);
}

// The company's contacts, or the people found by name under a busy window the
// user may cancel (what was found so far stays).
void RefillChooser(HWND screen)
{
    const bool byName = IsDlgButtonChecked(screen, kNameChoice) != 0;
    if (byName || IsDlgButtonChecked(screen, kByCompanyChoice)) {
        BeginBusy(screen, nullptr, 0, kSearchBusyKind);
        SetBusyText(1, byName ? Text(kSearchingText, "Looking for people by name.").c_str()
                              : Text(kSearchingCompanyText, "Looking for people by company.").c_str());
        SetBusyText(2, "");
        SetBusyText(3, "");
        const auto cancelled = [](int found) {
            // The count is shown at every twentieth contact found, but the messages are pumped for
            // each one. This keeps the busy window's Cancel responsive without redrawing the text
            // each time.
            if (found % 20 == 0) SetBusyText(4, FormatText(Text(kFoundCountText, "%d found"), found).c_str());
            return PumpBusyMessages() != 0;
        };
        chooser->rows = byName ? ListContactsByName(*chooser->opportunity, chooser->role,
                                                    GetDlgItemText(screen, kNameField), cancelled)
                               : ListContactsByCompany(*chooser->opportunity, chooser->role,
                                                       GetDlgItemText(screen, kByCompanyField), cancelled);
        EndBusy(screen);
    } else {
        chooser->rows = ListCompanyContacts(*chooser->opportunity, chooser->role);
    }
    // Set after the search has returned its rows and before the host is filled, because sorting
    // already goes through this pointer.
    shownRows = &chooser->rows;
    FillHost(GetDlgItem(screen, kChooserList), chooser->rows, 0);
    EnableWindow(GetDlgItem(screen, IDOK), !chooser->rows.empty());
}

LRESULT ChooserProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!chooser) return PvDefDialogProc(screen, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        chooser->window = screen;
        CenterWindowOnScreen(screen);
        StepRecord role;
        ReadSalesProcessRecord(kFactorRoleFile, chooser->role, &role);
        SetDlgItemText(screen, kChooserRole, RecordText(role.name, sizeof role.name));
        // The company's name shows its ampersands as they are.
        std::string company = RecordText(chooser->opportunity->Opportunity_Name, sizeof chooser->opportunity->Opportunity_Name);
        // In a button caption a single ampersand marks the access key, so each is doubled: "A & B"
        // becomes "A && B". The search goes on two places further, behind the pair, or it would
        // find the inserted one again and never end.
        for (size_t at = company.find('&'); at != std::string::npos; at = company.find('&', at + 2)) company.insert(at, "&");
        SetDlgItemText(screen, kCompanyChoice, FormatText(Text(kCompanyChoiceText, "Contacts of %s"), company).substr(0, 109));
        CheckDlgButton(screen, kCompanyChoice, BST_CHECKED);
        SetUpHost(GetDlgItem(screen, kChooserList), kChooserEdges, 1);
        RefillChooser(screen);
        return 0;
    }
    if (message == WM_FIELD_OPEN_DROPDOWN) {
        // Insert (through the screen's key hook) or Alt+Down in a search field: the
        // lookup list its field tag names.
        const HWND field = HandleFromParam(static_cast<std::intptr_t>(wParam));
        if (field == GetDlgItem(screen, kNameField) || field == GetDlgItem(screen, kByCompanyField))
            OpenLookupListPopUp(screen, chooser->screen, field, lParam, screen);
        return 1;
    }
    if (message == WM_COMMAND) {
        const int control = LOWORD(wParam), code = HIWORD(wParam);
        // Typing only moves the choice. The search runs when the refill button or one of the
        // choices is clicked, so it does not start again with every letter.
        if ((control == kNameField || control == kByCompanyField) && code == EN_CHANGE) {
            // Typing in a search field chooses its search.
            for (int choice : {kCompanyChoice, kNameChoice, kByCompanyChoice}) CheckDlgButton(screen, choice, BST_UNCHECKED);
            CheckDlgButton(screen, control == kNameField ? kNameChoice : kByCompanyChoice, BST_CHECKED);
            return 0;
        }
        if ((control == kRefillButton || control == kCompanyChoice || control == kNameChoice || control == kByCompanyChoice) &&
            code == BN_CLICKED) {
            RefillChooser(screen);
            return 0;
        }
        if ((control == IDOK && code == BN_CLICKED) || (control == kChooserList && code >= 10 && code <= 12)) {
            Choose(screen);
            return 0;
        }
    }
    return PvDefDialogProc(screen, message, wParam, lParam);
}

}  // namespace

// Returns 1 with entryId and contact filled, 0 when nothing was chosen, and -1 without a current
// opportunity or when the screen cannot be shown. Both pointers must be valid, since Choose writes
// through them without a test.
int RunContactChooser(HWND owner, int32_t role, std::string* entryId, uint16_t* contact)
{
    OpportunityRecord* o = CurrentOpportunity();
    if (!o || !RegisterListHostClass()) return -1;
    ChooserScreen state;
    state.opportunity = o;
    state.role = role;
    state.entryId = entryId;
    state.contact = contact;
    // The contacts screen may lie underneath with its own rows. Its pointers are put back as soon
    // as the modal loop ends, before state and its vector go out of scope.
    ChooserScreen* outer = chooser;
    std::vector<RoleContact>* outerRows = shownRows;
    chooser = &state;
    PushHelpContext(55021);
    state.screen = PvLoadScreen(nullptr, kContactChooserScreen, owner, &ChooserProc);
    if (state.screen) PvSetHook(state.screen, &ScreenKeyHook);
    INT_PTR result = -1;
    if (state.screen) result = PvRunModal(state.screen);
    PopHelpContext();
    chooser = outer;
    shownRows = outerRows;
    if (result < 0) {
        ReportDialogCreateFailure();
        return -1;
    }
    return result == 1 ? 1 : 0;
}

// The result comes from stored and not from the button pressed: 1 when anything was written, even
// if the user left with Cancel, 0 when not, -1 when the screen could not run. command may be null;
// otherwise it receives the chosen action or 0.
int RunRoleContactsDialog(HWND owner, int32_t role, int32_t* command)
{
    if (command) *command = 0;
    OpportunityRecord* o = CurrentOpportunity();
    if (!o || !RegisterListHostClass()) return -1;
    ContactsScreen state;
    state.opportunity = o;
    state.role = role;
    // The screen is read-only when the opportunity may not be changed or the analysis itself is
    // open read-only. The write functions test the first condition again but not the second, so
    // this flag has to keep the buttons off.
    state.mayChange = MayChange(*o) && !AnalysisReadOnly;
    ContactsScreen* outer = contacts;
    std::vector<RoleContact>* outerRows = shownRows;
    contacts = &state;
    PushHelpContext(55039);
    state.screen = PvLoadScreen(nullptr, kRoleContactsScreen, owner, &ContactsProc);
    if (state.screen) PvSetHook(state.screen, &ScreenKeyHook);
    INT_PTR result = -1;
    if (state.screen) result = PvRunModal(state.screen);
    PopHelpContext();
    contacts = outer;
    shownRows = outerRows;
    if (result < 0) {
        ReportDialogCreateFailure();
        return -1;
    }
    if (command) *command = state.command;
    return state.stored ? 1 : 0;
}
