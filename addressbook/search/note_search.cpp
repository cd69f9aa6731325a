/*
 * Finds the entries that have a note in a date range, of a chosen type and holding a given text.
 * Prepare settles the criteria, copies them into a filter shared by the whole module, merges the
 * current list and picks a strategy; Fetch then advances that strategy one step at a time until
 * the status is no longer running. Strategy 0 reads the notes first, gathers the entries they name
 * and then reads those entries; strategy 1 scans the entries and looks up each one's notes;
 * strategy 2 does the same for the rows already in the list. The shared filter outlives the search
 * object, and the free functions here query, switch and free it.
 */
#include "addressbook/search/note_search.h"

#include "addressbook/list/entry_rows.h"
#include "addressbook/search/entry_searches.h"
#include "addressbook/search/field_searches.h"
#include "core/collation.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "data/extended_get.h"
#include "platform/recordmanager/record_manager_layouts.h"
#include "framework/item_list.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int kDateKey = 1;
constexpr int kEntryDateKey = 3;
// Notes and rows looked at in one step before the user gets a turn.
constexpr int kNotesPerStep = 64;
// Lower than the count for notes because one row can cost a whole run of note reads in
// EntryHasMatchingNote.
constexpr int kRowsPerStep = 16;
// The estimate takes no notes before the program existed, nor after today.
constexpr CalendarDate kEarliestNoteDate{1987, 11, 1};
// The entries the notes named are taken in one pass over the entry file once
// they are at least this share of it: a read by key costs about as much as
// scanning three or four entries.
constexpr double kNotedShareForEntryScan = 0.25;

// Null until the first search is prepared. Later searches overwrite the same object, and only
// FreeNoteSearchFilter releases it.
std::unique_ptr<NoteSearchFilter> noteFilter;
KindListSettingHook kindListSetting = nullptr;

// The id field may be filled to its last byte without a terminator, so the length is bounded by
// the field's size.
std::string NoteEntryId(const NoteRecord& note)
{
    return std::string(note.entry.IDentification, strnlen(note.entry.IDentification, sizeof note.entry.IDentification));
}

// Key 1 is (date, time), key 2 (type, date, time), key 3 (entry id, contact
// number, date, time); the time part starts at midnight.
void PutDate(uint8_t* at, CalendarDate date)
{
    // Writes a date and a time part, so the caller's buffer needs room for both from this
    // position. The zeroed time makes a greater-or-equal read land on the first note of that day.
    const StoredDate stored = PackStoredDate(date);
    std::memcpy(at, &stored, sizeof stored);
    std::memset(at + sizeof stored, 0, sizeof(StoredTime));
}

}  // namespace

// A failed stat gives 0, the same as an empty file. That is enough for the cost estimates made
// here, but the result can't tell a caller whether the file could be read.
uint32_t DataFileRecordCount(DataFileNumber file, FileTable& table)
{
    uint8_t stat[rm::kStatBufferSize] = {};
    if (GetFileStat(file, stat, table)) return 0;
    rm::FileSpecHeader head;
    std::memcpy(&head, stat, sizeof head);
    return head.recordCount;
}

// The type comes first in the key, so a walk from here meets this type's notes in date order and
// then runs on into the next type. The caller has to stop at that border.
void MakeNoteTypeDateKey(uint16_t type, CalendarDate from, uint8_t* key)
{
    std::memcpy(key, &type, sizeof type);
    PutDate(key + sizeof type, from);
}

// The list is checked before the file, so an entry already there costs no read. A key that finds
// no entry is passed over silently, and a successful read replaces the contents of the shared
// EntryBuffer.
void CollectEntryByKey(EntryListBuilder& builder, const char* id, uint16_t contactNumber, const IncludedKinds& kinds)
{
    if (builder.FindSourceNode(id, contactNumber)) return;
    if (!ReadEntryByKey(builder.Table(), id, contactNumber, rm::kGetEqual, EntryBuffer)) return;
    CollectBufferedEntryOfKinds(builder, kinds);
}

// Works on whatever EntryBuffer holds, so the caller must have loaded the entry just before.
// Entries of an excluded kind, or ones the user may not access, are dropped without a report.
void CollectBufferedEntryOfKinds(EntryListBuilder& builder, const IncludedKinds& kinds)
{
    if (!kinds.Has(EntryBuffer.RecType[0]) || !EntryAccessAllowed(EntryBuffer, builder.mayAccessOthers)) return;
    builder.CollectBufferedEntry();
}

