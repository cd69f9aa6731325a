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

constexpr unsigned kRead = 0x1, kAdd = 0x2, kModify = 0x4, kDelete = 0x8;
constexpr unsigned kOpportunityModify = 0x4;
constexpr int kNumberKey = 1;
constexpr int kKindKey = 2;
constexpr uint32_t kShortestStep = 86400;
constexpr std::size_t kNameRoom = 79;

using T = LibraryNumberType;

struct KindInfo {
  LibraryRecordKind kind;
  DataFileNumber file;
  uint16_t kindValue;  // within the 474-byte family's files
};
constexpr KindInfo kKinds[] = {
    {LibraryRecordKind::kStrategy, kStrategyFile, 0},      {LibraryRecordKind::kStep, kStepFile, 2},
    {LibraryRecordKind::kActivity, kActivityFile, 1},      {LibraryRecordKind::kFactor, kFactorRoleFile, 3},
    {LibraryRecordKind::kRole, kFactorRoleFile, 4},        {LibraryRecordKind::kFactorStanding, kStandingFile, 6},
    {LibraryRecordKind::kRoleStanding, kStandingFile, 7},
};

const KindInfo& Info(LibraryRecordKind kind) {
  for (const KindInfo& info : kKinds)
    if (info.kind == kind) return info;
  return kKinds[0];
}

