/*
 * Copies contacts, alternate addresses and the records hanging on them from marked list rows to
 * the list's current row, under a busy window the user can cancel. CombineEntries reads and locks
 * the kept entry, lets a Combiner note what it already holds, then feeds it the marked rows one by
 * one; each source's numbers are mapped to numbers in the kept entry before its dependants follow.
 * The kept entry is rewritten only after the last row, with its numbering fields raised.
 * CombineSelectedContacts stays within one entry, so it needs no numbering and sends everything to
 * a single contact number.
 */
#include "addressbook/entry/combine_entries.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "addressbook/entry/entry_copies.h"
#include "addressbook/entry/entry_alternate_addresses.h"
#include "addressbook/entry/entry_dependants.h"
#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/list/open_files.h"
#include "core/busy_windows.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/extended_get.h"
#include "data/record_calls.h"
#include "platform/ui/message_box.h"

namespace {

// Null until the shell sets it, so both combines test it before the call.
void (*calendarRefresh)() = nullptr;

// Values copied out of a row, so that the copying loops hold no list nodes. A contact of 0 stands
// for the entry itself, another number for one contact of it.
struct MarkedRow {
    std::string id;
    uint16_t contact;
    std::string name;
};

// The marked rows of the window's list in list order, but the one left out.
std::vector<MarkedRow> MarkedRowsBut(EntryListWindow* window, const ItemNode* leftOut, const ItemNode** first)
{
    // The item-list calls work on one current list, so the window's list is loaded for the walk
    // and stored back after it; push and pop keep the list that was current before.
    std::vector<MarkedRow> rows;
    PushItemList();
    LoadItemListState(&window->List());
    if (first) *first = GetFirstItem();
    for (ItemNode* n = GetFirstItem(); n; n = n->next)
        if ((n->flags & kItemMarked) && n != leftOut && n->data)
            rows.push_back({RowEntryId(n->data).c_str(), RowContactNumber(n->data), n->name});
    StoreItemListState(&window->List());
    PopItemList();
    return rows;
}

// A marked entry brings its contacts along, so contacts of it marked further down are skipped.
// Only earlier rows are searched: with rows A/0, A/3, B/2 the second is skipped and the third is
// not. A contact listed ahead of its entry is copied by itself, and the entry's own pass then
// recognises it by name and kind.
bool IsContactOfMarkedEntry(const std::vector<MarkedRow>& rows, size_t index)
{
    if (rows[index].contact == 0) return false;
    for (size_t i = 0; i < index; ++i)
        if (rows[i].contact == 0 && rows[i].id == rows[index].id) return true;
    return false;
}

// FindEntryByKey answers 0 when a record has the key, so 0 here means the number is taken.
bool EntryNumberTaken(const std::string& id, int number)
{
    return FindEntryByKey(id.c_str(), static_cast<uint16_t>(number), 0) == 0;
}

// Found and the user's to see: 0; else the message is shown and -1 answered.
int CheckUsable(int status, const EntryRecord& record)
{
    // The status is tested first, because only a read that worked gives the rights test a record
    // to judge.
    if (status != 0) {
        ShowMessage(kTextEntryToCombineMissing, 2);
        return -1;
    }
    if (!MaySeeRecord(&record, kEntryRecords)) {
        ShowMessage(kTextEntryToCombineDenied, 2);
        return -1;
    }
    return 0;
}

void BeginCombineBusy(int firstLine, const std::string& keptName)
{
    BeginBusy(HWND(), {}, 0, 5);
    SetBusyText(1, GetText(firstLine));
    SetBusyText(2, "");
    SetBusyText(3, GetText(kTextCombineBusyCancel));
    SetBusyText(4, keptName.c_str());
}

// Carries one combine from start to end. CollectKept must run once before the first CombineOne, or
// duplicates of what the kept entry has would be copied again. The caller reads the public fields
// afterwards to decide what to write, refresh and report.
class Combiner {
 public:
    Combiner(const EntryRecord& keptEntry) : kept(keptEntry), keptId(keptEntry.key.IDentification) {}

