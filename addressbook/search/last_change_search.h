#pragma once
// The last-change search: the entries whose latest change lies in a date (and
// time) range, counting the entry's own change and its notes of types 1 and 4
// (calls and e-mails, which the program writes when the user reaches the entry).

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "addressbook/list/entry_list_builder.h"
#include "core/date_time.h"
#include "data/note_records.h"
#include "data/record_context.h"

inline constexpr int kCommandSearchLastChange = 10184;

struct LastChangeSearchCriteria {
  int32_t includeIndividuals = 1;
  int32_t includeCompanies = 1;
  int32_t includeContacts = 0;
  int32_t combineMode = kCombineReplace;
  CalendarDate from{0, 0, 0};  // parts left 0 are today's
  CalendarDate to{0, 0, 0};
  int32_t useTimes = 0;        // 0: whole days
  ClockTime fromTime{0, 0, 0};
  ClockTime toTime{23, 59, 59};
};

class LastChangeSearch : public EntryScanBuilder {
 public:
    LastChangeSearch(EntryListWindow* window, const LastChangeSearchCriteria& criteria);
    ~LastChangeSearch() override;
    void Prepare() override;
    void Fetch(int stage) override;
    void EndScan() override;
    void ColumnsChanged() override;

    // The moment against the range's start (end): negative, 0 or positive. Times
    // count only with useTimes; a bound without seconds takes the whole minute.
    virtual int CompareWithFrom(CalendarDate date, ClockTime time) const;
    virtual int CompareWithTo(CalendarDate date, ClockTime time) const;
    // The buffered entry's latest change (its own, or a later call or e-mail
    // note) lies in the range.
    bool LastChangeInRange() const;

    // For tests that check how little the search reads: the notes read by the
    // type and date key, and whether the whole notes file was read instead.
    int notesWalked = 0;
    bool notesScanned = false;

 private:
    bool KindIncluded() const override;
    void AddChangeExtract();
    // Before the entries: one pass over the call and e-mail notes finds, for each
    // entry and each of its contacts, whether one lies past the range's end or in
    // the range, so that no entry needs a read of its notes by key. The pass reads
    // the calls and then the e-mails from the range's start by the type and date
    // key while they are few, and otherwise the whole file in its own order.
    void StartNotePass();
    void NotePassStep();
    // Positions on the first note of the walked type from the range's start; past
    // the last type the pass is done.
    void StartTypeWalk();
    void TypeWalkStep();
    void StartNoteScan();
    void NoteScanStep();
    void TakeNote(const NoteRecord& note);

    // An entry id as its notes spell it, and a contact number (kWholeEntry: the
    // entry with all of its contacts).
    struct NotedKey {
        std::array<char, 24> id{};
        uint16_t contact = 0;
        bool operator==(const NotedKey&) const = default;
    };
    struct NotedKeyHash {
        size_t operator()(const NotedKey& key) const;
    };
    struct NotedMoments {
        bool afterRange = false;
        bool inRange = false;
    };
    static NotedKey KeyOf(const char* id, uint16_t contact);

    LastChangeSearchCriteria criteria_;
    // Notes are read through a table of the search's own, so that the scan of
    // the entries keeps its place.
    mutable RecordContext notes_;
    bool notesOpen_ = false;
    NoteRecord* note_;
    ExtendedGetFilter* notesFilter_ = nullptr;
    bool notePassDone_ = false;
    bool notePending_ = false;
    // While walking by the key: the walked type (an index into the call and e-mail
    // types), its key, and how many more notes the walk may read before one pass
    // over the file costs less.
    bool typeWalk_ = false;
    int walkedType_ = 0;
    uint8_t noteKey_[256] = {};
    uint32_t walkBudget_ = 0;
    // The entry the scan's positioning read, kept pending while the notes are read.
    int entryFirstPending_ = 0;
    std::unordered_map<NotedKey, NotedMoments, NotedKeyHash> noted_;
};

// The search from its criteria, not yet run (the caller stores it as
// CurrentSearch and calls Run(0)).
std::unique_ptr<EntryListBuilder> MakeLastChangeSearch(EntryListWindow* window,
                                                       const LastChangeSearchCriteria& criteria);