// The shared buffers of the library's files, one each, as the setup screens use
// the files' own.
StrategyRecord& StrategyBuffer() {
  static auto* buffer = new StrategyRecord{};
  return *buffer;
}
StepRecord& FamilyBuffer(DataFileNumber file) {
  static auto* buffers = new StepRecord[4]{};
  switch (file) {
    case kStepFile: return buffers[0];
    case kActivityFile: return buffers[1];
    case kFactorRoleFile: return buffers[2];
    default: return buffers[3];
  }
}
char* KeyBuffer(DataFileNumber file) {
  static auto* keys = new char[kFileTableSize][256]{};
  return keys[file];
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void PutText(char* field, std::size_t room, const std::string& text) {
  std::memset(field, 0, room);
  std::memcpy(field, text.data(), std::min(text.size(), room - 1));
}

// The kind's numbers out of a record, in parameter order.
std::vector<double> NumbersOf(LibraryRecordKind kind, const StrategyRecord& s, const StepRecord& r) {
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

void FillOut(LibraryRecordKind kind, LibraryRecordValues* out) {
  if (!out) return;
  const StrategyRecord& s = StrategyBuffer();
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

int ReadById(LibraryRecordKind kind, int32_t id, int lock) {
  const DataFileNumber file = Info(kind).file;
  char* key = KeyBuffer(file);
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
    if (v.name && !v.name->empty()) PutText(s.name, sizeof s.name, adding ? Trimmed(*v.name) : *v.name);
    if (v.description) PutText(s.description, sizeof s.description, Trimmed(*v.description));
    // A new strategy has no steps: its totals start at 0.
    if (adding) return;
    if (Given(n, 0)) s.stepCount = static_cast<uint16_t>(n[0]);
    if (Given(n, 1)) s.activityCount = static_cast<uint16_t>(n[1]);
    if (Given(n, 2)) s.activityTime = static_cast<uint32_t>(n[2]);
    if (Given(n, 3)) s.duration = static_cast<uint32_t>(n[3]);
    if (Given(n, 4)) s.cost = n[4];
    return;
  }
  StepRecord& r = FamilyBuffer(Info(kind).file);
  if (v.name && !Trimmed(*v.name).empty()) {
    // A factor standing marked 1 keeps its name.
    if (!(kind == LibraryRecordKind::kFactorStanding && r.subKind == 1 && !adding))
      PutText(r.name, sizeof r.name, Trimmed(*v.name).substr(0, kNameRoom));
  }
  if (LibraryKindHasDescription(kind) && v.description)
    PutText(r.description, sizeof r.description, Trimmed(*v.description));
  if (LibraryKindHasCode(kind) && v.code) PutText(r.code, sizeof r.code, Upper(Trimmed(*v.code)).substr(0, 3));
  switch (kind) {
    case LibraryRecordKind::kStep:
      // The counts and sums are the links' to keep; a step lasts a day at least.
      if (Given(n, 2)) r.duration = std::max(static_cast<uint32_t>(n[2]), kShortestStep);
      else if (adding) r.duration = kShortestStep;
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

bool LibraryKindHasDescription(LibraryRecordKind kind) {
  return kind != LibraryRecordKind::kFactorStanding && kind != LibraryRecordKind::kRoleStanding;
}
bool LibraryKindHasCode(LibraryRecordKind kind) { return kind == LibraryRecordKind::kActivity; }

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

OpportunityAutomation::OpportunityAutomation() { CopyRights(); }

OpportunityAutomation::~OpportunityAutomation() {
  // An object let go with the library open gives back what it holds.
  if (libraryLocked_ || !locks_.empty()) CloseStratLibFiles();
}

void OpportunityAutomation::CopyRights() {
  setupRights_ = SalesLibraryRights();
  opportunityModify_ = (OpportunityRights() & kOpportunityModify) != 0;
}

int OpportunityAutomation::OpenStratLibFiles() {
  CopyRights();
  // The files as the setup screens open them; the library lock is this object's
  // to hold until it closes the library.
  const unsigned changes = setupRights_;
  if (OpenOpportunityFiles() == 0) return 0;
  if (changes & (kAdd | kModify | kDelete)) {
    if (EnsureDefaultStrategy(kLockWait, MainFileTable()) != 0) {
      CloseOpportunityFiles();
      return 0;
    }
    libraryLocked_ = true;
  }
  return 1;
}

int OpportunityAutomation::CloseStratLibFiles() {
  for (const auto& [file, position] : locks_) {
    uint32_t at = position;
    uint32_t length = sizeof at;
    if (MainFileTable()[file].openCount > 0) UnlockRecord(file, &at, &length, rm::kUnlockOne, MainFileTable());
  }
  locks_.clear();
  libraryLocked_ = false;
  CloseOpportunityFiles();
  return 0;
}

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
  if (file < 0) return 0;
  // Only this object's locks: the setup screens' and other objects' stay.
  int status = 0;
  for (auto it = locks_.begin(); it != locks_.end();) {
    if (it->first != file) {
      ++it;
      continue;
    }
    uint32_t at = it->second;
    uint32_t length = sizeof at;
    const int unlocked = UnlockRecord(file, &at, &length, rm::kUnlockOne, MainFileTable());
    if (unlocked != 0 && status == 0) status = unlocked;
    it = locks_.erase(it);
  }
  return status;
}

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
      s = StrategyRecord{};
      std::memset(key, 0, 256);
      // The lock record, number 0, sorts first.
      status = GetRecord(rm::kGetFirst, info.file, &s, &length, key, kNumberKey, kNoLock, MainFileTable());
      if (status != 0) return status;
      length = kStrategyRecordSize;
    }
    status = GetRecord(rm::kGetNext, info.file, &s, &length, key, kNumberKey, lockType, MainFileTable());
    if (status != 0) return status;
  } else {
    StepRecord& r = FamilyBuffer(info.file);
    uint32_t length = kStepRecordSize;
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
    if (status == rm::kStatusKeyNotFound && first) return rm::kStatusEndOfFile;
    if (status != 0) {
      if (!first && status != rm::kStatusEndOfFile) FillOut(kind, out);
      return status;
    }
  }
  if (lock) LockTaken(info.file);
  FillOut(kind, out);
  return 0;
}

int OpportunityAutomation::ReadFirst(LibraryRecordKind kind, bool lock, LibraryRecordValues* out) {
  return Walk(kind, true, lock, out);
}

int OpportunityAutomation::ReadNext(LibraryRecordKind kind, bool lock, LibraryRecordValues* out) {
  return Walk(kind, false, lock, out);
}

int OpportunityAutomation::Read(LibraryRecordKind kind, int32_t id, LibraryRecordValues* out) {
  if (!(setupRights_ & kRead)) return kLibraryReadRefused;
  if (id == 0) return kLibraryIdMissing;
  const int status = ReadById(kind, id, kNoLock);
  if (status != 0) {
    if (kind == LibraryRecordKind::kStrategy && out) *out = LibraryRecordValues{};
    return status;
  }
  FillOut(kind, out);
  return 0;
}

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
    r.kind = info.kindValue;
    Apply(kind, values, true);
    uint32_t length = kStepRecordSize;
    status = InsertSetupRecord(info.file, &r, &length, key, 0, MainFileTable());
    if (status == 0 && newId) *newId = static_cast<int32_t>(r.number);
  }
  return status;
}

