#pragma once
// The clocks of the phone dialer, the caller-ID window and the activity timer.
// A start value of 0 stands for a clock that does not run; any running clock has
// a nonzero start value. The seconds come from a monotonic clock, so a change to
// or from summer time, a change of the system time and runs across midnight or
// longer than a day are all timed right.

#include <cstdint>
#include <functional>

// Seconds since `start`; ElapsedSeconds(0) gives a start value (never 0).
std::int64_t ElapsedSeconds(std::int64_t start);

struct SplitTime {
  std::int64_t hours;
  int minutes;
  int seconds;
};
SplitTime SplitSeconds(std::int64_t seconds);

// Tests put a time source of their own in place (seconds on any monotonic scale);
// null restores the steady clock.
void SetElapsedClockSource(std::function<std::int64_t()> source);
