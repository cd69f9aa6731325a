#pragma once
// The running time of a call or an activity: started, paused, resumed and
// restarted, counted in ElapsedSeconds, pauses left out.

#include <cstdint>
#include <string>

#include "telephony/elapsed_clock.h"

class CallClock {
 public:
  void Start();    // from now, no pauses
  void Restart() { Start(); }
  void Stop();     // not running any more
  void Pause();    // no effect unless running and not paused
  void Resume();   // the pause is added to the paused total
  bool Running() const { return start_ != 0; }
  bool Paused() const { return paused_; }
  // Seconds run so far, less the pauses (the running one too); 0 when stopped.
  std::int64_t Elapsed() const;

 private:
  std::int64_t start_ = 0;
  std::int64_t pausedTotal_ = 0;
  std::int64_t pauseStart_ = 0;
  bool paused_ = false;
};

// The running time as a caption: the hours form (text hoursText) when there are
// hours, else the minutes form (text minutesText), each with the locale's time
// separator between the parts.
std::string ClockCaption(std::int64_t seconds, int hoursText, int minutesText);
// The duration as text 646 writes it: hours, minutes and seconds.
std::string DurationText(std::int64_t seconds);
