#include "addressbook/search/last_change_search.h"

#include "addressbook/search/entry_searches.h"
#include "addressbook/search/note_search.h"
#include "core/memory.h"
#include "data/extended_get.h"
#include "data/record_calls.h"
#include "data/record_heads.h"

#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr uint16_t kCallNote = 1;
constexpr uint16_t kEmailNote = 4;
// Contact numbers end below this: it stands for an entry with all its contacts.
constexpr uint16_t kWholeEntry = 0xFFFF;
// Call and e-mail notes returned, and other notes passed over, per call.
constexpr int kNotesPerCall = 400;
constexpr int kRejectsPerCall = 4000;
// The call and e-mail notes, walked by the type and date key in turn.
constexpr uint16_t kWalkedTypes[] = {kCallNote, kEmailNote};
// In date order each read lands anywhere in the file and costs about ten reads
// in the file's own order: a walk that would read more than one note in this
// many gives way to one pass over the whole file.
constexpr uint32_t kWalkShareOfNotes = 32;

// A bound given to the minute holds the whole minute.
int CompareWithBound(CalendarDate date, ClockTime time, CalendarDate boundDate, ClockTime boundTime, int useTimes)
{
    if (useTimes && boundTime.second == 0) time.second = 0;
    return CompareDateTimes(date, time, boundDate, boundTime, useTimes);
}

}  // namespace

LastChangeSearch::LastChangeSearch(EntryListWindow* window, const LastChangeSearchCriteria& criteria)
    : EntryScanBuilder(window, criteria.combineMode),
      criteria_(criteria),
      note_(static_cast<NoteRecord*>(AllocateMemory(sizeof(NoteRecord))))
{
}

LastChangeSearch::~LastChangeSearch()
{
    FreeExtendedGetFilter(notesFilter_);
    if (notesOpen_) CloseDataFile(kNoteFile, notes_.Table());
    FreeMemory(note_);
}