// Passing null removes the hook, after which SetKindListSettingOf does nothing.
void SetKindListSettingHook(KindListSettingHook hook) { kindListSetting = hook; }

// Stores the new state in any case, but passes the setting on only if apply is set and the state
// really changed. Going from 0 to 1 with apply sends offSetting; setting 1 again sends nothing.
void SetSearchFilterOff(int32_t& off, int value, int apply, int kind, int onSetting, int offSetting)
{
    const bool changed = off != value;
    off = value;
    if (apply && changed) SetKindListSettingOf(kind, value ? offSetting : onSetting, true);
}

void SetKindListSettingOf(int kind, int value, bool apply)
{
    if (kindListSetting) kindListSetting(kind, value, apply);
}

// The criteria number types with an offset of kNoteTypeAny, while the records hold the bare
// number: within the valid range, kNoteTypeAny + 4 matches notes of type 4. A value outside that
// range places no limit on the type.
bool NoteTypeMatches(int noteType, uint16_t type)
{
    if (noteType < kNoteTypeFirst || noteType > kNoteTypeLast) return true;
    return type == noteType - kNoteTypeAny;
}

// Returns the offset of the first match under the collation, or -1. An empty text also gives -1,
// so callers that take it as matching everything must test for it first, as NoteContainsText does.
int FindTextPosition(const char* value, const char* text)
{
    const int length = static_cast<int>(std::strlen(text));
    if (length == 0) return -1;
    // The first character is tested through the table here: a call per character
    // of every note searched cost more than the rest of the test.
    const uint8_t* table = GetCollationTable();
    // Only a quick rejection: a position that passes is still decided by CollateCompareN. Both
    // sides go through the same table and cast, so equal characters stay equal.
    const int8_t first = static_cast<int8_t>(table[static_cast<unsigned char>(text[0])]);
    for (const char* at = value; *at; ++at)
        if (static_cast<int8_t>(table[static_cast<unsigned char>(*at)]) == first &&
            CollateCompareN(at, text, length) == 0)
            return static_cast<int>(at - value);
    return -1;
}

int NoteContainsText(const char* text, const NoteRecord& note)
{
    if (!text[0]) return 1;
    // A note filled to its last byte holds no terminator: only then is it copied.
    const size_t length = strnlen(note.text, sizeof note.text);
    if (length < sizeof note.text) return FindTextPosition(note.text, text) >= 0 ? 1 : 0;
    const std::string body(note.text, length);
    return FindTextPosition(body.c_str(), text) >= 0 ? 1 : 0;
}

bool NoteAccessAllowed(const NoteRecord& note, int mayAccessOthers)
{
    // A private note's owner is kept apart from the writer of the note.
    return CanAccessRecordOwner(note.noteFlag, note.accessOwner, mayAccessOthers) == 1;
}

// Returns 0 for a match, and also when there is no filter; otherwise the first test that failed: 3
// for the type, 1 for the date, 2 for the text. The off state plays no part in the result;
// GetNoteSearchFilter reports that.
int NoteMatchesSearchFilter(const NoteRecord& note)
{
    if (!noteFilter) return 0;
    if (!NoteTypeMatches(noteFilter->noteType, note.noteType)) return 3;
    if (CompareDates(note.noteDateValue, noteFilter->from) < 0 || CompareDates(note.noteDateValue, noteFilter->to) > 0)
        return 1;
    return NoteContainsText(noteFilter->text, note) ? 0 : 2;
}

// Any output pointer may be null; text must have room for the filter's whole text array. The
// result is 1 only while the filter is on. With 0 the outputs are filled if the filter exists but
// is off, and untouched if there is none.
int GetNoteSearchFilter(char* text, CalendarDate* from, CalendarDate* to, int32_t* noteType)
{
    if (!noteFilter) return 0;
    if (text) std::memcpy(text, noteFilter->text, sizeof noteFilter->text);
    if (from) *from = noteFilter->from;
    if (to) *to = noteFilter->to;
    if (noteType) *noteType = noteFilter->noteType;
    return noteFilter->off == 0 ? 1 : 0;
}

