// Every record type of a new folder written through its record module and read
// back: the stored length its hook decides, the packed dates and times, the
// derived fields and the record ids.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "data/appointment_records.h"
#include "data/document_records.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/income_expense_records.h"
#include "data/note_records.h"
#include "data/opportunity_records.h"
#include "data/sales_process_records.h"
#include "data/saved_lists.h"
#include "data/task_records.h"
#include "data/tests/records_fixture.h"

namespace {

using records_test::RecordsTest;

// Takes the parts in stored order, day first. The casts cut without a check, so day and month must
// fit a byte and the year two bytes.
StoredDate Stored(int day, int month, int year) {
  return StoredDate{static_cast<uint8_t>(day), static_cast<uint8_t>(month),
                    static_cast<uint16_t>(year)};
}
// Comparing bytes works because two single bytes and a two-byte year leave no padding. The
// unpacked types below are compared member by member, so padding could not matter there.
bool Same(StoredDate a, StoredDate b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool Same(CalendarDate a, CalendarDate b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}
bool Same(ClockTime a, ClockTime b) {
  return a.hour == b.hour && a.minute == b.minute && a.second == b.second;
}

// A date that exists only in leap years. Together with kLater, whose day and month differ and
// could both pass for a month, it brings out swapped parts.
constexpr CalendarDate kLeapDay{1996, 2, 29};
constexpr CalendarDate kLater{2024, 11, 5};
constexpr ClockTime kMorning{9, 30, 15};

// One row of the table that drives the round trip. The test calls init, then fill, inserts the
// record with the length fill returned, compares the resulting length with stored, reads the
// record back through rereadKey and hands it to check. A new record type needs only a new row.
struct RoundTrip {
  // Also becomes the last part of the test's name, so it must be unique in the table and made of
  // letters and digits only.
  const char* name;
  DataFileNumber file;
  uint32_t bufferSize;
  int (*init)(void*);
  // The insert and the read both use this key number: the insert leaves the key value in the key
  // buffer, and the equal read looks it up.
  int rereadKey;                                 // a unique key to read it back by
  std::function<uint32_t(void*)> fill;           // → the length the caller writes
  uint32_t stored;                               // what the file must hold
  std::function<void(const uint8_t*)> check;     // on the record read back
  // When true, the test overwrites the first eight bytes after init and expects a RecordId there
  // on reading back. Rows whose records do not begin with an id must set it to false, or the test
  // would spoil their first fields.
  bool hasRecordId = true;
};

// GoogleTest finds this by its name and argument type and prints the row's name in failure
// messages, instead of a dump of the row's bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

// Views a raw buffer as a record without any check, so a row must name the type that belongs to
// its file. The second form serves the check functions, which get read-only bytes.
template <typename T>
T& As(void* p) { return *static_cast<T*>(p); }
template <typename T>
const T& As(const uint8_t* p) { return *reinterpret_cast<const T*>(p); }

// Gives the sales team initialiser the plain int(void*) form that the init member holds.
int InitSalesTeam(void* r) { return InitSalesTeamRecord(r); }

// Where the stored length is written as a sum, it is the fixed head, the text and its terminator:
// the task "Call back" gives 268 + 9 + 1 = 278, although fill claims the whole record. The other
// lengths are those of records stored whole or by a count of their own.
std::vector<RoundTrip> Cases() {
  return {
      {"IncomeExpense", kIncomeExpenseFile, kIncomeExpenseRecordSize, InitIncomeExpenseRecord, 1,
       [](void* r) {
         CopyTextField(As<IncomeExpenseRecord>(r).name, 16, "Travel");
         return 20u;  // the hook writes the whole record
       },
       156,
       [](const uint8_t* r) {
         const auto& x = As<IncomeExpenseRecord>(r);
         // Fill sets only the name, so owner, word20 and kind show the defaults that a new item
         // gets.
         EXPECT_STREQ(x.owner, "MASTER");
         EXPECT_EQ(FieldValue(x.word20), 1);
         EXPECT_EQ(FieldValue(x.kind), 1);
         EXPECT_STREQ(x.name, "Travel");
       }},
      {"IncomeExpenseTotal", kIncomeExpenseTotalFile, kIncomeExpenseTotalRecordSize,
       InitIncomeExpenseTotalRecord, 1,
       [](void* r) {
         auto& x = As<IncomeExpenseTotalRecord>(r);
         x.kind = 1;
         x.year = 2024;
         x.month = 11;
         x.total = 12.5;
         // The last amount lies well past the 46 bytes that fill claims. Reading 7.25 back proves
         // that the insert wrote all 390 bytes and not the caller's length.
         x.amounts[31] = 7.25;
         return 46u;
       },
       390,
       [](const uint8_t* r) {
         const auto& x = As<IncomeExpenseTotalRecord>(r);
         EXPECT_EQ(FieldValue(x.total), 12.5);
         EXPECT_EQ(FieldValue(x.amounts[31]), 7.25);
         EXPECT_EQ(FieldValue(x.month), 11);
       }},
      {"FieldValueDate", kFieldValueFile, kFieldValueRecordSize,
       [](void* r) { return InitFieldValueRecord(kDateFieldValue, r); }, 0,
       [](void* r) {
         auto& x = As<FieldValueRecord>(r);
         CopyTextField(x.entry.IDentification, 24, "ACME");
         x.fieldNumber = 7;
         // Only the unpacked date is set. The packed dateValue is made from it on insert, and the
         // check compares both forms.
         x.dateMemory = kLeapDay;
         return kFieldValueRecordSize;
       },
       244,
       [](const uint8_t* r) {
         const auto& x = As<FieldValueRecord>(r);
         EXPECT_TRUE(Same(x.dateValue, Stored(29, 2, 1996)));
         EXPECT_TRUE(Same(x.dateMemory, kLeapDay));
         // A date value leaves the number and the text blank, so a reader can tell which of the
         // value fields is in use.
         EXPECT_TRUE(IsBlankField(&x.numberValue, 8));
         EXPECT_TRUE(IsBlankField(x.textValue, 120));
       },
       false},
      {"FieldValueText", kFieldValueFile, kFieldValueRecordSize,
       [](void* r) { return InitFieldValueRecord(kTextFieldValue, r); }, 0,
       [](void* r) {
         auto& x = As<FieldValueRecord>(r);
         CopyTextField(x.entry.IDentification, 24, "ACME");
         x.fieldNumber = 8;
         CopyTextField(x.textValue, 120, "blue");
         return kFieldValueRecordSize;
       },
       244,
       [](const uint8_t* r) {
         const auto& x = As<FieldValueRecord>(r);
         EXPECT_STREQ(x.textValue, "blue");
         // The blank has to survive in both forms: 0xFF in the packed month, and 65535 in the
         // unpacked year after reading.
         EXPECT_EQ(FieldValue(x.dateValue.month), 0xFF) << "a blank date stays blank";
         EXPECT_EQ(FieldValue(x.dateMemory.year), 65535);
       },
       false},
      {"Task", kTaskFile, kTaskRecordSize, InitTaskRecord, 6,
       [](void* r) {
         // Date and time are given in unpacked form only; the insert packs them, and also fills
         // the alarm date and the date copy from the task date.
         auto& x = As<TaskRecord>(r);
         x.taskDateValue = kLeapDay;
         x.taskTimeValue = kMorning;
         x.secondDateValue = kLater;
         CopyTextField(x.text, sizeof x.text, "Call back");
         return kTaskRecordSize;
       },
       268 + 9 + 1,
       [](const uint8_t* r) {
         const auto& x = As<TaskRecord>(r);
         EXPECT_TRUE(Same(x.taskDate, Stored(29, 2, 1996)));
         EXPECT_EQ(FieldValue(x.taskTime.hour), 9);
         EXPECT_EQ(FieldValue(x.taskTime.minute), 30);
         EXPECT_EQ(FieldValue(x.taskTime.second), 15);
         EXPECT_TRUE(Same(x.alarmDate, Stored(29, 2, 1996))) << "no alarm date: the task's";
         EXPECT_TRUE(Same(x.taskDateCopy, Stored(29, 2, 1996)));
         EXPECT_TRUE(Same(x.secondDateValue, kLater));
         EXPECT_TRUE(Same(x.taskTimeValue, kMorning));
         EXPECT_STREQ(x.text, "Call back");
       }},
      {"Document", kDocumentFile, kDocumentRecordSize, InitDocumentRecord, 3,
       [](void* r) {
         auto& x = As<DocumentRecord>(r);
         x.documentDateValue = kLater;
         x.documentTimeValue = kMorning;
         CopyTextField(x.title, sizeof x.title, "Offer");
         // Contents are counted by contentsLength and not ended by a terminator, so the stored
         // length is 178 + 3 = 181 with nothing added.
         std::memcpy(x.contents, "abc", 3);
         x.contentsLength = 3;
         return kDocumentHeadSize + 3;
       },
       178 + 3,
       [](const uint8_t* r) {
         const auto& x = As<DocumentRecord>(r);
         EXPECT_TRUE(Same(x.documentDate, Stored(5, 11, 2024)));
         EXPECT_TRUE(Same(x.documentDateValue, kLater));
         EXPECT_GT(FieldValue(x.documentNumber), 0) << "numbered by the record manager";
         EXPECT_EQ(std::memcmp(x.contents, "abc", 3), 0);
       }},
      {"Note", kNoteFile, kNoteRecordSize, InitNoteRecord, 4,
       [](void* r) {
         auto& x = As<NoteRecord>(r);
         x.noteDateValue = kLeapDay;
         x.noteTimeValue = kMorning;
         CopyTextField(x.entry.IDentification, 24, "ACME");
         CopyTextField(x.text, sizeof x.text, "Met at the fair");
         return kNoteRecordSize;
       },
       122 + 15 + 1,
       [](const uint8_t* r) {
         const auto& x = As<NoteRecord>(r);
         // Fill does not set the mark, yet a new note must carry it, because it is also what a
         // note of the older layout has after conversion.
         EXPECT_EQ(FieldValue(x.layoutMark), kNoteLayoutMark);
         EXPECT_TRUE(Same(x.noteDate, Stored(29, 2, 1996)));
         EXPECT_TRUE(Same(x.noteTimeValue, kMorning));
         EXPECT_STREQ(x.text, "Met at the fair");
       }},
      {"Appointment", kAppointmentFile, kAppointmentRecordSize, InitAppointmentRecord, 3,
       [](void* r) {
         auto& x = As<AppointmentRecord>(r);
         x.startDateValue = kLater;
         x.startTimeValue = kMorning;
         // The end date is wrong on purpose: the insert replaces it with the start date, so both
         // forms read back as 5 November 2024. The end time is kept as given.
         x.endDateValue = kLeapDay;  // an appointment ends on its start day
         x.endTimeValue = ClockTime{10, 45, 0};
         CopyTextField(x.text, sizeof x.text, "Review");
         // "Review" ends at byte 6, so byte 10 is leftover. It must read back as zero, although
         // the record has a fixed length of 282 and the byte is inside it.
         x.text[10] = 'x';  // behind the terminator: not stored
         return kAppointmentRecordSize;
       },
       282,
       [](const uint8_t* r) {
         const auto& x = As<AppointmentRecord>(r);
         EXPECT_TRUE(Same(x.endDate, Stored(5, 11, 2024)));
         EXPECT_TRUE(Same(x.alarmDate, Stored(5, 11, 2024)));
         EXPECT_EQ(FieldValue(x.endTime.hour), 10);
         EXPECT_EQ(FieldValue(x.endTime.minute), 45);
         EXPECT_TRUE(Same(x.endDateValue, kLater));
         EXPECT_EQ(FieldValue(x.text[10]), 0);
       }},
      {"SavedListHead", 8, kSavedListRecordSize,
       [](void* r) {
         // A zeroed buffer serves as the new record here, with a return value only to fit the init
         // signature. The list number stays zero until the insert.
         std::memset(r, 0, kSavedListRecordSize);
         return 0;
       },
       1,
       [](void* r) {
         auto& x = As<SavedListRecord>(r);
         CopyTextField(x.name, sizeof x.name, "Prospects");
         return kSavedListHeadSize;
       },
       100,
       [](const uint8_t* r) {
         const auto& x = As<SavedListRecord>(r);
         EXPECT_STREQ(x.name, "Prospects");
         EXPECT_GT(FieldValue(x.listNumber), 0) << "numbered by the record manager";
       }},
      {"Definition", kDefinitionFile, kDefinitionRecordSize, InitDefinitionRecord, 4,
       [](void* r) {
         auto& x = As<DefinitionRecord>(r);
         // Word20, appliesTo and owner are left to the defaults. The caller's 102 bytes grow to
         // the full 182 on insert.
         x.kind = kFieldDefinition;
         x.fieldNumber = 40;
         CopyTextField(x.name, sizeof x.name, "Region");
         return 102u;
       },
       182,
       [](const uint8_t* r) {
         const auto& x = As<DefinitionRecord>(r);
         EXPECT_EQ(FieldValue(x.word20), 1);
         EXPECT_EQ(FieldValue(x.appliesTo), 7);
         EXPECT_STREQ(x.owner, "MASTER");
         EXPECT_STREQ(x.name, "Region");
       }},
      {"ColumnSetup", 11, kSavedDefinitionRecordSize, InitSavedDefinitionRecord, 1,
       [](void* r) {
         auto& x = As<SavedDefinitionRecord>(r);
         x.kind = kColumnSetupKind;
         x.number = 1;
         // Four bytes without a terminator. The insert fills the rest of the text with spaces up
         // to its last byte, 16383, so the stored length is 88 + 16384 = 16472.
         std::memcpy(x.text, "cols", 4);
         return 100u;  // a column set-up is written whole whatever the caller says
       },
       16472,
       [](const uint8_t* r) {
         const auto& x = As<SavedDefinitionRecord>(r);
         EXPECT_EQ(std::memcmp(x.text, "cols ", 5), 0);
         EXPECT_EQ(FieldValue(x.text[16383]), ' ');
       }},
      {"SavedSearch", 11, kSavedDefinitionRecordSize, InitSavedDefinitionRecord, 1,
       [](void* r) {
         auto& x = As<SavedDefinitionRecord>(r);
         // Same file and record type as the column set-up, but this kind keeps the caller's
         // length: 88 + 9 = 97, with no padding and no terminator.
         x.kind = 5;
         x.number = 1;
         std::memcpy(x.text, "city=Oslo", 9);
         return kSavedDefinitionHeadSize + 9;
       },
       88 + 9,
       [](const uint8_t* r) {
         EXPECT_EQ(std::memcmp(As<SavedDefinitionRecord>(r).text, "city=Oslo", 9), 0);
       }},
      {"SalesTeam", kSalesTeamFile, kSalesTeamRecordSize, InitSalesTeam, 0,
       [](void* r) {
         auto& x = As<SalesTeamRecord>(r);
         x.word2 = 3;
         CopyTextField(x.name, sizeof x.name, "North");
         return 358u;
       },
       358,
       [](const uint8_t* r) { EXPECT_STREQ(As<SalesTeamRecord>(r).name, "North"); },
       false},
      {"Opportunity", kOpportunityFile, kOpportunityRecordSize, InitOpportunityRecord, 0,
       [](void* r) {
         auto& x = As<OpportunityRecord>(r);
         CopyTextField(x.Opportunity_Identification, 24, "OPP1");
         CopyTextField(x.Opportunity_Name, 80, "Fleet renewal");
         x.Opportunity_Cost = 1500.5;
         // The unpacked dates are matched to packed ones by index: element 0 becomes the start
         // date and element 2 the projected close date.
         x.dateValues[0] = kLeapDay;
         x.dateValues[2] = kLater;
         return kOpportunityRecordSize;
       },
       1243,  // an empty completion comment
       [](const uint8_t* r) {
         const auto& x = As<OpportunityRecord>(r);
         EXPECT_TRUE(Same(x.Opportunity_Start_Date, Stored(29, 2, 1996)));
         EXPECT_TRUE(Same(x.Opportunity_Projected_Close_Date, Stored(5, 11, 2024)));
         EXPECT_TRUE(Same(x.dateValues[2], kLater));
         EXPECT_EQ(FieldValue(x.Opportunity_Cost), 1500.5);
       }},
      {"Strategy", kStrategyFile, kStrategyRecordSize, InitStrategyRecord, 0,
       [](void* r) {
         auto& x = As<StrategyRecord>(r);
         CopyTextField(x.name, sizeof x.name, "Direct sales");
         CopyTextField(x.description, sizeof x.description, "Five steps");
         return kStrategyRecordSize;
       },
       370 + 10 + 1,
       [](const uint8_t* r) { EXPECT_NE(As<StrategyRecord>(r).number, 0u); }},
      {"Step", kStepFile, kStepRecordSize, InitStepRecord, 0,
       [](void* r) {
         auto& x = As<StepRecord>(r);
         x.kind = 2;
         CopyTextField(x.name, sizeof x.name, "Qualify");
         // Seven characters give 220 + 7 + 1 = 228. The rows below that use the step record leave
         // the description empty, so only its terminator is stored and they expect 221.
         CopyTextField(x.description, sizeof x.description, "Budget?");
         return kStepRecordSize;
       },
       220 + 7 + 1,
       [](const uint8_t* r) {
         EXPECT_NE(As<StepRecord>(r).number, 0u);
         EXPECT_STREQ(As<StepRecord>(r).description, "Budget?");
       }},
      {"Activity", kActivityFile, kStepRecordSize, InitActivityRecord, 0,
       [](void* r) { return kStepRecordSize; }, 221,
       [](const uint8_t* r) { EXPECT_NE(As<StepRecord>(r).number, 0u); }},
      {"FactorRole", kFactorRoleFile, kStepRecordSize, InitFactorRoleRecord, 0,
       [](void* r) { return kStepRecordSize; }, 221, [](const uint8_t*) {}},
      {"Standing", kStandingFile, kStepRecordSize, InitStandingRecord, 0,
       [](void* r) { return kStepRecordSize; }, 221, [](const uint8_t*) {}},
      {"OpportunityOption", kOpportunityOptionFile, kStepRecordSize, InitOpportunityOptionRecord,
       0, [](void* r) { return kStepRecordSize; }, 221, [](const uint8_t*) {}},
      {"StrategyStepLink", kStrategyStepLinkFile, kSetupLinkRecordSize, InitStrategyStepLink, 0,
       [](void* r) {
         As<SetupLinkRecord>(r).parent = 11;
         As<SetupLinkRecord>(r).child = 12;
         // Less than the record is claimed, but a link is stored whole, so 102 bytes are expected
         // just as in the rows that claim 102.
         return 18u;
       },
       102, [](const uint8_t* r) { EXPECT_EQ(As<SetupLinkRecord>(r).child, 12u); }},
      {"StepActivityLink", kStepActivityLinkFile, kSetupLinkRecordSize, InitStepActivityLink, 0,
       [](void* r) { return 102u; }, 102, [](const uint8_t*) {}},
      {"StrategyFactorRoleLink", kStrategyFactorRoleLinkFile, kSetupLinkRecordSize,
       InitStrategyFactorRoleLink, 0, [](void* r) { return 102u; }, 102, [](const uint8_t*) {}},
      {"StandingLink", kStandingLinkFile, kSetupLinkRecordSize, InitStandingLink, 0,
       [](void* r) {
         As<SetupLinkRecord>(r).parent = 900;  // clear of the default factor links
         return 102u;
       },
       102, [](const uint8_t*) {}},
      {"OpportunityLink", kOpportunityLinkFile, kOpportunityLinkRecordSize,
       InitOpportunityLinkRecord, 0,
       [](void* r) {
         auto& x = As<OpportunityLinkRecord>(r);
         CopyTextField(x.linkedId, 24, "OPP1");
         x.firstDateValue = kLeapDay;
         x.secondDateValue = kLater;
         x.timeValue = kMorning;
         // Ten characters behind a head of 246 bytes, so 246 + 10 + 1 = 257 are stored.
         CopyTextField(x.text, sizeof x.text, "competitor");
         return kOpportunityLinkRecordSize;
       },
       246 + 10 + 1,
       [](const uint8_t* r) {
         const auto& x = As<OpportunityLinkRecord>(r);
         EXPECT_TRUE(Same(x.firstDate, Stored(29, 2, 1996)));
         EXPECT_TRUE(Same(x.secondDateValue, kLater));
         EXPECT_EQ(FieldValue(x.time.hour), 9);
         EXPECT_TRUE(Same(x.timeValue, kMorning));
       }},
  };
}

// RecordsTest is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RoundTripTest : public RecordsTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(RoundTripTest, RecordReadsBackAsWritten) {
  const RoundTrip& c = GetParam();
  ASSERT_EQ(Open(c.file), 0);
  // The read buffer starts as 0x5A, so a part of the record that the read fails to fill does not
  // pass for zeros.
  std::vector<uint8_t> record(c.bufferSize), back(c.bufferSize, 0x5A);
  c.init(record.data());
  // A RecordId left from another record is replaced on insert.
  if (c.hasRecordId) std::memset(record.data(), 0x77, 8);
  // Goes in as the caller's figure and comes out as the length really stored: for IncomeExpense 20
  // becomes 156.
  uint32_t length = c.fill(record.data());
  char key[256] = {};
  ASSERT_EQ(InsertRecord(c.file, record.data(), &length, key, c.rereadKey, Main()), 0);
  EXPECT_EQ(length, c.stored);
  // For the read, the length goes in as the room in the buffer and comes back as the record's
  // size, so it is set afresh rather than taken from the insert.
  uint32_t readLength = c.bufferSize;
  ASSERT_EQ(GetRecord(rm::kGetEqual, c.file, back.data(), &readLength, key, c.rereadKey, kNoLock,
                      Main()),
            0);
  EXPECT_EQ(readLength, c.stored);
  if (c.hasRecordId) {
    RecordId id;
    std::memcpy(&id, back.data(), sizeof id);
    // The 0x77 bytes planted above could never give this number, so a match shows that the insert
    // wrote its own id over them.
    EXPECT_EQ(id.databaseNumber, 4711);
    EXPECT_GE(id.sequenceNumber, 1);
  }
  c.check(back.data());
  CloseDataFile(c.file, Main());
  EXPECT_TRUE(boxes_.empty());
}

// Makes one test for each row, so a failure names its record type, as in
// RecordReadsBackAsWritten/Task.
INSTANTIATE_TEST_SUITE_P(EveryRecordType, RoundTripTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// An update keeps the stored RecordId and packs what changed; the hundredths of a
// stored time survive a change of its minute.
TEST_F(RecordsTest, UpdateKeepsRecordIdAndStoredHundredths) {
  ASSERT_EQ(Open(kTaskFile), 0);
  TaskRecord task;
  InitTaskRecord(&task);
  task.taskDateValue = kLater;
  // Hundredths can be set only in the stored form. Packing kMorning on insert has to leave them
  // alone, giving 9:30:15.37.
  task.taskTime.hundredths = 37;
  task.taskTimeValue = kMorning;
  uint32_t length = kTaskRecordSize;
  char key[256] = {};
  ASSERT_EQ(InsertRecord(kTaskFile, &task, &length, key, 6, Main()), 0);
  // The insert writes the new id back into the caller's record, and the update below relies on
  // finding it there.
  const RecordId inserted = task.id;
  task.taskTimeValue.minute = 31;
  // The insert has changed length to the stored size, so it is set to the full record again before
  // the update.
  length = kTaskRecordSize;
  ASSERT_EQ(UpdateRecord(kTaskFile, &task, &length, key, 6, Main()), 0);
  TaskRecord back;
  length = kTaskRecordSize;
  ASSERT_EQ(GetRecord(rm::kGetEqual, kTaskFile, &back, &length, key, 6, kNoLock, Main()), 0);
  EXPECT_EQ(back.id.sequenceNumber, inserted.sequenceNumber);
  EXPECT_EQ(back.taskTime.hundredths, 37);
  EXPECT_EQ(back.taskTime.minute, 31);
  CloseDataFile(kTaskFile, Main());
}

// Key 0 of the register's items compares names through the collating sequence.
TEST_F(RecordsTest, ItemNamesOfAKindDifferInMoreThanCaseAndAccents) {
  ASSERT_EQ(Open(kIncomeExpenseFile), 0);
  struct Case {
    const char* name;
    uint16_t kind;
    int status;
  };
  // The rows build on each other: "Travel" stays in the file, so its upper-case and accented forms
  // collide with it. The last row succeeds because the kind is part of the key.
  const Case cases[] = {{"Travel", 1, 0},
                        {"TRAVEL", 1, rm::kStatusDuplicateKey},
                        {"Tr\xE0vel", 1, rm::kStatusDuplicateKey},
                        {"TRAVEL", 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IncomeExpenseRecord item;
    InitIncomeExpenseRecord(&item);
    item.kind = c.kind;
    CopyTextField(item.name, sizeof item.name, c.name);
    uint32_t length = sizeof item;
    char key[256] = {};
    EXPECT_EQ(InsertRecord(kIncomeExpenseFile, &item, &length, key, 0, Main()), c.status);
  }
  CloseDataFile(kIncomeExpenseFile, Main());
}

// A note of the older layout (text from 58) reads whole and is moved into this
// layout; read again it stays the same.
TEST_F(RecordsTest, OlderNoteIsReadInThisLayout) {
  // With flag 0 the owner stays and nothing is kept. With flag 1 the owner is also copied to
  // accessOwner. A group as owner is replaced by MASTER, and the group's name survives only in
  // accessOwner.
  struct Case {
    const char* owner;
    uint16_t flag;
    const char* ownerAfter;
    const char* kept;
  };
  const std::string group = std::string("\xE2SALES\xEB" "00");
  const Case cases[] = {{"ANNA", 0, "ANNA", ""}, {"ANNA", 1, "ANNA", "ANNA"},
                        {group.c_str(), 1, "MASTER", group.c_str()}};
  ASSERT_EQ(Open(kNoteFile), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.owner) + " flag " + std::to_string(c.flag));
    // The zeroed buffer leaves the layout mark at zero, as nothing below sets it.
    std::vector<uint8_t> old(kNoteRecordSize, 0);
    auto& note = *reinterpret_cast<NoteRecord*>(old.data());
    CopyTextField(note.owner, sizeof note.owner, c.owner);
    note.noteFlag = c.flag;
    note.noteDate = Stored(1, 3, 1994);
    const std::string text(200, 'q');
    std::memcpy(old.data() + kOldNoteTextOffset, text.c_str(), text.size() + 1);
    // Written as it lies, past the module's hook, in the earlier note layout.
    FileDescriptor& d = Main()[kNoteFile];
    // Counts the old head, the text and its terminator: 58 + 200 + 1 = 259.
    uint32_t length = static_cast<uint32_t>(kOldNoteTextOffset + text.size() + 1);
    char key[256] = {};
    ASSERT_EQ(CallRecordManager(rm::kInsert, d.positionBlock, old.data(), &length, key, 1), 0);

    std::vector<uint8_t> read(kNoteRecordSize, 0x5A);
    auto& back = *reinterpret_cast<NoteRecord*>(read.data());
    // The buffer needs room for more than the 259 stored bytes: in this layout the text starts at
    // 122, so the converted note takes 122 + 200 + 1 = 323.
    length = kNoteRecordSize;
    ASSERT_EQ(GetVariableRecord(rm::kGetEqual, kNoteFile, &back, &length, key, 1, kNoLock, Main()),
              0);
    EXPECT_EQ(back.layoutMark, kNoteLayoutMark);
    EXPECT_EQ(std::string(back.text), text);
    EXPECT_STREQ(back.owner, c.ownerAfter);
    EXPECT_EQ(std::string(back.accessOwner), c.kept);
    EXPECT_TRUE(Same(back.noteDateValue, CalendarDate{1994, 3, 1}));
    // The hook runs on every read, so it must leave a converted note alone. Moving the text a
    // second time would put it 64 bytes too far on.
    std::vector<uint8_t> converted(read);
    NotePostReadHook(kNoteFile, rm::kGetEqual, read.data(), Main());
    EXPECT_EQ(read, converted) << "a second read changes nothing";
    length = kNoteRecordSize;
    // Removes the note before the next case, since the cases share their date and text and could
    // otherwise be mistaken for each other.
    DeleteRecord(kNoteFile, read.data(), &length, key, 1, Main());
  }
  CloseDataFile(kNoteFile, Main());
}

}  // namespace
