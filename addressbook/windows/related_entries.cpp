/*
 * Stores, finds, describes and deletes relationship links between entries, and fills the list of
 * entries related to the current one. A link is stored once, under the target's id and contact
 * number, with the related entry in fields of the record. Its target end can therefore be looked
 * up by key, while the other end takes a walk through the file. The free functions use the main
 * file table; the loader opens both files in its own record context. BeginEntry reads the first
 * link, and each ReadBatch call then handles links until one gives a row, is hidden from the user,
 * or the links run out.
 */
#include "addressbook/windows/related_entries.h"

#include <cstdio>
#include <cstring>

#include "addressbook/entry/entry_dependants.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/entry/new_entry_keys.h"
#include "addressbook/list/list_state.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/event_sounds.h"
#include "core/text_store.h"
#include "data/extended_get.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "folders/access.h"
#include "framework/framework_seams.h"
#include "data/id_counter.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/window_messages.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace {

// Key 2 groups the links of one entry; key 3 adds the link id and so picks out a single link.
constexpr int kLinkKeyByEntry = 2;
constexpr int kLinkKeyById = 3;
constexpr int kRefusedSound = 4;
// Stored records are cut after their text: this fixed part, the characters and one terminator. A
// description of 10 characters takes kLinkFixedLength + 11 bytes.
constexpr std::uint32_t kLinkFixedLength = kOpportunityLinkTextOffset;

// Key 2: entry id, contact number, kind.
void MakeEntryLinkKey(char* key, const char* entryId, std::uint16_t contact)
{
    // Clearing the buffer pads a short id with zeros up to byte 24, where the contact number
    // starts. The kind follows at byte 26.
    std::memset(key, 0, 256);
    std::strncpy(key, entryId, kEntryIdLength);
    std::memcpy(key + 24, &contact, sizeof contact);
    std::memcpy(key + 26, &kRelationshipLinkKind, sizeof kRelationshipLinkKind);
}

// Key 3: entry id, contact number, link id, kind.
void MakeLinkIdKey(char* key, const char* entryId, std::uint16_t contact, const LinkId& link)
{
    std::memset(key, 0, 256);
    std::strncpy(key, entryId, kEntryIdLength);
    std::memcpy(key + 24, &contact, sizeof contact);
    // The two halves of the link id sit between contact number and kind, at bytes 26 and 30, which
    // moves the kind to byte 34.
    std::memcpy(key + 26, &link.stamp, sizeof link.stamp);
    std::memcpy(key + 30, &link.zero, sizeof link.zero);
    std::memcpy(key + 34, &kRelationshipLinkKind, sizeof kRelationshipLinkKind);
}

// Tells whether a keyed read is still inside the entry's group. A greater-or-equal or next read
// succeeds on whatever record follows, which may belong to another entry or be of another kind.
bool BelongsToEntry(const OpportunityLinkRecord& link, const char* entryId, std::uint16_t contact)
{
    return SameEntryId(link.linkedId, entryId) && link.linkedNumber == contact &&
           link.linkKind == kRelationshipLinkKind;
}

// Takes the id out in the form MakeLinkIdKey puts into key 3, so a link found by key 2 can be read
// again on its own.
LinkId IdOf(const OpportunityLinkRecord& link)
{
    LinkId id;
    std::memcpy(&id.stamp, &link.long34, sizeof id.stamp);
    std::memcpy(&id.zero, &link.long38, sizeof id.zero);
    return id;
}

bool EntryExists(const char* id, std::uint16_t contact)
{
    // The key-only read lands in the shared buffer.
    const EntryRecord saved = EntryBuffer;
    const bool exists = FindEntryByKey(id, contact, 0) == 0;
    // Restored whether or not the entry was found, so a check does not change the entry other code
    // sees in the buffer.
    EntryBuffer = saved;
    return exists;
}

// Hands back the result it was given, so a caller can report and return in one statement.
LinkResult Refuse(LinkResult result, int message)
{
    PlayEventSound(kRefusedSound);
    ShowInfoMessage(message);
    return result;
}

unsigned FirstRightsWord()
{
    const auto& rights = GetFrameworkSeams().rightsWord;
    // Without a rights provider the word is 0, meaning no rights.
    return rights ? rights(0) : 0;
}

}  // namespace

std::string LinkRelatedId(const OpportunityLinkRecord& link)
{
    const char* field = reinterpret_cast<const char*>(&link) + kLinkRelatedIdOffset;
    // The field may fill all its characters without a terminator, so the length is capped.
    return std::string(field, strnlen(field, kEntryIdLength));
}