// Tells whether a filter exists, even one that is switched off.
int IsNoteSearchActive() { return noteFilter ? 1 : 0; }

// The first argument is the off state: 0 switches the filter on, 1 switches it off.
void SetNoteSearchFilterOn(int off, int apply)
{
    if (noteFilter) SetSearchFilterOff(noteFilter->off, off, apply, kNotesWindowKind, kNotesFilterOn, kNotesFilterOff);
}

void ToggleNoteSearchFilter(int apply)
{
    if (noteFilter) SetNoteSearchFilterOn(noteFilter->off ? 0 : 1, apply);
}

void SwitchOffNoteSearchFilter()
{
    if (noteFilter && noteFilter->off == 0) SetNoteSearchFilterOn(1, 1);
}

void FreeNoteSearchFilter() { noteFilter.reset(); }

// The note and entry buffers belong to this object and may be null if memory ran out, which
// Prepare tests before using them.
NoteSearch::NoteSearch(EntryListWindow* window, const NoteSearchCriteria& criteria, int selector)
    : EntryListBuilder(window, nullptr),
      criteria_(criteria),
      selector_(selector),
      note_(static_cast<NoteRecord*>(AllocateMemory(sizeof(NoteRecord)))),
      entry_(static_cast<EntryRecord*>(AllocateMemory(sizeof(EntryRecord))))
{
    combineMode = criteria.combineMode;
    needNotesFile = 1;
    batchSteps = 10;
    InitItemListState(&source_);
    source_.freeData = FreeEntryNodeData;
}

NoteSearch::~NoteSearch()
{
    FreeSavedItemList(&source_);
    FreeMemory(note_);
    FreeMemory(entry_);
}

// The order matters: the criteria are made final before they are copied to the shared filter, and
// the merge comes before ChooseStrategy, which counts the rows the merge has parked.
// ChooseStrategy may also narrow the range, so the start keys are built after it.
void NoteSearch::Prepare()
{
    if (!note_ || !entry_) return;
    // The web searches are plain note searches with a fixed text: the caller's type and text are
    // replaced, while its dates still apply.
    if (selector_ == kWebOrderSearch || selector_ == kWebInquirySearch) {
        criteria_.noteType = kNoteTypeAny;
        const char* marker = GetText(selector_ == kWebOrderSearch ? kTextWebOrderMarker : kTextWebInquiryMarker);
        std::memset(criteria_.text, 0, sizeof criteria_.text);
        std::strncpy(criteria_.text, marker ? marker : "", sizeof criteria_.text - 1);
    }
    // A text that fills the array would have no end, and the later searches use strlen on it.
    criteria_.text[sizeof criteria_.text - 1] = '\0';
    if (criteria_.allDates) {
        criteria_.from = {0, 0, 0};
        criteria_.to = {9999, 12, 31};
    } else if (CompareDatesOrToday(&criteria_.from, &criteria_.to, true) > 0) {
        // A range given backwards is turned round: 10 May to 1 May becomes 1 May to 10 May.
        std::swap(criteria_.from, criteria_.to);
    }

    // Copied before ChooseStrategy narrows the range to the notes on file, so the shared filter
    // keeps the full range asked for.
    if (!noteFilter) noteFilter = std::make_unique<NoteSearchFilter>();
    noteFilter->from = criteria_.from;
    noteFilter->to = criteria_.to;
    noteFilter->noteType = criteria_.noteType;
    std::memcpy(noteFilter->text, criteria_.text, sizeof noteFilter->text);
    noteFilter->off = 0;
    SetKindListSettingOf(kNotesWindowKind, kNotesFilterOn, true);

    MergeResults(&source_, combineMode);
    strategy = ChooseStrategy();
    if (strategy == 2) {
        // The row at head may have predecessors, so the walk first backs up to the very first row.
        walkRow_ = CurrentListState->items.head;
        while (walkRow_ && walkRow_->previous) walkRow_ = walkRow_->previous;
        status = walkRow_ ? kStatusRunning : kStatusDone;
        return;
    }
    if (strategy == 1) {
        filter = CreateExtendedGetFilter(1, 2);
        if (!filter) return;
        AddExcludedKindTerms(filter, '4', 0);
        DefineEntryExtract();
        physicalScan = 1;
        InitEntryRecord(entry_);
        uint32_t length = sizeof(EntryRecord);
        status = StepFirstRecord(kEntryFile, entry_, &length, Table());
        positionStatus = status;
        return;
    }
    uint32_t length = sizeof(NoteRecord);
    if (criteria_.allDates) {
        // Every note is a candidate: the file in its own order reads fastest.
        physicalScan = 1;
        // The first note is already in the buffer after this; ScanNotesStep takes it through
        // firstRecordPending before it reads another. An empty file counts as a finished search,
        // not as an error.
        status = StepFirstRecord(kNoteFile, note_, &length, Table());
        if (status == rm::kStatusEndOfFile) status = kStatusDone;
        positionStatus = status;
        return;
    }
    // With a single type the (type, date) key skips all other types; for any type only the date
    // key gives one unbroken range. ScanNotesStep relies on this order to stop early.
    std::memset(noteKey_, 0, sizeof noteKey_);
    if (criteria_.noteType == kNoteTypeAny) {
        noteKeyNumber_ = kDateKey;
        PutDate(noteKey_, criteria_.from);
    } else {
        noteKeyNumber_ = kNoteTypeDateKey;
        MakeNoteTypeDateKey(static_cast<uint16_t>(criteria_.noteType - kNoteTypeAny), criteria_.from, noteKey_);
    }
    // Both end statuses mean that no note lies at or after the start key, so the search ends
    // normally without a result.
    status = GetVariableRecord(rm::kGetGreaterOrEqual, kNoteFile, note_, &length, noteKey_, noteKeyNumber_, kNoLock,
                               Table());
    if (status == rm::kStatusEndOfFile || status == rm::kStatusKeyNotFound) status = kStatusDone;
    positionStatus = status;
}

