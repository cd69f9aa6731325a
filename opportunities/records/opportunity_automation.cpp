/*
 * Reads and changes the library of strategies, steps, activities, factors, roles and standings,
 * with the links between them, for a caller that works by record kind and number. A call checks
 * the copied rights first, then goes through one shared record buffer and one shared key per data
 * file, so a "next" read, or a change made with number 0, depends on what was last read in that
 * file. Strategies and steps store totals of what they contain, and changes to links, steps and
 * activities are carried upward into them as differences. Those internal walks save and restore
 * the caller's place in the files they move. The files must be opened through OpenStratLibFiles
 * first, and closing gives back the record locks noted here.
 */
#include "opportunities/records/opportunity_automation.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "data/record_calls.h"
#include "data/record_heads.h"
#include "data/sales_process_records.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/opportunity_setup_dialog.h"
#include "opportunities/records/opportunity_setup_use.h"
#include "opportunities/records/opportunity_standings.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace {

// Bits of setupRights_. They are tested at the start of the public calls, before any record is
// touched.
constexpr unsigned kRead = 0x1, kAdd = 0x2, kModify = 0x4, kDelete = 0x8;
constexpr unsigned kOpportunityModify = 0x4;
// Key numbers of the record files: the first finds a record by its own number, the second groups
// the records of one kind in a file that several kinds share.
constexpr int kNumberKey = 1;
constexpr int kKindKey = 2;
// In seconds: 24 * 60 * 60 = 86400, one day.
constexpr uint32_t kShortestStep = 86400;
// Names of kinds other than strategies are cut to this length before PutText fits them to the
// field.
constexpr std::size_t kNameRoom = 79;

using T = LibraryNumberType;

// Ties a library kind to its data file and to the value stored in the record's kind field. Factors
// and roles share a file, as do the two sorts of standing, so the file alone does not tell what a
// record is.
struct KindInfo {
  LibraryRecordKind kind;
  DataFileNumber file;
  uint16_t kindValue;  // within the 474-byte family's files
};
// The same kind values appear as childKind in the links: 2 for steps, 1 for activities, 3 and 4
// for factors and roles, 6 and 7 for their standings. The two uses must stay in step.
constexpr KindInfo kKinds[] = {
    {LibraryRecordKind::kStrategy, kStrategyFile, 0},      {LibraryRecordKind::kStep, kStepFile, 2},
    {LibraryRecordKind::kActivity, kActivityFile, 1},      {LibraryRecordKind::kFactor, kFactorRoleFile, 3},
    {LibraryRecordKind::kRole, kFactorRoleFile, 4},        {LibraryRecordKind::kFactorStanding, kStandingFile, 6},
    {LibraryRecordKind::kRoleStanding, kStandingFile, 7},
};

const KindInfo& Info(LibraryRecordKind kind) {
  for (const KindInfo& info : kKinds)
    if (info.kind == kind) return info;
  // A kind without a row falls back to the strategy row.
  return kKinds[0];
}

// The shared buffers of the library's files, one each, as the setup screens use
// the files' own.
StrategyRecord& StrategyBuffer() {
  // Made on first use and kept until the program ends, so references to it stay valid between
  // calls. That is what lets Modify and Delete with number 0 act on the record read before.
  static auto* buffer = new StrategyRecord{};
  return *buffer;
}
StepRecord& FamilyBuffer(DataFileNumber file) {
  // One buffer each for steps, activities and factors with roles; the last serves the standings.
  // It is also what a request for the strategy file gets: FillOut and Modify ask for it before
  // they look at the kind, and do not use its content for a strategy.
  static auto* buffers = new StepRecord[4]{};
  switch (file) {
    case kStepFile: return buffers[0];
    case kActivityFile: return buffers[1];
    case kFactorRoleFile: return buffers[2];
    default: return buffers[3];
  }
}
char* KeyBuffer(DataFileNumber file) {
  // The key belongs to the file's current place. A "next" read hands back the key left by the read
  // before it, so code that must not disturb a caller's walk uses a local key.
  static auto* keys = new char[kFileTableSize][256]{};
  return keys[file];
}

// Strips spaces at both ends and leaves inner ones: "  a b " becomes "a b". Text of spaces alone
// becomes empty, which the callers treat as no name.
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold for letters outside ASCII.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Defined with the links below.
std::vector<int32_t> LinkContainers(DataFileNumber file, int32_t contained);
int CopyLinks(int32_t source, int32_t copy, std::initializer_list<std::pair<DataFileNumber, uint16_t>> kinds);
int CopyStandings(int32_t source, int32_t copy, uint16_t standingKind);

// Clears the field before copying, so nothing of a longer old text stays behind the new one, and
// keeps the last byte 0. With room 4, "abcdef" is stored as "abc" and a terminator.
void PutText(char* field, std::size_t room, const std::string& text) {
  std::memset(field, 0, room);
  std::memcpy(field, text.data(), std::min(text.size(), room - 1));
}

// The kind's numbers out of a record, in parameter order.
std::vector<double> NumbersOf(LibraryRecordKind kind, const StrategyRecord& s, const StepRecord& r) {
  // The order here is a contract: LibraryNumberTypes lists the types in this order, and Apply
  // takes values by the same positions. A double holds these 16-bit and 32-bit integers exactly.
  switch (kind) {
    case LibraryRecordKind::kStrategy:
      return {double(s.stepCount), double(s.activityCount), double(s.activityTime), double(s.duration), double(s.cost)};
    case LibraryRecordKind::kStep:
      return {double(r.activityCount), double(r.activityTime), double(r.duration), double(r.cost)};
    case LibraryRecordKind::kActivity:
      return {double(r.icon), double(r.role), double(r.activityDuration), double(r.cost), double(r.alarmOn),
              double(r.alarmLead)};
    case LibraryRecordKind::kFactor: return {double(r.subKind)};
    case LibraryRecordKind::kFactorStanding: return {double(r.points), double(r.subKind)};
    case LibraryRecordKind::kRoleStanding: return {double(r.points)};
    case LibraryRecordKind::kRole: break;
  }
  return {};
}

// A given number: negative ones keep what is stored.
bool Given(const std::vector<double>& numbers, std::size_t n) { return n < numbers.size() && numbers[n] >= 0; }

// Hands the shared buffer's record to the caller, who may pass null to get just the status. For a
// kind without a description or code, that member of out keeps what it held before.
void FillOut(LibraryRecordKind kind, LibraryRecordValues* out) {
  if (!out) return;
  const StrategyRecord& s = StrategyBuffer();
  // For a strategy this reference is taken but its fields are not put into the result.
  const StepRecord& r = FamilyBuffer(Info(kind).file);
  if (kind == LibraryRecordKind::kStrategy) {
    out->id = static_cast<int32_t>(s.number);
    out->name = FieldText(s.name, sizeof s.name);
    out->description = FieldText(s.description, sizeof s.description);
  } else {
    out->id = static_cast<int32_t>(r.number);
    out->name = FieldText(r.name, sizeof r.name);
    if (LibraryKindHasDescription(kind)) out->description = FieldText(r.description, sizeof r.description);
    if (LibraryKindHasCode(kind)) out->code = FieldText(r.code, sizeof r.code);
  }
  out->numbers = NumbersOf(kind, s, r);
}

// Fetches one record by number into the kind's shared buffer, replacing what was there, and makes
// it the file's current record. Update and delete calls rely on that place.
int ReadById(LibraryRecordKind kind, int32_t id, int lock) {
  const DataFileNumber file = Info(kind).file;
  char* key = KeyBuffer(file);
  // The number fills the first 4 bytes of the key; clearing the rest removes what an earlier,
  // longer key left.
  std::memset(key, 0, 256);
  std::memcpy(key, &id, sizeof id);
  if (kind == LibraryRecordKind::kStrategy) {
    uint32_t length = kStrategyRecordSize;
    return GetRecord(rm::kGetEqual, file, &StrategyBuffer(), &length, key, kNumberKey, lock, MainFileTable());
  }
  uint32_t length = kStepRecordSize;
  return GetRecord(rm::kGetEqual, file, &FamilyBuffer(file), &length, key, kNumberKey, lock, MainFileTable());
}