std::uint16_t LinkRelatedContact(const OpportunityLinkRecord& link)
{
    std::uint16_t contact = 0;
    // Copied as bytes because the number is reached by offset in the raw record, directly after
    // the related id: 44 + 24 = 68.
    std::memcpy(&contact, reinterpret_cast<const char*>(&link) + kLinkRelatedContactOffset, sizeof contact);
    return contact;
}

std::string LinkCreator(const OpportunityLinkRecord& link)
{
    const char* field = reinterpret_cast<const char*>(&link) + kLinkCreatorOffset;
    return std::string(field, strnlen(field, kOwnerFieldSize));
}

bool SameEntryId(const char* a, const char* b) { return CollateCompareN(a, b, kEntryIdLength) == 0; }

// Looks in one direction only, among the links stored from entryId. If A was dropped on B, asking
// with A as related and B as entry gives true; the reverse gives false unless a second link was
// stored from A. On false, *link holds zeros.
bool AreEntriesLinked(const char* relatedId, std::uint16_t relatedContact, const char* entryId,
                      std::uint16_t entryContact, LinkId* link)
{
    if (link) *link = LinkId{};
    static OpportunityLinkRecord record;
    char key[256];
    MakeEntryLinkKey(key, entryId, entryContact);
    uint32_t length = kOpportunityLinkRecordSize;
    for (int status = GetVariableRecord(rm::kGetGreaterOrEqual, kLinkFile, &record, &length, key, kLinkKeyByEntry,
                                        kNoLock, MainFileTable());
         status == 0; status = GetVariableRecord(rm::kGetNext, kLinkFile, &record, &length, key, kLinkKeyByEntry,
                                                 kNoLock, MainFileTable())) {
        // Key order keeps the entry's links together, so the first record outside the group ends
        // the search.
        if (!BelongsToEntry(record, entryId, entryContact)) return false;
        if (SameEntryId(LinkRelatedId(record).c_str(), relatedId) && LinkRelatedContact(record) == relatedContact) {
            if (link) *link = IdOf(record);
            return true;
        }
        // The length is passed by address and may come back as the size of the record just read,
        // so it is set to the full buffer again before the next read.
        length = kOpportunityLinkRecordSize;
    }
    return false;
}

// The checks run from missing entries to an existing link, and the first that fails decides the
// message. Only after all of them is a record built. *made is written only on success.
LinkResult LinkEntries(const char* relatedId, std::uint16_t relatedContact, const char* targetId,
                       std::uint16_t targetContact, LinkId* made)
{
    if (!EntryExists(relatedId, relatedContact) || !EntryExists(targetId, targetContact))
        return Refuse(LinkResult::kEntryMissing, kMessageLinkEntryMissing);
    if (SameEntryId(relatedId, targetId) && relatedContact == targetContact)
        return Refuse(LinkResult::kToItself, kMessageLinkToItself);
    // The Default Entry only lends its values to new entries: it takes part in
    // no relationship.
    const char* defaultId = GetDefaultEntryId();
    if (SameEntryId(relatedId, defaultId) || SameEntryId(targetId, defaultId))
        return Refuse(LinkResult::kDefaultEntry, kMessageLinkDefaultEntry);
    if (AreEntriesLinked(relatedId, relatedContact, targetId, targetContact, nullptr))
        return Refuse(LinkResult::kAlreadyLinked, kMessageAlreadyLinked);
    static OpportunityLinkRecord link;
    // The record is static and still holds the previous link, so it is initialised on each call.
    InitOpportunityLinkRecord(&link);
    std::strncpy(link.linkedId, targetId, sizeof link.linkedId - 1);
    link.linkedNumber = targetContact;
    LinkId id;
    // The time stamp is the half of the id that tells links apart; the other half stays zero in
    // the id given back through made.
    id.stamp = MakeTimeStamp();
    std::memcpy(&link.long34, &id.stamp, sizeof id.stamp);
    link.linkKind = kRelationshipLinkKind;
    char* bytes = reinterpret_cast<char*>(&link);
    std::strncpy(bytes + kLinkRelatedIdOffset, relatedId, kEntryIdLength - 1);
    std::memcpy(bytes + kLinkRelatedContactOffset, &relatedContact, sizeof relatedContact);
    std::strncpy(bytes + kLinkCreatorOffset, CurrentUserId, kOwnerFieldSize - 1);
    link.firstDateValue = GetTodayDate();
    link.timeValue = GetCurrentClockTime();
    char key[256] = {};
    // A new link has no description, so its length is the fixed part plus the terminator, the same
    // sum WriteLinkDescription makes for an empty text.
    uint32_t length = kLinkFixedLength + 1;
    if (InsertRecord(kLinkFile, &link, &length, key, kLinkKeyByEntry, MainFileTable()) != 0) {
        ShowInfoMessage(kMessageNotLinked);
        return LinkResult::kNotStored;
    }
    if (made) *made = id;
    return LinkResult::kLinked;
}

