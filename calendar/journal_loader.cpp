#include "calendar/journal_loader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "addressbook/windows/entry_notes_loader.h"
#include "addressbook/windows/note_rows.h"
#include "calendar/journal_dialogs.h"
#include "calendar/journal_items.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/memory.h"
#include "data/extended_get.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "data/user_file_record.h"
#include "framework/list_window.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kProgressText = 5924;
constexpr int kOutOfMemoryMessage = 33271;
constexpr int kRowsDroppedOnMemoryEnd = 5;
// Records the record manager passes over in one extended get before it answers,
// and the most records of one get while a search text is looked for (each may
// carry a whole text).
constexpr std::uint16_t kRejectsPerGet = 2;
constexpr int kSearchBatchLimit = 3;
// Without a search text a row needs only the start of the text: from the layout
// mark on (so older notes can be moved into this layout as they are read), 1,024
// characters of it; a search looks at the whole note.
constexpr std::uint16_t kShortTail = kNoteTextOffset + 1024 - kOldNoteTextOffset;
constexpr std::uint16_t kFullTail = offsetof(NoteRecord, noteDateValue) - kOldNoteTextOffset;
constexpr CalendarDate kLastDay{9999, 12, 31};

JournalLoader* runningLoader = nullptr;
// Set while a loader call runs: a step lets the application's idle work run, and
// that idle work must not step (or free) the loader again.
bool loaderBusy = false;

struct BusyLoader {
    BusyLoader() : previous(loaderBusy) { loaderBusy = true; }
    ~BusyLoader() { loaderBusy = previous; }
    bool previous;
};

JournalSearchRunner searchRunner = nullptr;

void EndLoader(JournalLoader* loader, bool discard)
{
    if (discard) {
        ItemListState dropped;
        InitItemListState(&dropped);
        loader->Fill(&dropped, 1);
    } else {
        loader->Fill(nullptr, 0);
    }
    delete loader;
}

}  // namespace

bool JournalFilterForCommand(int command, CalendarDate today, JournalFilter* filter)
{
    int dateFilter;
    switch (command) {
    case kJournalListAll: dateFilter = kNotesAll; break;
    case kJournalToday: dateFilter = kNotesToday; break;
    case kJournalYesterday: dateFilter = kNotesYesterday; break;
    case kJournalThisWeek: dateFilter = kNotesThisWeek; break;
    case kJournalThisMonth: dateFilter = kNotesThisMonth; break;
    default: return false;
    }
    // The Journal's windows of dates are the Notes window's.
    const NoteDateRange range = NoteDateRangeOf(dateFilter, today);
    *filter = JournalFilter{};
    filter->mode = command == kJournalListAll ? JournalFilter::kNoLowerBound : JournalFilter::kDateWindow;
    filter->start = range.start;
    filter->end = range.end;
    return true;
}

void SetJournalSearchRunner(JournalSearchRunner runner) { searchRunner = runner; }

int RunJournalSearch(HWND owner, int command, JournalFilter* filter)
{
    if (searchRunner) return searchRunner(owner, command, filter);
    return command == kJournalSearchDates ? RunJournalDateSearchScreen(owner, filter)
                                          : RunJournalTextSearchScreen(owner, filter);
}

// ---- The loader -----------------------------------------------------------------------

JournalLoader::JournalLoader(HWND list, int command) : RecordListLoader(list, 0), command_(command)
{
    progressTextId_ = kProgressText;
}

JournalLoader::~JournalLoader() = default;

int JournalLoader::OpenFiles() { return OpenDataFile(kNoteFile, 0, "", 0, Table(), 0); }

void JournalLoader::CloseFiles() { CloseDataFile(kNoteFile, Table()); }

void JournalLoader::EmptyWindowList()
{
    if (!HasWindow() || !PushItemList()) return;
    BindListWindowList(list_);
    FreeItemList();
    StoreListWindowList(list_);
    ResetListWindowView(list_, nullptr, true, false);
    PopItemList();
}