// Writes the given values into the kind's buffer (a new record: every number).
void Apply(LibraryRecordKind kind, const LibraryRecordValues& v, bool adding) {
  const auto& n = v.numbers;
  if (kind == LibraryRecordKind::kStrategy) {
    StrategyRecord& s = StrategyBuffer();
    // A missing or empty name keeps the stored one. A new strategy's name is trimmed, while a
    // changed one is stored with its spaces.
    if (v.name && !v.name->empty()) PutText(s.name, sizeof s.name, adding ? Trimmed(*v.name) : *v.name);
    if (v.description) PutText(s.description, sizeof s.description, Trimmed(*v.description));
    // A new strategy has no steps: its totals start at 0.
    if (adding) return;
    // The positions are those of NumbersOf: steps, activities, activity time, duration, cost. A
    // shorter list leaves the later fields as they are.
    if (Given(n, 0)) s.stepCount = static_cast<uint16_t>(n[0]);
    if (Given(n, 1)) s.activityCount = static_cast<uint16_t>(n[1]);
    if (Given(n, 2)) s.activityTime = static_cast<uint32_t>(n[2]);
    if (Given(n, 3)) s.duration = static_cast<uint32_t>(n[3]);
    if (Given(n, 4)) s.cost = n[4];
    return;
  }
  StepRecord& r = FamilyBuffer(Info(kind).file);
  // A name of spaces counts as not given, so a record cannot lose its name this way.
  if (v.name && !Trimmed(*v.name).empty()) {
    // A factor standing marked 1 keeps its name.
    if (!(kind == LibraryRecordKind::kFactorStanding && r.subKind == 1 && !adding))
      PutText(r.name, sizeof r.name, Trimmed(*v.name).substr(0, kNameRoom));
  }
  // Unlike a name, a description that is given but empty is applied, and so clears the stored one.
  if (LibraryKindHasDescription(kind) && v.description)
    PutText(r.description, sizeof r.description, Trimmed(*v.description));
  // The code is trimmed, put in capitals and cut to three characters, in that order, so " abcd" is
  // stored as "ABC".
  if (LibraryKindHasCode(kind) && v.code) PutText(r.code, sizeof r.code, Upper(Trimmed(*v.code)).substr(0, 3));
  switch (kind) {
    case LibraryRecordKind::kStep:
      // The counts and sums are the links' to keep; a step lasts a day at least.
      if (Given(n, 2)) r.duration = std::max(static_cast<uint32_t>(n[2]), kShortestStep);
      else if (adding) r.duration = kShortestStep;
      // A new step has no activities yet, so time and cost given for it are ignored; LinkAdd
      // brings them in later. The activity count, position 0, is not taken from the caller in
      // either case.
      if (!adding) {
        if (Given(n, 1)) r.activityTime = static_cast<uint32_t>(n[1]);
        if (Given(n, 3)) r.cost = n[3];
      }
      break;
    case LibraryRecordKind::kActivity:
      if (Given(n, 0)) r.icon = static_cast<int16_t>(n[0]);
      if (Given(n, 1)) r.role = static_cast<int32_t>(n[1]);
      if (Given(n, 2)) r.activityDuration = static_cast<uint32_t>(n[2]);
      if (Given(n, 3)) r.cost = n[3];
      if (Given(n, 4)) r.alarmOn = static_cast<int16_t>(n[4]);
      if (Given(n, 5)) r.alarmLead = static_cast<uint32_t>(n[5]);
      break;
    case LibraryRecordKind::kFactorStanding:
      // A standing marked 2 whose value is 0 keeps its value.
      if (Given(n, 0) && !(r.subKind == 2 && r.points == 0 && !adding)) r.points = static_cast<int16_t>(n[0]);
      break;
    case LibraryRecordKind::kRoleStanding:
      if (Given(n, 0)) r.points = static_cast<int16_t>(n[0]);
      break;
    default: break;  // the built-in mark is the program's alone
  }
}

}  // namespace

// Gives the type of each number of a kind, in the order NumbersOf returns them. The lists are
// static, so the returned reference stays valid. A role has no numbers and gets an empty list.
const std::vector<LibraryNumberType>& LibraryNumberTypes(LibraryRecordKind kind) {
  static const std::vector<T> strategy{T::kShort, T::kShort, T::kLong, T::kLong, T::kDouble};
  static const std::vector<T> step{T::kShort, T::kLong, T::kLong, T::kDouble};
  static const std::vector<T> activity{T::kShort, T::kLong, T::kLong, T::kDouble, T::kShort, T::kLong};
  static const std::vector<T> mark{T::kShort};
  static const std::vector<T> standing{T::kShort, T::kShort};
  static const std::vector<T> none;
  switch (kind) {
    case LibraryRecordKind::kStrategy: return strategy;
    case LibraryRecordKind::kStep: return step;
    case LibraryRecordKind::kActivity: return activity;
    case LibraryRecordKind::kFactor: return mark;
    case LibraryRecordKind::kFactorStanding: return standing;
    case LibraryRecordKind::kRoleStanding: return mark;
    case LibraryRecordKind::kRole: break;
  }
  return none;
}

// Decides both whether a description is read out and whether one is written, so FillOut and Apply
// agree on which kinds have the field.
bool LibraryKindHasDescription(LibraryRecordKind kind) {
  return kind != LibraryRecordKind::kFactorStanding && kind != LibraryRecordKind::kRoleStanding;
}
bool LibraryKindHasCode(LibraryRecordKind kind) { return kind == LibraryRecordKind::kActivity; }

// Turns the caller's numeric kind codes into data files; codes from 101 up name link files. Two
// codes may give the same file, as 12 and 13 do, so unlocking by one also unlocks the records of
// the other. An unknown code gives -1.
DataFileNumber LibraryKindFile(int libraryKind) {
  switch (libraryKind) {
    case 0: return kStrategyFile;
    case 11: return kStepFile;
    case 12:
    case 13: return kFactorRoleFile;
    case 21: return kActivityFile;
    case 22:
    case 23: return kStandingFile;
    case 101: return kStrategyStepLinkFile;
    case 102:
    case 103: return kStrategyFactorRoleLinkFile;
    case 111: return kStepActivityLinkFile;
    case 112:
    case 113: return kStandingLinkFile;
    default: return -1;
  }
}

// The rights are copied at once, so the checks have values to test even before the library is
// opened.
OpportunityAutomation::OpportunityAutomation() { CopyRights(); }

// Each turn of the loop closes one open and lowers opened_, so it ends once the closings match
// this object's successful openings.
OpportunityAutomation::~OpportunityAutomation() {
  // An object let go with the library open gives back what it holds.
  while (opened_ > 0) CloseStratLibFiles();
}

// A snapshot: a change of the user's rights reaches this object at its next OpenStratLibFiles, not
// during the calls in between.
void OpportunityAutomation::CopyRights() {
  setupRights_ = SalesLibraryRights();
  opportunityModify_ = (OpportunityRights() & kOpportunityModify) != 0;
}

// Answers 1 when the library is open and 0 when it is not. It may be called repeatedly; each
// success needs its own CloseStratLibFiles.
int OpportunityAutomation::OpenStratLibFiles() {
  CopyRights();
  // The files as the setup screens open them; the library lock is this object's
  // to hold until it closes the library.
  const unsigned changes = setupRights_;
  if (OpenOpportunityFiles() == 0) return 0;
  if (changes & (kAdd | kModify | kDelete)) {
    // Done just for a user who may change the library; one who can only read opens without it. On
    // failure the files opened above are closed again, so their open count stays balanced and
    // opened_ is not raised.
    if (EnsureDefaultStrategy(kLockWait, MainFileTable()) != 0) {
      CloseOpportunityFiles();
      return 0;
    }
    libraryLocked_ = true;
  }
  ++opened_;
  return 1;
}

// Gives back the noted locks before closing, because unlocking needs the file open; a file with no
// opens left is skipped. The locks go at the first close, even if this object has further opens
// outstanding.
int OpportunityAutomation::CloseStratLibFiles() {
  for (const auto& [file, position] : locks_) {
    uint32_t at = position;
    uint32_t length = sizeof at;
    if (MainFileTable()[file].openCount > 0) UnlockRecord(file, &at, &length, rm::kUnlockOne, MainFileTable());
  }
  // The list is emptied so that a second close does not unlock the same positions again.
  locks_.clear();
  libraryLocked_ = false;
  // Only the opens this object made are closed.
  if (opened_ > 0) {
    --opened_;
    CloseOpportunityFiles();
  }
  return 0;
}

// Must be called directly after the locking read: it asks the file for the position of its current
// record, and another read in between would note the wrong one. The position is what
// CloseStratLibFiles later unlocks by.
int OpportunityAutomation::LockTaken(DataFileNumber file) {
  uint32_t position = 0;
  uint32_t length = sizeof position;
  char key[256] = {};
  const int status = GetRecordPosition(file, &position, &length, key, 0, MainFileTable());
  if (status == 0) locks_.emplace_back(file, position);
  return status;
}

int OpportunityAutomation::Unlock(int libraryKind) {
  const DataFileNumber file = LibraryKindFile(libraryKind);
  // An unknown code is answered with 0 and no lock is touched.
  if (file < 0) return 0;
  // Every lock this program holds in the file goes, whoever in the program took
  // it; other programs' locks are theirs to give back.
  const int status = UnlockRecord(file, nullptr, nullptr, rm::kUnlockAll, MainFileTable());
  // The noted positions in this file are dropped too; otherwise closing would try to unlock them a
  // second time.
  locks_.erase(std::remove_if(locks_.begin(), locks_.end(), [file](const auto& held) { return held.first == file; }),
               locks_.end());
  return status;
}

