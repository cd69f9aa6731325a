#pragma once
// The note search: the entries that have a note of a chosen type, dated in a
// range and containing a text. It leaves its criteria behind in the notes search
// filter, through which the Notes window shows only the notes that matched. The
// e-commerce searches are note searches for the marker text the web shop writes
// into the notes of its orders and inquiries.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "addressbook/list/entry_list_builder.h"
#include "core/date_time.h"
#include "data/note_records.h"

inline constexpr int kCommandSearchNotes = 10106;
inline constexpr int kCommandSearchWebOrders = 10416;
inline constexpr int kCommandSearchWebInquiries = 10417;

// Note type choices: any type, or one of the types 1 to 5.
inline constexpr int kNoteTypeAny = 110;
inline constexpr int kNoteTypeFirst = 111;
inline constexpr int kNoteTypeLast = 115;
inline constexpr int kNoteSearchTextSize = 40;

// The e-commerce selectors and the marker texts the web shop writes.
inline constexpr int kPlainNoteSearch = 0;
inline constexpr int kWebOrderSearch = 1;
inline constexpr int kWebInquirySearch = 2;
inline constexpr int kTextWebOrderMarker = 33412;
inline constexpr int kTextWebInquiryMarker = 33410;

// Window kinds and list settings the search filters switch.
inline constexpr int kNotesWindowKind = 3;
inline constexpr int kNotesFilterOn = 5;
inline constexpr int kNotesFilterOff = 4;

struct NoteSearchCriteria {
  int32_t includeIndividuals = 1;  // type '2'
  int32_t includeCompanies = 1;    // type '1'
  int32_t includeContacts = 0;     // type '3'; 0: a contact's notes count for its parent
  int32_t combineMode = kCombineReplace;
  int32_t reserved = 0;
  int32_t allDates = 0;
  CalendarDate from{0, 0, 0};      // parts left 0 are today's
  CalendarDate to{0, 0, 0};
  int32_t noteType = kNoteTypeAny;
  char text[kNoteSearchTextSize] = {};
};

// What the last note search asked for; the Notes window filters by it while it
// is on (off = 0).
struct NoteSearchFilter {
  CalendarDate from;
  CalendarDate to;
  int32_t off;
  int32_t noteType;
  char text[kNoteSearchTextSize];
};
static_assert(sizeof(NoteSearchFilter) == 72);

// The kinds of entries a search lists.
struct IncludedKinds {
  int32_t companies;
  int32_t individuals;
  int32_t contacts;
  bool Has(char kind) const
  {
    return kind == '1' ? companies != 0 : kind == '2' ? individuals != 0 : kind == '3' ? contacts != 0 : false;
  }
};

// Takes the entry (id, contact number) into the builder's found list, unless a
// row of it was found or shown already: read by its key, of an included kind and
// passing the access test.
void CollectEntryByKey(EntryListBuilder& builder, const char* id, uint16_t contactNumber, const IncludedKinds& kinds);
// The same for the entry in EntryBuffer, as a scan of the entry file read it.
void CollectBufferedEntryOfKinds(EntryListBuilder& builder, const IncludedKinds& kinds);

// The window layer lets the search filters switch an open window's list setting
// 1 (the Notes window: 5 the search filter, 4 all notes).
using KindListSettingHook = void (*)(int kind, int value, bool apply);
void SetKindListSettingHook(KindListSettingHook hook);
void SetKindListSettingOf(int kind, int value, bool apply);
// Stores a search filter's off value; with apply and a change, the window of
// `kind` switches its setting to onSetting or offSetting.
void SetSearchFilterOff(int32_t& off, int value, int apply, int kind, int onSetting, int offSetting);

