/*
 * Checks that the activity timer is refused while no entry is current, leaving neither a window
 * nor a running clock.
 */
#include "telephony/activity_timer.h"

#include <gtest/gtest.h>

#include "core/tool_windows.h"
#include "framework/window_table.h"

namespace {

TEST(ActivityTimerTest, WithoutACurrentEntryNothingOpens) {
  ASSERT_EQ(GetCurrentEntryItem(), nullptr);
  EXPECT_FALSE(ShowActivityTimer(HWND(), true));
  EXPECT_FALSE(ActivityTimer);
  EXPECT_FALSE(IsActivityTimerRunning()) << "no clock runs for no entry";
}

}  // namespace