// Steps through the records of one kind. The place is kept in the file's current position and
// shared key, not in this object, so another read in the same file between two calls moves the
// walk. Strategies go by number, the other kinds by the key that groups records of one kind.
int OpportunityAutomation::Walk(LibraryRecordKind kind, bool first, bool lock, LibraryRecordValues* out) {
  if (!(setupRights_ & kRead)) return kLibraryReadRefused;
  const KindInfo& info = Info(kind);
  char* key = KeyBuffer(info.file);
  const int lockType = lock ? kLockNoWait : kNoLock;
  int status = 0;
  if (kind == LibraryRecordKind::kStrategy) {
    StrategyRecord& s = StrategyBuffer();
    uint32_t length = kStrategyRecordSize;
    if (first) {
      // Record 0 is read first just to be stepped over. With numbers 0, 1 and 5 in the file, the
      // first read returns 1, the next one 5.
      s = StrategyRecord{};
      std::memset(key, 0, 256);
      // The lock record, number 0, sorts first.
      status = GetRecord(rm::kGetFirst, info.file, &s, &length, key, kNumberKey, kNoLock, MainFileTable());
      if (status != 0) return status;
      // The length is passed by address and set again, so that the second read is offered the
      // whole buffer.
      length = kStrategyRecordSize;
    }
    // A lock the caller asked for is put on the strategy returned, not on record 0.
    status = GetRecord(rm::kGetNext, info.file, &s, &length, key, kNumberKey, lockType, MainFileTable());
    if (status != 0) return status;
  } else {
    StepRecord& r = FamilyBuffer(info.file);
    uint32_t length = kStepRecordSize;
    // The key is the 2-byte kind value, and an exact match on it lands on the first record of that
    // kind. For roles it starts at kind 4, past the factors with kind 3 in the same file.
    if (first) {
      r = StepRecord{};
      std::memset(key, 0, 256);
      std::memcpy(key, &info.kindValue, sizeof info.kindValue);
      status = GetRecord(rm::kGetEqual, info.file, &r, &length, key, kKindKey, lockType, MainFileTable());
    } else {
      status = GetRecord(rm::kGetNext, info.file, &r, &length, key, kKindKey, lockType, MainFileTable());
    }
    // The kinds share their files: another kind's record ends the walk.
    if (status == 0 && r.kind != info.kindValue) return rm::kStatusEndOfFile;
    // With no record of the kind the exact match finds nothing. That is reported as end of file,
    // so a caller's loop has one code to test for the end.
    if (status == rm::kStatusKeyNotFound && first) return rm::kStatusEndOfFile;
    if (status != 0) {
      // When a later read fails for another reason than the end, the values are still filled from
      // the shared buffer, and the failure is returned.
      if (!first && status != rm::kStatusEndOfFile) FillOut(kind, out);
      return status;
    }
  }
  // Noted just after success, while the returned record is still the file's current one.
  if (lock) LockTaken(info.file);
  FillOut(kind, out);
  return 0;
}

int OpportunityAutomation::ReadFirst(LibraryRecordKind kind, bool lock, LibraryRecordValues* out) {
  return Walk(kind, true, lock, out);
}

// Continues from the file's current place, so it needs a ReadFirst of the same kind before it,
// with no other read of that file in between.
int OpportunityAutomation::ReadNext(LibraryRecordKind kind, bool lock, LibraryRecordValues* out) {
  return Walk(kind, false, lock, out);
}

// Takes no lock. The record stays in the shared buffer, so a following Modify or Delete with
// number 0 applies to it.
int OpportunityAutomation::Read(LibraryRecordKind kind, int32_t id, LibraryRecordValues* out) {
  if (!(setupRights_ & kRead)) return kLibraryReadRefused;
  if (id == 0) return kLibraryIdMissing;
  const int status = ReadById(kind, id, kNoLock);
  if (status != 0) {
    // A failed strategy read empties the caller's values; for the other kinds they are left as
    // they were.
    if (kind == LibraryRecordKind::kStrategy && out) *out = LibraryRecordValues{};
    return status;
  }
  FillOut(kind, out);
  return 0;
}

// Builds the record in the shared buffer and inserts it. The number is taken from the record after
// the insert, and newId is set just on success. The buffer's earlier record is overwritten, so
// number 0 no longer means what was read before.
int OpportunityAutomation::Add(LibraryRecordKind kind, const LibraryRecordValues& values, int32_t* newId) {
  if (!(setupRights_ & kAdd)) return kLibraryAddRefused;
  if (!values.name || Trimmed(*values.name).empty()) return kLibraryNameMissing;
  const KindInfo& info = Info(kind);
  char* key = KeyBuffer(info.file);
  std::memset(key, 0, 256);
  int status = 0;
  if (kind == LibraryRecordKind::kStrategy) {
    StrategyRecord& s = StrategyBuffer();
    InitStrategyRecord(&s);
    Apply(kind, values, true);
    uint32_t length = kStrategyRecordSize;
    status = InsertSetupRecord(info.file, &s, &length, key, 0, MainFileTable());
    if (status == 0 && newId) *newId = static_cast<int32_t>(s.number);
  } else {
    StepRecord& r = FamilyBuffer(info.file);
    ClearStepRecord(&r);
    // Set after the clearing, so that it survives. The kind value is what later walks find the
    // record by.
    r.kind = info.kindValue;
    Apply(kind, values, true);
    uint32_t length = kStepRecordSize;
    status = InsertSetupRecord(info.file, &r, &length, key, 0, MainFileTable());
    if (status == 0 && newId) *newId = static_cast<int32_t>(r.number);
  }
  return status;
}

// Changes the record with the given number, or with 0 the one last read. A named record is locked,
// rewritten and unlocked within the call. For steps and activities the differences then go up into
// the totals of what holds them.
int OpportunityAutomation::Modify(LibraryRecordKind kind, int32_t id, const LibraryRecordValues& values) {
  if (!(setupRights_ & kModify)) return kLibraryModifyRefused;
  const KindInfo& info = Info(kind);
  if (id != 0) {
    // The lock is asked for without waiting: if the read fails, for instance because another
    // program holds the record, its status is returned and nothing is changed.
    const int read = ReadById(kind, id, kLockNoWait);
    if (read != 0) return read;
  }
  // A step's or an activity's changes are carried into what holds it, whether
  // it was named by its id or read last.
  const StepRecord before = FamilyBuffer(info.file);
  // Works on the buffer just read, so values the caller left out keep what is stored.
  Apply(kind, values, false);
  char* key = KeyBuffer(info.file);
  uint32_t length = kind == LibraryRecordKind::kStrategy ? kStrategyRecordSize : kStepRecordSize;
  void* record = kind == LibraryRecordKind::kStrategy ? static_cast<void*>(&StrategyBuffer())
                                                       : static_cast<void*>(&FamilyBuffer(info.file));
  // Compared with the earlier copy it gives the amounts to carry. A step going from 86400 to
  // 259200 seconds adds 172800 to each strategy holding it. The differences are taken in 64 bits,
  // since the unsigned fields could not express a decrease.
  const StepRecord after = FamilyBuffer(info.file);
  int status = UpdateRecord(info.file, record, &length, key, kNumberKey, MainFileTable());
  // Only the lock taken by the read above is given back, by position, so other locks of the caller
  // in this file stay. With number 0 no lock was taken here, and none is released.
  if (id != 0) {
    uint32_t position = 0;
    uint32_t positionLength = sizeof position;
    char positionKey[256] = {};
    if (GetRecordPosition(info.file, &position, &positionLength, positionKey, 0, MainFileTable()) == 0) {
      positionLength = sizeof position;
      UnlockRecord(info.file, &position, &positionLength, rm::kUnlockOne, MainFileTable());
    }
  }
  // Totals follow a successful rewrite only; otherwise they would count values that were not
  // stored.
  if (status != 0) return status;
  if (kind == LibraryRecordKind::kStep)
    CarryStepChange(static_cast<int32_t>(after.number), int64_t{after.activityTime} - int64_t{before.activityTime},
                    int64_t{after.duration} - int64_t{before.duration}, after.cost - before.cost);
  if (kind == LibraryRecordKind::kActivity)
    CarryActivityChange(static_cast<int32_t>(after.number),
                        int64_t{after.activityDuration} - int64_t{before.activityDuration}, after.cost - before.cost);
  return 0;
}

