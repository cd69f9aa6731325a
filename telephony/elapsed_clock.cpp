/*
 * Times a running clock as the difference between two readings of a replaceable seconds source,
 * and splits a duration for display.
 */
#include "telephony/elapsed_clock.h"

#include <chrono>

namespace {

std::int64_t SteadySeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

std::function<std::int64_t()> clockSource = SteadySeconds;

}  // namespace

void SetElapsedClockSource(std::function<std::int64_t()> source) {
  clockSource = source ? std::move(source) : SteadySeconds;
}

std::int64_t ElapsedSeconds(std::int64_t start) {
  // Shifted by one so that no reading is 0, which stands for "not running".
  std::int64_t now = clockSource() + 1;
  if (now <= 0) now = 1;
  return start == 0 ? now : now - start;
}

SplitTime SplitSeconds(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  // 3,725 seconds become 1 hour, 2 minutes and 5 seconds; hours do not wrap at 24.
  return {seconds / 3600, static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60)};
}