// Compares the expected number of notes in the range with the number of entries to look up. With
// 10,000 notes over 1,000 days and a range of 100 days, 1,000 notes are expected. With 300 entries
// and no text, 300 is within 0.4 * 1,000 = 400, so the entries are scanned (1). With a text the
// factor is 0.1 * 33.3 = 3.33, which makes 1,000, and the notes are read (0).
int NoteSearch::ChooseStrategy()
{
    const double notes = DataFileRecordCount(kNoteFile, Table());
    uint8_t key[256] = {};
    uint32_t length = sizeof(NoteRecord);
    // Uses note_ as scratch space, so Prepare must position its own scan afterwards. If the first
    // or last note can't be read, as in an empty file, there is nothing to estimate from and the
    // note scan is used.
    if (GetVariableRecord(rm::kGetFirst, kNoteFile, note_, &length, key, kDateKey, kNoLock, Table()) != 0)
        return 0;
    CalendarDate first = note_->noteDateValue;
    length = sizeof(NoteRecord);
    if (GetVariableRecord(rm::kGetLast, kNoteFile, note_, &length, key, kDateKey, kNoLock, Table()) != 0) return 0;
    CalendarDate last = note_->noteDateValue;
    if (CompareDates(criteria_.from, last) > 0 || CompareDates(criteria_.to, first) < 0) return 0;
    // Cutting the range down to the dates on file loses no match, and it keeps an open range such
    // as one up to the year 9999 from inflating the estimate.
    if (CompareDates(criteria_.from, first) < 0) criteria_.from = first;
    if (CompareDates(criteria_.to, last) > 0) criteria_.to = last;
    // These limits apply to the span alone, not to the criteria. The range can therefore be longer
    // than the span, which is why the estimates below are capped.
    if (CompareDates(first, kEarliestNoteDate) < 0) first = kEarliestNoteDate;
    if (CompareDates(last, GetTodayDate()) > 0) last = GetTodayDate();

    const double span = DaysBetweenDates(last, first);
    const double perDay = span >= 1 ? notes / span : notes;
    const double days = DaysBetweenDates(criteria_.to, criteria_.from);
    const double expected = std::min(days * perDay, notes);
    const double entries = DataFileRecordCount(kEntryFile, Table());
    double textFactor = 1.0;
    if (criteria_.text[0]) {
        const double perEntry = entries > 0 ? notes / entries : 0.0;
        // Approximates how many notes per entry fall in the range, since a text that isn't found
        // makes each of them be read. It never drops below 1: every entry costs at least one
        // lookup.
        textFactor = span != 0 ? std::min(days, span) / span * perEntry : 1.0;
        if (textFactor < 1.0) textFactor = 1.0;
    }
    // Only rows already in the list can remain, so walking them replaces the scan of the entry
    // file. Rows without data or of an excluded kind are not counted, as WalkListStep skips them
    // too. With 1,000 notes expected and no text, up to 800 rows are walked.
    if (combineMode == kCombineWithin) {
        // The candidates are the rows the merge parked in the pool.
        ItemNode* row = CurrentListState->items.head;
        while (row && row->previous) row = row->previous;
        double rows = 0;
        for (; row; row = row->next)
            if (row->data && Kinds().Has(RowKind(row->data))) ++rows;
        return rows * textFactor <= expected * 0.8 ? 2 : 0;
    }
    return entries * textFactor <= expected * 0.4 ? 1 : 0;
}