// Deletes the record with the given number, or with 0 the one last read, and then its links. The
// protection tests below look at the buffer, so they must come after the read.
int OpportunityAutomation::Delete(LibraryRecordKind kind, int32_t id) {
  if (!(setupRights_ & kDelete)) return kLibraryDeleteRefused;
  const KindInfo& info = Info(kind);
  if (id != 0) {
    const int read = ReadById(kind, id, kLockNoWait);
    if (read != 0) return read;
  }
  // The built-in factors stay, and so do the program's own standings of a factor.
  if (kind == LibraryRecordKind::kFactor && FamilyBuffer(info.file).subKind != 0) return 0;
  if (kind == LibraryRecordKind::kFactorStanding) {
    const StepRecord& standing = FamilyBuffer(info.file);
    // A kept standing is answered with 0, with the record and its links untouched.
    if (standing.subKind == 1 || (standing.subKind == 2 && standing.points == 0)) return 0;
  }
  char* key = KeyBuffer(info.file);
  uint32_t length = kind == LibraryRecordKind::kStrategy ? kStrategyRecordSize : kStepRecordSize;
  void* record = kind == LibraryRecordKind::kStrategy ? static_cast<void*>(&StrategyBuffer())
                                                       : static_cast<void*>(&FamilyBuffer(info.file));
  // The values the links take out come from the record as it was.
  auto copy = std::make_unique<uint8_t[]>(kStrategyRecordSize);
  // The copy is kStrategyRecordSize long for either sort of record, so that size must not fall
  // below kStepRecordSize.
  std::memcpy(copy.get(), record, length);
  // Taken from the record rather than from id, which may be 0.
  const int32_t number = kind == LibraryRecordKind::kStrategy ? static_cast<int32_t>(StrategyBuffer().number)
                                                               : static_cast<int32_t>(FamilyBuffer(info.file).number);
  const int status = DeleteRecord(info.file, record, &length, key, kNumberKey, MainFileTable());
  if (status != 0) return status;
  // Runs after the record itself is gone, so a refused deletion leaves its links and totals
  // intact.
  return DeleteCascade(kind, number, copy.get());
}

// Copies a record under a new name together with its links, or for a factor or role with copies of
// its standings. On entry id names the source; once the copy is inserted it holds the copy's
// number, even if copying the links then fails.
int OpportunityAutomation::Duplicate(LibraryRecordKind kind, int32_t* id, const std::optional<std::string>& name) {
  if (!(setupRights_ & kAdd)) return kLibraryAddRefused;
  if (!id || *id == 0) return kLibraryIdMissing;
  if (!name || Trimmed(*name).empty()) return kLibraryNameMissing;
  // Standings have no copies of their own.
  if (kind == LibraryRecordKind::kFactorStanding || kind == LibraryRecordKind::kRoleStanding) return kLibraryAddRefused;
  // This walk uses the same shared buffer, so it has to come before the source is read, not after.
  if (NameNotUnique(kind, Trimmed(*name)) != 0) return kLibraryNameTaken;
  const int read = ReadById(kind, *id, kNoLock);
  if (read != 0) return read;
  const KindInfo& info = Info(kind);
  char key[256] = {};
  if (kind == LibraryRecordKind::kStrategy) {
    // A separate copy leaves the shared buffer holding the source. Its id and number are cleared
    // so that the insert does not carry over the source's identity.
    auto copy = std::make_unique<StrategyRecord>(StrategyBuffer());
    copy->id = RecordId{};
    copy->number = 0;
    PutText(copy->name, sizeof copy->name, *name);
    uint32_t length = kStrategyRecordSize;
    const int status = InsertSetupRecord(info.file, copy.get(), &length, key, 0, MainFileTable());
    if (status != 0) return status;
    // Kept because id is about to receive the new number. The copy brings the source's totals with
    // it and gets the same contents, so the totals stay right without being carried again.
    const int32_t source = *id;
    *id = static_cast<int32_t>(copy->number);
    return CopyLinks(source, *id, {{kStrategyStepLinkFile, 2}, {kStrategyFactorRoleLinkFile, 3},
                                   {kStrategyFactorRoleLinkFile, 4}});
  }
  auto copy = std::make_unique<StepRecord>(FamilyBuffer(info.file));
  // The mark is known only once the record has been read, so this refusal comes after the read and
  // before anything is inserted.
  if (kind == LibraryRecordKind::kFactor && copy->subKind != 0) return kBuiltInFactorCopy;
  copy->id = RecordId{};
  copy->number = 0;
  PutText(copy->name, sizeof copy->name, name->substr(0, kNameRoom));
  uint32_t length = kStepRecordSize;
  const int status = InsertSetupRecord(info.file, copy.get(), &length, key, 0, MainFileTable());
  if (status != 0) return status;
  const int32_t source = *id;
  *id = static_cast<int32_t>(copy->number);
  // A step shares its activities with the copy through new links, while standings are duplicated,
  // since each belongs to one owner. An activity has nothing below it to copy.
  switch (kind) {
    case LibraryRecordKind::kStep: return CopyLinks(source, *id, {{kStepActivityLinkFile, 1}});
    case LibraryRecordKind::kFactor: return CopyStandings(source, *id, 6);
    case LibraryRecordKind::kRole: return CopyStandings(source, *id, 7);
    default: return 0;
  }
}

// Answers 1 or 0, or one of the refusal codes narrowed to 16 bits, so a caller must compare with 1
// and not merely with nonzero.
int16_t OpportunityAutomation::IsInUse(LibraryRecordKind kind, int32_t id) {
  if (!(setupRights_ & kRead)) return static_cast<int16_t>(kLibraryReadRefused);
  if (id == 0) return static_cast<int16_t>(kLibraryIdMissing);
  // The uses the setup screens refuse their changes for: up the links to an
  // opportunity that follows a strategy.
  switch (kind) {
    case LibraryRecordKind::kStrategy: return StrategyUsedByOpportunity(id) ? 1 : 0;
    case LibraryRecordKind::kStep: return StepUsedByOpportunity(id) ? 1 : 0;
    case LibraryRecordKind::kFactor:
    case LibraryRecordKind::kRole: return FactorRoleUsedByOpportunity(id) ? 1 : 0;
    // An activity counts as used when a step holding it is used. Standings below work the same way
    // through their factor or role. Both stop at the first use found.
    case LibraryRecordKind::kActivity:
      for (int32_t step : LinkContainers(kStepActivityLinkFile, id))
        if (StepUsedByOpportunity(step)) return 1;
      return 0;
    default:
      for (int32_t owner : LinkContainers(kStandingLinkFile, id))
        if (FactorRoleUsedByOpportunity(owner)) return 1;
      return 0;
  }
}

// Returns the number of the first record of the kind with this name, ignoring case, or 0 for none;
// without the read right it is also 0. The given name is not trimmed here, which Duplicate does
// beforehand. The walk moves the file's place and overwrites the shared buffer.
int32_t OpportunityAutomation::NameNotUnique(LibraryRecordKind kind, const std::string& name) {
  if (!(setupRights_ & kRead)) return 0;
  const std::string wanted = Upper(name);
  LibraryRecordValues values;
  for (int status = ReadFirst(kind, false, &values); status == 0; status = ReadNext(kind, false, &values))
    if (values.name && Upper(*values.name) == wanted) return values.id;
  return 0;
}

// ---- Links ---------------------------------------------------------------------------------

