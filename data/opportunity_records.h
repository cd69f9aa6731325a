#pragma once
// The sales side of a folder: sales teams (data file 15), opportunities (16) and
// the links of each opportunity and the company library's tree (26). Field names
// of the opportunity are those of the opportunity automation object.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/date_time.h"
#include "data/file_table.h"
#include "data/record_heads.h"

#pragma pack(push, 1)
struct OpportunityRecord {
  RecordId id;                                // 0
  char Client_Identification[24];             // 8
  uint16_t Client_Contact_Number;             // 32
  char Opportunity_Identification[24];        // 34
  uint16_t Opportunity_Contact_Number;        // 58
  char Competitor_Lost_Identification[24];    // 60
  uint16_t Competitor_Lost_Number;            // 84
  char Opportunity_Leader[kOwnerFieldSize];   // 86
  int32_t long98;                             // 98
  uint16_t Opportunity_Team_Identification;   // 102
  uint16_t Opportunity_Status;                // 104
  char Opportunity_Name[80];                  // 106
  char Opportunity_Objective[254];            // 186
  int32_t Opportunity_Reason_Identification;  // 440
  uint16_t Opportunity_Probability_Of_Close;  // 444
  double Opportunity_Cost;                    // 446
  double Opportunity_Forecast;                // 454
  StoredDate Opportunity_Start_Date;          // 462
  StoredDate Opportunity_Original_Close_Date; // 466
  StoredDate Opportunity_Projected_Close_Date;  // 470
  StoredDate fourthDate;                      // 474
  double Opportunity_Actual_Revenue;          // 478
  uint8_t unused486[248];                     // 486
  char Opportunity_Description[508];          // 734
  char Opportunity_Completion_Comment[508];   // 1242: ends the stored part
  CalendarDate dateValues[4];                 // 1750: the four dates in order
};

struct SalesTeamRecord {
  uint16_t word0;                 // 0
  uint16_t word2;                 // 2
  uint16_t word4;                 // 4
  uint16_t word6;                 // 6
  char userId[kOwnerFieldSize];   // 8
  char name[80];                  // 20
  uint8_t rest[1282];             // 100
};

struct OpportunityLinkRecord {
  RecordId id;             // 0
  char linkedId[24];       // 8: the linked opportunity or tree node
  uint16_t linkedNumber;   // 32
  int32_t long34;          // 34
  int32_t long38;          // 38
  uint16_t linkKind;       // 42
  uint8_t unused44[40];    // 44
  StoredDate firstDate;    // 84
  StoredDate secondDate;   // 88
  StoredTime time;         // 92
  uint8_t unused96[150];   // 96
  char text[254];          // 246: ends the stored part
  CalendarDate firstDateValue;   // 500
  CalendarDate secondDateValue;  // 512
  ClockTime timeValue;           // 524
};
#pragma pack(pop)

// The four dates lie at 1750, off the alignment of a CalendarDate: they are
// read and written by copy, never by reference.
inline CalendarDate OpportunityDate(const OpportunityRecord& record, int index) {
  CalendarDate date{};
  std::memcpy(&date, reinterpret_cast<const char*>(&record) + offsetof(OpportunityRecord, dateValues) +
                         static_cast<size_t>(index) * sizeof date, sizeof date);
  return date;
}
inline void SetOpportunityDate(OpportunityRecord* record, int index, CalendarDate date) {
  std::memcpy(reinterpret_cast<char*>(record) + offsetof(OpportunityRecord, dateValues) +
                  static_cast<size_t>(index) * sizeof date, &date, sizeof date);
}

// The body of an opportunity link holds different words for each kind; these
// name them where they lie, so every reader and writer agrees:
//   70 a step's status (kind 2, texts 3337 to 3342); 96 the timing factor's
//   schedule deviation (kind 3); 104 the assignee (kind 1); 106 the role (kind
//   1); 114 the standing (kinds 3 and 4) or the role contact's stamp (kind 1);
//   118 the points (kinds 3 and 4), the assignment mode or the done mark (kind
//   1); 72 the duration, 76 the value, 96 the icon, 98 the alarm, 100 the alarm
//   lead and 110 the regarding code of steps and activities.
struct OpportunityLinkFields {
  static uint16_t Status(const OpportunityLinkRecord& link) { return Get<uint16_t>(link, 70); }
  static void SetStatus(OpportunityLinkRecord* link, uint16_t value) { Set(link, 70, value); }
  static int16_t Deviation(const OpportunityLinkRecord& link) { return Get<int16_t>(link, 96); }
  static void SetDeviation(OpportunityLinkRecord* link, int16_t value) { Set(link, 96, value); }
  static int16_t Assignee(const OpportunityLinkRecord& link) { return Get<int16_t>(link, 104); }
  static void SetAssignee(OpportunityLinkRecord* link, int16_t value) { Set(link, 104, value); }
  static int32_t Role(const OpportunityLinkRecord& link) { return Get<int32_t>(link, 106); }
  static void SetRole(OpportunityLinkRecord* link, int32_t value) { Set(link, 106, value); }
  static int32_t Standing(const OpportunityLinkRecord& link) { return Get<int32_t>(link, 114); }
  static void SetStanding(OpportunityLinkRecord* link, int32_t value) { Set(link, 114, value); }
  static int16_t Points(const OpportunityLinkRecord& link) { return Get<int16_t>(link, 118); }
  static void SetPoints(OpportunityLinkRecord* link, int16_t value) { Set(link, 118, value); }
  static int16_t Mode(const OpportunityLinkRecord& link) { return Get<int16_t>(link, 118); }
  static int16_t Done(const OpportunityLinkRecord& link) { return Get<int16_t>(link, 118); }
  static void SetDone(OpportunityLinkRecord* link, int16_t value) { Set(link, 118, value); }
  static uint32_t Duration(const OpportunityLinkRecord& link) { return Get<uint32_t>(link, 72); }
  static void SetDuration(OpportunityLinkRecord* link, uint32_t value) { Set(link, 72, value); }
  static double Value(const OpportunityLinkRecord& link) { return Get<double>(link, 76); }
  static void SetValue(OpportunityLinkRecord* link, double value) { Set(link, 76, value); }
  static int16_t Icon(const OpportunityLinkRecord& link) { return Get<int16_t>(link, 96); }
  static void SetIcon(OpportunityLinkRecord* link, int16_t value) { Set(link, 96, value); }
  static int16_t Alarm(const OpportunityLinkRecord& link) { return Get<int16_t>(link, 98); }
  static void SetAlarm(OpportunityLinkRecord* link, int16_t value) { Set(link, 98, value); }
  static uint32_t AlarmLead(const OpportunityLinkRecord& link) { return Get<uint32_t>(link, 100); }
  static void SetAlarmLead(OpportunityLinkRecord* link, uint32_t value) { Set(link, 100, value); }
  static int32_t ContactStamp(const OpportunityLinkRecord& link) { return Get<int32_t>(link, 114); }
  // The regarding code: 3 characters and a zero at 110.
  static void CopyCode(const OpportunityLinkRecord& link, char code[4]) {
    std::memcpy(code, reinterpret_cast<const char*>(&link) + 110, 4);
    code[3] = '\0';
  }
  static void SetCode(OpportunityLinkRecord* link, const char code[4]) {
    std::memcpy(reinterpret_cast<char*>(link) + 110, code, 4);
    reinterpret_cast<char*>(link)[113] = '\0';
  }
  static void SetMode(OpportunityLinkRecord* link, int16_t value) { Set(link, 118, value); }

