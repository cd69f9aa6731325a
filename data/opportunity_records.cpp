/*
 * Prepares keys and blank records for sales teams, opportunities and their links, and converts the
 * dates of the last two. After a read, the hooks unpack the stored dates into calendar values
 * behind the stored part and then keep the before image. Before a write they pack those values
 * back over the stored dates, so a change made only to a stored date is lost.
 */
#include "data/opportunity_records.h"

#include <cstring>

#include "core/error_report.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_module_helpers.h"

namespace {
constexpr int kOpportunityMissingText = 6052;
}  // namespace

void ClearSalesTeamKey(void* key) { std::memset(key, 0, 82); }

int InitSalesTeamRecord(void* record) {
  std::memset(record, 0, kSalesTeamRecordSize);
  return 0;
}

int InitOpportunityRecord(void* record) {
  std::memset(record, 0, kOpportunityRecordSize);
  return 0;
}

void ClearOpportunityLinkKey(void* key) { std::memset(key, 0, 36); }

int InitOpportunityLinkRecord(void* record) {
  std::memset(record, 0, kOpportunityLinkRecordSize);
  return 0;
}

// An empty id gives -1 without a message, even with ask. Otherwise the read status itself is
// returned, so only 0 means found.
int OpportunityExists(const char* id, uint16_t number, int ask, FileTable& table) {
  if (!id || !id[0]) return -1;
  // The whole buffer is zeroed so that nothing undefined follows the entry key.
  char key[kKeyBufferSize] = {};
  const EntryKey entry = MakeEntryKey(id, number);
  std::memcpy(key, &entry, sizeof entry);
  // Only a target for the call: the read asks for the key alone and the contents are never looked
  // at.
  OpportunityRecord scratch;
  uint32_t length = kOpportunityRecordSize;
  int status =
      GetRecord(rm::kGetEqual, kOpportunityFile, &scratch, &length, key, 1, kKeyOnly, table);
  if (status && ask) ShowInfoMessage(kOpportunityMissingText);
  return status;
}

OpportunityRecord* CurrentOpportunity() {
  return static_cast<OpportunityRecord*>(MainFileTable()[kOpportunityFile].workBuffer);
}

void OpportunityPostReadHook(DataFileNumber file, int operation, void* record, FileTable& table) {
  auto* r = static_cast<OpportunityRecord*>(record);
  // The loop steps through four adjacent 4-byte dates from 462, so index 3 is fourthDate at 474
  // and lands in dateValues[3] at 1786. Moving or inserting a field between them would break both
  // hooks.
  const StoredDate* stored = &r->Opportunity_Start_Date;
  for (int i = 0; i < 4; ++i) r->dateValues[i] = UnpackStoredDate(stored[i]);
  KeepBeforeImage(file, operation, record, table);
}

uint32_t OpportunityPreWriteHook(DataFileNumber file, int operation, void* record,
                                 uint32_t length, FileTable& table) {
  auto* r = static_cast<OpportunityRecord*>(record);
  StoredDate* stored = &r->Opportunity_Start_Date;
  for (int i = 0; i < 4; ++i) stored[i] = PackStoredDate(r->dateValues[i]);
  // The comment field ends at 1242 + 508 = 1750, exactly where dateValues begins, so the calendar
  // values stay out of the stored length.
  const uint32_t part = TextEndedLength(r->Opportunity_Completion_Comment,
                                        kOpportunityCommentOffset,
                                        sizeof r->Opportunity_Completion_Comment);
  AssignRecordIdOnInsert(file, operation, record, table);
  return part;
}

void OpportunityLinkPostReadHook(DataFileNumber file, int operation, void* record,
                                 FileTable& table) {
  auto* r = static_cast<OpportunityLinkRecord*>(record);
  r->firstDateValue = UnpackStoredDate(r->firstDate);
  r->secondDateValue = UnpackStoredDate(r->secondDate);
  r->timeValue = UnpackStoredTime(r->time);
  KeepBeforeImage(file, operation, record, table);
}

uint32_t OpportunityLinkPreWriteHook(DataFileNumber file, int operation, void* record,
                                     uint32_t length, FileTable& table) {
  auto* r = static_cast<OpportunityLinkRecord*>(record);
  r->firstDate = PackStoredDate(r->firstDateValue);
  r->secondDate = PackStoredDate(r->secondDateValue);
  r->time = PackStoredTime(r->timeValue, r->time);
  // Here too the text ends where the unpacked values start: 246 + 254 = 500.
  const uint32_t part = TextEndedLength(r->text, kOpportunityLinkTextOffset, sizeof r->text);
  AssignRecordIdOnInsert(file, operation, record, table);
  return part;
}