    void CollectKept()
    {
        static EntryRecord record;
        uint8_t key[64] = {};
        // Starting at number 1 passes over the entry's own record, number 0. There is no upper
        // limit, so alternate addresses are collected together with the contacts.
        const EntryKey start = MakeEntryKey(keptId.c_str(), 1);
        std::memcpy(key, &start, sizeof start);
        uint32_t length = kEntryRecordSize;
        int status = GetRecord(rm::kGetGreaterOrEqual, kEntryFile, &record, &length, key, 0, kNoLock, MainFileTable());
        while (status == 0 && BelongsTo(record.key, keptId.c_str(), 0)) {
            contacts_.push_back({NameOf(record), record.RecType[0], record.key.Contact_Number});
            length = kEntryRecordSize;
            status = GetRecord(rm::kGetNext, kEntryFile, &record, &length, key, 0, kNoLock, MainFileTable());
        }
        // Field values are not in this list: CombineOne passes no fingerprints for them.
        for (const DependantFile* kind : {&kNoteDependants, &kDocumentDependants, &kAppointmentDependants,
                                          &kTaskDependants})
            CollectFingerprints(*kind, keptId.c_str(), fingerprints_[kind->file]);
    }

    // 0, or non-zero to end the combine.
    int CombineOne(const MarkedRow& row)
    {
        static EntryRecord source;
        if (CheckUsable(ReadEntryRecord(row.id.c_str(), 0, &source, kNoLock), source)) return -1;
        // Numbers mean something only within their own entry: contact 2 of one source and contact
        // 2 of the next are different people, so nothing may carry over.
        map_.clear();
        hidden_.clear();
        sourceHidden_ = false;
        // The range starts at 0 to take in what hangs on the entry itself. Map leaves 0 as it is,
        // so those records land on the kept entry and not on a contact.
        CopyRange dependants{0, kLastContactNumber};
        if (row.contact == 0) {
            // Alternate addresses go first. A contact refers to its mailing address by number, and
            // CopyEntryRecord can translate that number only once the address is in map_.
            if (CopyEntryRecords(row.id, kFirstAlternateNumber, 0xFFFF)) return -1;
            if (CopyEntryRecords(row.id, 1, kLastContactNumber)) return -1;
        } else {
            static EntryRecord contact;
            const int read = ReadEntryRecord(row.id.c_str(), row.contact, &contact, kNoLock);
            if (read == 0 && !MaySeeRecord(&contact, kEntryRecords)) {
                // Nothing of it is taken; it stays, whole, with its entry.
                ++sourcesKept;
                return 0;
            }
            if (CheckUsable(read, contact)) return -1;
            // A contact marked alone brings just the address it mails to, again ahead of the
            // contact itself; 0 means there is none to bring.
            const uint16_t mailing = static_cast<uint16_t>(contact.listRowWord);
            if (mailing != 0 && CopyEntryRecords(row.id, mailing, mailing)) return -1;
            if (CopyEntryRecords(row.id, row.contact, row.contact)) return -1;
            dependants = {row.contact, row.contact};
        }
        const ContactNumberMap map = [this](uint16_t number) { return Map(number); };
        for (const DependantFile* kind : {&kFieldValueDependants, &kNoteDependants, &kDocumentDependants,
                                          &kAppointmentDependants, &kTaskDependants}) {
            // Asked before each kind of record, so a non-zero answer can leave this source with
            // some kinds copied and others not. What was copied stays.
            if (PumpBusyMessages()) return 1;
            Fingerprints* known = kind == &kFieldValueDependants ? nullptr : &fingerprints_[kind->file];
            CopyOutcome outcome;
            CopyDependants(*kind, row.id.c_str(), dependants, keptId.c_str(), map, known, &outcome);
            sourceHidden_ = sourceHidden_ || outcome.hiddenLeft;
            if (outcome.copied) {
                moved = true;
                if (kind == &kAppointmentDependants) appointmentsCopied = true;
            }
        }
        // Counted once for a source, however many of its records were hidden.
        if (sourceHidden_) ++sourcesKept;
        return 0;
    }