size_t LastChangeSearch::NotedKeyHash::operator()(const NotedKey& key) const
{
    size_t hash = 1469598103934665603ull ^ key.contact;
    for (char c : key.id) {
        if (!c) break;
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash ^ (hash >> 29);
}

LastChangeSearch::NotedKey LastChangeSearch::KeyOf(const char* id, uint16_t contact)
{
    NotedKey key;
    std::memcpy(key.id.data(), id, strnlen(id, key.id.size()));
    key.contact = contact;
    return key;
}

void LastChangeSearch::AddChangeExtract()
{
    AddExtractorField(filter, offsetof(EntryRecord, changeDate), sizeof(StoredDate));
    AddExtractorField(filter, offsetof(EntryRecord, changeTime), sizeof(StoredTime));
}

void LastChangeSearch::Prepare()
{
    if (!note_) return;
    if (CompareDatesOrToday(&criteria_.from, &criteria_.to, true) > 0) std::swap(criteria_.from, criteria_.to);
    notesOpen_ = OpenDataFile(kNoteFile, 0, "", 0, notes_.Table(), 0) == 0;
    if (!notesOpen_) return;
    EntryScanBuilder::Prepare();
    if (filter) AddChangeExtract();
    if (status == kStatusRunning) StartNotePass();
}

void LastChangeSearch::StartNotePass()
{
    walkBudget_ = DataFileRecordCount(kNoteFile, notes_.Table()) / kWalkShareOfNotes;
    typeWalk_ = true;
    walkedType_ = 0;
    StartTypeWalk();
}

void LastChangeSearch::StartTypeWalk()
{
    for (; walkedType_ < static_cast<int>(std::size(kWalkedTypes)); ++walkedType_) {
        std::memset(noteKey_, 0, sizeof noteKey_);
        MakeNoteTypeDateKey(kWalkedTypes[walkedType_], criteria_.from, noteKey_);
        uint32_t length = sizeof(NoteRecord);
        const int read = GetVariableRecord(rm::kGetGreaterOrEqual, kNoteFile, note_, &length, noteKey_,
                                           kNoteTypeDateKey, kNoLock, notes_.Table());
        if (read == 0) {
            notePending_ = true;
            return;
        }
        // A file the key cannot be walked in is read whole.
        if (read != rm::kStatusEndOfFile && read != rm::kStatusKeyNotFound) {
            StartNoteScan();
            return;
        }
    }
    notePassDone_ = true;
}

void LastChangeSearch::TypeWalkStep()
{
    for (int n = 0; n < kNotesPerCall; ++n) {
        if (!notePending_) {
            uint32_t length = sizeof(NoteRecord);
            const int read = GetVariableRecord(rm::kGetNext, kNoteFile, note_, &length, noteKey_, kNoteTypeDateKey,
                                               kNoLock, notes_.Table());
            if (read == rm::kStatusEndOfFile) {
                ++walkedType_;
                StartTypeWalk();
                return;
            }
            if (read != 0) {
                status = read;
                return;
            }
        }
        notePending_ = false;
        // The key runs by type first: past the walked type, its notes are all read.
        if (note_->noteType != kWalkedTypes[walkedType_]) {
            ++walkedType_;
            StartTypeWalk();
            return;
        }
        if (walkBudget_ == 0) {
            StartNoteScan();
            return;
        }
        --walkBudget_;
        ++notesWalked;
        TakeNote(*note_);
    }
}

// The notes taken by the key so far are taken again: a note only ever marks its
// entry, so that changes nothing.
void LastChangeSearch::StartNoteScan()
{
    typeWalk_ = false;
    notesScanned = true;
    notePending_ = false;
    notesFilter_ = CreateExtendedGetFilter(kNotesPerCall, kRejectsPerCall);
    if (!notesFilter_ ||
        !AddFilterTermNumber(notesFilter_, kFilterUnsignedBinary, sizeof(uint16_t), offsetof(NoteRecord, noteType),
                             rm::kCompareEqual, rm::kConnectorOr, kCallNote) ||
        !AddFilterTermNumber(notesFilter_, kFilterUnsignedBinary, sizeof(uint16_t), offsetof(NoteRecord, noteType),
                             rm::kCompareEqual, rm::kConnectorLast, kEmailNote) ||
        // The entry key, type, private flag, date and time: all the test reads.
        !AddExtractorField(notesFilter_, offsetof(NoteRecord, entry),
                           offsetof(NoteRecord, layoutMark) - offsetof(NoteRecord, entry))) {
        status = rm::kStatusDataBufferTooShort;
        return;
    }
    uint32_t length = sizeof(NoteRecord);
    const int first = StepFirstRecord(kNoteFile, note_, &length, notes_.Table());
    if (first == rm::kStatusEndOfFile) {
        notePassDone_ = true;
        return;
    }
    if (first != 0) {
        status = first;
        return;
    }
    notePending_ = true;
}

void LastChangeSearch::TakeNote(const NoteRecord& note)
{
    if (note.noteType != kCallNote && note.noteType != kEmailNote) return;
    const bool after = CompareWithTo(note.noteDateValue, note.noteTimeValue) > 0;
    const bool inside = !after && CompareWithFrom(note.noteDateValue, note.noteTimeValue) >= 0;
    if (!after && !inside) return;
    const auto take = [&](uint16_t contact) {
        NotedMoments& moments = noted_[KeyOf(note.entry.IDentification, contact)];
        moments.afterRange |= after;
        moments.inRange |= inside;
    };
    take(kWholeEntry);
    // A contact's own notes are looked up only when contacts are listed.
    if (note.entry.Contact_Number != 0 && criteria_.includeContacts) take(note.entry.Contact_Number);
}

void LastChangeSearch::NotePassStep()
{
    if (typeWalk_)
        TypeWalkStep();
    else
        NoteScanStep();
}

void LastChangeSearch::NoteScanStep()
{
    if (notePending_) {
        notePending_ = false;
        TakeNote(*note_);
    }
    uint8_t key[256] = {};
    uint32_t length = 0;
    const int read = RunExtendedGet(rm::kExtendedStepNext, -1, kNoteFile, notesFilter_, nullptr, &length, key, 0,
                                    nullptr, notes_.Table());
    if (read != 0 && read != rm::kStatusEndOfFile) {
        status = read;
        return;
    }
    // Only the extracted fields are written: the rest stays as a note of this
    // layout, so that the read hook takes nothing for an older one.
    InitNoteRecord(note_);
    while (NextExtractedRecord(notesFilter_, kNoteFile, note_, nullptr, notes_.Table()) == 0) TakeNote(*note_);
    if (read == rm::kStatusEndOfFile) notePassDone_ = true;
}

void LastChangeSearch::Fetch(int stage)
{
    if (notePassDone_) {
        if (entryFirstPending_) firstRecordPending = 1;
        entryFirstPending_ = 0;
        EntryScanBuilder::Fetch(stage);
        return;
    }
    // The step after this one would otherwise take the entry scan's first record
    // for one already handled.
    if (firstRecordPending) entryFirstPending_ = 1;
    NotePassStep();
}

void LastChangeSearch::EndScan()
{
    LastCombineMode = combineMode;
    EntryScanBuilder::EndScan();
}

void LastChangeSearch::ColumnsChanged()
{
    EntryScanBuilder::ColumnsChanged();
    if (filter) AddChangeExtract();
}

int LastChangeSearch::CompareWithFrom(CalendarDate date, ClockTime time) const
{
    return CompareWithBound(date, time, criteria_.from, criteria_.fromTime, criteria_.useTimes);
}

int LastChangeSearch::CompareWithTo(CalendarDate date, ClockTime time) const
{
    return CompareWithBound(date, time, criteria_.to, criteria_.toTime, criteria_.useTimes);
}

bool LastChangeSearch::KindIncluded() const
{
    const IncludedKinds kinds{criteria_.includeCompanies, criteria_.includeIndividuals, criteria_.includeContacts};
    return kinds.Has(EntryBuffer.RecType[0]) && EntryAccessAllowed(EntryBuffer, mayAccessOthers) && LastChangeInRange();
}

bool LastChangeSearch::LastChangeInRange() const
{
    // The extracted record holds the stored date and time only.
    const CalendarDate changed = UnpackStoredDate(EntryBuffer.changeDate);
    const ClockTime changedAt = UnpackStoredTime(EntryBuffer.changeTime);
    if (CompareWithTo(changed, changedAt) > 0) return false;
    bool result = CompareWithFrom(changed, changedAt) >= 0;

    const auto noted = noted_.find(KeyOf(EntryBuffer.key.IDentification,
                                         EntryBuffer.key.Contact_Number == 0 ? kWholeEntry
                                                                             : EntryBuffer.key.Contact_Number));
    if (noted != noted_.end()) {
        // A call or e-mail after the range is the latest change whatever else lies in it.
        if (noted->second.afterRange) return false;
        if (noted->second.inRange) result = true;
    }
    return result;
}

std::unique_ptr<EntryListBuilder> MakeLastChangeSearch(EntryListWindow* window,
                                                       const LastChangeSearchCriteria& criteria)
{
    return std::make_unique<LastChangeSearch>(window, criteria);
}
