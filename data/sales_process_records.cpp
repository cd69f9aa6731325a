/*
 * Stores the sales-process set-up and keeps its records numbered. SetupPreWriteHook works out the
 * stored length of a write and, on an insert, gives the record its id and number;
 * InsertSetupRecord wraps the insert and picks another number when that one is taken.
 * EnsureDefaultStrategy, AddDefaultFactorRecords and MoveDefaultFactorRecords build on this to
 * make the default strategy, fill a new factor file and empty an old one of misplaced records.
 * Links refer to records by number, so parent and child must both be inserted before their link.
 */
#include "data/sales_process_records.h"

#include <cstring>
#include <vector>

#include "core/date_time.h"
#include "core/error_report.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/create_hook_open.h"
#include "data/extended_get.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_module_helpers.h"

namespace {

constexpr int kDefaultStrategyText = 3558;
constexpr int kNumberKey = 1;
constexpr int kInsertAttempts = 10;

// The layout of a file's records, by its kind (dynamic copies report the fixed
// file they stand for).
enum class Layout { kNone, kStrategy, kStep, kLink };

// The layout decides whether a record gets a number and how its stored length is found. Files
// outside the set-up, such as 15 and 26, answer kNone and get neither.
Layout LayoutOf(DataFileNumber file, const FileTable& table) {
  switch (GetFileKind(file, table)) {
    case kStrategyFile: return Layout::kStrategy;
    case kStepFile: case kActivityFile: case kFactorRoleFile: case kStandingFile:
    case kOpportunityOptionFile:
      return Layout::kStep;
    case kStrategyStepLinkFile: case kStepActivityLinkFile: case kStrategyFactorRoleLinkFile:
    case kStandingLinkFile:
      return Layout::kLink;
    default: return Layout::kNone;
  }
}

// The record number sits unaligned at offset 8: read and written by bytes.
uint32_t NumberOf(const void* record) {
  uint32_t number;
  std::memcpy(&number, static_cast<const uint8_t*>(record) + 8, sizeof number);
  return number;
}
void SetNumberOf(void* record, uint32_t number) { std::memcpy(static_cast<uint8_t*>(record) + 8, &number, sizeof number); }

// The default strategy is known by its name alone: it must equal the text-store entry over the
// whole field. EnsureDefaultStrategy therefore fills in the name before it inserts.
bool IsDefaultStrategy(Layout layout, const void* record) {
  if (layout != Layout::kStrategy) return false;
  const auto* strategy = static_cast<const StrategyRecord*>(record);
  return std::strncmp(strategy->name, GetText(kDefaultStrategyText), sizeof strategy->name) == 0;
}

// A pointer that is already set counts as success, and its buffer keeps its contents; just a new
// buffer is zeroed.
int AllocateZeroed(void** record) {
  if (*record) return 1;
  *record = AllocateMemory(kStepRecordSize);
  if (!*record) {
    ReportError(32777, static_cast<int>(kStepRecordSize), 2, static_cast<int>(kStepRecordSize));
    return 0;
  }
  std::memset(*record, 0, kStepRecordSize);
  return 1;
}

// Can still be null when the file has neither buffer, which the caller has to handle.
void* WorkRecord(DataFileNumber file, FileTable& table) {
  if (table[file].workBuffer) return table[file].workBuffer;
  return table[file].recordBuffer;
}

}  // namespace

void ClearStrategyId(void* key) { std::memset(key, 0, sizeof(RecordId)); }
void ClearStepId(void* key) { std::memset(key, 0, sizeof(RecordId)); }
void ClearActivityId(void* key) { std::memset(key, 0, sizeof(RecordId)); }
void ClearFactorRoleId(void* key) { std::memset(key, 0, sizeof(RecordId)); }
void ClearStandingId(void* key) { std::memset(key, 0, sizeof(RecordId)); }
void ClearOpportunityOptionId(void* key) { std::memset(key, 0, sizeof(RecordId)); }
void ClearStrategyStepLinkId(void* key) { std::memset(key, 0, sizeof(RecordId)); }
void ClearStepActivityLinkId(void* key) { std::memset(key, 0, sizeof(RecordId)); }
void ClearStrategyFactorRoleLinkId(void* key) { std::memset(key, 0, sizeof(RecordId)); }
void ClearStandingLinkId(void* key) { std::memset(key, 0, sizeof(RecordId)); }

