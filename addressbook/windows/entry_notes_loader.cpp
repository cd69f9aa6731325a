/*
 * Fills the notes pane from the entry that is current in a source list. BeginEntry decides whether
 * the pane must be read again; if so it reads the newest candidate note and builds a filter for
 * the rest. Each ReadBatch then goes one batch further back, and Take lists a note, skips it or
 * ends the reading. status_ steers this: batches are read only while it is kLoaderReading. The
 * entry shown is kept in two globals that the base class reaches by pointer, so they must be set
 * before a key or filter is built from them.
 */
#include "addressbook/windows/entry_notes_loader.h"

#include <cstddef>
#include <cstring>

#include "addressbook/search/note_search.h"
#include "core/checked_format.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "folders/access.h"
#include "framework/entry_row_head.h"
#include "framework/window_operations.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/window_messages.h"

char NotesShownEntryId[kEntryIdLength + 1] = {};
std::uint16_t NotesShownContact = kNoShownContact;

namespace {

constexpr int kNoEntryTitle = 213;
constexpr int kAllContactsTitle = 218;
constexpr int kOneContactTitle = 403;
constexpr int kSearchAllDatesTitle = 2663;
constexpr int kSearchAllDatesNoTextTitle = 2664;
constexpr int kSearchRangeTitle = 2665;
constexpr int kSearchRangeNoTextTitle = 2666;
constexpr int kOutOfMemory = 32774;
// Flags of a step's event code.
constexpr int kEventContactChanged = 0x2;
constexpr int kEventEntryChangedAll = 0x4;
constexpr int kEventTitleOnly = 0x10;
// Records passed over in one extended get before the step gives the user a turn,
// and the notes one get returns.
constexpr int kRejectsPerBatch = 2;
constexpr int kNotesPerBatch = 5;
// Without a search text a row needs only the start of the text: from the layout
// mark on, 1,024 characters of it; a search looks at the whole note.
constexpr int kShortTail = kNoteTextOffset + 1024 - kOldNoteTextOffset;
// This length ends where noteDateValue begins, so the whole text is fetched but not that field.
constexpr int kFullTail = offsetof(NoteRecord, noteDateValue) - kOldNoteTextOffset;

std::function<bool(NotesWindowSearch*)> noteSearchSource;

std::string FormatShortDate(const CalendarDate& date)
{
    char text[kDateTextSize] = {};
    FormatDateText(text, date.year, date.month, date.day, 0);
    return text;
}

// The key of the newest note of the entry up to the end of the day `end`: key 3
// is (entry id, contact number, date, time), key 0 puts the type before the date.
void BuildReadKey(char* key, const char* entryId, std::uint16_t contact, bool withType, const CalendarDate& end)
{
    // The zeroes pad an id shorter than its field and also serve as type 0, which is skipped over
    // below and not written.
    std::memset(key, 0, kNoteKeySize);
    std::memcpy(key, entryId, std::strlen(entryId));
    std::memcpy(key + kEntryIdLength, &contact, sizeof contact);
    char* at = key + kEntryIdLength + sizeof contact;
    if (withType) at += sizeof(uint16_t);  // type 0
    const StoredDate date = PackStoredDate(end);
    std::memcpy(at, &date, sizeof date);
    // The time is 23:59:59 with hundredths of 0xFF, above the highest real value of 99, so a read
    // for less or equal also finds a note written in the last second of the day.
    const StoredTime lastMoment{0xFF, 59, 59, 23};
    std::memcpy(at + sizeof date, &lastMoment, sizeof lastMoment);
}

std::string EntryIdOf(const NoteRecord& note)
{
    // An id that fills its field has no terminating zero, so the length is bounded by the field.
    return std::string(note.entry.IDentification, strnlen(note.entry.IDentification, kEntryIdLength));
}

}  // namespace

void ClearNotesShownEntry()
{
    // No row with an entry id matches an empty one, so the next BeginEntry reads the notes again
    // even for the same entry.
    NotesShownEntryId[0] = '\0';
    NotesShownContact = kNoShownContact;
}

void SetNoteSearchSource(std::function<bool(NotesWindowSearch*)> source) { noteSearchSource = std::move(source); }

// Without a source the result is false and search keeps the values the caller gave it.
bool GetNoteSearch(NotesWindowSearch* search) { return noteSearchSource && noteSearchSource(search); }

bool NoteTextContains(const char* note, const char* search)
{
    return !search[0] || FindTextPosition(note, search) >= 0;
}

EntryNotesLoader::EntryNotesLoader() : ListLoader(NotesShownEntryId, &NotesShownContact)
{
    ClearNotesShownEntry();
}