void JournalLoader::Prepare()
{
    JournalFilter filter;
    if (command_ == kJournalSearchDates || command_ == kJournalSearchText) {
        if (!RunJournalSearch(GetParent(list_), command_, &filter)) {
            status_ = -1;
            return;
        }
        if (command_ == kJournalSearchText) filter.end = kLastDay;
    } else if (!JournalFilterForCommand(command_, GetTodayDate(), &filter)) {
        status_ = -1;
        return;
    }
    filter.text[sizeof filter.text - 1] = '\0';
    journalFilter_ = filter;
    listing_ = true;
    EmptyWindowList();
    BuildKey();
    if (!BuildExtendedGet()) {
        ShowMessage(kOutOfMemoryMessage, 2);
        status_ = rm::kStatusEndOfFile;
        return;
    }
    std::memset(&note_, 0, sizeof note_);
    std::uint32_t length = sizeof note_;
    status_ = GetVariableRecord(rm::kGetLessOrEqual, kNoteFile, &note_, &length, key_, keyNumber_, kNoLock, Table());
    if (status_ != 0) return;
    // The position of the note found, before the extended gets move on from it.
    char scratch[kNoteKeySize];
    std::memcpy(scratch, key_, sizeof scratch);
    length = sizeof firstPosition_;
    GetRecordPosition(kNoteFile, &firstPosition_, &length, scratch, keyNumber_, Table());
    firstPending_ = true;
    ended_ = false;
}

void JournalLoader::BuildKey()
{
    // Key 3: entry id, contact number, date, time; key 0 puts the type before the
    // date and serves a type chosen in a search.
    const bool byType = journalFilter_.noteType != 0 && journalFilter_.mode != JournalFilter::kNoLowerBound;
    keyNumber_ = byType ? 0 : 3;
    std::memset(key_, 0, sizeof key_);
    std::memcpy(key_, CurrentUserId, strnlen(CurrentUserId, kOwnerFieldSize));
    char* at = key_ + sizeof(EntryKey);
    if (byType) {
        const std::uint16_t type = static_cast<std::uint16_t>(journalFilter_.noteType);
        std::memcpy(at, &type, sizeof type);
        at += sizeof type;
    }
    const StoredDate date = PackStoredDate(journalFilter_.end);
    std::memcpy(at, &date, sizeof date);
    // The last moment of the day, hundredths included, so that a note of
    // 23:59:59 is found whatever its hundredths.
    const StoredTime lastMoment{0xFF, 59, 59, 23};
    std::memcpy(at + sizeof date, &lastMoment, sizeof lastMoment);
}

bool JournalLoader::BuildExtendedGet()
{
    if (filter_) FreeExtendedGetFilter(filter_);
    filter_ = CreateExtendedGetFilter(1, kRejectsPerGet);
    if (!filter_ || !AddEntryIdTerm(filter_, offsetof(NoteRecord, entry), CurrentUserId, rm::kConnectorLast))
        return false;
    const struct {
        int offset;
        int length;
    } kFields[] = {
        {offsetof(NoteRecord, noteDate), sizeof(StoredDate)},
        {offsetof(NoteRecord, owner), kOwnerFieldSize},
        {offsetof(NoteRecord, entry), sizeof(EntryKey)},
        {offsetof(NoteRecord, noteTime), sizeof(StoredTime)},
        {offsetof(NoteRecord, noteType), sizeof(std::uint16_t)},
        {offsetof(NoteRecord, noteFlag), sizeof(std::uint16_t)},
        {offsetof(NoteRecord, layoutMark), journalFilter_.text[0] ? kFullTail : kShortTail},
    };
    for (const auto& field : kFields)
        if (!AddExtractorField(filter_, field.offset, field.length)) return false;
    return true;
}