int InitStrategyRecord(void* record) {
  std::memset(record, 0, kStrategyRecordSize);
  return 0;
}
int InitStepRecord(void* record) {
  std::memset(record, 0, kStepRecordSize);
  return 0;
}
int InitActivityRecord(void* record) { return InitStepRecord(record); }
int InitFactorRoleRecord(void* record) { return InitStepRecord(record); }
int InitStandingRecord(void* record) { return InitStepRecord(record); }
int InitOpportunityOptionRecord(void* record) { return InitStepRecord(record); }
int InitStrategyStepLink(void* record) {
  std::memset(record, 0, kSetupLinkRecordSize);
  return 0;
}
int InitStepActivityLink(void* record) { return InitStrategyStepLink(record); }
int InitStrategyFactorRoleLink(void* record) { return InitStrategyStepLink(record); }
int InitStandingLink(void* record) { return InitStrategyStepLink(record); }

void ClearStepRecord(void* record) { std::memset(record, 0, kStepRecordSize); }
void ClearActivityRecord(void* record) { ClearStepRecord(record); }
void ClearFactorRoleRecord(void* record) { ClearStepRecord(record); }
int AllocateStepRecord(void** record) { return AllocateZeroed(record); }
int AllocateActivityRecord(void** record) { return AllocateZeroed(record); }
int AllocateFactorRoleRecord(void** record) { return AllocateZeroed(record); }

// Tries the insert up to ten times. Say the hook's number is taken and the highest in the file is
// 41: the record gets 42 and goes in again. If someone else has used 42 by then, the next round
// reads 42 as the highest and tries 43. When the attempts run out, the caller gets the duplicate
// status.
int InsertSetupRecord(DataFileNumber file, void* record, uint32_t* length, void* keyBuffer,
                      int keyNumber, FileTable& table) {
  const Layout layout = LayoutOf(file, table);
  // Settled before the first insert, because the hook writes a number into the record and it would
  // no longer look unnumbered on the second round. Links and the default strategy are excluded
  // too, so a duplicate of theirs goes straight back to the caller.
  const bool numberedHere = (layout == Layout::kStrategy || layout == Layout::kStep) &&
                            NumberOf(record) == 0 && !IsDefaultStrategy(layout, record);
  // InsertRecord takes the length by pointer, so each attempt starts again from the caller's
  // value.
  const uint32_t requested = *length;
  int status = 0;
  for (int attempt = 0; attempt < kInsertAttempts; ++attempt) {
    *length = requested;
    status = InsertRecord(file, record, length, keyBuffer, keyNumber, table);
    if (status != rm::kStatusDuplicateKey || !numberedHere) return status;
    // Another user's record has this number: take the one after the highest.
    char key[kKeyBufferSize] = {};
    // Large enough for the longer of the two numbered layouts, 1394 bytes against 474. The answer
    // is taken from the key, not from here.
    uint8_t scratch[kStrategyRecordSize];
    uint32_t scratchLength = sizeof scratch;
    if (GetRecord(rm::kGetLast, file, scratch, &scratchLength, key, kNumberKey, kKeyOnly, table))
      return status;
    // Key 1 begins with the number, so the last entry's first four bytes are the highest one.
    uint32_t highest;
    std::memcpy(&highest, key, sizeof highest);
    // One more would wrap to 0, the number kept for the default strategy, so the duplicate status
    // is returned instead.
    if (highest == UINT32_MAX) return status;
    // The hook leaves a number other than 0 alone, so this one survives the next insert.
    SetNumberOf(record, highest + 1);
  }
  return status;
}

// Reads first and inserts when nothing is found, then goes round again, so the record and the
// requested lock come from a read even when it was just made. After three rounds without finding
// it, the key-not-found status goes back.
int EnsureDefaultStrategy(int lockType, FileTable& table) {
  StrategyRecord local;
  auto* strategy = static_cast<StrategyRecord*>(WorkRecord(kStrategyFile, table));
  // Without a file buffer the record is read into this local and lost on return; the caller then
  // gets the status and whatever lock was taken.
  if (!strategy) strategy = &local;
  int status = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    // An all-zero key asks for number 0, the default strategy. It is cleared in every round
    // because the insert is handed the same buffer.
    char key[kKeyBufferSize] = {};
    uint32_t length = kStrategyRecordSize;
    status = GetRecord(rm::kGetEqual, kStrategyFile, strategy, &length, key, kNumberKey, lockType,
                       table);
    if (status != rm::kStatusKeyNotFound) return status;
    InitStrategyRecord(strategy);
    CopyTextField(strategy->name, sizeof strategy->name, GetText(kDefaultStrategyText));
    length = kStrategyRecordSize;
    // 5: another user made it just now; the read finds theirs.
    int inserted = InsertRecord(kStrategyFile, strategy, &length, key, kNumberKey, table);
    if (inserted && inserted != rm::kStatusDuplicateKey) return inserted;
  }
  return status;
}