namespace {

constexpr int kPairKey = 3;       // (first, second), unique
constexpr int kContainerKey = 4;  // (first, second kind)
constexpr int kContainedKey = 5;  // (second, first)

// Describes one sort of link. secondKind is the contained record's kind value and tells links
// apart in a file that two sorts share. positional marks the sorts whose order is a place counted
// from 1, which Renumber adjusts.
struct LinkInfo {
  LibraryLinkKind kind;
  DataFileNumber file;
  uint16_t secondKind;
  bool positional;  // steps in a strategy, activities in a step
};
constexpr LinkInfo kLinks[] = {
    {LibraryLinkKind::kStrategyStep, kStrategyStepLinkFile, 2, true},
    {LibraryLinkKind::kStrategyFactor, kStrategyFactorRoleLinkFile, 3, false},
    {LibraryLinkKind::kStrategyRole, kStrategyFactorRoleLinkFile, 4, false},
    {LibraryLinkKind::kStepActivity, kStepActivityLinkFile, 1, true},
    {LibraryLinkKind::kFactorStanding, kStandingLinkFile, 6, false},
    {LibraryLinkKind::kRoleStanding, kStandingLinkFile, 7, false},
};

const LinkInfo& Link(LibraryLinkKind kind) {
  for (const LinkInfo& info : kLinks)
    if (info.kind == kind) return info;
  return kLinks[0];
}

SetupLinkRecord& LinkBuffer(DataFileNumber file) {
  // As with the records, one lasting buffer per link file. LinkModify and LinkDelete fall back on
  // it when they are not given both numbers.
  static auto* buffers = new SetupLinkRecord[4]{};
  switch (file) {
    case kStrategyStepLinkFile: return buffers[0];
    case kStepActivityLinkFile: return buffers[1];
    case kStrategyFactorRoleLinkFile: return buffers[2];
    default: return buffers[3];
  }
}

// Builds the 8-byte key of two numbers in a 256-byte buffer. The pair key takes container then
// contained; the contained key takes them the other way round. With 0 as the second number it
// sorts ahead of the positive ones and serves as a starting point.
void PairKey(char* key, int32_t a, int32_t b) {
  std::memset(key, 0, 256);
  std::memcpy(key, &a, 4);
  std::memcpy(key + 4, &b, 4);
}

// Where a client stood in a file: restored after a walk of the object's own.
struct SavedPosition {
  DataFileNumber file;
  bool valid = false;
  uint32_t position = 0;
  int keyNumber = 0;
  char key[256] = {};
};

// Notes the record, key number and key at which a file stands. A file that is not open, or has no
// position, gives an invalid result that RestorePosition ignores.
SavedPosition SavePosition(DataFileNumber file) {
  SavedPosition saved{file};
  char key[256] = {};
  uint32_t length = sizeof saved.position;
  if (MainFileTable()[file].openCount <= 0) return saved;
  saved.keyNumber = MainFileTable()[file].currentKeyNumber;
  // The shared key is copied because a later "next" read by the caller needs it. The position is
  // then asked for with a local key, which leaves the shared one alone.
  std::memcpy(saved.key, KeyBuffer(file), sizeof saved.key);
  saved.valid = GetRecordPosition(file, &saved.position, &length, key, 0, MainFileTable()) == 0;
  return saved;
}

void RestorePosition(const SavedPosition& saved) {
  if (!saved.valid) return;
  // The shared buffer holds the client's record again, and the key its place.
  auto buffer = std::make_unique<uint8_t[]>(kStrategyRecordSize);
  // A direct read takes the wanted position from the start of the data buffer and puts the record
  // over it. Using a temporary buffer means a failed read leaves the shared one unchanged.
  std::memcpy(buffer.get(), &saved.position, sizeof saved.position);
  // The branches cover the files that the Carry methods save: strategies, steps, activities and
  // two link files. Saving a factor or standing file would need a branch of its own here and
  // below.
  uint32_t length = saved.file == kStrategyFile ? kStrategyRecordSize
                    : (saved.file == kStepFile || saved.file == kActivityFile) ? kStepRecordSize
                                                                                : kSetupLinkRecordSize;
  char* key = KeyBuffer(saved.file);
  if (GetRecordDirect(saved.file, buffer.get(), &length, key, saved.keyNumber, kNoLock, MainFileTable()) != 0) return;
  void* shared = saved.file == kStrategyFile   ? static_cast<void*>(&StrategyBuffer())
                 : saved.file == kStepFile || saved.file == kActivityFile ? static_cast<void*>(&FamilyBuffer(saved.file))
                                                                          : static_cast<void*>(&LinkBuffer(saved.file));
  std::memcpy(shared, buffer.get(), length);
  // Copied last, because the direct read above is handed this same key buffer.
  std::memcpy(key, saved.key, sizeof saved.key);
}

// The records that contain `contained` through a link file (key 5), in order.
std::vector<int32_t> Containers(DataFileNumber file, int32_t contained) {
  std::vector<int32_t> out;
  // A local record and key keep the caller's buffers intact, but the file's position does move.
  // Callers that must not lose it save it first.
  SetupLinkRecord link{};
  char key[256] = {};
  PairKey(key, contained, 0);
  uint32_t length = kSetupLinkRecordSize;
  // For contained record 7 the search starts after (7, 0), might collect containers 3 and 9 from
  // (7, 3) and (7, 9), and stops at a key such as (8, 1). Collecting the whole list first leaves
  // callers free to read and update while they go through it.
  for (int status = GetRecord(rm::kGetGreater, file, &link, &length, key, kContainedKey, kNoLock, MainFileTable());
       status == 0 && static_cast<int32_t>(link.child) == contained;
       length = kSetupLinkRecordSize,
           status = GetRecord(rm::kGetNext, file, &link, &length, key, kContainedKey, kNoLock, MainFileTable()))
    out.push_back(static_cast<int32_t>(link.parent));
  return out;
}

// Adds the differences to a strategy's or step's totals, with a lock held only
// for the rewrite.
int AddToStrategy(int32_t strategy, int count, int activities, int64_t activityTime, int64_t duration, double cost) {
  // A private copy, so the strategy in the shared buffer is not replaced. Totals a caller has read
  // earlier there do not follow this change until the record is read again.
  auto record = std::make_unique<StrategyRecord>();
  char key[256] = {};
  std::memcpy(key, &strategy, sizeof strategy);
  uint32_t length = kStrategyRecordSize;
  // A strategy that cannot be locked at once is left unchanged, and the status is returned.
  const int read =
      GetRecord(rm::kGetEqual, kStrategyFile, record.get(), &length, key, kNumberKey, kLockNoWait, MainFileTable());
  if (read != 0) return read;
  // The sums are formed in a wider signed type and then narrowed, so negative differences work: 3
  // steps and -1 give 2, and 7200 seconds with -3600 give 3600.
  record->stepCount = static_cast<uint16_t>(record->stepCount + count);
  record->activityCount = static_cast<uint16_t>(record->activityCount + activities);
  record->activityTime = static_cast<uint32_t>(record->activityTime + activityTime);
  record->duration = static_cast<uint32_t>(record->duration + duration);
  record->cost += cost;
  const int status = UpdateRecord(kStrategyFile, record.get(), &length, key, kNumberKey, MainFileTable());
  uint32_t position = 0, positionLength = sizeof position;
  char positionKey[256] = {};
  // The lock is released by position, so other locks held in the strategy file are not affected.
  if (GetRecordPosition(kStrategyFile, &position, &positionLength, positionKey, 0, MainFileTable()) == 0) {
    positionLength = sizeof position;
    UnlockRecord(kStrategyFile, &position, &positionLength, rm::kUnlockOne, MainFileTable());
  }
  return status;
}

// Works as AddToStrategy does, without a duration: an activity's time goes into the step's
// activityTime, while the step's own duration is set separately.
int AddToStep(int32_t step, int activities, int64_t activityTime, double cost) {
  auto held = std::make_unique<StepRecord>();
  char key[256] = {};
  std::memcpy(key, &step, sizeof step);
  uint32_t length = kStepRecordSize;
  const int read = GetRecord(rm::kGetEqual, kStepFile, held.get(), &length, key, kNumberKey, kLockNoWait, MainFileTable());
  if (read != 0) return read;
  held->activityCount = static_cast<uint16_t>(held->activityCount + activities);
  held->activityTime = static_cast<uint32_t>(held->activityTime + activityTime);
  held->cost += cost;
  const int status = UpdateRecord(kStepFile, held.get(), &length, key, kNumberKey, MainFileTable());
  uint32_t position = 0, positionLength = sizeof position;
  char positionKey[256] = {};
  if (GetRecordPosition(kStepFile, &position, &positionLength, positionKey, 0, MainFileTable()) == 0) {
    positionLength = sizeof position;
    UnlockRecord(kStepFile, &position, &positionLength, rm::kUnlockOne, MainFileTable());
  }
  return status;
}

// Keeps the first real failure while a deletion goes on through its remaining links. "Not found"
// and "end of file" count as success, because a link that is already gone needs no deleting. A
// later success does not clear a failure already kept.
int FirstFailure(int current, int status) {
  return current != 0 || status == 0 || status == rm::kStatusKeyNotFound || status == rm::kStatusEndOfFile ? current
                                                                                                              : status;
}

}  // namespace

// Walks links in one of two directions. A nonzero first lists what that container holds and writes
// second; otherwise a nonzero second lists its containers and writes first. Because first is also
// the output in the latter case, a caller must set it back to 0 before each following call, or the
// direction changes. As with Walk, the place lies in the file and its shared key.
int OpportunityAutomation::LinkWalk(LibraryLinkKind kind, bool firstRead, bool lock, int32_t* first, int32_t* second,
                                    int16_t* order) {
  if (!(setupRights_ & kRead)) return kLibraryReadRefused;
  const int32_t container = first ? *first : 0;
  const int32_t contained = second ? *second : 0;
  if (container == 0 && contained == 0) return kLibraryIdMissing;
  const LinkInfo& info = Link(kind);
  SetupLinkRecord& link = LinkBuffer(info.file);
  char* key = KeyBuffer(info.file);
  const int lockType = lock ? kLockNoWait : kNoLock;
  uint32_t length = kSetupLinkRecordSize;
  int status = 0;
  if (container != 0) {
    if (firstRead) {
      // The key is the container's 4 bytes followed by the 2-byte kind, so the walk begins at this
      // sort of link even where factors and roles of a strategy share the file.
      std::memset(key, 0, 256);
      std::memcpy(key, &container, 4);
      std::memcpy(key + 4, &info.secondKind, 2);
      status = GetRecord(rm::kGetEqual, info.file, &link, &length, key, kContainerKey, lockType, MainFileTable());
    } else {
      status = GetRecord(rm::kGetNext, info.file, &link, &length, key, kContainerKey, lockType, MainFileTable());
    }
    // Running out of records, finding none, and arriving at another container or another kind are
    // all reported as end of file. Other statuses pass through unchanged on the line below.
    if ((status == 0 || status == rm::kStatusEndOfFile || status == rm::kStatusKeyNotFound) &&
        (status != 0 || static_cast<int32_t>(link.parent) != container || link.childKind != info.secondKind))
      return rm::kStatusEndOfFile;
    if (status != 0) return status;
    if (second) *second = static_cast<int32_t>(link.child);
  } else {
    if (firstRead) {
      PairKey(key, contained, 0);
      status = GetRecord(rm::kGetGreater, info.file, &link, &length, key, kContainedKey, lockType, MainFileTable());
    } else {
      status = GetRecord(rm::kGetNext, info.file, &link, &length, key, kContainedKey, lockType, MainFileTable());
    }
    // The contained key has no kind in it, so the kind is checked on the record itself.
    if ((status == 0 || status == rm::kStatusEndOfFile) &&
        (status != 0 || static_cast<int32_t>(link.child) != contained || link.childKind != info.secondKind))
      return rm::kStatusEndOfFile;
    if (status != 0) return status;
    if (first) *first = static_cast<int32_t>(link.parent);
  }
  // Reached just for a link that belongs to the walk, so the lock of a returned link is what gets
  // noted.
  if (lock) LockTaken(info.file);
  if (order) *order = link.order;
  return 0;
}