bool JournalLoader::Take(std::uint32_t position)
{
    char id[sizeof note_.entry.IDentification + 1] = {};
    std::memcpy(id, note_.entry.IDentification, sizeof note_.entry.IDentification);
    // Read newest first: the first note that is not the user's, not of the chosen
    // type or older than the window ends the listing.
    const bool outside = CollateCompare(id, CurrentUserId) != 0 ||
                         (keyNumber_ == 0 && FieldValue(note_.noteType) != journalFilter_.noteType) ||
                         (journalFilter_.mode == JournalFilter::kDateWindow &&
                          CompareDates(note_.noteDateValue, journalFilter_.start) < 0) ||
                         CompareDates(note_.noteDateValue, journalFilter_.end) > 0;
    if (outside) {
        status_ = rm::kStatusEndOfFile;
        return false;
    }
    // Under the user's id there may be notes that are not the user's: those of an
    // entry that carries the id as its own. They are passed over, not listed.
    if (!IsUsersJournalNote(note_)) return true;
    if (journalFilter_.text[0] && !NoteTextContains(note_.text, journalFilter_.text)) return true;
    if (!AppendJournalItem(note_, MakeJournalItem(note_, position))) {
        ShowMessage(kOutOfMemoryMessage, 2);
        for (int i = 0; i < kRowsDroppedOnMemoryEnd && GetLastItem(); ++i) DeleteItem(GetLastItem());
        status_ = rm::kStatusEndOfFile;
        return false;
    }
    return true;
}

void JournalLoader::ReadBatch(int readMode)
{
    if (status_ != 0) return;
    if (firstPending_) {
        // The newest note came with the positioning read.
        firstPending_ = false;
        if (!Take(firstPosition_)) return;
    }
    if (!ended_) {
        const int batch = journalFilter_.text[0] ? std::min(readMode, kSearchBatchLimit) : readMode;
        const std::uint16_t limits[2] = {kRejectsPerGet, static_cast<std::uint16_t>(std::max(batch, 1))};
        const int status = RunExtendedGet(rm::kExtendedGetPrevious, -1, kNoteFile, filter_, nullptr, nullptr, key_,
                                          keyNumber_, limits, Table());
        if (status == rm::kStatusEndOfFile) {
            ended_ = true;
        } else if (status != 0) {
            status_ = status;
            return;
        }
    }
    for (;;) {
        // A text shorter than the part asked for leaves the rest of the buffer as
        // the last note had it.
        std::memset(&note_, 0, sizeof note_);
        std::uint32_t position = 0;
        if (NextExtractedRecord(filter_, kNoteFile, &note_, &position, Table()) != 0) break;
        if (!Take(position)) return;
    }
    if (ended_) status_ = rm::kStatusEndOfFile;
}

int JournalLoader::IsAlreadyListed(ItemNode* node)
{
    const JournalItem* item = JournalRow(node);
    const ListWindowData* window = GetListWindowData(list_);
    if (!item || !window) return 0;
    ItemNode* listed = window->list.head;
    while (listed && listed->previous) listed = listed->previous;
    for (; listed; listed = listed->next)
        if (const JournalItem* other = JournalRow(listed); other && other->position == item->position) return 1;
    return 0;
}

// ---- Files and the running loader ----------------------------------------------------------

int OpenJournalFiles()
{
    if (OpenDataFile(kNoteFile, 0, "", 0, MainFileTable(), 0) != 0) return 1;
    if (OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0) != 0) {
        CloseDataFile(kNoteFile, MainFileTable());
        return 1;
    }
    return 0;
}

void CloseJournalFiles(HWND)
{
    CloseDataFile(kNoteFile, MainFileTable());
    CloseDataFile(kUsersFile, MainFileTable());
}

JournalLoader* GetJournalLoader() { return runningLoader; }

void StopJournalLoader(int discard)
{
    if (!runningLoader || loaderBusy) return;
    JournalLoader* loader = runningLoader;
    runningLoader = nullptr;
    BusyLoader busy;
    EndLoader(loader, discard != 0);
}

int StartJournalLoader(HWND list, int command)
{
    StopJournalLoader(0);
    if (runningLoader) return -1;  // a loader call is under way: it keeps its list
    BusyLoader busy;
    runningLoader = new JournalLoader(list, command);
    const int status = runningLoader->Start(false);
    if (status == 0) return 0;
    // Nothing to read: a cancelled search keeps the list as it was, an empty
    // journal shows its empty list at once.
    JournalLoader* loader = runningLoader;
    runningLoader = nullptr;
    const bool listing = loader->Listing();
    EndLoader(loader, !listing);
    return listing ? status : -1;
}

int FreeJournalLoader(int stage)
{
    if (!runningLoader || loaderBusy) return 0;
    BusyLoader busy;
    if (runningLoader->Step(stage) == 0) return 1;
    JournalLoader* loader = runningLoader;
    runningLoader = nullptr;
    EndLoader(loader, false);
    return 0;
}
