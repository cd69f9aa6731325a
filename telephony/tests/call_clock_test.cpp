/*
 * Checks the call clock, the captions made from its seconds and the texts of the activity notes.
 * The fixture replaces the elapsed clock's source with a field that the tests move by hand, so no
 * test has to wait. It also opens the text store on the program folder, because captions and notes
 * are built from program texts.
 */
#include "telephony/call_clock.h"

#include <gtest/gtest.h>

#include <string>

#include "core/file_paths.h"
#include "core/text_store.h"
#include "telephony/timer_notes.h"

namespace {

class CallClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetElapsedClockSource([this] { return now; });
    CloseTextStore();
    SetProgramFolder(CRV_PROGRAM_DIR);
    ASSERT_EQ(OpenTextStore(), 0);
  }
  void TearDown() override {
    // The source captures this test object, so it is taken away before the object is destroyed.
    SetElapsedClockSource(nullptr);
    CloseTextStore();
    SetProgramFolder(nullptr);
  }
  // This is 23:59:30, so a run of more than half a minute passes midnight.
  std::int64_t now = 23 * 3600 + 59 * 60 + 30;
};

TEST_F(CallClockTest, PausesAreLeftOutOfTheTime) {
  CallClock clock;
  EXPECT_EQ(clock.Elapsed(), 0);
  clock.Start();
  now += 4 * 60;
  clock.Pause();
  now += 60;
  EXPECT_EQ(clock.Elapsed(), 4 * 60) << "the running pause counts as not worked";
  now += 60;
  clock.Resume();
  now += 4 * 60;
  // The run lasts 600 seconds, of which the pause took 120: 480 are left.
  EXPECT_EQ(clock.Elapsed(), 8 * 60) << "a two-minute pause in a ten-minute run";
  clock.Restart();
  now += 30;
  EXPECT_EQ(clock.Elapsed(), 30);
  clock.Stop();
  EXPECT_FALSE(clock.Running());
  EXPECT_EQ(clock.Elapsed(), 0);
}

TEST_F(CallClockTest, CaptionsShowHoursOnlyWhenThereAreAny) {
  EXPECT_EQ(ClockCaption(65, 4042, 4043).find("1:05") != std::string::npos, true) << ClockCaption(65, 4042, 4043);
  EXPECT_NE(ClockCaption(3 * 3600 + 65, 4042, 4043).find("3:01:05"), std::string::npos);
  EXPECT_NE(DurationText(60).find("0:01:00"), std::string::npos) << DurationText(60);
}

TEST_F(CallClockTest, TheDurationIsAddedOnlyBelowTheNoteLimit) {
  // GetText answers a shared buffer: each text is copied before the next is read.
  const std::string timeSpent = GetText(637), subject = GetText(631), duration = GetText(645);
  std::string text = TimerStartNoteText("Ada Lovelace", "");
  EXPECT_EQ(text, timeSpent + "Ada Lovelace");
  EXPECT_TRUE(FinishActivityNoteText(text, "Planning", "0:08:00"));
  EXPECT_EQ(text, timeSpent + "Ada Lovelace\r\n" + subject + "Planning\r\n" + duration + "0:08:00");

  // A subject given at the start is not added twice.
  text = TimerStartNoteText("Ada", "Planning");
  FinishActivityNoteText(text, "Planning", "1");
  EXPECT_EQ(text.find(subject), text.rfind(subject));

  std::string full(kActivityNoteLimit, 'x');
  EXPECT_FALSE(FinishActivityNoteText(full, "Planning", "0:08:00"));
  EXPECT_EQ(full.size(), kActivityNoteLimit) << "a full note stays as stored";

  // Five characters of room are too few for the subject line, yet the text is still below the
  // limit, so the duration goes in and the answer is true.
  std::string nearlyFull(kActivityNoteLimit - 5, 'x');
  EXPECT_TRUE(FinishActivityNoteText(nearlyFull, "Planning", "0:08:00"));
  EXPECT_EQ(nearlyFull.find(subject), std::string::npos) << "the subject would reach the limit";
}

}  // namespace