// The strategy stays as Prepare set it. Strategy 0 alone has phases: StartNotedEntries moves it
// from the notes to one of the two ways of reading the entries.
void NoteSearch::Fetch(int stage)
{
    if (strategy == 2)
        WalkListStep();
    else if (strategy == 1)
        ScanEntriesStep(stage);
    else if (phase_ == NotedPhase::entryScan)
        NotedEntryScanStep(stage);
    else if (phase_ == NotedPhase::entryReads)
        NotedEntryReadStep();
    else
        ScanNotesStep();
}

void NoteSearch::ScanEntriesStep(int stage)
{
    // The entry that Prepare read is handled before any batch is fetched. A batch that ends with
    // kStatusDone may still hold records, so only other failures return before the loop, and the
    // final status is set after it.
    int runStatus = 0;
    bool pending = firstRecordPending;
    if (!pending && (runStatus = RunEntryBatch(stage, 0)) != 0 && runStatus != kStatusDone) {
        status = runStatus;
        return;
    }
    while (LoadBatchRecord(pending, entry_)) {
        const EntryKey key = EntryBuffer.key;
        // Tested before the notes, because these checks need no read while EntryHasMatchingNote
        // needs at least one.
        if (!Kinds().Has(EntryBuffer.RecType[0]) || !EntryAccessAllowed(EntryBuffer, mayAccessOthers)) continue;
        const std::string id(key.IDentification, strnlen(key.IDentification, kEntryIdSize));
        if (!EntryHasMatchingNote(id, key.Contact_Number)) continue;
        // The note reads leave the entry's extracted fields in place.
        CollectBufferedEntry();
    }
    status = runStatus;
}

// Tests the dates even on keyed reads, because the whole-file scan and the walk across contacts
// also meet notes outside the range. The text comes last as the costliest test.
bool NoteSearch::NoteMatches(const NoteRecord& note) const
{
    if (CompareDates(note.noteDateValue, criteria_.from) < 0 || CompareDates(note.noteDateValue, criteria_.to) > 0)
        return false;
    if (!NoteTypeMatches(criteria_.noteType, note.noteType)) return false;
    if (!NoteAccessAllowed(note, mayAccessOthers)) return false;
    return NoteContainsText(criteria_.text, note) == 1;
}

void NoteSearch::ScanNotesStep()
{
    for (int n = 0; n < kNotesPerStep; ++n) {
        if (!firstRecordPending || n > 0) {
            uint32_t length = sizeof(NoteRecord);
            const int read = physicalScan ? StepNextRecord(kNoteFile, note_, &length, Table())
                                          : GetVariableRecord(rm::kGetNext, kNoteFile, note_, &length, noteKey_,
                                                              noteKeyNumber_, kNoLock, Table());
            // A read error doesn't discard what was found: the entries noted so far are still
            // collected, and the error becomes the final status afterwards.
            if (read != 0) {
                StartNotedEntries(read == rm::kStatusEndOfFile ? kStatusDone : read);
                return;
            }
        }
        ++notesRead;
        // The key runs by date (by type, then date): past the range's end, or past
        // the type, nothing more can match.
        if (!physicalScan && (CompareDates(note_->noteDateValue, criteria_.to) > 0 ||
                              !NoteTypeMatches(criteria_.noteType, note_->noteType))) {
            StartNotedEntries(kStatusDone);
            return;
        }
        if (!NoteMatches(*note_)) continue;
        // The set holds each entry once, so fifty matching notes of one entry lead to one read of
        // it.
        const uint16_t contact = note_->entry.Contact_Number;
        // Without contacts, a contact's note counts for its company or individual.
        noted_.insert(NotedEntryOf(note_->entry.IDentification,
                                   contact != 0 && !criteria_.includeContacts ? 0 : contact));
    }
    status = kStatusRunning;
}