// Needs the id from AreEntriesLinked or LinkEntries and matches key 3 exactly. A lock taken here
// is still held on return, and the caller must release it.
int ReadEntryLink(const char* entryId, std::uint16_t entryContact, const LinkId& link, OpportunityLinkRecord* into,
                  bool lock)
{
    char key[256];
    MakeLinkIdKey(key, entryId, entryContact, link);
    uint32_t length = kOpportunityLinkRecordSize;
    return GetVariableRecord(rm::kGetEqual, kLinkFile, into, &length, key, kLinkKeyById, lock ? kLockWait : kNoLock,
                             MainFileTable());
}

// Finds the link id without a lock, then reads that link again with one before deleting. If the
// link has gone in between, the second read fails and the result is false without a message; a
// message appears only when the delete itself fails.
bool UnlinkEntries(const char* relatedId, std::uint16_t relatedContact, const char* entryId,
                   std::uint16_t entryContact)
{
    LinkId id;
    if (!AreEntriesLinked(relatedId, relatedContact, entryId, entryContact, &id)) return false;
    static OpportunityLinkRecord link;
    bool deleted = false;
    if (ReadEntryLink(entryId, entryContact, id, &link, true) == 0) {
        char key[256];
        MakeLinkIdKey(key, entryId, entryContact, id);
        uint32_t length = kOpportunityLinkRecordSize;
        if (DeleteRecord(kLinkFile, &link, &length, key, kLinkKeyById, MainFileTable()) != 0)
            ShowInfoMessage(kMessageUnlinkFailed);
        else
            deleted = true;
    }
    // Reached after a failed read or delete too, so no lock outlives the call.
    UnlockAllRecords(kLinkFile);
    return deleted;
}

std::string LinkDescription(const OpportunityLinkRecord& link)
{
    return std::string(link.text, strnlen(link.text, kRelatedDescriptionLength));
}

int WriteLinkDescription(const char* entryId, std::uint16_t entryContact, const LinkId& link,
                         const std::string& description)
{
    static OpportunityLinkRecord record;
    int status = ReadEntryLink(entryId, entryContact, link, &record, true);
    // A description of 300 characters is stored as its first 253. The comparison below uses the
    // cut text, so saving the same long text twice writes once.
    const std::string text = description.substr(0, kRelatedDescriptionLength);
    if (status == 0 && LinkDescription(record) != text) {
        // Clears what a longer earlier description would leave behind the new one, and supplies
        // the terminator counted in the length.
        std::memset(record.text, 0, sizeof record.text);
        std::memcpy(record.text, text.data(), text.size());
        char key[256];
        MakeLinkIdKey(key, entryId, entryContact, link);
        uint32_t length = kLinkFixedLength + static_cast<uint32_t>(text.size()) + 1;
        status = UpdateRecord(kLinkFile, &record, &length, key, kLinkKeyById, MainFileTable());
    }
    UnlockAllRecords(kLinkFile);
    return status;
}

HWND RelatedEntriesSource()
{
    HWND current = GetCurrentEntryView();
    // Without a current-entry view the main list is the source as well.
    return current && current != GetWindowTableSlot(kKindRelatedEntries) ? current : GetMainListView();
}

// ---- Loader ---------------------------------------------------------------------------

RelatedEntriesLoader::RelatedEntriesLoader() : ListLoader(shownId_, &shownContact_) {}

// This must happen here, as a virtual call from the base destructor would no longer reach this
// class's CloseFiles.
RelatedEntriesLoader::~RelatedEntriesLoader()
{
    // A window closed while its list was loading still gives back its files.
    if (IsOpened()) CloseFiles();
}

int RelatedEntriesLoader::OpenFiles()
{
    status_ = OpenDataFile(kEntryFile, 0, "", 0, context_.Table(), 0);
    if (status_ != 0) return status_;
    status_ = OpenDataFile(kLinkFile, 0, "", 0, context_.Table(), 0);
    // Either both files are open afterwards or neither is; status_ keeps the error of the failed
    // open.
    if (status_ != 0) CloseDataFile(kEntryFile, context_.Table());
    return status_;
}

