/*
 * Searches a user's day for an appointment that collides with a given time, asks whether to go on,
 * and turns the answer into a result code. FindOverlap does the scanning, and each check hands it
 * a predicate for the records that do not count, such as the appointment's own. The checks for
 * moves and for the user list go through CheckAppointmentAndTaskConflicts, which looks at tasks
 * only after the appointments gave 0; the screen's checks go through CheckUserConflictsForDialog,
 * one user at a time. PrepareMovedSharedAppointment has to settle the shared user list before
 * CheckConflictsForListUsers walks it. CheckUserFreeTime works on AppointmentBuffer and uses 1,
 * not 0, for going on.
 */
#include "calendar/appointment_conflicts.h"

#include <cstring>
#include <optional>
#include <string>

#include "calendar/appointment_buffer.h"
#include "calendar/appointment_file.h"
#include "calendar/appointment_sharing.h"
#include "calendar/appointment_users.h"
#include "calendar/calendar_settings.h"
#include "calendar/calendar_state.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "data/appointment_records.h"
#include "data/id_counter.h"
#include "platform/ui/message_box.h"
#include "tasks/task_dialog.h"

namespace {

constexpr int kAppointmentOverlapText = 81;
constexpr int kTaskOverlapText = 2651;
constexpr int kUserOverlapText = 1374;
constexpr int kNonWorkDayText = 6180;
constexpr int kSeriesOverlapText = 1100;
constexpr int kUserSeriesOverlapText = 1377;
constexpr int16_t kDeclined = 2;

// A user id of a record or a caller, which need not end within its field.
std::string UserText(const char* user) {
    return user != nullptr ? std::string(user, strnlen(user, kOwnerFieldSize)) : std::string();
}

std::string LongDateText(const CalendarDate& date) {
    char text[kDateTextSize] = {};
    FormatDateText(text, date.year, date.month, date.day, kDateLongForm | kDateWeekday);
    return text;
}

// The form the non-work-day question names its day in: numbers, the whole year.
std::string NumericDateText(const CalendarDate& date) {
    char text[kDateTextSize] = {};
    FormatDateText(text, date.year, date.month, date.day, kDateKeepFullYear);
    return text;
}

std::string TimeText(const ClockTime& time) {
    char text[kDateTextSize] = {};
    FormatTime(time, text, 0);
    return text;
}

// CompareDateValues compares three numbers in order of weight, so it serves hour, minute and
// second as well. Negative means that a is earlier.
int CompareTimes(const ClockTime& a, const ClockTime& b) {
    return CompareDateValues(a.hour, a.minute, a.second, b.hour, b.minute, b.second);
}

// The existing appointment S2..E2 against the checked S1..E1: the same start, or
// one starts inside the other. The end is not part of an appointment, so one
// that ends as the other starts does not collide.
bool Overlaps(const ClockTime& start, const ClockTime& end, const AppointmentRecord& existing) {
    const ClockTime& s2 = existing.startTimeValue;
    const ClockTime& e2 = existing.endTimeValue;
    // Needed for intervals of no length: with 9:00 to 9:00 on both sides, the strict comparisons
    // below would both be false.
    if (CompareTimes(start, s2) == 0) return true;
    if (CompareTimes(s2, start) <= 0 && CompareTimes(start, e2) < 0) return true;
    return CompareTimes(start, s2) <= 0 && CompareTimes(s2, end) < 0;
}

// The response counts only on a shared record; a private one holds its time whatever its response
// says.
bool DeclinedCopy(const AppointmentRecord& record) {
    return record.shareGroup != 0 && record.response == kDeclined;
}

// A found overlap, kept until the scan ended so that the question is asked with
// the file left where the scan left it and the settings those of the logged-in
// user.
struct Overlap {
    CalendarDate date{};
    ClockTime start{};
};

// The first appointment of the user's day that overlaps and that `passOver` does
// not leave out.
template <typename PassOver>
std::optional<Overlap> FindOverlap(const std::string& user, const CalendarDate& date, const ClockTime& start,
                                   const ClockTime& end, PassOver passOver) {
    std::optional<Overlap> found;
    ForEachAppointmentOnDay(user.c_str(), date, [&](const AppointmentRecord& record, std::int32_t position) {
        // Returning true continues the scan and false ends it. Completed appointments no longer
        // hold their time.
        if (record.completed != 0 || !Overlaps(start, end, record) || passOver(record, position)) return true;
        found = Overlap{record.startDateValue, record.startTimeValue};
        return false;
    });
    return found;
}

// 1 when the user cancels at the non-work-day question.
int AskNonWorkDay(const std::string& user, const CalendarDate& date) {
    // On a working day no question is asked and the result is 0.
    if (!IsNonWorkDateOf(user.c_str(), date)) return 0;
    return AskOkCancel(kNonWorkDayText, MB_DEFBUTTON2, NumericDateText(date), user) ? 0 : 1;
}

// Group 0 means private and must not match, or all private appointments would pass as copies of
// one another. The record's number is cast to the signed type of the parameter: a stored 40000 is
// compared as -25536 on both sides.
bool SameGroup(const AppointmentRecord& record, int16_t group) {
    return group != 0 && static_cast<int16_t>(record.shareGroup) == group;
}

}  // namespace