    // A working copy of the kept entry. CopyEntryRecord raises its numbering fields in memory as
    // it inserts, and CombineEntries stores it at the end.
    EntryRecord kept;
    std::string keptId;
    bool moved = false;
    bool appointmentsCopied = false;
    // Sources that hold records the user may not see: those records stayed, and
    // so must the source, whole.
    int sourcesKept = 0;
    // Alternate addresses not combined for want of the right to add them.
    bool alternatesLeft = false;

 private:
    // One contact or alternate address of the kept entry. Name and kind together decide whether a
    // source record is a duplicate; number is where that duplicate's dependants go.
    struct KeptContact {
        std::string name;
        char kind;
        uint16_t number;
    };

    static std::string NameOf(const EntryRecord& record)
    {
        char name[325] = {};
        FormatEntryName(&record, name, 0);
        return name;
    }

    // None for a record the user may not see: what hangs on it stays behind.
    std::optional<uint16_t> Map(uint16_t number) const
    {
        // Hidden numbers are tested first. With 3 mapped to 8 and 5 hidden, 3 gives 8, 5 gives
        // none, and a number in neither set, such as 0, comes back unchanged.
        if (hidden_.count(number)) return std::nullopt;
        const auto found = map_.find(number);
        return found == map_.end() ? number : found->second;
    }

    // The number a copied record gets in the kept entry; 0 when the numbers of its
    // kind are used up.
    int AssignNumber(uint16_t sourceNumber, bool alternate)
    {
        const int low = alternate ? kFirstAlternateNumber : 1;
        const int high = alternate ? 0xFFFF : kLastContactNumber;
        // A record keeps its own number when that lies in its kind's range and is free in the kept
        // entry.
        if (sourceNumber >= low && sourceNumber <= high && !EntryNumberTaken(keptId, sourceNumber))
            return sourceNumber;
        // The two fields count differently: contactMark is itself the next number to try,
        // highestContact the last one used. With highestContact 4 and source number 2 taken, the
        // search starts at 5. An int is used so that number can step past 65,535 and end the loop
        // instead of wrapping to 0.
        int number = alternate ? std::max<int>(kept.contactMark, kFirstAlternateNumber) : kept.highestContact + 1;
        while (number <= high && EntryNumberTaken(keptId, number)) ++number;
        return number <= high ? number : 0;
    }

    // Contacts or alternate addresses {source id, from..to} into the kept entry.
    int CopyEntryRecords(const std::string& sourceId, uint16_t from, uint16_t to)
    {
        static EntryRecord record;
        uint8_t key[256] = {};
        const EntryKey start = MakeEntryKey(sourceId.c_str(), from);
        std::memcpy(key, &start, sizeof start);
        uint32_t length = kEntryRecordSize;
        int status = GetRecord(rm::kGetGreaterOrEqual, kEntryFile, &record, &length, key, 0, kNoLock, MainFileTable());
        while (status == 0 && BelongsTo(record.key, sourceId.c_str(), 0) && record.key.Contact_Number <= to) {
            // Copying inserts into the same file that is being walked, which moves the current
            // record. The position is therefore noted before the copy and fetched again after it;
            // without that, the next read could continue from the new record.
            uint32_t position = 0;
            if (int failed = CurrentRecordPosition(kEntryFile, key, 0, &position)) return failed;
            // Tested before visibility, and sourceHidden_ is not set: an address left for want of
            // this right does not count the source among sourcesKept, but is reported through
            // alternatesLeft.
            if (record.key.Contact_Number >= kFirstAlternateNumber && !mayAddAlternates_) {
                // Without the right to add alternate addresses none is made in
                // the kept entry; its contacts mail to their entry's address.
                hidden_.insert(record.key.Contact_Number);
                alternatesLeft = true;
            } else if (MaySeeRecord(&record, kEntryRecords)) {
                if (int stop = CopyEntryRecord(record)) return stop;
            } else {
                hidden_.insert(record.key.Contact_Number);
                sourceHidden_ = true;
            }
            // GetRecordDirect takes the wanted position from the first bytes of the record buffer,
            // then fills the buffer with that record.
            std::memcpy(&record, &position, sizeof position);
            length = kEntryRecordSize;
            if (int lost = GetRecordDirect(kEntryFile, &record, &length, key, 0, kNoLock, MainFileTable())) return lost;
            length = kEntryRecordSize;
            status = GetRecord(rm::kGetNext, kEntryFile, &record, &length, key, 0, kNoLock, MainFileTable());
        }
        return 0;
    }

