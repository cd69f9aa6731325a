#pragma once
// The entry list builder: the base of everything that fills the Address Book
// list with entries (the search kinds, the saved-list loader). A builder reads
// the data files through its own record context, collects matching entries as
// rows in a private found list, and moves them into the list window in batches
// during idle time while the user keeps working. It applies the combine modes
// and keeps the rows a search took out of view in the list state's pool, each
// with a history byte, so that the next searches reuse them and a search can be
// undone. One builder at a time is the running search (CurrentSearch).
//
// Rows are found by entry id and contact number through hash indexes of the
// found list, the list window's list and the pool, so a search costs time in
// proportion to its matches, not to the size of the list.

#include <cstdint>
#include <functional>

#include "addressbook/list/entry_list_window.h"
#include "addressbook/list/entry_row_index.h"
#include "addressbook/list/list_state.h"
#include "data/entry_record.h"
#include "data/extended_get.h"
#include "data/record_context.h"
#include "framework/item_list.h"

// Combine modes.
inline constexpr int kCombineAdd = 0;
inline constexpr int kCombineWithin = 1;
inline constexpr int kCombineReplace = 2;
inline constexpr int kCombineKeepMarked = 3;
inline constexpr int kCombineNewList = 4;

inline constexpr int kStatusRunning = 0;
inline constexpr int kStatusDone = 9;
inline constexpr int kTextSearchProgress = 5913;
inline constexpr int kTextSorting = 5926;

// The history byte: bit n set = the row was shown n searches before. Marking a
// row found shifts the byte left and sets bit 0.
void MarkRowFound(ItemNode* row);

class EntryListBuilder : public RecordContext {
 public:
    EntryListBuilder(EntryListWindow* window, void* conversation);
    ~EntryListBuilder() override;

    virtual int Run(int fillFirstPage);
    virtual void Prepare() = 0;
    virtual void Finish(int abandon);
    virtual void EndScan() {}
    virtual int Step(int stage);
    virtual void Fetch(int stage) = 0;
    virtual void ColumnsChanged() {}
    // Opens the files of user-defined values for the rows when the columns now
    // show such values (NotifySearchColumnsChanged calls it first).
    void OpenRowValueFiles();

    void MergeResults(ItemListState* source, int mode);
    void RestoreSourceEntries(ItemListState* source);
    int DefineEntryExtract();
    int AddColumnExtract(int count, const ColumnDefinition* columns);
    ItemNode* NextEntryNode();
    ItemNode* TakeCurrentEntryNode(ItemNode** out);
    ItemNode* FindSourceNode(const char* entryId, uint16_t contactNumber);
    ItemNode* FindBufferedEntryNode();
    // Moves a pool row to the end of the current (found) list.
    ItemNode* TakeParkedNode(ItemNode* row);
    // The buffered entry's parked row, if the pool holds one, moved as above.
    ItemNode* TakeBufferedParkedNode();
    int IsEntryInCurrentList(const ItemNode* row);
    // The buffered entry joins the found list: in combine mode 1 its existing row
    // moves there, otherwise a row is built; foundCount counts it.
    void CollectBufferedEntry();
    // One extended get of file 1 with the filter: following keyNumber (keyed) or
    // in physical order; the record manager's status (0, 9 at the end).
    int RunEntryBatch(int stage, int keyed);
    // Loads EntryBuffer with the next record of the batch: first (the record the
    // positioning read) while pending is set, which it clears, else the next
    // extracted one. false when the batch is used up.
    bool LoadBatchRecord(bool& pending, const EntryRecord* first);
    // One Fetch of a scan of file 1: the records of the next extended get (first
    // the one positioning read), each loaded into EntryBuffer and handed to take,
    // which answers false to end the scan. The batch's status, or 9 when take
    // ended the scan. takeOnlyReads: take writes nothing into EntryBuffer (a
    // parent's merge for a row aside), so that the next record of the batch need
    // only blank the fields the extract and the merge write.
    int FetchEntryBatch(int stage, int keyed, const EntryRecord* first, const std::function<bool()>& take,
                        bool takeOnlyReads = false);
    // Fetches the pool index's slots that the records of the batch just read will
    // be looked up at, all at once, before the records are taken one by one.
    void PrefetchParkedRows();
    void FreeFoundNodes(int withPush);
    ItemNode* TakeFoundNodes();
    void ShowProgress();
    // {maximum reject count, records to return} for the next extended get.
    void GetStepCodes(int stage, uint16_t out[2], int keyed);