EntryNotesLoader::~EntryNotesLoader()
{
    // The files are closed here because the base destructor can no longer reach this class's
    // CloseFiles.
    if (opened_) CloseFiles();
    FreeExtendedGetFilter(batchFilter_);
}

void EntryNotesLoader::MakeFilter()
{
    // The filter holds the entry id and the fields to fetch, so it is built anew for each reload.
    FreeExtendedGetFilter(batchFilter_);
    ended_ = false;
    batchFilter_ = CreateExtendedGetFilter(kNotesPerBatch, kRejectsPerBatch);
    // A null filter is not reported here; ReadBatch ends the reading when it finds none.
    if (!batchFilter_) return;
    // The last term must carry the closing connector: the id term when history is shown, otherwise
    // the type term after it. The contact number is not part of the filter, so Take checks it.
    AddEntryIdTerm(batchFilter_, offsetof(NoteRecord, entry), NotesShownEntryId,
                   showHistory_ ? rm::kConnectorLast : rm::kConnectorAnd);
    // Key 0 holds the manual notes (type 0) of the entry first; the filter keeps
    // to them.
    if (!showHistory_)
        AddFilterTermNumber(batchFilter_, kFilterUnsignedBinary, 2, offsetof(NoteRecord, noteType), rm::kCompareEqual,
                            rm::kConnectorLast, 0);
    // The full text is fetched only when there is a text to look for; a search by date or type
    // alone makes do with the short one.
    const struct {
        int offset;
        int length;
    } kFields[] = {
        {offsetof(NoteRecord, noteDate), 4}, {offsetof(NoteRecord, owner), kOwnerFieldSize},
        {offsetof(NoteRecord, entry), kEntryIdLength}, {offsetof(NoteRecord, entry.Contact_Number), 2},
        {offsetof(NoteRecord, noteTime), 4}, {offsetof(NoteRecord, noteType), 2},
        {offsetof(NoteRecord, noteFlag), 2},
        {offsetof(NoteRecord, layoutMark), searchActive_ && !searchText_.empty() ? kFullTail : kShortTail},
    };
    for (const auto& field : kFields) AddExtractorField(batchFilter_, field.offset, field.length);
}

int EntryNotesLoader::Restart(HWND list, int filter, bool showAll, bool showHistory)
{
    filter_ = filter;
    showAll_ = showAll;
    showHistory_ = showHistory;
    // The choices are stored before the base restarts the list, because BeginEntry works out
    // range, key and filter from them.
    return ListLoader::Restart(list);
}

void EntryNotesLoader::Prepare() { context_.CopyFileTable(); }

int EntryNotesLoader::OpenFiles()
{
    status_ = OpenDataFile(kNoteFile, 0, "", 0, context_.Table(), 0);
    return status_;
}

void EntryNotesLoader::CloseFiles()
{
    CloseDataFile(kNoteFile, context_.Table());
    ClearNotesShownEntry();
    // The filter and the two choices stay: they are the window's, and a step
    // after a reset lists the entry by them again.
    status_ = kLoaderNothingToLoad;
    opened_ = 0;
}

