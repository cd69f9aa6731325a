/*
 * Checks the clock that times calls and activities, using a source the tests set by hand.
 * ElapsedSeconds(0) gives a start value, and passing that value back gives the seconds since then.
 */
#include "telephony/elapsed_clock.h"

#include <gtest/gtest.h>

namespace {

class ElapsedClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetElapsedClockSource([this] { return now; });
  }
  void TearDown() override { SetElapsedClockSource(nullptr); }
  std::int64_t now = 0;
};

TEST_F(ElapsedClockTest, AStartValueIsNeverZero) {
  // Zero asks for a new start, so a start value of zero could not be told from none; -1 and 0 are
  // the readings tried for it.
  now = -1;
  EXPECT_NE(ElapsedSeconds(0), 0);
  now = 0;
  EXPECT_NE(ElapsedSeconds(0), 0);
}

TEST_F(ElapsedClockTest, RunsAcrossMidnightAndPastADayAreTimedRight) {
  now = 23 * 3600 + 59 * 60 + 30;
  std::int64_t start = ElapsedSeconds(0);
  now += 60;  // 00:00:30
  EXPECT_EQ(ElapsedSeconds(start), 60);
  now += 2 * 86400;
  // 60 seconds and two days make 172,860 seconds, which is 48:01:00: the hours do not wrap at 24.
  SplitTime split = SplitSeconds(ElapsedSeconds(start));
  EXPECT_EQ(+split.hours, 48);
  EXPECT_EQ(+split.minutes, 1);
  EXPECT_EQ(+split.seconds, 0);
}

TEST(SplitSecondsTest, SplitsIntoHoursMinutesAndSeconds) {
  SplitTime split = SplitSeconds(3 * 3600 + 7 * 60 + 9);
  EXPECT_EQ(+split.hours, 3);
  EXPECT_EQ(+split.minutes, 7);
  EXPECT_EQ(+split.seconds, 9);
  // A negative time is shown as zero.
  EXPECT_EQ(+SplitSeconds(-5).seconds, 0);
}

}  // namespace