    int status = kStatusDone;
    int mayAccessOthers = 0;
    int combineMode = kCombineReplace;
    EntryListWindow* listWindow;
    uint8_t keyBuffer[42] = {};
    int foundCount = 0;
    ItemListState foundList{};
    int firstBatch = 1;
    int stepCount = 0;
    int batchSteps = 20;
    int progressTextId = kTextSearchProgress;
    int keyNumber = 0;
    ItemNode* walkNode = nullptr;
    void* conversation;
    ExtendedGetFilter* filter = nullptr;
    int firstRecordPending = 1;
    int needNotesFile = 0;
    int needDocumentsFile = 0;
    // Set by a kind that reads user-defined values or their definitions through
    // the rows' context whatever the columns (files 2 and 10 of that context are
    // otherwise opened only for columns of such values).
    int needRowValueFiles = 0;
    int physicalScan = 0;
    int playSounds = 1;
    int expectedCount = 0;
    int progressDots = 1;
    int merged = 0;
    int stepped = 0;
    int checkFoundDuplicates = 1;
    int sortAtEnd = 1;
    int positionStatus = -1;
    // A physical scan after its first page asks for this many times the records
    // (and rejects) of the step codes per call of the record manager.
    int recordsPerCallScale = 1;
    // The scale of the physical scans: each call of the record manager costs as
    // much as tens of records (its read begins and ends, its place is sought
    // again), while a few hundred records still take well under a millisecond.
    static constexpr int kScanRecordsPerCallScale = 50;
    char firstKey[24] = {};
    uint16_t firstContact = 0;
    // Rows built anew (not reused); for tests and benchmarks.
    int rowsBuilt = 0;

 protected:
    // The rows of the list window with its callbacks, current for the work.
    void LoadWindowList();
    void StoreWindowList();

 private:
    // Rows read through rowContext_ while on; off again, a parent file that did
    // not open ends the search.
    void ReadRowsThroughOwnTable(bool on);
    static int OpenRowParentFile(void* builder);
    void EnsureListIndex();
    void EnsureFoundIndex();
    void EnsurePoolIndex();
    // A parked row already out of the pool's index into the found list.
    ItemNode* MoveParkedNode(ItemNode* row);
    void CloseFiles();

    EntryRowIndex foundIndex_;
    EntryRowIndex listIndex_;
    EntryRowIndex poolIndex_;
    // The found rows are indexed only once a search looks one up: scans that never
    // do (List All, the plain searches into a new or replaced list) would keep an
    // index entry per row for nothing.
    bool foundIndexed_ = false;
    bool foundLoaded_ = false;
    bool listIndexed_ = false;
    bool poolIndexed_ = false;
    bool filesOpened_[8] = {};
    RecordContext rowContext_;
    bool rowFilesOpened_[3] = {};
    // Every file of Run opened (until Finish closes them).
    bool filesReady_ = false;
    int rowParentFileStatus_ = 0;
    // The blank record each record of the current batch is read into.
    EntryRecord blankRecord_{};
    bool blankReady_ = false;
    // Set while the buffer holds the blank record but for the fields the extract
    // and a parent's merge wrote (see LoadBatchRecord).
    bool blankButFields_ = false;
    bool takeOnlyReads_ = false;
    uint32_t parentMergesSeen_ = 0;
};

// Whether input waits in the message queue (the builders then ask for one record
// per step); the shell installs the real test.
using InputWaitingTest = bool (*)();
void SetInputWaitingTest(InputWaitingTest test);
// The installed test's answer (false without one).
bool IsListInputWaiting();
// One idle pass of the application, run by builders after moving rows.
using ApplicationIdleStep = void (*)();
void SetApplicationIdleStep(ApplicationIdleStep step);
bool IsApplicationIdleStepInstalled();

extern EntryListBuilder* CurrentSearch;
// 1 while a search runs and its step returned 0; else finishes and deletes it.
int StepCurrentSearch(int stage);
void EndCurrentSearch(int abandon);
ItemListState* GetSearchFoundList();
void NotifySearchColumnsChanged();
int IsAddressBookSearchRunning();
int HasCurrentSearch();

// The pool ageing and combine-mode handling for callers without a builder; the
// row to keep current (mode 0) or null.
ItemNode* MergeFoundEntries(EntryListWindow& window, ItemListState* source, int mode);
void EndMergeFoundEntries(EntryListWindow& window, ItemNode* current, ItemListState* source,
                          int mode);
// Puts back the list as it was before the last search (up to seven times).
void UndoLastSearch(EntryListWindow& window);
// Empties the list: the pool and the shown rows go, and no row is current.
void ClearEntryList(EntryListWindow& window);

// Lists every entry (companies, individuals, contacts) that passes the access
// test, in physical order, in any combine mode: the plain scan the List All
// commands and the benchmarks run.
class EntryScanBuilder : public EntryListBuilder {
 public:
    EntryScanBuilder(EntryListWindow* window, int mode);
    ~EntryScanBuilder() override;
    void Prepare() override;
    void Fetch(int stage) override;
    void EndScan() override;
    void ColumnsChanged() override;

 protected:
    // Whether the buffered entry's kind is listed; every kind but '4' and '5'.
    virtual bool KindIncluded() const { return true; }

 private:
    ItemListState source_{};
    EntryRecord* record_;
};