// The result is 1 on every path, so it says nothing about success; status_ tells whether there is
// something to read.
int EntryNotesLoader::BeginEntry(HWND list, HWND sourceView, int flags)
{
    HWND sourceList = GetViewListWindow(sourceView);
    ItemNode** current = GetListWindowCurrentItemRef(sourceList);
    const ItemNode* entry = current ? *current : nullptr;
    const void* data = entry ? static_cast<const void*>(entry->data) : nullptr;
    if (!data || !RowHasEntryId(data) || !GetListWindowData(list)) {
        // With no current entry the pane is emptied and given the title for that case. If the pane
        // itself has no list data, nothing is touched.
        if (GetListWindowData(list)) {
            status_ = kLoaderNothingToLoad;
            ListLoader::BeginEntry(list, HWND(), flags);
            ClearNotesShownEntry();
            ShowListWindowEmpty(list);
            SetWindowText(GetParent(list), Text(kNoEntryTitle));
        }
        return 1;
    }
    const RowIdText id = RowEntryId(data);
    const std::uint16_t contact = RowContactNumber(data);
    // Going from contact 1 to contact 2 of the same entry needs no reading with Show All on, since
    // the notes of both are listed; with it off the list must be read again. A changed contact
    // counts only when a contact, not the entry itself (number 0), is current.
    const bool reload = flags == kLoaderForceRestart || ((flags & kEventEntryChangedAll) && showAll_) ||
                        CollateCompare(id, NotesShownEntryId) != 0 || (!showAll_ && contact != NotesShownContact) ||
                        (contact != 0 && (flags & kEventContactChanged));
    entryName_ = entry->name;
    if (!reload) {
        // The base class is not called on this path, so the contact number is brought up to date
        // here and only the title is redone.
        if ((flags & kEventTitleOnly) || contact != NotesShownContact) {
            NotesShownContact = contact;
            titlePending_ = 1;
        }
        return 1;
    }
    // This must come before the key and filter are built: they use NotesShownEntryId and
    // NotesShownContact, which the base holds pointers to.
    ListLoader::BeginEntry(list, sourceView, flags);
    list_ = list;

    NotesWindowSearch search;
    searchActive_ = false;
    searchText_.clear();
    if (filter_ == kNotesSearch) {
        // If no search is running, the defaults of NotesWindowSearch stay in force: the range runs
        // to the end of 9999 and no text or type is tested.
        searchActive_ = GetNoteSearch(&search);
        range_ = {search.start, search.end};
        searchText_ = search.text;
        searchType_ = search.noteType;
    } else {
        range_ = NoteDateRangeOf(filter_, GetTodayDate());
    }
    keyNumber_ = showHistory_ ? 3 : 0;
    // With Show All on, the contact number 60000 places the read behind the entry's contacts, and
    // reading backwards goes through them one after another. The end date then does not bound the
    // start, so Classify has to drop notes later than the range.
    BuildReadKey(key_, NotesShownEntryId, showAll_ ? kNoShownContact : NotesShownContact, !showHistory_, range_.end);
    std::memset(&note_, 0, sizeof note_);
    uint32_t length = sizeof note_;
    // This read is not filtered: it takes the nearest record at or before the key, which may
    // belong to another entry. Take finds that out when the first batch is read.
    status_ = GetVariableRecord(rm::kGetLessOrEqual, kNoteFile, &note_, &length, key_, keyNumber_, kNoLock,
                                context_.Table());
    MakeFilter();
    firstRead_ = 1;
    titlePending_ = 1;
    firstBatch_ = 1;
    if (status_ != 0) ShowListWindowEmpty(list);
    return 1;
}

bool EntryNotesLoader::MaySeeEntry(const NoteRecord& note)
{
    if (SeesOthersPrivateRecords()) return true;
    const std::string id = EntryIdOf(note);
    const std::uint16_t contact = note.entry.Contact_Number;
    // The Contacts window lists only the contacts the user may see.
    if (ListWindowData* contacts = GetListWindowData(GetViewListWindow(GetWindowTableSlot(kKindContacts)))) {
        // A match here settles the matter without asking for access rights. No match proves
        // nothing, as the window may be closed or show another entry, so the search goes on below.
        for (ItemNode* node = contacts->list.head; node; node = node->next) {
            const void* data = node->data;
            if (data && RowContactNumber(data) == contact && CompareRowEntryId(data, id.c_str()) == 0) return true;
        }
    }
    // Notes of one contact tend to follow each other, so keeping the last answer saves an access
    // check for each further note of the run.
    if (seenEntry_ != id || seenContact_ != contact) {
        seenEntry_ = id;
        seenContact_ = contact;
        seenAnswer_ = CanAccessEntry(id.c_str(), contact, SecurityOn, 0, CurrentUserId, -1) == 1;
    }
    return seenAnswer_;
}

int EntryNotesLoader::Classify(const NoteRecord& note) const
{
    // The date is tested first because Take ends the reading on verdict 1. If the type came first,
    // a note older than the range but of the wrong type would give 3 and the reading would go on.
    const bool outside = CompareDates(note.noteDateValue, range_.end) > 0 ||
                         CompareDates(note.noteDateValue, range_.start) < 0;
    if (outside) return 1;
    if (searchActive_ && !NoteTypeMatches(searchType_, note.noteType)) return 3;
    if (searchActive_ && !NoteTextContains(note.text, searchText_.c_str())) return 2;
    // With history off only type 0 passes, even when a search asks for another type.
    if (note.noteType == 0 || showHistory_) return 0;
    return 3;
}