    // Inserts one record under a number of the kept entry, or only maps it when the kept entry has
    // its like. Non-zero ends the whole combine.
    int CopyEntryRecord(EntryRecord& record)
    {
        const uint16_t source = record.key.Contact_Number;
        const bool alternate = source >= kFirstAlternateNumber;
        // A contact whose mailing address was left behind uses its entry's address.
        if (!alternate)
            record.listRowWord = static_cast<int16_t>(Map(static_cast<uint16_t>(record.listRowWord)).value_or(0));
        const std::string name = NameOf(record);
        const char kind = record.RecType[0];
        // A match inserts nothing, but its number is still mapped: if source contact 3 equals kept
        // contact 7, the notes of 3 go to 7. Records copied from earlier sources are in contacts_
        // too, so the same contact in two sources is made once.
        for (const KeptContact& c : contacts_) {
            if (c.kind == kind && c.name == name) {
                map_[source] = c.number;
                return 0;
            }
        }
        const int number = AssignNumber(source, alternate);
        if (number == 0) {
            ShowMessage(kTextNumbersUsedUp, 2);
            return -1;
        }
        static EntryRecord copy;
        // The copy starts with an empty record id and takes owner and privacy from the kept entry,
        // so it is as visible as the entry it joins.
        copy = record;
        copy.id = RecordId{};
        copy.key = MakeEntryKey(keptId.c_str(), static_cast<uint16_t>(number));
        std::memcpy(copy.owner, kept.owner, sizeof copy.owner);
        copy.privateFlag = kept.privateFlag;
        copy.RecType[1] = kept.RecType[0];
        uint32_t length = kEntryRecordSize;
        uint8_t key[64] = {};
        if (InsertRecord(kEntryFile, &copy, &length, key, 0, MainFileTable()) != 0) return 0;
        moved = true;
        // contactMark is held at 65,535, because number + 1 after the last number would wrap to 0.
        // The maximum is needed since a record that kept its own free number may lie below the
        // current mark.
        if (alternate) {
            kept.contactMark = static_cast<uint16_t>(std::max<int>(kept.contactMark, std::min(number + 1, 0xFFFF)));
        } else {
            kept.highestContact = std::max<uint16_t>(kept.highestContact, static_cast<uint16_t>(number));
        }
        // Recorded only after the insert, so that later contacts, dependants and sources find the
        // new number.
        map_[source] = static_cast<uint16_t>(number);
        contacts_.push_back({name, kind, static_cast<uint16_t>(number)});
        return 0;
    }

    std::vector<KeptContact> contacts_;
    std::map<DataFileNumber, Fingerprints> fingerprints_;
    // The source entry's numbers in the kept entry, and those of its records the
    // user may not see; made anew for each source.
    std::map<uint16_t, uint16_t> map_;
    std::set<uint16_t> hidden_;
    bool sourceHidden_ = false;
    // Read once, so the right stays the same for the whole combine.
    const bool mayAddAlternates_ = (EditorRightsWord(4) & kAlternateRightCreate) != 0;
};

}  // namespace

void SetCombineCalendarRefresh(void (*refresh)()) { calendarRefresh = refresh; }