int OpportunityAutomation::LinkReadFirst(LibraryLinkKind kind, bool lock, int32_t* first, int32_t* second,
                                         int16_t* order) {
  return LinkWalk(kind, true, lock, first, second, order);
}

int OpportunityAutomation::LinkReadNext(LibraryLinkKind kind, bool lock, int32_t* first, int32_t* second,
                                        int16_t* order) {
  return LinkWalk(kind, false, lock, first, second, order);
}

// Looks up one exact pair without a lock. The link stays in the shared buffer, where LinkModify
// and LinkDelete can act on it when called with zeros.
int OpportunityAutomation::LinkRead(LibraryLinkKind kind, int32_t first, int32_t second, int16_t* order) {
  if (!(setupRights_ & kRead)) return kLibraryReadRefused;
  if (first == 0 || second == 0) return kLibraryIdMissing;
  const LinkInfo& info = Link(kind);
  SetupLinkRecord& link = LinkBuffer(info.file);
  char* key = KeyBuffer(info.file);
  PairKey(key, first, second);
  uint32_t length = kSetupLinkRecordSize;
  const int status = GetRecord(rm::kGetEqual, info.file, &link, &length, key, kPairKey, kNoLock, MainFileTable());
  if (status == 0 && order) *order = link.order;
  return status;
}

// Carrying a total means reading a record and rewriting it, so both rights are needed. Without
// them the links still change and the totals are left as they are.
bool OpportunityAutomation::MayCarryTotals() const { return (setupRights_ & (kRead | kModify)) == (kRead | kModify); }

// Adds a step's values to one strategy with sign 1, or takes them out with -1. A step with 3
// activities, 7200 seconds of activity time and one day's duration, at sign -1, gives -1 step, -3
// activities, -7200 and -86400. The step record must still exist, as its values are read here.
void OpportunityAutomation::CarryStep(int32_t strategy, int32_t step, int sign) {
  if (!MayCarryTotals()) return;
  // Taken before anything is read, since the reads and updates below move both files away from the
  // caller's place.
  const SavedPosition steps = SavePosition(kStepFile), strategies = SavePosition(kStrategyFile);
  auto record = std::make_unique<StepRecord>();
  if (ReadSalesProcessRecord(kStepFile, step, record.get()) == 0)
    AddToStrategy(strategy, sign, sign * record->activityCount, sign * int64_t{record->activityTime},
                  sign * int64_t{record->duration}, sign * record->cost);
  RestorePosition(steps);
  RestorePosition(strategies);
}

// Adds or takes out one activity in a step and then in the strategies holding that step. A
// strategy's number of steps and its duration do not change, so those differences are 0.
void OpportunityAutomation::CarryActivity(int32_t step, int32_t activity, int sign) {
  if (!MayCarryTotals()) return;
  const SavedPosition links = SavePosition(kStepActivityLinkFile), steps = SavePosition(kStepFile),
                      activities = SavePosition(kActivityFile), strategies = SavePosition(kStrategyFile),
                      strategyLinks = SavePosition(kStrategyStepLinkFile);
  auto record = std::make_unique<StepRecord>();
  if (ReadSalesProcessRecord(kActivityFile, activity, record.get()) == 0) {
    const int64_t time = sign * int64_t{record->activityDuration};
    const double cost = sign * record->cost;
    // The strategies follow only when the step was rewritten. A step that is locked elsewhere thus
    // leaves both levels without this change, still agreeing with each other.
    if (AddToStep(step, sign, time, cost) == 0)
      for (int32_t strategy : Containers(kStrategyStepLinkFile, step)) AddToStrategy(strategy, 0, sign, time, 0, cost);
  }
  for (const SavedPosition* saved : {&links, &steps, &activities, &strategies, &strategyLinks}) RestorePosition(*saved);
}

// Passes a step's changed values to the strategies holding it. With no difference it returns
// before touching a file. The count differences are 0, since neither steps nor activities were
// added.
void OpportunityAutomation::CarryStepChange(int32_t step, int64_t activityTime, int64_t duration, double cost) {
  if (!MayCarryTotals() || (activityTime == 0 && duration == 0 && cost == 0)) return;
  const SavedPosition strategies = SavePosition(kStrategyFile), links = SavePosition(kStrategyStepLinkFile);
  for (int32_t strategy : Containers(kStrategyStepLinkFile, step))
    AddToStrategy(strategy, 0, 0, activityTime, duration, cost);
  RestorePosition(strategies);
  RestorePosition(links);
}

// Passes a change up two levels. An activity going from 1800 to 3600 seconds adds 1800 to each
// step holding it and to each strategy holding such a step. A strategy with two of those steps
// gets it twice, which matches its total being the sum over its steps.
void OpportunityAutomation::CarryActivityChange(int32_t activity, int64_t duration, double cost) {
  if (!MayCarryTotals() || (duration == 0 && cost == 0)) return;
  const SavedPosition links = SavePosition(kStepActivityLinkFile), steps = SavePosition(kStepFile),
                      strategies = SavePosition(kStrategyFile), strategyLinks = SavePosition(kStrategyStepLinkFile);
  for (int32_t step : Containers(kStepActivityLinkFile, activity)) {
    AddToStep(step, 0, duration, cost);
    for (int32_t strategy : Containers(kStrategyStepLinkFile, step)) AddToStrategy(strategy, 0, 0, duration, 0, cost);
  }
  for (const SavedPosition* saved : {&links, &steps, &strategies, &strategyLinks}) RestorePosition(*saved);
}

// Shifts the other links of a container after one was placed or moved; from is 0 for a new link.
// The moved link already has its new order and is passed over.
void OpportunityAutomation::Renumber(LibraryLinkKind kind, int32_t container, int32_t moved, int from, int to) {
  if (from == to || container == 0 || moved == 0) return;
  const LinkInfo& info = Link(kind);
  std::vector<std::pair<int32_t, int16_t>> changes;
  SetupLinkRecord link{};
  char key[256] = {};
  std::memcpy(key, &container, 4);
  std::memcpy(key + 4, &info.secondKind, 2);
  uint32_t length = kSetupLinkRecordSize;
  // The changes are gathered first and written afterwards, so the updates below do not disturb the
  // walk.
  for (int status = GetRecord(rm::kGetEqual, info.file, &link, &length, key, kContainerKey, kNoLock, MainFileTable());
       status == 0 && static_cast<int32_t>(link.parent) == container && link.childKind == info.secondKind;
       length = kSetupLinkRecordSize,
           status = GetRecord(rm::kGetNext, info.file, &link, &length, key, kContainerKey, kNoLock, MainFileTable())) {
    if (static_cast<int32_t>(link.child) == moved) continue;
    const int at = link.order;
    int now = at;
    // Moving from 2 to 4 turns 3 and 4 into 2 and 3. Moving from 4 to 2 turns 2 and 3 into 3 and
    // 4. A new link at 2 turns 2, 3 and 4 into 3, 4 and 5. Links outside the range keep their
    // order and are not rewritten.
    if (from > 0 && to > 0 && from < to && at > from && at <= to) now = at - 1;
    else if (from > 0 && to > 0 && to < from && at >= to && at < from) now = at + 1;
    else if (from == 0 && to > 0 && at >= to) now = at + 1;
    else if (to == 0 && from > 0 && at > from) now = at - 1;
    if (now != at) changes.emplace_back(static_cast<int32_t>(link.child), static_cast<int16_t>(now));
  }
  for (const auto& [child, order] : changes) {
    char pair[256] = {};
    PairKey(pair, container, child);
    length = kSetupLinkRecordSize;
    // The link is read again under a lock, because the walk read it without one. A link that
    // cannot be had at once is passed over and the others are still handled.
    if (GetRecord(rm::kGetEqual, info.file, &link, &length, pair, kPairKey, kLockNoWait, MainFileTable()) != 0) continue;
    link.order = order;
    UpdateRecord(info.file, &link, &length, pair, kPairKey, MainFileTable());
    // This releases every lock the program holds in the link file, including one the caller took
    // by a locking read.
    UnlockRecord(info.file, nullptr, nullptr, rm::kUnlockAll, MainFileTable());
  }
}

