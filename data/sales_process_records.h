#pragma once
// The sales-process set-up: strategies (data file 19); steps, activities, factors
// and roles, standings and opportunity options (17, 21, 22, 24, 27; one layout);
// and the links between them (18, 20, 23, 25; one layout). Each set-up record has
// a number at 8 that key 1 keeps unique across the folder's users.

#include <cstddef>
#include <cstdint>

#include <cstring>

#include "data/file_table.h"
#include "data/record_calls.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "data/record_heads.h"

#pragma pack(push, 1)
// The strategy's totals are the sums over its steps; the setup keeps them by
// adding differences, so two users changing steps at once both count.
struct StrategyRecord {
  RecordId id;              // 0
  uint32_t number;          // 8: 0 for the default strategy
  uint16_t stepCount;       // 12
  uint16_t activityCount;   // 14
  uint16_t word16;          // 16: carried along by Duplicate
  uint32_t activityTime;    // 18: seconds
  uint32_t duration;        // 22: seconds, the steps' durations summed
  double cost;              // 26
  char name[80];            // 34
  char secondText[256];     // 114: carried along by Duplicate
  char description[1024];   // 370: ends the stored part
};

// Steps, activities, factors and roles, standings, opportunity options. The
// words at 28, 34 and 134 mean something different for each kind; the unions
// name each meaning, so the setup, the analysis and the automation object read
// the same bytes by the same name.
struct StepRecord {
  RecordId id;              // 0
  uint32_t number;          // 8
  uint16_t kind;            // 12: within the file (key 2)
  uint16_t subKind;         // 14: built-in flag of factors and standings
  uint8_t unused16[12];     // 16
  union {                   // 28
    int16_t word28;
    uint16_t activityCount; // a step's activities
    int16_t icon;           // an activity's icon, 0 to 9
    int16_t points;         // a standing's value, 0 to 100
  };
  uint32_t activityTime;    // 30: a step's activities' durations summed
  union {                   // 34
    uint32_t duration;      // a step's, at least a day
    int32_t role;           // an activity's role, 0 none
  };
  uint32_t activityDuration;  // 38: an activity's
  double cost;              // 42: a step's activities' costs summed; an activity's
  char name[80];            // 50
  char code[4];             // 130: an activity's regarding code
  union {                   // 134
    int16_t value;          // a probability range's high bound; the built-in weights
    int16_t alarmOn;        // an activity's
    int16_t threshold;      // a timing standing's schedule deviation
  };
  uint32_t alarmLead;       // 136: an activity's, in minutes
  char text140[80];         // 140: carried along by Duplicate
  char description[254];    // 220: ends the stored part; an activity's task text
};

struct SetupLinkRecord {
  RecordId id;              // 0
  uint32_t parent;          // 8
  uint32_t child;           // 12
  uint16_t childKind;       // 16
  int16_t order;            // 18: a step's place in its strategy (1-based, 0 not yet
                            // numbered); a factor's or role's weight in percent
  uint16_t word20;          // 20: carried along by Duplicate
  char text[80];            // 22: carried along by Duplicate
};
// Keys of the opportunity links (data file 26): key 3 {opportunity, contact,
// first, second, kind} and key 2 {opportunity, contact, kind}.
struct OpportunityLinkKey3 {
  char id[24];
  uint16_t number;
  int32_t first;
  int32_t second;
  uint16_t kind;
};
struct OpportunityLinkKey2 {
  char id[24];
  uint16_t number;
  uint16_t kind;
};
#pragma pack(pop)
static_assert(sizeof(OpportunityLinkKey3) == 36 && sizeof(OpportunityLinkKey2) == 28);

using ActivityRecord = StepRecord;
using FactorRoleRecord = StepRecord;
using StandingRecord = StepRecord;
using OpportunityOptionRecord = StepRecord;