int CombineEntries(EntryListWindow* window)
{
    if (!window || !window->CurrentRow() || !window->CurrentRow()->data) return -1;
    if (!HoldsEntryRight(kRightChangeEntries, kTextNoChangeRight)) return -1;
    // Id and name are copied at once, because the row's node may be replaced before the end.
    const ItemNode* keptRow = window->CurrentRow();
    const std::string keptId = RowEntryId(keptRow->data).c_str();
    const std::string keptName = keptRow->name;
    const std::vector<MarkedRow> marked = MarkedRowsBut(window, keptRow, nullptr);
    const bool ok = AskOkCancel(kTextCombineQuestion, MB_DEFBUTTON2, static_cast<int>(marked.size()),
                                keptName.c_str(), keptId.c_str());
    // The question is asked even with nothing marked. OK then answers 1 without opening a file;
    // another answer gives 0.
    if (!ok || marked.empty()) return ok ? 1 : 0;

    OpenFiles files{kEntryFile, kFieldValueFile, kNoteFile, kDocumentFile, kAppointmentFile, kTaskFile};
    if (!files.ok) return -1;
    // The lock is held through the copying and released at the end, on the failure path too.
    const int read = ReadEntryRecord(keptId.c_str(), 0, &EntryBuffer, kEntryLockWait);
    if (CheckUsable(read, EntryBuffer)) {
        UnlockAllRecords(kFieldValueFile);
        return -1;
    }
    Combiner combiner(EntryBuffer);
    BeginCombineBusy(kTextCombineBusy, keptName);
    int answer = 1;
    if (!BusyCancelled()) {
        combiner.CollectKept();
        for (size_t i = 0; i < marked.size(); ++i) {
            // Leaving here keeps the answer at 1. Rows already copied stay and are completed
            // below.
            if (PollBusy(HWND(), static_cast<int32_t>(i))) break;
            SetBusyText(2, marked[i].name.c_str());
            if (IsContactOfMarkedEntry(marked, i)) continue;
            if (combiner.CombineOne(marked[i]) != 0) {
                answer = -1;
                break;
            }
        }
    }
    // Runs after a cancel or an error as well: records inserted so far already use numbers that
    // the stored entry does not yet account for.
    if (combiner.moved) {
        // The kept entry is written once, with the numbering fields raised.
        static EntryRecord stored;
        // The copying moved the file's current record elsewhere, so this read goes back to the
        // kept entry for the update. What is written comes from combiner.kept; stored is not used
        // further.
        if (ReadEntryRecord(keptId.c_str(), 0, &stored, kLockWait) == 0) {
            uint32_t length = kEntryRecordSize;
            uint8_t key[64] = {};
            std::memcpy(key, &combiner.kept.key, sizeof combiner.kept.key);
            UpdateRecord(kEntryFile, &combiner.kept, &length, key, 0, MainFileTable());
        }
        UnlockAllRecords(kEntryFile);
        EntryBuffer = combiner.kept;
        PushItemList();
        LoadItemListState(&window->List());
        // The node may be exchanged for another, so the pointer that comes back is made the
        // current row again.
        ItemNode* current = window->CurrentRow();
        ReplaceEntryNode(&current, 0);
        window->SetCurrentRow(current);
        StoreItemListState(&window->List());
        PopItemList();
    }
    UnlockAllRecords(kEntryFile);
    window->NotifyCurrentEntryChanged();
    EndBusy(HWND());
    if (combiner.appointmentsCopied && calendarRefresh) calendarRefresh();
    UnlockAllRecords(kFieldValueFile);
    if (combiner.sourcesKept) ShowMessage(kTextSourcesKept, 2, combiner.sourcesKept);
    if (combiner.alternatesLeft) HoldsAlternateAddressRight(kAlternateRightCreate);
    return answer;
}

