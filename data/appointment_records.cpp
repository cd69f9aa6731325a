/*
 * Converts appointments between their packed, stored dates and times and the unpacked values
 * behind them in memory. The hook after a read fills the unpacked values; the hook before a write
 * packs them again, so a change made to a packed date in between is lost. That hook also clears
 * stale text bytes, has an id assigned on insert and returns the length of the stored part.
 */
#include "data/appointment_records.h"

#include <cstring>

#include "data/id_counter.h"
#include "data/record_calls.h"

AppointmentRecord AppointmentBuffer;

void ClearAppointmentKey(void* key) { std::memset(key, 0, kAppointmentKeySize); }

int InitAppointmentRecord(void* record) {
  auto* r = static_cast<AppointmentRecord*>(record);
  std::memset(r, 0, sizeof *r);
  CopyTextField(r->owner, sizeof r->owner, CurrentUserId);
  return 0;
}

void AppointmentPostReadHook(DataFileNumber file, int operation, void* record, FileTable& table) {
  auto* r = static_cast<AppointmentRecord*>(record);
  r->startDateValue = UnpackStoredDate(r->startDate);
  r->startTimeValue = UnpackStoredTime(r->startTime);
  r->alarmDateValue = UnpackStoredDate(r->alarmDate);
  r->alarmTimeValue = UnpackStoredTime(r->alarmTime);
  r->endDateValue = UnpackStoredDate(r->endDate);
  r->endTimeValue = UnpackStoredTime(r->endTime);
  KeepBeforeImage(file, operation, record, table);
}

uint32_t AppointmentPreWriteHook(DataFileNumber file, int operation, void* record,
                                 uint32_t length, FileTable& table) {
  auto* r = static_cast<AppointmentRecord*>(record);
  // Packed first, because the end date, and an alarm date without a month, are copied from it.
  r->startDate = PackStoredDate(r->startDateValue);
  r->startTime = PackStoredTime(r->startTimeValue, r->startTime);
  // An alarm with month 0 on an appointment of 5 May is stored with 5 May.
  r->alarmDate = r->alarmDateValue.month == 0 ? r->startDate : PackStoredDate(r->alarmDateValue);
  r->alarmTime = PackStoredTime(r->alarmTimeValue, r->alarmTime);
  // An appointment ends on the day it starts; only its end time is its own.
  r->endDate = r->startDate;
  r->endTime = PackStoredTime(r->endTimeValue, r->endTime);
  // Stale bytes behind the texts would otherwise differ between copies of one
  // appointment and show up as changes.
  ZeroBehindTerminator(r->owner, sizeof r->owner);
  ZeroBehindTerminator(r->entry.IDentification, sizeof r->entry.IDentification);
  ZeroBehindTerminator(r->text, sizeof r->text);
  ZeroBehindTerminator(r->code, sizeof r->code);
  AssignRecordIdOnInsert(file, operation, record, table);
  return kAppointmentFilePart;
}
