// Appointments shared with other users: the copies in their calendars, kept in
// step, removed and deleted, on a folder with ANN, BOB and CAROL.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "calendar/appointment_file.h"
#include "calendar/tests/calendar_fixture.h"
#include "calendar/tests/record_lock_child.h"

namespace calendar_test {
namespace {

class SharingTest : public CalendarTest {};

TEST_F(SharingTest, SecondConnectionHoldsARecordUntilToldToStop) {
  const int32_t position = AddAppointment("BOB", "Review", kMonday, At(9, 0), At(10, 0));
  {
    RecordLockHolder holder(Main()[kAppointmentFile].path, position);
    ASSERT_TRUE(holder.Held()) << holder.error();
    EXPECT_TRUE(IsAppointmentLocked(ReadAppointmentAt(position, kLockNoWait)));
    EXPECT_EQ(holder.Stop(), 0);
  }
  EXPECT_EQ(ReadAppointmentAt(position, kLockNoWait), 0);
  UnlockAppointments();
}

}  // namespace
}  // namespace calendar_test
