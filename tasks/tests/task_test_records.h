#pragma once
// Records the task tests (and the calendar's, for its task pane) write straight
// into the open files of the main file table: tasks, appointments, field
// definitions whose dates are reminded of, and values of them.

#include <gtest/gtest.h>

#include <cstdint>

#include "core/date_time.h"
#include "core/text_store.h"
#include "data/appointment_records.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/file_table.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "data/task_records.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "tasks/task_buffer.h"

namespace tasks_test {

// A task of `owner` (done when `completed` is not 0); its record position.
inline int32_t InsertTestTask(const char* owner, const char* text, CalendarDate date, int completed = 0,
                              EntryKey entry = {}, uint16_t kind = kTaskOrdinary)
{
    static TaskRecord task;
    InitTaskRecord(&task);
    CopyTextField(task.owner, sizeof task.owner, owner);
    CopyTextField(task.text, sizeof task.text, text);
    task.entry = entry;
    task.taskDateValue = date;
    task.taskFlag = static_cast<uint16_t>(completed);
    task.word54 = kind;
    uint32_t length = TaskStoredLength(task);
    char key[256] = {};
    EXPECT_EQ(InsertRecord(kTaskFile, &task, &length, key, 0, MainFileTable()), 0);
    int32_t position = 0;
    length = sizeof position;
    GetRecordPosition(kTaskFile, &position, &length, key, 0, MainFileTable());
    return position;
}

// An appointment of `owner` on `date` from `start` to `end`; its record position.
inline int32_t InsertTestAppointment(const char* owner, const char* text, CalendarDate date, ClockTime start,
                                     ClockTime end, EntryKey entry = {})
{
    static AppointmentRecord appointment;
    InitAppointmentRecord(&appointment);
    CopyTextField(appointment.owner, sizeof appointment.owner, owner);
    CopyTextField(appointment.text, sizeof appointment.text, text);
    appointment.entry = entry;
    appointment.startDateValue = date;
    appointment.startTimeValue = start;
    appointment.endDateValue = date;
    appointment.endTimeValue = end;
    uint32_t length = kAppointmentRecordSize;
    char key[256] = {};
    EXPECT_EQ(InsertRecord(kAppointmentFile, &appointment, &length, key, 0, MainFileTable()), 0);
    int32_t position = 0;
    length = sizeof position;
    EXPECT_EQ(GetRecordPosition(kAppointmentFile, &position, &length, key, 0, MainFileTable()), 0);
    return position;
}

// A field definition whose dates the Hotlist and the day task pane remind of,
// every year when `annual`.
inline void InsertReminderField(uint16_t number, const char* name, bool annual)
{
    static DefinitionRecord definition;
    InitDefinitionRecord(&definition);
    definition.kind = kFieldDefinition;
    definition.fieldNumber = number;
    definition.valueFormat = static_cast<uint16_t>((1 << 8) | (annual ? 1 : 0));
    definition.role = 1;
    CopyTextField(definition.name, sizeof definition.name, name);
    uint32_t length = kDefinitionRecordSize;
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kDefinitionFile, &definition, &length, key, 0, MainFileTable()), 0);
}

// The date value of field `field` of the company `entry`.
inline void InsertDateValue(const char* entry, uint16_t field, CalendarDate date, uint16_t contact = 0)
{
    static FieldValueRecord value;
    InitFieldValueRecord(kDateFieldValue, &value);
    value.entry = MakeEntryKey(entry, contact);
    value.fieldNumber = field;
    value.dateMemory = date;
    value.dateValue = PackStoredDate(date);
    uint32_t length = kFieldValueFilePart;
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kFieldValueFile, &value, &length, key, 0, MainFileTable()), 0);
}

// How many reminder tasks (made from dated field values) the task file holds.
inline int StoredReminderTasks()
{
    static TaskRecord task;
    char key[256] = {};
    uint32_t length = kTaskRecordSize;
    int count = 0;
    for (int status = GetRecord(rm::kGetFirst, kTaskFile, &task, &length, key, 0, kNoLock, MainFileTable());
         status == 0; status = GetRecord(rm::kGetNext, kTaskFile, &task, &length, key, 0, kNoLock, MainFileTable())) {
        if (task.word54 == kTaskReminder) ++count;
        length = kTaskRecordSize;
    }
    return count;
}

}  // namespace tasks_test
