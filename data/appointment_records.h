#pragma once
// Calendar appointments (data file 7): 282 stored bytes, then (in memory only) the
// unpacked dates and times.

#include <cstddef>
#include <cstdint>

#include "core/date_time.h"
#include "data/file_table.h"
#include "data/record_heads.h"

#pragma pack(push, 1)
// The stored bytes are packed; the record is aligned, and its unpacked dates and
// times start on a word boundary, so that they are read and passed as the
// CalendarDate and ClockTime they are.
struct alignas(4) AppointmentRecord {
  RecordId id;                  // 0
  char owner[kOwnerFieldSize];  // 8: the user whose calendar holds it
  StoredDate startDate;         // 20
  StoredTime startTime;         // 24
  StoredDate alarmDate;         // 28: the start date when it has no month
  StoredTime alarmTime;         // 32
  StoredDate endDate;           // 36: always written as the start date
  StoredTime endTime;           // 40
  EntryKey entry;               // 44
  uint16_t word70;              // 70
  uint16_t shareGroup;          // 72: common to the copies in several calendars
  uint16_t alarmFlag;           // 74: 0 none, 1 alarm, 2 an answer is asked for
  char code[4];                 // 76
  int16_t completed;            // 80
  int16_t activityIcon;         // 82: 0 none, 1 to 9
  int16_t response;             // 84: of a shared copy: 0 unanswered, 1 accepted, 2 declined, 3
  int16_t recurrenceId;         // 86: common to the occurrences of a series; 0 single
  int16_t recurrenceKind;       // 88
  int16_t recurrenceChoice1;    // 90
  int16_t recurrenceChoice2;    // 92
  int16_t weekdaysOnly;         // 94
  int16_t avoidWeekend;         // 96
  StoredDate seriesFirstDate;   // 98
  StoredDate seriesLastDate;    // 102
  int16_t timeStatus;           // 106: 1-based; 1 busy, 2 out (0 never set)
  uint8_t reserved108[54];      // 108
  char text[120];               // 162
  uint8_t unstored282[2];       // 282: not stored
  CalendarDate startDateValue;  // 284
  ClockTime startTimeValue;     // 296
  CalendarDate alarmDateValue;  // 308
  ClockTime alarmTimeValue;     // 320
  CalendarDate endDateValue;    // 332: as read
  ClockTime endTimeValue;       // 344
};
#pragma pack(pop)

inline constexpr uint32_t kAppointmentRecordSize = 356;
inline constexpr uint32_t kAppointmentFilePart = 282;
inline constexpr uint32_t kAppointmentKeySize = 34;
static_assert(sizeof(AppointmentRecord) == kAppointmentRecordSize);
static_assert(offsetof(AppointmentRecord, alarmDate) == 28);
static_assert(offsetof(AppointmentRecord, endTime) == 40);
static_assert(offsetof(AppointmentRecord, entry) == 44);
static_assert(offsetof(AppointmentRecord, entry.Contact_Number) == 68);
static_assert(offsetof(AppointmentRecord, alarmFlag) == 74);
static_assert(offsetof(AppointmentRecord, code) == 76);
static_assert(offsetof(AppointmentRecord, completed) == 80);
static_assert(offsetof(AppointmentRecord, response) == 84);
static_assert(offsetof(AppointmentRecord, seriesFirstDate) == 98);
static_assert(offsetof(AppointmentRecord, timeStatus) == 106);
static_assert(offsetof(AppointmentRecord, text) == 162);
static_assert(offsetof(AppointmentRecord, startDateValue) == kAppointmentFilePart + 2);
static_assert(alignof(AppointmentRecord) == 4);
static_assert(offsetof(AppointmentRecord, endTimeValue) == 344);

extern AppointmentRecord AppointmentBuffer;

void ClearAppointmentKey(void* key);
// Zeroes the record; owner CurrentUserId. 0.
int InitAppointmentRecord(void* record);

void AppointmentPostReadHook(DataFileNumber file, int operation, void* record, FileTable& table);
uint32_t AppointmentPreWriteHook(DataFileNumber file, int operation, void* record,
                                 uint32_t length, FileTable& table);