// Must agree with NotedEntryHash: two ids the collation calls equal need the same hash, or the set
// would keep both and lookups would miss.
bool NoteSearch::NotedEntry::operator==(const NotedEntry& other) const
{
    return contact == other.contact && CollateCompare(id, other.id) == 0;
}

size_t NoteSearch::NotedEntryHash::operator()(const NotedEntry& entry) const
{
    // Over the mapped values, so that ids the collation calls equal meet.
    const uint8_t* table = GetCollationTable();
    size_t hash = 1469598103934665603ull ^ entry.contact;
    for (const char* at = entry.id; *at; ++at) {
        hash ^= table[static_cast<unsigned char>(*at)];
        hash *= 1099511628211ull;
    }
    return hash ^ (hash >> 29);
}

// Both the insertions and the lookups build their key here, so an id cut to the field's size is
// cut the same way on both sides.
NoteSearch::NotedEntry NoteSearch::NotedEntryOf(const char* id, uint16_t contact)
{
    NotedEntry entry;
    std::memcpy(entry.id, id, strnlen(id, sizeof entry.id - 1));
    entry.contact = contact;
    return entry;
}

// Called once, when the note scan ends. The status of that scan is kept in notesStatus_ and given
// out only after the entries are read; with no entry noted it is final at once.
void NoteSearch::StartNotedEntries(int notesStatus)
{
    notesStatus_ = notesStatus;
    status = notesStatus_;
    if (noted_.empty()) return;
    // A read of the entry per matching note cost more than the note scan itself:
    // the entries are read once each, and in one pass when most are named.
    const double entries = DataFileRecordCount(kEntryFile, Table());
    // With 1,000 entries on file, 250 noted ones start the pass and 249 are read by key. If the
    // filter can't be created or the entry file is empty, control falls through to the reads by
    // key.
    if (noted_.size() >= entries * kNotedShareForEntryScan) {
        filter = CreateExtendedGetFilter(1, 2);
        if (filter) {
            AddExcludedKindTerms(filter, '4', 0);
            DefineEntryExtract();
            physicalScan = 1;
            recordsPerCallScale = kScanRecordsPerCallScale;
            InitEntryRecord(entry_);
            uint32_t length = sizeof(EntryRecord);
            const int first = StepFirstRecord(kEntryFile, entry_, &length, Table());
            if (first == 0) {
                // The first entry is already in the buffer, so its pending state has to be carried
                // over to the first step of the new phase.
                phase_ = NotedPhase::entryScan;
                entryScanFirstPending_ = true;
                status = kStatusRunning;
                return;
            }
            if (first != rm::kStatusEndOfFile) {
                status = first;
                return;
            }
        }
    }
    // Read by key in key order, so that neighbouring reads share the file's pages.
    readOrder_.assign(noted_.begin(), noted_.end());
    // The vector now holds the keys; the set is needed only by the scan phase, which isn't taken
    // from here on.
    noted_.clear();
    // The order is the collation's, with the contact number deciding between equal ids.
    std::sort(readOrder_.begin(), readOrder_.end(), [](const NotedEntry& a, const NotedEntry& b) {
        const int order = CollateCompare(a.id, b.id);
        return order != 0 ? order < 0 : a.contact < b.contact;
    });
    readCursor_ = 0;
    phase_ = NotedPhase::entryReads;
    status = kStatusRunning;
}

void NoteSearch::NotedEntryScanStep(int stage)
{
    // The step that ended the note scan cleared the builder's own flag.
    if (entryScanFirstPending_) firstRecordPending = 1;
    entryScanFirstPending_ = false;
    const int scanStatus = FetchEntryBatch(stage, 0, entry_, [this] {
        // The set lookup comes first, since it rejects most entries in memory when few are noted.
        // An entry already in the source list is not collected again.
        const EntryKey& key = EntryBuffer.key;
        if (noted_.count(NotedEntryOf(key.IDentification, key.Contact_Number)) &&
            !FindSourceNode(key.IDentification, key.Contact_Number))
            CollectBufferedEntryOfKinds(*this, Kinds());
        return true;
    }, true);
    // At the end of the entries the note scan's own status is reported, so an error there isn't
    // hidden by a successful pass; an error in this pass takes precedence.
    status = scanStatus == kStatusRunning ? kStatusRunning : scanStatus == kStatusDone ? notesStatus_ : scanStatus;
}

