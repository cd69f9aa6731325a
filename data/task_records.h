#pragma once
// Hotlist tasks (data file 4). The text at 268 ends the stored part; behind the
// 120 bytes it may take lie the unpacked dates and times.

#include <cstddef>
#include <cstdint>

#include "core/date_time.h"
#include "data/file_table.h"
#include "data/record_heads.h"

#pragma pack(push, 1)
struct TaskRecord {
  RecordId id;                  // 0
  char owner[kOwnerFieldSize];  // 8: the user whose hotlist holds the task
  StoredDate taskDate;          // 20
  StoredTime taskTime;          // 24
  EntryKey entry;               // 28
  uint16_t word54;              // 54
  StoredDate secondDate;        // 56
  StoredTime secondTime;        // 60
  uint16_t word64;              // 64
  uint16_t word66;              // 66
  char code[4];                 // 68: up to three characters, in capitals
  uint16_t taskFlag;            // 72
  char linkText[24];            // 74: the second link (key 4, left out when all zero)
  uint16_t linkWord;            // 98
  int32_t linkLong100;          // 100
  int32_t linkLong104;          // 104
  uint16_t alarmFlag;           // 108
  uint16_t word110;             // 110
  StoredDate alarmDate;         // 112: the task date when it has no month
  StoredTime alarmTime;         // 116
  StoredDate taskDateCopy;      // 120: written from the task date on every write
  StoredTime taskTimeCopy;      // 124
  uint8_t unused128[140];       // 128
  char text[120];               // 268: at most 119 characters
  CalendarDate taskDateValue;   // 388
  ClockTime taskTimeValue;      // 400
  CalendarDate secondDateValue; // 412
  ClockTime secondTimeValue;    // 424
  CalendarDate alarmDateValue;  // 436
  ClockTime alarmTimeValue;     // 448
  CalendarDate copyDateValue;   // 460: the copy at 120 as read
  ClockTime copyTimeValue;      // 472
};
#pragma pack(pop)

inline constexpr uint32_t kTaskRecordSize = 484;
inline constexpr uint32_t kTaskTextOffset = 268;
inline constexpr uint32_t kTaskKeySize = 50;
static_assert(sizeof(TaskRecord) == kTaskRecordSize);
static_assert(offsetof(TaskRecord, entry) == 28);
static_assert(offsetof(TaskRecord, entry.Contact_Number) == 52);
static_assert(offsetof(TaskRecord, secondDate) == 56);
static_assert(offsetof(TaskRecord, code) == 68);
static_assert(offsetof(TaskRecord, linkText) == 74);
static_assert(offsetof(TaskRecord, linkWord) == 98);
static_assert(offsetof(TaskRecord, alarmFlag) == 108);
static_assert(offsetof(TaskRecord, alarmDate) == 112);
static_assert(offsetof(TaskRecord, taskDateCopy) == 120);
static_assert(offsetof(TaskRecord, text) == kTaskTextOffset);
static_assert(offsetof(TaskRecord, taskDateValue) == 388);
static_assert(offsetof(TaskRecord, alarmDateValue) == 436);
static_assert(offsetof(TaskRecord, copyTimeValue) == 472);

// Key 4 of the task file: the task of a sales activity, by its opportunity
// (entry id and contact number), step and activity.
#pragma pack(push, 1)
struct OpportunityTaskKey {
  char id[24];
  uint16_t number;
  int32_t step;
  int32_t activity;
};
#pragma pack(pop)
inline constexpr int kOpportunityTaskKeyNumber = 4;

extern TaskRecord TaskBuffer;

void ClearTaskKey(void* key);
// Zeroes 484 bytes; owner CurrentUserId. 0.
int InitTaskRecord(void* record);

void TaskPostReadHook(DataFileNumber file, int operation, void* record, FileTable& table);
uint32_t TaskPreWriteHook(DataFileNumber file, int operation, void* record, uint32_t length,
                          FileTable& table);
