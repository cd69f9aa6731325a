/*
 * Keeps the end time and alarm of the appointment in the shared AppointmentBuffer consistent, and
 * compares dates and records. The end and alarm functions work on that buffer in place, so the
 * appointment must be loaded there first; the two comparisons use only their arguments.
 */
#include "calendar/appointment_buffer.h"

#include <cstddef>
#include <cstring>

#include "data/user_file_record.h"
#include "tasks/alarm_lead.h"

// The first differing part decides: 2024, 1, 31 against 2024, 2, 1 gives -1 at the month, and the
// days are not compared.
int CompareDateValues(int year1, int month1, int day1, int year2, int month2, int day2) {
    const int first[] = {year1, month1, day1};
    const int second[] = {year2, month2, day2};
    for (int i = 0; i < 3; ++i) {
        if (first[i] != second[i]) return first[i] < second[i] ? -1 : 1;
    }
    return 0;
}

void SetDefaultAppointmentEnd() {
    // Seconds start at zero: with a 30-minute slot, 10:15 leads to an end of 10:45.
    ClockTime end{AppointmentBuffer.startTimeValue.hour, AppointmentBuffer.startTimeValue.minute, 0};
    // The clamp keeps the end on the appointment's own day.
    AddMinutes(nullptr, &end, GetTimeSlotMinutes(), true);
    AppointmentBuffer.endTimeValue = end;
}

int32_t GetAppointmentAlarmLead(int32_t* unit) {
    AppointmentRecord& a = AppointmentBuffer;
    // Asking for the lead can therefore change the buffer's end time, which a later save would
    // include.
    if (a.endTimeValue.hour == 0 && a.endTimeValue.minute == 0) SetDefaultAppointmentEnd();
    int32_t number = 0;
    return GetAlarmLeadTime(unit, &number, &a.startDateValue, &a.alarmDateValue, a.startTimeValue,
                            a.alarmTimeValue, false);
}

void SetAppointmentAlarmFromLead(int32_t number, int32_t unit) {
    AppointmentRecord& a = AppointmentBuffer;
    ComputeAlarmTime(number, unit, a.startDateValue, &a.alarmDateValue, a.startTimeValue, &a.alarmTimeValue);
}

bool OnlyResponseChanged(const AppointmentRecord& opened, const AppointmentRecord& now) {
    if (opened.response == now.response) return false;
    // Giving the copy the old response lets the remaining bytes be compared in whole blocks.
    // Fields before startDate are left out, so differences there do not affect the answer.
    AppointmentRecord answered = now;
    answered.response = opened.response;
    const auto* a = reinterpret_cast<const unsigned char*>(&opened);
    const auto* b = reinterpret_cast<const unsigned char*>(&answered);
    constexpr size_t from = offsetof(AppointmentRecord, startDate);
    constexpr size_t text = offsetof(AppointmentRecord, text);
    constexpr size_t afterText = text + sizeof opened.text;
    // The bytes after the text's end carry nothing and may differ between a read
    // record and one the screen wrote.
    return std::memcmp(a + from, b + from, text - from) == 0 &&
           std::strncmp(opened.text, answered.text, sizeof opened.text) == 0 &&
           std::memcmp(a + afterText, b + afterText, sizeof opened - afterText) == 0;
}