// Inserts the link, then carries the totals, then makes room for its position. It uses a local
// record and key, so the link in the shared buffer stays as it was.
int OpportunityAutomation::LinkAdd(LibraryLinkKind kind, int32_t first, int32_t second, int16_t order) {
  if (!(setupRights_ & kAdd)) return kLibraryAddRefused;
  if (first == 0 || second == 0) return kLibraryIdMissing;
  const LinkInfo& info = Link(kind);
  SetupLinkRecord link{};
  link.parent = static_cast<uint32_t>(first);
  link.child = static_cast<uint32_t>(second);
  link.childKind = info.secondKind;
  // A negative order becomes 0. In a positional link 0 means no place was asked for, and the
  // others are then not shifted.
  link.order = info.positional ? std::max<int16_t>(order, 0) : (order >= 0 ? order : 0);
  char key[256] = {};
  uint32_t length = kSetupLinkRecordSize;
  const int status = InsertRecord(info.file, &link, &length, key, 0, MainFileTable());
  if (status != 0) return status;
  // The link is made: a totals walk that fails part-way leaves the totals as far
  // as it got, and the caller is told of the link.
  if (kind == LibraryLinkKind::kStrategyStep) CarryStep(first, second, 1);
  if (kind == LibraryLinkKind::kStepActivity) CarryActivity(first, second, 1);
  // Must follow the insert: the new link is recognised by its contained number and left at order,
  // while the others from order upward move by one.
  if (info.positional && order > 0) Renumber(kind, first, second, 0, order);
  return 0;
}

// Changes the order of the named pair or, unless both numbers are given, of the link last read
// into the shared buffer.
int OpportunityAutomation::LinkModify(LibraryLinkKind kind, int32_t first, int32_t second, int16_t order) {
  if (!(setupRights_ & kModify)) return kLibraryModifyRefused;
  const LinkInfo& info = Link(kind);
  SetupLinkRecord& link = LinkBuffer(info.file);
  char* key = KeyBuffer(info.file);
  uint32_t length = kSetupLinkRecordSize;
  // For the link last read, the update goes by the key the caller's walk is using, so the walk can
  // go on from there.
  int keyNumber = MainFileTable()[info.file].currentKeyNumber;
  const bool named = first != 0 && second != 0;
  if (named) {
    PairKey(key, first, second);
    keyNumber = kPairKey;
    const int read = GetRecord(rm::kGetEqual, info.file, &link, &length, key, kPairKey, kLockNoWait, MainFileTable());
    if (read != 0) return read;
  }
  // Saved before the buffer is overwritten, because Renumber needs both the old and the new place.
  const int old = link.order;
  // A positional link accepts places from 1 up; the others also accept 0. With an order outside
  // that range the link is written back with its stored order, and no other link moves.
  const bool change = info.positional ? order > 0 : order >= 0;
  if (change) link.order = order;
  const int status = UpdateRecord(info.file, &link, &length, key, keyNumber, MainFileTable());
  if (named) UnlockRecord(info.file, nullptr, nullptr, rm::kUnlockAll, MainFileTable());
  if (status == 0 && info.positional && change)
    Renumber(kind, static_cast<int32_t>(link.parent), static_cast<int32_t>(link.child), old, order);
  return status;
}

// Removes the named pair or, unless both numbers are given, the link last read. What follows
// depends on the sort of link: a standing is deleted along with it, and a step or activity is
// taken out of the totals.
int OpportunityAutomation::LinkDelete(LibraryLinkKind kind, int32_t first, int32_t second) {
  if (!(setupRights_ & kDelete)) return kLibraryDeleteRefused;
  const LinkInfo& info = Link(kind);
  SetupLinkRecord& link = LinkBuffer(info.file);
  char* key = KeyBuffer(info.file);
  uint32_t length = kSetupLinkRecordSize;
  int keyNumber = MainFileTable()[info.file].currentKeyNumber;
  if (first != 0 && second != 0) {
    PairKey(key, first, second);
    keyNumber = kPairKey;
    const int lockType = kind == LibraryLinkKind::kStrategyStep ? kNoLock : kLockNoWait;
    const int read = GetRecord(rm::kGetEqual, info.file, &link, &length, key, kPairKey, lockType, MainFileTable());
    if (read != 0) return read;
  }
  // Copied out of the shared buffer, since the numbers are still needed after the link is deleted.
  const int32_t container = static_cast<int32_t>(link.parent), contained = static_cast<int32_t>(link.child);
  if (kind == LibraryLinkKind::kFactorStanding || kind == LibraryLinkKind::kRoleStanding) {
    // A standing belongs to one factor or role: it goes with its link, unless it
    // is one of the program's own.
    auto standing = std::make_unique<StepRecord>();
    // Read before anything is deleted, so that the marks of the program's own standings can stop
    // the whole operation. A failed read also leaves the link in place.
    const int read = ReadSalesProcessRecord(kStandingFile, contained, standing.get());
    if (read != 0) return read;
    if (kind == LibraryLinkKind::kFactorStanding &&
        (standing->subKind == 1 || (standing->subKind == 2 && standing->points == 0)))
      return 0;
    // The link goes before the standing, so no link is left pointing at a standing already
    // deleted.
    const int status = DeleteRecord(info.file, &link, &length, key, keyNumber, MainFileTable());
    if (status != 0) return status;
    char standingKey[256] = {};
    std::memcpy(standingKey, &contained, sizeof contained);
    uint32_t standingLength = kStepRecordSize;
    // Reading by number under a lock makes the standing the file's current record, which is the
    // one the delete removes.
    if (GetRecord(rm::kGetEqual, kStandingFile, standing.get(), &standingLength, standingKey, kNumberKey, kLockNoWait,
                  MainFileTable()) != 0)
      return 0;
    return DeleteRecord(kStandingFile, standing.get(), &standingLength, standingKey, kNumberKey, MainFileTable());
  }
  const int status = DeleteRecord(info.file, &link, &length, key, keyNumber, MainFileTable());
  if (status != 0) return status;
  // The step or activity itself still exists after its link is gone, so its values can be read
  // from the file, unlike in DeleteCascade.
  if (kind == LibraryLinkKind::kStrategyStep) CarryStep(container, contained, -1);
  if (kind == LibraryLinkKind::kStepActivity) CarryActivity(container, contained, -1);
  return 0;
}

namespace {

// The links of a record, as container (key 4) or as contained record (key 5).
std::vector<std::pair<int32_t, int32_t>> LinksOf(DataFileNumber file, uint16_t secondKind, int32_t id, bool asContainer) {
  // The pairs are (container, contained) in either direction, so DeleteLinkRecord can take them as
  // they are. The list is complete before a caller deletes anything, which keeps the deletions
  // from upsetting the walk.
  std::vector<std::pair<int32_t, int32_t>> out;
  SetupLinkRecord link{};
  char key[256] = {};
  uint32_t length = kSetupLinkRecordSize;
  int status = 0;
  if (asContainer) {
    std::memcpy(key, &id, 4);
    std::memcpy(key + 4, &secondKind, 2);
    status = GetRecord(rm::kGetEqual, file, &link, &length, key, kContainerKey, kNoLock, MainFileTable());
  } else {
    PairKey(key, id, 0);
    status = GetRecord(rm::kGetGreater, file, &link, &length, key, kContainedKey, kNoLock, MainFileTable());
  }
  for (; status == 0; length = kSetupLinkRecordSize,
                      status = GetRecord(rm::kGetNext, file, &link, &length, key,
                                         asContainer ? kContainerKey : kContainedKey, kNoLock, MainFileTable())) {
    const bool mine = asContainer ? static_cast<int32_t>(link.parent) == id : static_cast<int32_t>(link.child) == id;
    if (!mine) break;
    // A link of another kind is passed over without ending the loop; the end comes when the
    // record's own number no longer matches.
    if (link.childKind == secondKind) out.emplace_back(static_cast<int32_t>(link.parent), static_cast<int32_t>(link.child));
  }
  return out;
}

// Reads the pair under a lock to make it the current record, then deletes it. A pair that is
// already gone returns "not found", which FirstFailure lets pass.
int DeleteLinkRecord(DataFileNumber file, int32_t first, int32_t second) {
  SetupLinkRecord link{};
  char key[256] = {};
  PairKey(key, first, second);
  uint32_t length = kSetupLinkRecordSize;
  int status = GetRecord(rm::kGetEqual, file, &link, &length, key, kPairKey, kLockNoWait, MainFileTable());
  if (status == 0) status = DeleteRecord(file, &link, &length, key, kPairKey, MainFileTable());
  return status;
}

}  // namespace