inline constexpr uint32_t kStrategyRecordSize = 1394;
inline constexpr uint32_t kStrategyTextOffset = 370;
inline constexpr uint32_t kStepRecordSize = 474;
inline constexpr uint32_t kStepTextOffset = 220;
inline constexpr uint32_t kSetupLinkRecordSize = 102;
static_assert(sizeof(StrategyRecord) == kStrategyRecordSize);
static_assert(offsetof(StrategyRecord, name) == 34);
static_assert(offsetof(StrategyRecord, stepCount) == 12);
static_assert(offsetof(StrategyRecord, activityTime) == 18);
static_assert(offsetof(StrategyRecord, duration) == 22);
static_assert(offsetof(StrategyRecord, cost) == 26);
static_assert(offsetof(StrategyRecord, secondText) == 114);
static_assert(offsetof(StrategyRecord, description) == kStrategyTextOffset);
static_assert(sizeof(StepRecord) == kStepRecordSize);
static_assert(offsetof(StepRecord, kind) == 12);
static_assert(offsetof(StepRecord, word28) == 28);
static_assert(offsetof(StepRecord, name) == 50);
static_assert(offsetof(StepRecord, activityTime) == 30);
static_assert(offsetof(StepRecord, duration) == 34);
static_assert(offsetof(StepRecord, activityDuration) == 38);
static_assert(offsetof(StepRecord, cost) == 42);
static_assert(offsetof(StepRecord, code) == 130);
static_assert(offsetof(StepRecord, value) == 134);
static_assert(offsetof(StepRecord, alarmLead) == 136);
static_assert(offsetof(StepRecord, text140) == 140);
static_assert(offsetof(StepRecord, description) == kStepTextOffset);
static_assert(sizeof(SetupLinkRecord) == kSetupLinkRecordSize);
static_assert(offsetof(SetupLinkRecord, childKind) == 16);
static_assert(offsetof(SetupLinkRecord, order) == 18);
static_assert(offsetof(SetupLinkRecord, text) == 22);

// The files of the sales process.
enum : DataFileNumber {
  kSalesTeamFile = 15,
  kStepFile = 17,
  kStrategyStepLinkFile = 18,
  kStrategyFile = 19,
  kStepActivityLinkFile = 20,
  kActivityFile = 21,
  kFactorRoleFile = 22,
  kStrategyFactorRoleLinkFile = 23,
  kStandingFile = 24,
  kStandingLinkFile = 25,
  kOpportunityLinkFile = 26,
  kOpportunityOptionFile = 27,
};

// Key clears (8 bytes, a RecordId) and initialisers (zero the record).
void ClearStrategyId(void* key);
void ClearStepId(void* key);
void ClearActivityId(void* key);
void ClearFactorRoleId(void* key);
void ClearStandingId(void* key);
void ClearOpportunityOptionId(void* key);
void ClearStrategyStepLinkId(void* key);
void ClearStepActivityLinkId(void* key);
void ClearStrategyFactorRoleLinkId(void* key);
void ClearStandingLinkId(void* key);
int InitStrategyRecord(void* record);
int InitStepRecord(void* record);
int InitActivityRecord(void* record);
int InitFactorRoleRecord(void* record);
int InitStandingRecord(void* record);
int InitOpportunityOptionRecord(void* record);
int InitStrategyStepLink(void* record);
int InitStepActivityLink(void* record);
int InitStrategyFactorRoleLink(void* record);
int InitStandingLink(void* record);
// Zero a whole 474-byte buffer.
void ClearStepRecord(void* record);
void ClearActivityRecord(void* record);
void ClearFactorRoleRecord(void* record);
// Given a buffer pointer's address: a null pointer gets a zeroed 474-byte buffer.
// 1, or 0 after reporting that memory ran out.
int AllocateStepRecord(void** record);
int AllocateActivityRecord(void** record);
int AllocateFactorRoleRecord(void** record);

// Inserts a set-up record whose number the pre-write hook gives (number 0): a
// number another user took at the same moment makes the unique key answer 5, and
// the insert is repeated with the number after the highest one in the file.
// Records with a number of their own (and link records) are inserted once.
int InsertSetupRecord(DataFileNumber file, void* record, uint32_t* length, void* keyBuffer,
                      int keyNumber, FileTable& table);

// Reads the default strategy (number 0) with the lock type into the file's work
// buffer, making it when missing. The status of the read.
int EnsureDefaultStrategy(int lockType, FileTable& table);
void UnlockStrategyFile(FileTable& table);

// The default records of a factor file just created: the two built-in factors
// here, their standings in file 24 (linked through file 25) and the probability
// range in file 27.
int AddDefaultFactorRecords(DataFileNumber file, FileTable& table);
// A folder made when all of them went into the factor file gets its standings
// and ranges moved to files 24 and 27 under their numbers. The number moved, -1
// when the files cannot be opened.
int MoveDefaultFactorRecords(FileTable& table);

void SetupPostReadHook(DataFileNumber file, int operation, void* record, FileTable& table);
uint32_t SetupPreWriteHook(DataFileNumber file, int operation, void* record, uint32_t length,
                           FileTable& table);

// A sales-process record read by its number (key 1) without a lock: 0, or the
// record manager's status with the record emptied.
template <typename Record>
int ReadSalesProcessRecord(DataFileNumber file, int32_t number, Record* record) {
  *record = Record{};
  char key[64] = {};
  std::memcpy(key, &number, sizeof number);
  uint32_t length = sizeof(Record);
  return GetRecord(rm::kGetEqual, file, record, &length, key, 1, kNoLock, MainFileTable());
}