int OpportunityAutomation::Modify(LibraryRecordKind kind, int32_t id, const LibraryRecordValues& values) {
  if (!(setupRights_ & kModify)) return kLibraryModifyRefused;
  const KindInfo& info = Info(kind);
  if (id != 0) {
    const int read = ReadById(kind, id, kLockNoWait);
    if (read != 0) return read;
  }
  Apply(kind, values, false);
  char* key = KeyBuffer(info.file);
  uint32_t length = kind == LibraryRecordKind::kStrategy ? kStrategyRecordSize : kStepRecordSize;
  void* record = kind == LibraryRecordKind::kStrategy ? static_cast<void*>(&StrategyBuffer())
                                                       : static_cast<void*>(&FamilyBuffer(info.file));
  const int status = UpdateRecord(info.file, record, &length, key, kNumberKey, MainFileTable());
  if (id != 0) {
    uint32_t position = 0;
    uint32_t positionLength = sizeof position;
    char positionKey[256] = {};
    if (GetRecordPosition(info.file, &position, &positionLength, positionKey, 0, MainFileTable()) == 0) {
      positionLength = sizeof position;
      UnlockRecord(info.file, &position, &positionLength, rm::kUnlockOne, MainFileTable());
    }
  }
  return status;
}

int OpportunityAutomation::Delete(LibraryRecordKind kind, int32_t id) {
  if (!(setupRights_ & kDelete)) return kLibraryDeleteRefused;
  const KindInfo& info = Info(kind);
  if (id != 0) {
    const int read = ReadById(kind, id, kLockNoWait);
    if (read != 0) return read;
  }
  // The built-in factors stay.
  if (kind == LibraryRecordKind::kFactor && FamilyBuffer(info.file).subKind != 0) return 0;
  char* key = KeyBuffer(info.file);
  uint32_t length = kind == LibraryRecordKind::kStrategy ? kStrategyRecordSize : kStepRecordSize;
  void* record = kind == LibraryRecordKind::kStrategy ? static_cast<void*>(&StrategyBuffer())
                                                       : static_cast<void*>(&FamilyBuffer(info.file));
  return DeleteRecord(info.file, record, &length, key, kNumberKey, MainFileTable());
}

int OpportunityAutomation::Duplicate(LibraryRecordKind kind, int32_t* id, const std::optional<std::string>& name) {
  if (!(setupRights_ & kAdd)) return kLibraryAddRefused;
  if (!id || *id == 0) return kLibraryIdMissing;
  if (!name || Trimmed(*name).empty()) return kLibraryNameMissing;
  // Standings have no copies of their own.
  if (kind == LibraryRecordKind::kFactorStanding || kind == LibraryRecordKind::kRoleStanding) return kLibraryAddRefused;
  if (NameNotUnique(kind, Trimmed(*name)) != 0) return kLibraryNameTaken;
  const int read = ReadById(kind, *id, kNoLock);
  if (read != 0) return read;
  const KindInfo& info = Info(kind);
  char key[256] = {};
  if (kind == LibraryRecordKind::kStrategy) {
    auto copy = std::make_unique<StrategyRecord>(StrategyBuffer());
    copy->id = RecordId{};
    copy->number = 0;
    PutText(copy->name, sizeof copy->name, *name);
    uint32_t length = kStrategyRecordSize;
    const int status = InsertSetupRecord(info.file, copy.get(), &length, key, 0, MainFileTable());
    if (status == 0) *id = static_cast<int32_t>(copy->number);
    return status;
  }
  auto copy = std::make_unique<StepRecord>(FamilyBuffer(info.file));
  if (kind == LibraryRecordKind::kFactor && copy->subKind != 0) return kBuiltInFactorCopy;
  copy->id = RecordId{};
  copy->number = 0;
  PutText(copy->name, sizeof copy->name, name->substr(0, kNameRoom));
  uint32_t length = kStepRecordSize;
  const int status = InsertSetupRecord(info.file, copy.get(), &length, key, 0, MainFileTable());
  if (status == 0) *id = static_cast<int32_t>(copy->number);
  return status;
}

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
    default: return 0;
  }
}

int32_t OpportunityAutomation::NameNotUnique(LibraryRecordKind kind, const std::string& name) {
  if (!(setupRights_ & kRead)) return 0;
  const std::string wanted = Upper(name);
  LibraryRecordValues values;
  for (int status = ReadFirst(kind, false, &values); status == 0; status = ReadNext(kind, false, &values))
    if (values.name && Upper(*values.name) == wanted) return values.id;
  return 0;
}