void RelatedEntriesLoader::CloseFiles()
{
    CloseDataFile(kLinkFile, context_.Table());
    CloseDataFile(kEntryFile, context_.Table());
    // Forgetting the shown entry makes BeginEntry treat the next real entry as new, even if it is
    // the same one.
    shownId_[0] = '\0';
    shownContact_ = 0;
    status_ = kLoaderNothingToLoad;
}

// The shown entry's links: first those stored from it (key 2), then those stored
// from another entry to it, which no key finds: a walk of the file does.
int RelatedEntriesLoader::ReadFirstLink()
{
    // An earlier load may have ended in the file walk, so the keyed phase has to be selected
    // again.
    scanning_ = false;
    MakeEntryLinkKey(linkKey_, shownId_, shownContact_);
    uint32_t length = kOpportunityLinkRecordSize;
    const int status = GetVariableRecord(rm::kGetGreaterOrEqual, kLinkFile, &link_, &length, linkKey_,
                                         kLinkKeyByEntry, kNoLock, context_.Table());
    if (status == 0 && BelongsToEntry(link_, shownId_, shownContact_)) return 0;
    return FirstLinkToEntry();
}

int RelatedEntriesLoader::ReadNextLink()
{
    uint32_t length = kOpportunityLinkRecordSize;
    // Once the walk has begun, reading goes on in file order; the key is no longer used.
    if (scanning_) return NextLinkToEntry(StepNextRecord(kLinkFile, &link_, &length, context_.Table()));
    const int status = GetVariableRecord(rm::kGetNext, kLinkFile, &link_, &length, linkKey_, kLinkKeyByEntry,
                                         kNoLock, context_.Table());
    if (status == 0 && BelongsToEntry(link_, shownId_, shownContact_)) return 0;
    // Either a failed read or the first foreign record ends the keyed phase, and the walk takes
    // over from the start of the file.
    return FirstLinkToEntry();
}

int RelatedEntriesLoader::FirstLinkToEntry()
{
    // Stays set until the next ReadFirstLink. ReadRelatedEntry relies on it to know which end of
    // the link is the other entry.
    scanning_ = true;
    uint32_t length = kOpportunityLinkRecordSize;
    return NextLinkToEntry(StepFirstRecord(kLinkFile, &link_, &length, context_.Table()));
}

// Takes the status of a step already made, so that the first and later steps share one filter.
// Returns 0 with a match in link_, or the status that stopped the walk.
int RelatedEntriesLoader::NextLinkToEntry(int status)
{
    while (status == 0) {
        if (link_.linkKind == kRelationshipLinkKind && SameEntryId(LinkRelatedId(link_).c_str(), shownId_) &&
            LinkRelatedContact(link_) == shownContact_)
            return 0;
        uint32_t length = kOpportunityLinkRecordSize;
        status = StepNextRecord(kLinkFile, &link_, &length, context_.Table());
    }
    return status;
}

// Loads the entry at the other end of link_ into entry_. For a link stored from B to A, showing B
// takes A from the related fields, and showing A takes B from linkedId.
bool RelatedEntriesLoader::ReadRelatedEntry()
{
    // A link found from its related end names the entry it was stored from.
    const std::string id =
        scanning_ ? std::string(link_.linkedId, strnlen(link_.linkedId, sizeof link_.linkedId)) : LinkRelatedId(link_);
    const std::uint16_t contact = scanning_ ? link_.linkedNumber : LinkRelatedContact(link_);
    // An entry is never listed as related to itself, whatever a link says.
    if (SameEntryId(id.c_str(), shownId_) && contact == shownContact_) return false;
    char key[256] = {};
    const EntryKey entryKey = MakeEntryKey(id.c_str(), contact);
    std::memcpy(key, &entryKey, sizeof entryKey);
    uint32_t length = kEntryRecordSize;
    // Contact numbers from kFirstAlternateNumber up are not listed, even when the record exists.
    return GetRecord(rm::kGetEqual, kEntryFile, &entry_, &length, key, 0, kNoLock, context_.Table()) == 0 &&
           entry_.key.Contact_Number < kFirstAlternateNumber;
}

namespace {
// Remembers one list at a time: a loader that begins another list replaces what is kept here.
struct ShownEntry {
    HWND list{};
    std::string id;
    std::uint16_t contact = 0;
} relatedListShows;
}  // namespace

bool GetRelatedListShownEntry(HWND list, std::string* id, std::uint16_t* contact)
{
    // On false the output arguments are left untouched.
    if (!list || relatedListShows.list != list) return false;
    *id = relatedListShows.id;
    *contact = relatedListShows.contact;
    return true;
}

