/*
 * Counts the seconds of a call or activity from marks taken off ElapsedSeconds and writes such
 * counts as text. Nothing ticks here: Start, Pause and Resume move marks, and Elapsed works the
 * time out when asked. Both text functions split the seconds and put the locale's separator
 * between the parts.
 */
#include "telephony/call_clock.h"

#include "core/checked_format.h"
#include "core/locale_settings.h"
#include "core/text_store.h"

namespace {

constexpr int kDurationText = 646;

std::string TimeSeparator() {
  char separator[kTimeSeparatorSize + 1] = {};
  GetTimeSeparator(separator);
  // An empty locale setting falls back to a colon.
  return separator[0] ? separator : ":";
}

}  // namespace

void CallClock::Start() {
  // A start mark of 0 means stopped to Running().
  start_ = ElapsedSeconds(0);
  pausedTotal_ = 0;
  pauseStart_ = 0;
  paused_ = false;
}

void CallClock::Stop() { *this = CallClock{}; }

void CallClock::Pause() {
  if (!Running() || paused_) return;
  paused_ = true;
  pauseStart_ = ElapsedSeconds(0);
}

void CallClock::Resume() {
  if (!paused_) return;
  pausedTotal_ += ElapsedSeconds(pauseStart_);
  paused_ = false;
  pauseStart_ = 0;
}

std::int64_t CallClock::Elapsed() const {
  if (!Running()) return 0;
  std::int64_t seconds = ElapsedSeconds(start_) - pausedTotal_;
  // The pause still running is not in pausedTotal_ yet. Started at 100 and paused at 130, the
  // clock reads 70 - 0 - 40 = 30 at 170 and stays there.
  if (paused_) seconds -= ElapsedSeconds(pauseStart_);
  return seconds < 0 ? 0 : seconds;
}

std::string ClockCaption(std::int64_t seconds, int hoursText, int minutesText) {
  const SplitTime t = SplitSeconds(seconds);
  const std::string separator = TimeSeparator();
  if (t.hours != 0)
    return FormatText(GetText(hoursText), static_cast<unsigned>(t.hours), separator.c_str(),
                         static_cast<unsigned>(t.minutes), separator.c_str(), static_cast<unsigned>(t.seconds));
  return FormatText(GetText(minutesText), static_cast<unsigned>(t.minutes), separator.c_str(),
                       static_cast<unsigned>(t.seconds));
}

std::string DurationText(std::int64_t seconds) {
  const SplitTime t = SplitSeconds(seconds);
  const std::string separator = TimeSeparator();
  return FormatText(GetText(kDurationText), static_cast<unsigned>(t.hours), separator.c_str(),
                       static_cast<unsigned>(t.minutes), separator.c_str(), static_cast<unsigned>(t.seconds));
}