int CheckAppointmentConflicts(int kind, int16_t shareGroup, const CalendarDate& date, const ClockTime& start,
                              const ClockTime& end, const char* userId, int self, int force) {
    if (SkipConflictChecks() && force == 0) return 0;
    const std::string user = UserText(userId);
    if (AskNonWorkDay(user, date) != 0) return 1;
    // Taken before the scan moves the current record, so that position() still means the
    // appointment being checked.
    const AppointmentPlace place;
    // While a drag copies, the appointment's own record stays where it is and so
    // counts against the copy.
    const bool passOwn = self == 1 && kind == 1 && Calendar().appointmentCopyMode == 0;
    const auto found = FindOverlap(user, date, start, end, [&](const AppointmentRecord& record, std::int32_t position) {
        if (DeclinedCopy(record)) return true;
        if (!passOwn) return false;
        // A private appointment is recognised by its position, where 0 means there is none to pass
        // over. A shared one is recognised by its group, because the copy in another user's
        // calendar is a different record at another position.
        return shareGroup == 0 ? position != 0 && position == place.position() : SameGroup(record, shareGroup);
    });
    if (!found) return 0;
    const std::string day = LongDateText(found->date);
    const std::string time = TimeText(found->start);
    bool keep;
    if (shareGroup != 0)
        keep = AskOkCancel(kUserOverlapText, MB_DEFBUTTON2, user, day, time);
    else
        keep = AskOkCancel(kind == 1 ? kAppointmentOverlapText : kTaskOverlapText, MB_DEFBUTTON2, day, time);
    return keep ? 0 : 1;
}

int CheckAppointmentAndTaskConflicts(const CalendarDate& date, const ClockTime& start, const ClockTime& end,
                                     const char* userId, int kind, int16_t shareGroup, int self, int force) {
    // This test does not look at force, so force has no effect here while checks are switched off.
    if (SkipConflictChecks()) return 0;
    if (CheckAppointmentConflicts(kind, shareGroup, date, start, end, userId, self, force) != 0) return 1;
    // Another user's tasks, or the copies' holders, are named in the question.
    const std::string user = UserText(userId);
    const bool named = shareGroup != 0 || CollateCompareN(user.c_str(), CurrentUserId, kOwnerFieldSize) != 0;
    return CheckTaskConflicts(1, named, date, start, end, user.c_str(), false, force != 0);
}

int CheckConflictsForListUsers(const CalendarDate& date, const ClockTime& start, const ClockTime& end,
                               int16_t shareGroup) {
    if (SkipConflictChecks()) return 0;
    for (const AppointmentUser& user : AppointmentUsers()) {
        // With self 1 the holders' own copies of the group are passed over, except while a drag
        // copies.
        const int result = CheckAppointmentAndTaskConflicts(date, start, end, user.userId.c_str(), 1, shareGroup, 1, 1);
        if (result != 0) return result;
    }
    return 0;
}

int CheckAppointmentDialogConflicts(const AppointmentDialogCheck& check, int choice) {
    if (SkipConflictChecks()) return 0;
    AppointmentDialogCheck checked = check;
    // An end before the start is treated as no length: 14:00 to 13:00 is checked as 14:00 to
    // 14:00.
    if (CompareTimes(checked.start, checked.end) > 0) checked.end = checked.start;
    const AppointmentPlace place;
    // Resolved once, before the first scan, so that every user is checked against the same stored
    // record.
    if (checked.stored && checked.storedPosition == 0) checked.storedPosition = place.position();
    int result = CheckUserConflictsForDialog(checked, checked.calendarUser.c_str());
    if (choice != 2) return result;
    for (const std::string& user : checked.selectedUsers) {
        if (result != 0) break;
        // The calendar's own user was asked about first.
        if (CollateCompareN(user.c_str(), checked.calendarUser.c_str(), kOwnerFieldSize) == 0) continue;
        result = CheckUserConflictsForDialog(checked, user.c_str());
    }
    return result;
}