// 0 when the note matches the filter; 3 another type, 1 dated outside the range,
// 2 the text is not in it (tested in that order). 0 when there is no filter.
int NoteMatchesSearchFilter(const NoteRecord& note);
// Copies what is given room for (text: kNoteSearchTextSize bytes); 1 when the
// filter exists and is on.
int GetNoteSearchFilter(char* text, CalendarDate* from, CalendarDate* to, int32_t* noteType = nullptr);
int IsNoteSearchActive();
void ToggleNoteSearchFilter(int apply);
void SetNoteSearchFilterOn(int off, int apply);
void SwitchOffNoteSearchFilter();
void FreeNoteSearchFilter();
// Where the text first matches inside the value through the collation; -1 when
// it does not, or when the text is empty.
int FindTextPosition(const char* value, const char* text);
// 1 when the text is empty or the note's text holds it.
int NoteContainsText(const char* text, const NoteRecord& note);
// 110 matches every type, 111 to 115 the types 1 to 5.
bool NoteTypeMatches(int noteType, uint16_t type);
// The notes file's key 2 runs by type, date and time.
inline constexpr int kNoteTypeDateKey = 2;
// Key 2 for the type's first note on or after the date (from its midnight).
void MakeNoteTypeDateKey(uint16_t type, CalendarDate from, uint8_t* key);
// The records a data file holds by its statistics; 0 when they cannot be read.
uint32_t DataFileRecordCount(DataFileNumber file, FileTable& table);
// The note access test: private notes of others only with the right.
bool NoteAccessAllowed(const NoteRecord& note, int mayAccessOthers);

class NoteSearch : public EntryListBuilder {
 public:
    // selector: kPlainNoteSearch, kWebOrderSearch or kWebInquirySearch (the
    // criteria's text is then the marker whatever it held).
    NoteSearch(EntryListWindow* window, const NoteSearchCriteria& criteria, int selector = kPlainNoteSearch);
    ~NoteSearch() override;
    void Prepare() override;
    void Fetch(int stage) override;
    void EndScan() override;
    void ColumnsChanged() override;

    // Chosen by the cost estimate: 0 scans the notes from the range's first date,
    // 1 scans the entries and probes each one's notes, 2 walks the rows of the
    // list (combine mode 1) and reads only their notes.
    int strategy = 0;
    // Notes read, for tests that check how little a strategy reads.
    int notesRead = 0;
    // Entries the note scan named that were then read by key (the others come
    // from one pass over the entry file).
    int entryReads = 0;

 private:
    // The strategy the estimate finds cheapest; narrows the range to the dates
    // the notes file holds.
    int ChooseStrategy();
    void ScanNotesStep();
    // After the note scan: the entries its notes named, taken in one pass over
    // the entry file when they are many, else read by key.
    void StartNotedEntries(int notesStatus);
    void NotedEntryScanStep(int stage);
    void NotedEntryReadStep();
    void ScanEntriesStep(int stage);
    void WalkListStep();
    // Whether one of the notes of the entry (or of its contacts, when they count
    // for it) makes the entry a match.
    bool EntryHasMatchingNote(const std::string& id, uint16_t contact);
    bool NoteMatches(const NoteRecord& note) const;
    IncludedKinds Kinds() const
    {
        return {criteria_.includeCompanies, criteria_.includeIndividuals, criteria_.includeContacts};
    }

    NoteSearchCriteria criteria_;
    int selector_;
    ItemListState source_{};
    NoteRecord* note_;
    EntryRecord* entry_;
    uint8_t noteKey_[256] = {};
    int noteKeyNumber_ = 1;
    ItemNode* walkRow_ = nullptr;

    // An entry a matching note names, its id compared under the collation as the
    // entry key compares it.
    struct NotedEntry {
        char id[sizeof EntryKey::IDentification + 1] = {};
        uint16_t contact = 0;
        bool operator==(const NotedEntry& other) const;
    };
    struct NotedEntryHash {
        size_t operator()(const NotedEntry& entry) const;
    };
    static NotedEntry NotedEntryOf(const char* id, uint16_t contact);
    enum class NotedPhase { notes, entryScan, entryReads };
    NotedPhase phase_ = NotedPhase::notes;
    std::unordered_set<NotedEntry, NotedEntryHash> noted_;
    std::vector<NotedEntry> readOrder_;
    size_t readCursor_ = 0;
    // The entry the positioning read, not yet taken.
    bool entryScanFirstPending_ = false;
    // A failed note read ends the search with its status once the entries named
    // before it are listed.
    int notesStatus_ = kStatusDone;
};

// The search of a command (10106, 10416, 10417) from its criteria, not yet run;
// the caller stores it as CurrentSearch and calls Run(0). Nothing for another
// command.
std::unique_ptr<EntryListBuilder> MakeNoteSearch(EntryListWindow* window, int command,
                                                 const NoteSearchCriteria& criteria);