int CombineSelectedContacts(EntryListWindow* window)
{
    if (!window || !window->CurrentRow() || !window->CurrentRow()->data) return -1;
    if (!HoldsEntryRight(kRightChangeEntries, kTextNoChangeRight)) return -1;
    OpenFiles files{kEntryFile, kFieldValueFile, kNoteFile, kDocumentFile, kTaskFile, kAppointmentFile};
    if (!files.ok) return -1;
    const ItemNode* keptRow = window->CurrentRow();
    const std::string id = RowEntryId(keptRow->data).c_str();
    const uint16_t keptContact = RowContactNumber(keptRow->data);
    const std::string keptName = keptRow->name;
    const ItemNode* first = nullptr;
    std::vector<MarkedRow> marked = MarkedRowsBut(window, keptRow, &first);
    // When the current row is the first of the list, nothing counts as marked and the function
    // ends with 0 after the question.
    if (first == keptRow) marked.clear();
    // Only contacts of the kept contact's own entry may take part; the entry's own row and rows of
    // other entries drop out.
    marked.erase(std::remove_if(marked.begin(), marked.end(),
                                [&](const MarkedRow& r) { return r.contact == 0 || r.id != id; }),
                 marked.end());
    const bool ok = AskOkCancel(kTextCombineContactsQuestion, MB_DEFBUTTON2, static_cast<int>(marked.size()),
                                keptName.c_str());
    if (!ok || marked.empty()) return 0;

    static EntryRecord kept;
    if (CheckUsable(ReadEntryRecord(id.c_str(), keptContact, &kept, kEntryLockWait), kept)) {
        UnlockAllRecords(kFieldValueFile);
        return -1;
    }
    BeginCombineBusy(kTextCombineContactsBusy, keptName);
    // Pairs a kind of dependants with the change bit reported when some of it was copied; 0
    // reports nothing.
    struct Step {
        const DependantFile* kind;
        uint32_t bit;
    };
    const Step steps[] = {{&kFieldValueDependants, kCombinedValues}, {&kNoteDependants, kCombinedNotes},
                          {&kDocumentDependants, kCombinedDocuments}, {&kAppointmentDependants, 0},
                          {&kTaskDependants, kCombinedTasks}};
    uint32_t bits = 0;
    bool appointments = false;
    int contactsKept = 0;
    // Source and target are the same entry, so whatever number comes in, the kept contact's goes
    // out.
    const ContactNumberMap toKept = [keptContact](uint16_t) { return keptContact; };
    for (size_t i = 0; i < marked.size(); ++i) {
        if (PollBusy(HWND(), static_cast<int32_t>(i))) break;
        SetBusyText(2, marked[i].name.c_str());
        // What hangs on a contact the user may not see stays with it.
        static EntryRecord source;
        if (ReadEntryRecord(id.c_str(), marked[i].contact, &source, kNoLock) == 0 &&
            !MaySeeRecord(&source, kEntryRecords)) {
            ++contactsKept;
            continue;
        }
        // Gathered over all kinds, so a contact with hidden notes and hidden tasks is counted
        // once.
        bool hiddenLeft = false;
        for (const Step& step : steps) {
            CopyOutcome outcome;
            CopyDependants(*step.kind, id.c_str(), {marked[i].contact, marked[i].contact}, id.c_str(), toKept,
                           nullptr, &outcome);
            hiddenLeft = hiddenLeft || outcome.hiddenLeft;
            if (!outcome.copied) continue;
            bits |= step.bit;
            if (step.kind == &kAppointmentDependants) appointments = true;
        }
        if (hiddenLeft) ++contactsKept;
    }
    if (bits) {
        TouchEntryRecord(bits, id.c_str(), keptContact, kLockWait);
        MarkEntryInList(id.c_str(), keptContact);
        window->NotifyCurrentEntryChanged();
    }
    EndBusy(HWND());
    // Appointments carry no change bit, but the Calendar shows them all the same.
    if (appointments && calendarRefresh) calendarRefresh();
    UnlockAllRecords(kFieldValueFile);
    if (contactsKept) ShowMessage(kTextSourcesKept, 2, contactsKept);
    return bits || appointments ? 1 : 0;
}