// Starts loading when the source view's current entry has changed or a restart is forced, and
// returns 1; returns 0 when the list can stay as it is.
int RelatedEntriesLoader::BeginEntry(HWND list, HWND sourceView, int flags)
{
    ItemNode** sourceRef = GetListWindowCurrentItemRef(GetViewListWindow(sourceView));
    const ItemNode* source = sourceRef ? *sourceRef : nullptr;
    if (!GetListWindowData(list)) return 0;
    // Without a current row the id is empty and the contact 0, which leads to an empty list below.
    const RowIdText id = source && source->data ? RowEntryId(source->data) : RowIdText{};
    const std::uint16_t contact = source && source->data ? RowContactNumber(source->data) : 0;
    if (flags == kLoaderForceRestart || !SameEntryId(id, shownId_) || contact != shownContact_) {
        // Must come first: nothing else in this class gives shownId_ a new non-empty value, and
        // the lines below read it.
        ListLoader::BeginEntry(list, sourceView, flags);
        if (!id[0]) {
            shownId_[0] = '\0';
            shownContact_ = 0;
        }
        relatedListShows = {list, shownId_, shownContact_};
        linkStatus_ = id[0] ? ReadFirstLink() : rm::kStatusEndOfFile;
        status_ = linkStatus_ == 0 ? kLoaderReading : kLoaderNothingToLoad;
        // The first link is already in link_, so ReadBatch must use it before stepping on, or it
        // would be skipped.
        firstPending_ = linkStatus_ == 0;
        titlePending_ = 1;
        firstBatch_ = 1;
        return 1;
    }
    return 0;
}

// Adds at most one row per call. Links without a listable entry are passed over within the same
// call, and a status other than 0 ends the loading.
void RelatedEntriesLoader::ReadBatch(HWND, int)
{
    while (status_ == kLoaderReading) {
        if (!firstPending_) {
            linkStatus_ = ReadNextLink();
            if (linkStatus_ != 0) {
                status_ = kLoaderNothingToLoad;
                return;
            }
        }
        firstPending_ = false;
        // A link whose related entry is gone is passed over.
        if (!ReadRelatedEntry()) continue;
        const int othersRight = FirstRightsWord() & kRightSeesOthersPrivate;
        // Returns while status_ still says reading, so a hidden entry uses up this call and the
        // next one goes on with the following link.
        if (!CanAccessRecordOwner(entry_.privateFlag, entry_.owner, othersRight)) return;
        const EntryRecord saved = EntryBuffer;
        // The row builder is given no record and works from the shared buffer, so the loaded entry
        // is lent to it and the earlier content put back afterwards.
        EntryBuffer = entry_;
        char name[400] = {};
        void* data = nullptr;
        WithListState(&RelatedEntriesListState, [&] { data = MakeEntryListNode(name, 0, kRowFull, nullptr); });
        EntryBuffer = saved;
        if (!data || !AppendItem(name, data)) {
            // A row that did not get into the list has no other owner, so its data is freed here.
            FreeEntryRowDataOf(&RelatedEntriesListState, data);
            ReportError(32774, 0, 2);
        }
        return;
    }
}

void RelatedEntriesLoader::UpdateTitle(HWND list)
{
    HWND view = GetParent(list);
    if (!view) return;
    std::string title;
    const ItemNode* current = GetCurrentEntryItem();
    if (shownId_[0] && current && current->name) {
        // If the text is missing or empty the title is the bare name. Longer results are cut to
        // fit the 512-byte buffer.
        const char* format = GetText(kTextRelatedEntriesOf);
        char text[512] = {};
        std::snprintf(text, sizeof text, format && *format ? format : "%s", current->name);
        title = text;
    } else {
        const char* text = GetText(kTextNoRelatedEntries);
        title = text ? text : "";
    }
    SetWindowText(view, title);
}

// Two entries linked in both directions come up twice, once by key and once in the walk. Matching
// on id and contact number recognises the second, and the node itself is left out of the
// comparison.
int RelatedEntriesLoader::IsAlreadyListed(ItemNode* node)
{
    if (!node || !node->data) return 0;
    for (ItemNode* row = ::GetFirstItem(); row; row = row->next)
        if (row != node && row->data && SameEntryId(RowEntryId(row->data).c_str(), RowEntryId(node->data).c_str()) &&
            RowContactNumber(row->data) == RowContactNumber(node->data))
            return 1;
    return 0;
}