 private:
  template <typename T>
  static T Get(const OpportunityLinkRecord& link, size_t offset) {
    T value{};
    std::memcpy(&value, reinterpret_cast<const char*>(&link) + offset, sizeof value);
    return value;
  }
  template <typename T>
  static void Set(OpportunityLinkRecord* link, size_t offset, T value) {
    std::memcpy(reinterpret_cast<char*>(link) + offset, &value, sizeof value);
  }
};

inline constexpr uint32_t kOpportunityRecordSize = 1798;
inline constexpr uint32_t kOpportunityCommentOffset = 1242;
inline constexpr uint32_t kSalesTeamRecordSize = 1382;
inline constexpr uint32_t kOpportunityLinkRecordSize = 536;
inline constexpr uint32_t kOpportunityLinkTextOffset = 246;
static_assert(sizeof(OpportunityRecord) == kOpportunityRecordSize);
static_assert(offsetof(OpportunityRecord, Opportunity_Identification) == 34);
static_assert(offsetof(OpportunityRecord, Competitor_Lost_Number) == 84);
static_assert(offsetof(OpportunityRecord, long98) == 98);
static_assert(offsetof(OpportunityRecord, Opportunity_Name) == 106);
static_assert(offsetof(OpportunityRecord, Opportunity_Reason_Identification) == 440);
static_assert(offsetof(OpportunityRecord, Opportunity_Cost) == 446);
static_assert(offsetof(OpportunityRecord, Opportunity_Start_Date) == 462);
static_assert(offsetof(OpportunityRecord, Opportunity_Actual_Revenue) == 478);
static_assert(offsetof(OpportunityRecord, Opportunity_Description) == 734);
static_assert(offsetof(OpportunityRecord, Opportunity_Completion_Comment) ==
              kOpportunityCommentOffset);
static_assert(offsetof(OpportunityRecord, dateValues) == 1750);
static_assert(sizeof(SalesTeamRecord) == kSalesTeamRecordSize);
static_assert(offsetof(SalesTeamRecord, name) == 20);
static_assert(sizeof(OpportunityLinkRecord) == kOpportunityLinkRecordSize);
static_assert(offsetof(OpportunityLinkRecord, linkKind) == 42);
static_assert(offsetof(OpportunityLinkRecord, firstDate) == 84);
static_assert(offsetof(OpportunityLinkRecord, time) == 92);
static_assert(offsetof(OpportunityLinkRecord, text) == kOpportunityLinkTextOffset);
static_assert(offsetof(OpportunityLinkRecord, firstDateValue) == 500);
static_assert(offsetof(OpportunityLinkRecord, timeValue) == 524);

void ClearSalesTeamKey(void* key);         // 82 bytes
int InitSalesTeamRecord(void* record);     // zero 1,382 bytes
int InitOpportunityRecord(void* record);   // zero 1,798 bytes (key clear: ClearEntryKey)
void ClearOpportunityLinkKey(void* key);   // 36 bytes
int InitOpportunityLinkRecord(void* record);  // zero 536 bytes

// -1 for an empty id; else whether file 16 holds the opportunity {id, number}
// (0 when it does); with `ask`, information message 6052 when it does not.
int OpportunityExists(const char* id, uint16_t number, int ask, FileTable& table);

// The program-wide work buffer of file 16, while it is open through the shared
// table (null otherwise).
OpportunityRecord* CurrentOpportunity();

// Files 16 and 26 pack and unpack their dates.
void OpportunityPostReadHook(DataFileNumber file, int operation, void* record, FileTable& table);
uint32_t OpportunityPreWriteHook(DataFileNumber file, int operation, void* record,
                                 uint32_t length, FileTable& table);
void OpportunityLinkPostReadHook(DataFileNumber file, int operation, void* record,
                                 FileTable& table);
uint32_t OpportunityLinkPreWriteHook(DataFileNumber file, int operation, void* record,
                                     uint32_t length, FileTable& table);