int CheckUserConflictsForDialog(const AppointmentDialogCheck& check, const char* userId) {
    if (SkipConflictChecks()) return 0;
    const std::string user = UserText(userId);
    if (AskNonWorkDay(user, check.date) != 0) return 1;
    int result = 0;
    {
        // The inner block limits this object's life to the appointment search and its question; it
        // is gone before the task check runs.
        const AppointmentPlace place;
        const std::int32_t own = check.storedPosition != 0 ? check.storedPosition : place.position();
        const int16_t group = check.shareGroupAtOpening;
        const auto found = FindOverlap(user, check.date, check.start, check.end,
                                       [&](const AppointmentRecord& record, std::int32_t position) {
                                           if (DeclinedCopy(record)) return true;
                                           // For an appointment not yet in the file, only declined
                                           // copies are left out. A record of a different group
                                           // counts as a collision.
                                           if (!check.stored || static_cast<int16_t>(record.shareGroup) != group)
                                               return false;
                                           // With group 7 each record of group 7 is passed over.
                                           // With group 0 every private record gets this far, so
                                           // only the one at the appointment's own position may be
                                           // left out.
                                           return group != 0 || (own != 0 && position == own);
                                       });
        if (found) {
            const bool keep = AskOkCancel(kUserOverlapText, MB_DEFBUTTON2, user, LongDateText(found->date),
                                          TimeText(found->start));
            result = keep ? 0 : 1;
        }
    }
    if (result != 0) return result;
    return CheckTaskConflicts(1, true, check.date, check.start, check.end, user.c_str(), false, false);
}

int PrepareMovedSharedAppointment(const CalendarDate& oldDate, const ClockTime& oldStart, const CalendarDate& newDate,
                                  const ClockTime& newStart, const ClockTime& newEnd, const char* userId,
                                  int16_t* shareGroup) {
    const std::string user = UserText(userId);
    // 1 stands for this appointment alone and 2 for all copies; a 0 from the question cancels.
    // Without copies for other users nothing is asked and 1 stays.
    int answer = 1;
    int16_t holdersGroup = 0;
    if (*shareGroup != 0 && HasCopiesForOtherUsers(user.c_str(), oldDate, oldStart, *shareGroup)) {
        answer = AskCopyScope(HWND(), 0);
        if (answer == 0) return 1;
        if (answer == 2) holdersGroup = *shareGroup;
    }
    // The list is filled or emptied before the early return below, because the caller uses it even
    // when checks are off. Holders left from an earlier move would otherwise get copies of this
    // one.
    if (holdersGroup != 0)
        CollectAppointmentUsers(user.c_str(), oldDate, oldStart, holdersGroup);
    else
        ClearAppointmentUserList();
    // A move takes its copies' group along; a copy stays shared only when all
    // copies are copied with it.
    if (Calendar().appointmentCopyMode != 0 && answer != 2) *shareGroup = 0;
    if (SkipConflictChecks()) return 0;
    if (answer != 2)
        return CheckAppointmentAndTaskConflicts(newDate, newStart, newEnd, user.c_str(), 1, *shareGroup, 1,
                                                *shareGroup != 0 ? 1 : 0);
    int result = CheckAppointmentAndTaskConflicts(newDate, newStart, newEnd, user.c_str(), 1, *shareGroup, 1, 1);
    if (result == 0) result = CheckConflictsForListUsers(newDate, newStart, newEnd, *shareGroup);
    // A cancelled move must not leave holders in the list.
    if (result != 0) ClearAppointmentUserList();
    return result;
}

int CheckUserFreeTime(int share, int isNew) {
    // Copies for other users are checked even while conflict checks are switched off.
    if (share == 0 && SkipConflictChecks()) return 1;
    const AppointmentRecord& a = AppointmentBuffer;
    const std::string user = UserText(a.owner);
    const int16_t group = static_cast<int16_t>(a.shareGroup);
    std::optional<Overlap> found;
    {
        const AppointmentPlace place;
        // A declined copy still holds its time here: a series is a long promise.
        found = FindOverlap(user, a.startDateValue, a.startTimeValue, a.endTimeValue,
                            [&](const AppointmentRecord& record, std::int32_t) {
                                // A new occurrence replaces nothing, so every overlapping record
                                // that is not completed counts.
                                if (isNew != 0) return false;
                                if (share != 0 && SameGroup(record, group)) return true;
                                // Without the test for 0, appointments outside any series would
                                // all match one another.
                                return a.recurrenceId != 0 && record.recurrenceId == a.recurrenceId;
                            });
    }
    if (!found) return 1;
    const std::string day = LongDateText(found->date);
    const std::string time = TimeText(found->start);
    const int answer = share != 0 ? AskYesNoCancel(kUserSeriesOverlapText, 0, user, day, time)
                                  : AskYesNoCancel(kSeriesOverlapText, 0, day, time);
    // An answer of 1 writes the occurrence, 0 skips only this one, and anything else stops the
    // series.
    if (answer == 1) return 1;
    return answer == 0 ? 0 : -1;
}