void UnlockStrategyFile(FileTable& table) {
  UnlockRecord(kStrategyFile, nullptr, nullptr, rm::kUnlockAll, table);
}

// Opens the factor file and then the three others, and closes those already open if one fails.
// After that a failed insert does not stop the rest: its number comes back as 0, insertLink skips
// it, and the function still returns 0.
int AddDefaultFactorRecords(DataFileNumber file, FileTable& table) {
  CreateHookOpen nested(file, table);
  int status = OpenDataFile(file, rm::kOpenNormal, "", 0, table, 0);
  if (status) return status;
  // The factors stay here; their standings and the probability range go where
  // the opportunities read them.
  const DataFileNumber others[] = {kStandingLinkFile, kStandingFile, kOpportunityOptionFile};
  std::vector<DataFileNumber> opened;
  for (DataFileNumber other : others) {
    status = OpenDataFile(other, rm::kOpenNormal, "", 2, table, 0);
    if (status) {
      for (DataFileNumber done : opened) CloseDataFile(done, table);
      CloseDataFile(file, table);
      return status;
    }
    opened.push_back(other);
  }
  auto insertRecord = [&](DataFileNumber target, uint16_t kind, uint16_t subKind, int nameText,
                          int descriptionText, int16_t value) -> uint32_t {
    StepRecord record;
    // Zeroing leaves the number at 0, which tells the pre-write hook to assign one.
    InitFactorRoleRecord(&record);
    record.kind = kind;
    record.subKind = subKind;
    record.word28 = 0;
    record.value = value;
    CopyTextField(record.name, sizeof record.name, GetText(nameText));
    if (descriptionText)
      CopyTextField(record.description, sizeof record.description, GetText(descriptionText));
    char key[kKeyBufferSize] = {};
    uint32_t length = kStepRecordSize;
    if (InsertSetupRecord(target, &record, &length, key, 0, table)) return 0;
    // Read after the insert, since the hook or a repeated attempt may have set it. Step-layout
    // records are not given 0, so 0 can stand for failure.
    return record.number;
  };
  auto insertLink = [&](uint32_t parent, uint32_t child) {
    if (!parent || !child) return;
    SetupLinkRecord link;
    InitStandingLink(&link);
    link.parent = parent;
    link.child = child;
    // Matches the kind 6 that the standings below are inserted with.
    link.childKind = 6;
    char key[kKeyBufferSize] = {};
    uint32_t length = kSetupLinkRecordSize;
    InsertRecord(kStandingLinkFile, &link, &length, key, 0, table);
  };

  // Group A: one standing under its factor.
  uint32_t standing = insertRecord(kStandingFile, 6, 2, 3283, 0, 0);
  uint32_t factor = insertRecord(file, 3, 2, 2643, 2721, 0);
  insertLink(factor, standing);
  // Group B: five weighted standings under one factor.
  const int16_t weights[5] = {30, 15, 0, -15, -30};
  uint32_t standings[5];
  // Names come from consecutive texts in step with the weights: i = 0 takes text 2715 and weight
  // 30, i = 4 takes text 2719 and weight -30.
  for (int i = 0; i < 5; ++i) standings[i] = insertRecord(kStandingFile, 6, 1, 2715 + i, 0, weights[i]);
  factor = insertRecord(file, 3, 1, 2644, 2720, 0);
  for (uint32_t child : standings) insertLink(factor, child);
  // Group C: the probability range of its own, 0 to 100.
  insertRecord(kOpportunityOptionFile, 9, 3, 3283, 0, 100);

  for (auto it = opened.rbegin(); it != opened.rend(); ++it) CloseDataFile(*it, table);
  CloseDataFile(file, table);
  return 0;
}

