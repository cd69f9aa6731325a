// Dropping a dragged appointment: its new times, the move and the copy written,
// and the refusals.

#include <gtest/gtest.h>

#include <cstring>

#include "calendar/appointment_drag.h"
#include "calendar/appointment_file.h"
#include "calendar/appointment_sharing.h"
#include "calendar/calendar_state.h"
#include "calendar/tests/calendar_fixture.h"
#include "core/alarm_check_gate.h"
#include "data/record_calls.h"
#include "tasks/alarm_lead.h"

namespace calendar_test {
namespace {

// Start and end lie on the same date, and the alarm is worked out from the start and the lead in
// minutes, so the record is consistent before a drop changes it. All other fields stay zero.
AppointmentRecord Appointment(CalendarDate date, ClockTime start, ClockTime end, int alarmLeadMinutes)
{
    AppointmentRecord a{};
    a.startDateValue = a.endDateValue = date;
    a.startTimeValue = start;
    a.endTimeValue = end;
    ComputeAlarmTime(alarmLeadMinutes, kLeadMinutes, date, &a.alarmDateValue, start, &a.alarmTimeValue);
    return a;
}

TEST(DroppedTimesTest, DurationAndAlarmFollowTheStart)
{
    // The first row lasts 90 minutes, so a drop at 14:00 ends at 15:30, and its 15 minute lead
    // puts the alarm at 13:45. In the second, one hour from 23:30 would pass midnight, so the end
    // stops at 23:59. In the last, a lead of 1440 minutes is a whole day, which takes the alarm
    // back over the month's end to 31 March.
    struct Case {
        const char* name;
        ClockTime start, end;
        int lead;
        CalendarDate to;
        ClockTime at;
        ClockTime newEnd;
        CalendarDate alarmDate;
        ClockTime alarm;
    } cases[] = {
        {"same day later", At(9, 0), At(10, 30), 15, {2025, 3, 10}, At(14, 0), At(15, 30), {2025, 3, 10}, At(13, 45)},
        {"end held at 23:59", At(22, 30), At(23, 30), 15, {2025, 3, 10}, At(23, 30), At(23, 59), {2025, 3, 10},
         At(23, 15)},
        {"another day", At(14, 0), At(15, 30), 15, {2025, 3, 14}, At(14, 0), At(15, 30), {2025, 3, 14}, At(13, 45)},
        {"alarm a day ahead", At(8, 0), At(8, 0), 1440, {2025, 4, 1}, At(9, 0), At(9, 0), {2025, 3, 31}, At(9, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row's appointment starts out on 10 March; only the drop's date and time differ from
        // it.
        const AppointmentRecord a = Appointment({2025, 3, 10}, c.start, c.end, c.lead);
        const DroppedTimes t = ComputeDroppedTimes(a, c.to, c.at);
        EXPECT_EQ(CompareDates(t.date, c.to), 0);
        EXPECT_EQ(CompareClockTimes(t.start, c.at), 0);
        EXPECT_EQ(CompareClockTimes(t.end, c.newEnd), 0) << t.end.hour << ":" << t.end.minute;
        EXPECT_EQ(CompareDates(t.alarmDate, c.alarmDate), 0);
        EXPECT_EQ(CompareClockTimes(t.alarmTime, c.alarm), 0) << t.alarmTime.hour << ":" << t.alarmTime.minute;
    }
    // A drop counts as being on its own slot only if both date and start agree; changing either
    // one is enough to make it a real move.
    const AppointmentRecord a = Appointment({2025, 3, 10}, At(9, 0), At(10, 0), 0);
    EXPECT_TRUE(IsDropOnOwnSlot(a, {2025, 3, 10}, At(9, 0)));
    EXPECT_FALSE(IsDropOnOwnSlot(a, {2025, 3, 11}, At(9, 0)));
    EXPECT_FALSE(IsDropOnOwnSlot(a, {2025, 3, 10}, At(9, 30)));
}

TEST(DragZoneTest, SideEdgesBeforeTopAndBottom)
{
    // Points on the border already count as outside: x 0 is left, x 200 right, y 0 above and y 100
    // below.
    const RECT area{0, 0, 200, 100};
    EXPECT_EQ(ClassifyDragPoint(area, {50, 50}), DragZone::kInside);
    EXPECT_EQ(ClassifyDragPoint(area, {0, 50}), DragZone::kLeft);
    // This point is both left of and above the area, and the next but one right of and below it;
    // the side wins in both.
    EXPECT_EQ(ClassifyDragPoint(area, {-5, -5}), DragZone::kLeft);
    EXPECT_EQ(ClassifyDragPoint(area, {200, 150}), DragZone::kRight);
    EXPECT_EQ(ClassifyDragPoint(area, {50, 0}), DragZone::kAbove);
    EXPECT_EQ(ClassifyDragPoint(area, {50, 100}), DragZone::kBelow);
}

class DropTest : public CalendarTest {
 protected:
    // The read takes no lock, so it leaves nothing to release. A failed read is recorded but
    // doesn't stop the test, because a function that returns a value can't use ASSERT.
    AppointmentRecord Read(int32_t position)
    {
        AppointmentRecord record{};
        EXPECT_EQ(ReadAppointmentAt(position, kNoLock, &record), 0);
        return record;
    }
    // The keepStart member keeps its default here; tests that need it set it on the returned
    // request.
    AppointmentDropRequest Request(int32_t position, CalendarDate date, ClockTime start, bool copy = false)
    {
        AppointmentDropRequest r;
        r.position = position;
        r.date = date;
        r.start = start;
        r.copy = copy;
        return r;
    }
};

TEST_F(DropTest, MoveWritesTheNewTimes)
{
    const int32_t position = AddAppointment("ANN", "Review", kMonday, At(9, 0), At(10, 30));
    int32_t written = 0;
    EXPECT_EQ(DropAppointment(Request(position, kMonday, At(14, 0)), &written), DropOutcome::kWritten);
    // A move rewrites the record where it stands, so the position reported is the old one and ANN
    // still has a single appointment at the end.
    EXPECT_EQ(written, position);
    const AppointmentRecord a = Read(position);
    EXPECT_EQ(CompareClockTimes(a.startTimeValue, At(14, 0)), 0);
    EXPECT_EQ(CompareClockTimes(a.endTimeValue, At(15, 30)), 0);
    EXPECT_EQ(StoredAppointments("ANN").size(), 1u);
}

TEST_F(DropTest, OnItsOwnSlotNothingIsWritten)
{
    const int32_t position = AddAppointment("ANN", "Review", kMonday, At(9, 0), At(10, 30));
    EXPECT_EQ(DropAppointment(Request(position, kMonday, At(9, 0))), DropOutcome::kNothing);
    // 16:00 differs from the stored 9:00, but with keepStart the request's time doesn't count and
    // only the date is compared.
    AppointmentDropRequest keep = Request(position, kMonday, At(16, 0));
    keep.keepStart = true;  // a month view's drop on the same day
    EXPECT_EQ(DropAppointment(keep), DropOutcome::kNothing);
    EXPECT_EQ(CompareClockTimes(Read(position).startTimeValue, At(9, 0)), 0);
}

TEST_F(DropTest, CopyKeepsTheOriginalAndTakesAnUnusedShareGroup)
{
    // ANN's appointment and BOB's copy of it; the copy goes to both calendars.
    int32_t position = 0;
    // ANN comes last so that position is left on her record, the one that is dragged.
    for (const char* owner : {"BOB", "ANN"}) {
        position = AddAppointment(owner, "Review", kMonday, At(9, 0), At(10, 30));
        // The record is read with a lock into AppointmentBuffer, changed there and written back;
        // the lock is released before the next record.
        ASSERT_EQ(ReadAppointmentAt(position, kLockNoWait), 0);
        AppointmentBuffer.shareGroup = 77;
        ASSERT_EQ(UpdateAppointment(&AppointmentBuffer), 0);
        UnlockAppointments();
    }
    // The answer 2 to the copy question means all copies, so BOB's calendar is served as well.
    SetSharingScreenAnswers(SharingScreenAnswers{[](HWND, int) { return 2; }, nullptr, nullptr});
    int32_t written = 0;
    AppointmentDropRequest request = Request(position, {2025, 3, 12}, At(9, 0), true);
    request.keepStart = true;
    ASSERT_EQ(DropAppointment(request, &written), DropOutcome::kWritten);
    ASSERT_NE(written, position);
    EXPECT_EQ(Read(position).shareGroup, 77);
    const AppointmentRecord copy = Read(written);
    EXPECT_EQ(CompareDates(copy.startDateValue, {2025, 3, 12}), 0);
    // With 77 the new appointment would be mixed up with the original's group, and 0 is never
    // given as a group number.
    EXPECT_NE(copy.shareGroup, 77);
    EXPECT_NE(copy.shareGroup, 0);
    EXPECT_EQ(copy.response, 1);
    EXPECT_EQ(StoredAppointments("ANN").size(), 2u);
    EXPECT_EQ(StoredAppointments("BOB").size(), 2u) << "BOB gets a copy of the copy";
    EXPECT_EQ(Calendar().appointmentCopyMode, 0);
    // The answers are set globally and would otherwise stay in place for later tests.
    SetSharingScreenAnswers(SharingScreenAnswers{});
}

TEST_F(DropTest, MovingAnOccurrenceToAnotherDayAsksFirst)
{
    AddStandUpSeries("ANN", 5);
    // Returning false ends the walk at the first appointment found on Tuesday. A position of 0
    // means that there was none.
    const int32_t tuesday = [&] {
        int32_t found = 0;
        ForEachAppointmentOnDay("ANN", {2025, 3, 11}, [&](const AppointmentRecord&, int32_t p) {
            found = p;
            return false;
        });
        return found;
    }();
    ASSERT_NE(tuesday, 0);
    // The first drop is answered with No and must leave the record on Tuesday, so the second can
    // use the same position.
    answers = {IDNO};
    EXPECT_EQ(DropAppointment(Request(tuesday, {2025, 3, 14}, At(9, 0))), DropOutcome::kRefused);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(CompareDates(Read(tuesday).startDateValue, {2025, 3, 11}), 0);
    answers = {IDYES};
    EXPECT_EQ(DropAppointment(Request(tuesday, {2025, 3, 14}, At(9, 0))), DropOutcome::kWritten);
    const AppointmentRecord moved = Read(tuesday);
    EXPECT_EQ(CompareDates(moved.startDateValue, {2025, 3, 14}), 0);
    // An occurrence moved to another day leaves its series.
    EXPECT_EQ(moved.recurrenceId, 0);
}

TEST_F(DropTest, AnotherUsersCalendarOnlyWhereHeAllowsIt)
{
    // CAROL lets only MASTER choose her calendar; ANN is logged in.
    ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
    // The users file stays open for both drops and is closed at the end of the test.
    const int32_t position = AddAppointment("CAROL", "Private", kMonday, At(9, 0), At(10, 0));
    // Only the calendar being shown changes; the logged-in user is still ANN.
    CopyTextField(Calendar().userId, sizeof Calendar().userId, "CAROL");
    EXPECT_EQ(DropAppointment(Request(position, kMonday, At(11, 0))), DropOutcome::kRefused);
    EXPECT_EQ(CompareClockTimes(Read(position).startTimeValue, At(9, 0)), 0);
    // BOB lets every user.
    const int32_t bobs = AddAppointment("BOB", "Open", kMonday, At(9, 0), At(10, 0));
    CopyTextField(Calendar().userId, sizeof Calendar().userId, "BOB");
    EXPECT_EQ(DropAppointment(Request(bobs, kMonday, At(11, 0))), DropOutcome::kWritten);
    CloseDataFile(kUsersFile, Main());
}

TEST_F(DropTest, GoneRecordIsReported)
{
    const int32_t position = AddAppointment("ANN", "Review", kMonday, At(9, 0), At(10, 30));
    // Deleting works on the record just read with a lock. Afterwards position points to a record
    // that is gone, which the drop has to report with one message box.
    ASSERT_EQ(ReadAppointmentAt(position, kLockNoWait), 0);
    ASSERT_EQ(DeleteAppointment(&AppointmentBuffer), 0);
    UnlockAppointments();
    EXPECT_EQ(DropAppointment(Request(position, kMonday, At(14, 0))), DropOutcome::kRefused);
    EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace
}  // namespace calendar_test