bool EntryNotesLoader::Take(uint32_t position)
{
    // The contact is checked for every note, since the filter does not test it, and the id for the
    // sake of the unfiltered first read. Either mismatch means the wanted notes are behind us.
    if (CollateCompare(EntryIdOf(note_).c_str(), NotesShownEntryId) != 0 ||
        (!showAll_ && note_.entry.Contact_Number != NotesShownContact)) {
        status_ = kLoaderNothingToLoad;
        return false;
    }
    // A note the user may not see is passed over without ending the reading, as older ones may be
    // visible.
    if (!MaySeeEntry(note_) || !MaySeeNote(note_)) return true;
    const int verdict = Classify(note_);
    if (verdict == 0) {
        NoteRow* row = MakeNoteRow(note_, position);
        // When the append fails the row still belongs to this method and is freed here. Reading
        // then goes on with the next note.
        if (!row || !AppendItem(note_.entry.IDentification, row)) {
            ReportError(kOutOfMemory, 0, 2);
            if (row) FreeMemory(row);
        }
        return true;
    }
    // Notes are read newest first: once one is older than the range, so are the
    // rest of this contact's; with Show All the next contact's follow.
    if (verdict == 1 && !showAll_ && CompareDates(note_.noteDateValue, range_.start) < 0) {
        // For a range of 1 to 31 March, a note of 28 February ends the reading of a single
        // contact.
        status_ = kLoaderNothingToLoad;
        return false;
    }
    return true;
}

void EntryNotesLoader::ReadBatch(HWND, int)
{
    if (status_ != kLoaderReading) return;
    if (!batchFilter_) {
        status_ = kLoaderNothingToLoad;
        return;
    }
    if (firstRead_) {
        // The newest note came with the positioning read.
        firstRead_ = 0;
        uint32_t position = 0;
        uint32_t length = sizeof position;
        char scratch[kNoteKeySize];
        // The position call gets a copy of the key, so that key_ stays as the first read left it
        // for the batch that continues from there.
        std::memcpy(scratch, key_, sizeof scratch);
        GetRecordPosition(kNoteFile, &position, &length, scratch, keyNumber_, context_.Table());
        if (!Take(position)) return;
    }
    const int status =
        RunNextBatch(rm::kExtendedGetPrevious, kNoteFile, batchFilter_, &ended_, key_, keyNumber_, context_.Table());
    // The end of the file is not an error here: the batch may still hold notes found before it,
    // and the loop below takes them.
    if (status != 0 && status != rm::kStatusEndOfFile) {
        status_ = status;
        return;
    }
    for (;;) {
        // A note's text shorter than the part asked for leaves the rest of the
        // buffer as the last note had it.
        std::memset(&note_, 0, sizeof note_);
        uint32_t position = 0;
        if (NextExtractedRecord(batchFilter_, kNoteFile, &note_, &position, context_.Table()) != 0) break;
        // When Take ends the reading it has set status_ itself, and the rest of the batch is
        // dropped.
        if (!Take(position)) return;
    }
    // This is tested only after the batch has been emptied, so its notes are listed before the
    // reading stops. Otherwise status_ is unchanged and the next step fetches another batch.
    if (ended_) status_ = kLoaderNothingToLoad;
}

void EntryNotesLoader::UpdateTitle(HWND list)
{
    std::string title;
    // An end year of 9999, as in the default range, counts as open, so the title names no dates.
    if (searchActive_ && range_.end.year == 9999) {
        title = searchText_.empty() ? FormatText(Text(kSearchAllDatesNoTextTitle), entryName_.c_str())
                                    : FormatText(Text(kSearchAllDatesTitle), searchText_.c_str(), entryName_.c_str());
    } else if (searchActive_) {
        const std::string start = FormatShortDate(range_.start);
        const std::string end = FormatShortDate(range_.end);
        title = searchText_.empty() ? FormatText(Text(kSearchRangeNoTextTitle), start.c_str(), end.c_str(),
                                                 entryName_.c_str())
                                    : FormatText(Text(kSearchRangeTitle), start.c_str(), end.c_str(),
                                                 searchText_.c_str(), entryName_.c_str());
    } else {
        // A search filter without a running search also ends up here, because searchActive_ is
        // false then.
        title = FormatText(Text(showAll_ ? kAllContactsTitle : kOneContactTitle), entryName_.c_str());
    }
    SetWindowText(GetParent(list), title);
}

int EntryNotesLoader::IsAlreadyListed(ItemNode* node)
{
    ListWindowData* window = GetListWindowData(list_);
    if (!window || !node->data) return 0;
    // The record position identifies a note whatever its text or date, so a note read a second
    // time is recognised by it. list_ is the pane stored by the last reload, as this method is not
    // given a window.
    const uint32_t position = static_cast<const NoteRow*>(node->data)->position;
    for (ItemNode* listed = window->list.head; listed; listed = listed->next)
        if (listed->data && static_cast<const NoteRow*>(listed->data)->position == position) return 1;
    return 0;
}