// Works in two passes: gather the misplaced records, then copy each one to its file and delete the
// original. The copy comes first, so an interruption leaves a duplicate rather than a loss, and
// the next run finishes the job.
int MoveDefaultFactorRecords(FileTable& table) {
  const DataFileNumber files[] = {kFactorRoleFile, kStandingFile, kOpportunityOptionFile};
  std::vector<DataFileNumber> opened;
  for (DataFileNumber file : files) {
    if (OpenDataFile(file, rm::kOpenNormal, "", 0, table, 0)) {
      for (DataFileNumber done : opened) CloseDataFile(done, table);
      return -1;
    }
    opened.push_back(file);
  }
  // Gathered before anything moves, because deleting from the factor file during the walk would
  // disturb the position that the next read continues from.
  std::vector<StepRecord> misplaced;
  {
    StepRecord record;
    char key[kKeyBufferSize] = {};
    uint32_t length = kStepRecordSize;
    for (int status = GetRecord(rm::kGetFirst, kFactorRoleFile, &record, &length, key, 0, kNoLock, table);
         status == 0;
         status = GetRecord(rm::kGetNext, kFactorRoleFile, &record, &length, key, 0, kNoLock, table)) {
      // The read sets the length to what it returned, and stored records end with their text;
      // without the reset a short record would limit the next read.
      length = kStepRecordSize;
      if (record.kind == 6 || record.kind == 7 || record.kind == 9) misplaced.push_back(record);
    }
  }
  int moved = 0;
  for (const StepRecord& record : misplaced) {
    // Kinds 6 and 7 are standings; kind 9 is a range.
    const DataFileNumber target = record.kind == 9 ? kOpportunityOptionFile : kStandingFile;
    // The copy keeps its number, so the standing links still find it; a record
    // of that number already there means an earlier move was cut short.
    StepRecord copy = record;
    // The number must stay, but the id belonged to the factor file and is not carried over.
    std::memset(&copy.id, 0, sizeof copy.id);
    char insertKey[kKeyBufferSize] = {};
    uint32_t copyLength = kStepRecordSize;
    // The number is not 0, so InsertSetupRecord tries once and reports a duplicate instead of
    // renumbering the copy, which would break its links.
    const int inserted = InsertSetupRecord(target, &copy, &copyLength, insertKey, 0, table);
    // With no copy in the target file the original stays where it is and is not counted.
    if (inserted != 0 && inserted != rm::kStatusDuplicateKey) continue;
    StepRecord locked;
    char key[kKeyBufferSize] = {};
    std::memcpy(key, &record.number, sizeof record.number);
    uint32_t length = kStepRecordSize;
    // Finds the original again by number through key 1 and locks it, since the delete acts on the
    // record just read.
    if (GetRecord(rm::kGetEqual, kFactorRoleFile, &locked, &length, key, 1, kLockWait, table) == 0 &&
        DeleteRecord(kFactorRoleFile, &locked, &length, key, 1, table) == 0)
      ++moved;
    // Runs whether or not the delete succeeded, so no lock is carried into the next record.
    UnlockAllRecords(kFactorRoleFile, table);
  }
  for (auto it = opened.rbegin(); it != opened.rend(); ++it) CloseDataFile(*it, table);
  return moved;
}

void SetupPostReadHook(DataFileNumber file, int operation, void* record, FileTable& table) {
  KeepBeforeImage(file, operation, record, table);
}

// Returns the length to store. In strategies and steps the description comes last, so the record
// is cut where its text ends; links are always 102 bytes, and other files keep the caller's
// length.
uint32_t SetupPreWriteHook(DataFileNumber file, int operation, void* record, uint32_t length,
                           FileTable& table) {
  const Layout layout = LayoutOf(file, table);
  uint32_t part = length;
  switch (layout) {
    case Layout::kStrategy: {
      auto* r = static_cast<StrategyRecord*>(record);
      part = TextEndedLength(r->description, kStrategyTextOffset, sizeof r->description);
      break;
    }
    case Layout::kStep: {
      auto* r = static_cast<StepRecord*>(record);
      part = TextEndedLength(r->description, kStepTextOffset, sizeof r->description);
      break;
    }
    case Layout::kLink:
      part = kSetupLinkRecordSize;
      break;
    case Layout::kNone:
      break;
  }
  // Updates need just the length; a record keeps the id and number it was inserted with.
  if (operation != rm::kInsert) return part;
  if (table[file].idCounterFile >= 0) AssignRecordId(file, record, table);
  // A number already present is kept, which the repeated inserts and the moved default records
  // rely on.
  if (layout == Layout::kStrategy || layout == Layout::kStep) {
    // The default strategy is number 0; any other record without a number gets a
    // fresh one (InsertSetupRecord repeats the insert should another user's
    // record hold it).
    if (IsDefaultStrategy(layout, record)) SetNumberOf(record, 0);
    else if (NumberOf(record) == 0) {
      // 0 and -1 mean "none" and "not using a strategy" wherever a number is kept.
      do SetNumberOf(record, MakeTimeStamp());
      while (NumberOf(record) == 0 || NumberOf(record) == UINT32_MAX);
    }
  }
  return part;
}
