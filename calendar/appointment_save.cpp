/*
 * Writes the appointment held in AppointmentBuffer and carries the change to other users' copies
 * and to the rest of its series. A stored record is updated first and then handed to
 * CarryEditedAppointment; a new one has its copies made before its own insert and its series
 * written after. Changes made outside the screen go through AskSharedChangeScope before the write
 * and CarryAppointmentChange after it. These paths share AppointmentBuffer and the appointment
 * user list, which is cleared once the copies and series are done.
 */
#include "calendar/appointment_save.h"

#include <cstring>
#include <string>

#include "calendar/appointment_file.h"
#include "calendar/appointment_sharing.h"
#include "calendar/appointment_users.h"
#include "calendar/calendar_state.h"
#include "data/appointment_records.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_heads.h"

namespace {

constexpr int16_t kResponseAccepted = 1;

std::string OwnerText(const char* owner) { return std::string(owner, strnlen(owner, kOwnerFieldSize)); }

// Both fields must be set: a series id with kind kRecurrenceNone does not count as a series.
bool InSeries(const AppointmentRecord& a) { return a.recurrenceId != 0 && a.recurrenceKind != kRecurrenceNone; }

}  // namespace

AppointmentSaveResult SaveAppointmentAfterDialog(const AppointmentSaveRequest& request) {
    AppointmentSaveResult result;
    const std::string owner = request.calendarUser && request.calendarUser[0] ? request.calendarUser : CurrentUserId;
    AppointmentRecord& a = AppointmentBuffer;
    const auto group = static_cast<int16_t>(a.shareGroup);
    CopyTextField(a.owner, kOwnerFieldSize, owner.c_str());
    const bool recurs = request.pattern.kind != kRecurrenceNone;
    if (request.stored) {
        // This overwrites the file's current record, so nothing may move the file between the
        // caller's locked read and this call.
        result.status = UpdateAppointment(&a);
        if (result.status != 0) {
            ReportRecordError(result.status, 2, 0);
            return result;
        }
        result.position = CurrentAppointmentPosition();
        result.seriesWritten = CarryEditedAppointment(request);
        return result;
    } else {
        if (group != 0) {
            CopyAppointmentToUsers(request.owner, request.entryList);
            // The buffer must name this calendar's owner again before the insert below, whatever
            // the copying left in it.
            CopyTextField(a.owner, kOwnerFieldSize, owner.c_str());
        }
        a.response = kResponseAccepted;
        result.status = InsertAppointment(&a, &result.position);
        if (result.status != 0) {
            ReportRecordError(result.status, 2, 0);
            return result;
        }
        // The series follows only a successful insert. A new record has no earlier start, so its
        // own start is passed.
        if (recurs)
            result.seriesWritten = SaveAppointmentForUsers(request.refreshKind, 1, request.owner, request.pattern, group,
                                                           request.entryList, a.startTimeValue) != 0;
    }
    // The list served this appointment; the next one builds its own.
    ClearAppointmentUserList();
    return result;
}

bool CarryEditedAppointment(const AppointmentSaveRequest& request) {
    const std::string owner = request.calendarUser && request.calendarUser[0] ? request.calendarUser : CurrentUserId;
    AppointmentRecord& a = AppointmentBuffer;
    const auto group = static_cast<int16_t>(a.shareGroup);
    // Whether the other occurrences change too is asked only of a series.
    const int wholeSeries =
        request.pattern.kind != kRecurrenceNone ? ConfirmSeriesChange(request.owner, nullptr) : 0;
    // The copies are addressed by the date and start before the edit: for a move from 9:00 to
    // 10:00, 9:00 is passed.
    if (group != 0) {
        UpdateAppointmentCopies(request.owner, request.dateBefore, request.startBefore, owner.c_str(), wholeSeries);
        CopyTextField(a.owner, kOwnerFieldSize, owner.c_str());
    }
    // Only the series counts here; updated copies alone still return false.
    bool written = false;
    if (wholeSeries)
        written = SaveAppointmentForUsers(request.refreshKind, 0, request.owner, request.pattern, group,
                                          request.entryList, request.startBefore) != 0;
    ClearAppointmentUserList();
    return written;
}

int AskSharedChangeScope(HWND owner) {
    const AppointmentRecord& a = AppointmentBuffer;
    const auto group = static_cast<int16_t>(a.shareGroup);
    // Without a share group, or with no copies held by others, the answer is 1 and no question
    // appears.
    if (group == 0) return 1;
    if (!HasCopiesForOtherUsers(OwnerText(a.owner).c_str(), a.startDateValue, a.startTimeValue, group)) return 1;
    return AskCopyScope(owner, 0);
}

// Any scope but 2 is handled as this calendar only, so callers must stop on 0 themselves. Owner,
// date and start are taken from the buffer first, because the steps below work with it.
bool CarryAppointmentChange(HWND owner, int scope, int refreshKind) {
    AppointmentRecord& a = AppointmentBuffer;
    const std::string user = OwnerText(a.owner);
    const auto group = static_cast<int16_t>(a.shareGroup);
    const CalendarDate date = a.startDateValue;
    const ClockTime start = a.startTimeValue;
    const int wholeSeries = InSeries(a) ? ConfirmSeriesChange(owner, nullptr) : 0;
    bool written = false;
    if (scope == 2 && group != 0) {
        CollectAppointmentUsers(user.c_str(), date, start, group);
        // The change goes to every holder; the copies keep their holders' answers.
        Calendar().copyToAllUsers = true;
        // Taken from the list just collected: an empty one means no copies were there to change.
        written = !AppointmentUsers().empty();
        UpdateAppointmentCopies(owner, date, start, user.c_str(), wholeSeries);
        CopyTextField(a.owner, kOwnerFieldSize, user.c_str());
    }
    // With scope 1 the series is rewritten with group 0 even if the record has group 12, which
    // leaves the other users out. The call stands before `written` in the condition, so it runs
    // even when copies were already written.
    if (wholeSeries) {
        written = SaveAppointmentForUsers(refreshKind, 0, owner, StoredRecurrencePattern(a), scope == 2 ? group : 0,
                                          HWND(), start) != 0 ||
                  written;
    }
    ClearAppointmentUserList();
    return written;
}