void NoteSearch::NotedEntryReadStep()
{
    for (int n = 0; n < kNotesPerStep && readCursor_ < readOrder_.size(); ++n, ++readCursor_, ++entryReads)
        CollectEntryByKey(*this, readOrder_[readCursor_].id, readOrder_[readCursor_].contact, Kinds());
    status = readCursor_ < readOrder_.size() ? kStatusRunning : notesStatus_;
}

// Walks the notes of one entry in key order: id, contact, date. For contact 0 without separate
// contacts the walk runs on through all contacts, so a June note of contact 0 doesn't end a search
// for May: contact 1 may still have one. It overwrites note_ and noteKey_, which only the note
// scan needs to keep.
bool NoteSearch::EntryHasMatchingNote(const std::string& id, uint16_t contact)
{
    const bool withContacts = contact == 0 && !criteria_.includeContacts;
    std::memset(noteKey_, 0, sizeof noteKey_);
    const EntryKey key = MakeEntryKey(id.c_str(), contact);
    std::memcpy(noteKey_, &key, sizeof key);
    PutDate(noteKey_ + sizeof key, criteria_.from);
    uint32_t length = sizeof(NoteRecord);
    int read = GetVariableRecord(rm::kGetGreaterOrEqual, kNoteFile, note_, &length, noteKey_, kEntryDateKey, kNoLock,
                                 Table());
    for (; read == 0; read = GetVariableRecord(rm::kGetNext, kNoteFile, note_, &length, noteKey_, kEntryDateKey,
                                               kNoLock, Table())) {
        // The length is passed by pointer, so it is set back to the full buffer size before the
        // next read.
        length = sizeof(NoteRecord);
        ++notesRead;
        if (NoteEntryId(*note_) != id) return false;
        if (note_->entry.Contact_Number != contact && !withContacts) return false;
        const bool afterRange = CompareDates(note_->noteDateValue, criteria_.to) > 0;
        // One contact's notes past the range: only another contact's can follow.
        if (afterRange && !withContacts) return false;
        if (NoteMatches(*note_)) return true;
    }
    return false;
}

void NoteSearch::WalkListStep()
{
    for (int n = 0; n < kRowsPerStep && walkRow_; ++n) {
        ItemNode* row = walkRow_;
        // Taken before TakeParkedNode moves the row, after which its own link may no longer lead
        // to the next parked row.
        walkRow_ = row->next;
        if (!row->data || !Kinds().Has(RowKind(row->data))) continue;
        const std::string id = RowEntryId(row->data).c_str();
        if (!EntryHasMatchingNote(id, RowContactNumber(row->data))) continue;
        TakeParkedNode(row);
        ++foundCount;
    }
    status = walkRow_ ? kStatusRunning : kStatusDone;
}

void NoteSearch::ColumnsChanged()
{
    // Only the entry scans extract entries.
    if (!filter) return;
    // The old fields are cleared first, so that the extract is rebuilt for the current columns
    // instead of being added to.
    ResetExtractorFields(filter);
    DefineEntryExtract();
}

void NoteSearch::EndScan()
{
    LastCombineMode = combineMode;
    RestoreSourceEntries(&source_);
}

// Gives null for any other command, so the caller has to test the result. The search returned has
// not been prepared yet.
std::unique_ptr<EntryListBuilder> MakeNoteSearch(EntryListWindow* window, int command,
                                                 const NoteSearchCriteria& criteria)
{
    switch (command) {
    case kCommandSearchNotes: return std::make_unique<NoteSearch>(window, criteria, kPlainNoteSearch);
    case kCommandSearchWebOrders: return std::make_unique<NoteSearch>(window, criteria, kWebOrderSearch);
    case kCommandSearchWebInquiries: return std::make_unique<NoteSearch>(window, criteria, kWebInquirySearch);
    default: return nullptr;
    }
}