// Cleans up after a record that has already been deleted. Its values can no longer be read from
// the file, so deleted holds a copy of them. A failure does not stop the rest; the first one is
// returned at the end.
int OpportunityAutomation::DeleteCascade(LibraryRecordKind kind, int32_t id, const void* deleted) {
  int status = 0;
  auto removeAll = [&](DataFileNumber file, uint16_t secondKind, bool asContainer) {
    for (const auto& [first, second] : LinksOf(file, secondKind, id, asContainer))
      status = FirstFailure(status, DeleteLinkRecord(file, first, second));
  };
  switch (kind) {
    case LibraryRecordKind::kStrategy:
      // Only the links go. The steps, factors and roles are shared library records and remain.
      removeAll(kStrategyStepLinkFile, 2, true);
      removeAll(kStrategyFactorRoleLinkFile, 3, true);
      removeAll(kStrategyFactorRoleLinkFile, 4, true);
      break;
    case LibraryRecordKind::kStep: {
      const auto* step = static_cast<const StepRecord*>(deleted);
      // Each strategy that held the step loses it.
      for (const auto& [strategy, contained] : LinksOf(kStrategyStepLinkFile, 2, id, false)) {
        status = FirstFailure(status, DeleteLinkRecord(kStrategyStepLinkFile, strategy, contained));
        // A step that held 4 activities lowers the strategy's steps by 1 and its activities by 4,
        // with its time, duration and cost taken from the copy. The strategy is reduced whether or
        // not it holds other steps.
        if (MayCarryTotals())
          AddToStrategy(strategy, -1, -step->activityCount, -int64_t{step->activityTime}, -int64_t{step->duration},
                        -step->cost);
      }
      // Follows the totals. The step's activities stay in the library, and the strategies have
      // already lost their share through the step's own sums.
      removeAll(kStepActivityLinkFile, 1, true);
      break;
    }
    case LibraryRecordKind::kActivity: {
      const auto* activity = static_cast<const StepRecord*>(deleted);
      const int64_t time = -int64_t{activity->activityDuration};
      const double cost = -activity->cost;
      for (const auto& [step, contained] : LinksOf(kStepActivityLinkFile, 1, id, false)) {
        status = FirstFailure(status, DeleteLinkRecord(kStepActivityLinkFile, step, contained));
        // The strategies are reduced only if the step was, as in CarryActivity, so the two levels
        // keep agreeing.
        if (!MayCarryTotals() || AddToStep(step, -1, time, cost) != 0) continue;
        for (int32_t strategy : Containers(kStrategyStepLinkFile, step)) AddToStrategy(strategy, 0, -1, time, 0, cost);
      }
      break;
    }
    case LibraryRecordKind::kFactor:
    case LibraryRecordKind::kRole: {
      const bool factor = kind == LibraryRecordKind::kFactor;
      // A factor or role is the contained side in a strategy's links but the container in the
      // links to its standings, hence the different directions here and in the loop below.
      removeAll(kStrategyFactorRoleLinkFile, factor ? 3 : 4, false);
      for (const auto& [owner, standing] : LinksOf(kStandingLinkFile, factor ? 6 : 7, id, true)) {
        // Standings belong to one owner, so the link and then the standing record are deleted. The
        // marks that protect a standing elsewhere are not tested here: with the factor gone, its
        // standings go too.
        status = FirstFailure(status, DeleteLinkRecord(kStandingLinkFile, owner, standing));
        auto record = std::make_unique<StepRecord>();
        char key[256] = {};
        std::memcpy(key, &standing, sizeof standing);
        uint32_t length = kStepRecordSize;
        if (GetRecord(rm::kGetEqual, kStandingFile, record.get(), &length, key, kNumberKey, kLockNoWait,
                      MainFileTable()) == 0)
          status = FirstFailure(status, DeleteRecord(kStandingFile, record.get(), &length, key, kNumberKey, MainFileTable()));
      }
      if (!factor) {
        // The activities that named the role name none now.
        std::vector<int32_t> named;
        // A role is named in a plain field of the activity, not through a link, so the activities
        // are gone through one by one to find those naming it.
        auto record = std::make_unique<StepRecord>();
        char key[256] = {};
        const uint16_t activityKind = 1;
        std::memcpy(key, &activityKind, sizeof activityKind);
        uint32_t length = kStepRecordSize;
        for (int read = GetRecord(rm::kGetEqual, kActivityFile, record.get(), &length, key, kKindKey, kNoLock, MainFileTable());
             read == 0 && record->kind == activityKind;
             length = kStepRecordSize,
                 read = GetRecord(rm::kGetNext, kActivityFile, record.get(), &length, key, kKindKey, kNoLock, MainFileTable()))
          if (record->role == id) named.push_back(static_cast<int32_t>(record->number));
        // The rewrites run over the finished list and not inside the walk, because reading by
        // number changes the key the walk depends on.
        for (int32_t activity : named) {
          char byId[256] = {};
          std::memcpy(byId, &activity, sizeof activity);
          length = kStepRecordSize;
          if (GetRecord(rm::kGetEqual, kActivityFile, record.get(), &length, byId, kNumberKey, kLockNoWait,
                        MainFileTable()) != 0)
            continue;
          record->role = 0;
          status = FirstFailure(status, UpdateRecord(kActivityFile, record.get(), &length, byId, kNumberKey, MainFileTable()));
        }
        // One call after the loop gives back the locks taken for all the rewritten activities.
        UnlockRecord(kActivityFile, nullptr, nullptr, rm::kUnlockAll, MainFileTable());
      }
      break;
    }
    case LibraryRecordKind::kFactorStanding:
    case LibraryRecordKind::kRoleStanding:
      // No totals are involved: standings do not enter the sums of steps or strategies.
      removeAll(kStandingLinkFile, kind == LibraryRecordKind::kFactorStanding ? 6 : 7, false);
      break;
  }
  return status;
}

namespace {

// Gives the methods placed ahead of the link section a way to call Containers, which is defined
// later.
std::vector<int32_t> LinkContainers(DataFileNumber file, int32_t contained) { return Containers(file, contained); }

// The copy gets every link of the source of those kinds, with the same order.
int CopyLinks(int32_t source, int32_t copy, std::initializer_list<std::pair<DataFileNumber, uint16_t>> kinds) {
  int status = 0;
  for (const auto& [file, secondKind] : kinds) {
    std::vector<std::pair<int32_t, int16_t>> links;
    SetupLinkRecord link{};
    char key[256] = {};
    std::memcpy(key, &source, 4);
    std::memcpy(key + 4, &secondKind, 2);
    uint32_t length = kSetupLinkRecordSize;
    // Stops at the first link of another container or kind. The list is read in full before any
    // insert, since the inserts go into the same file and would move the walk's place.
    for (int read = GetRecord(rm::kGetEqual, file, &link, &length, key, kContainerKey, kNoLock, MainFileTable());
         read == 0 && static_cast<int32_t>(link.parent) == source && link.childKind == secondKind;
         length = kSetupLinkRecordSize,
             read = GetRecord(rm::kGetNext, file, &link, &length, key, kContainerKey, kNoLock, MainFileTable()))
      links.emplace_back(static_cast<int32_t>(link.child), int16_t{link.order});
    // The links are inserted directly and not through LinkAdd, because the copied record already
    // includes these contents in its totals; carrying them again would double the sums. The order
    // is copied too, so nothing has to be renumbered.
    for (const auto& [child, order] : links) {
      SetupLinkRecord made{};
      made.parent = static_cast<uint32_t>(copy);
      made.child = static_cast<uint32_t>(child);
      made.childKind = secondKind;
      made.order = order;
      char none[256] = {};
      length = kSetupLinkRecordSize;
      const int inserted = InsertRecord(file, &made, &length, none, 0, MainFileTable());
      // Stops at the first failure. Links inserted before it stay.
      if (inserted != 0) return inserted;
    }
  }
  return status;
}

// Each standing of the source becomes a new standing of the copy.
int CopyStandings(int32_t source, int32_t copy, uint16_t standingKind) {
  // Collected first, because the loop below adds links to the same file.
  std::vector<int32_t> standings;
  for (const auto& [owner, standing] : LinksOf(kStandingLinkFile, standingKind, source, true))
    standings.push_back(standing);
  for (int32_t standing : standings) {
    auto record = std::make_unique<StepRecord>();
    // A standing that cannot be read is left out, and the remaining ones are still copied.
    if (ReadSalesProcessRecord(kStandingFile, standing, record.get()) != 0) continue;
    // Cleared so the insert makes a new record. The copy gets standings of its own because
    // deleting a factor or role deletes its standings, and shared ones would vanish from the other
    // owner.
    record->id = RecordId{};
    record->number = 0;
    char key[256] = {};
    uint32_t length = kStepRecordSize;
    int status = InsertSetupRecord(kStandingFile, record.get(), &length, key, 0, MainFileTable());
    if (status != 0) return status;
    SetupLinkRecord made{};
    made.parent = static_cast<uint32_t>(copy);
    // The number exists only after the insert above, so the standing has to be stored before its
    // link.
    made.child = record->number;
    made.childKind = standingKind;
    char none[256] = {};
    length = kSetupLinkRecordSize;
    status = InsertRecord(kStandingLinkFile, &made, &length, none, 0, MainFileTable());
    if (status != 0) return status;
  }
  return 0;
}

}  // namespace
