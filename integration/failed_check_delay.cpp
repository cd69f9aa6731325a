/*
 * Blocks the caller after a failed password check for a time worked out from a count per user and
 * folder pair, with case folded in both.
 */
#include "integration/failed_check_delay.h"

#include <QThread>

#include <algorithm>
#include <cctype>

namespace {

// User ids and folder paths are compared without letter case, as the login does.
std::string Folded(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::chrono::milliseconds FailedCheckDelay::Failed(const std::string& user, const std::string& folder) {
  int& count = failures_[{Folded(user), Folded(folder)}];
  std::chrono::milliseconds delay = kFirst;
  // Earlier failures of 0, 1 and 5 give 500, 1000 and 16000 ms; stopping at the cap also keeps a
  // high count from overflowing the doubling.
  for (int i = 0; i < count && delay < kCap; ++i) delay *= 2;
  delay = std::min(delay, kCap);
  ++count;
  if (wait_)
    wait_(delay);
  else
    QThread::msleep(static_cast<unsigned long>(delay.count()));
  return delay;
}

void FailedCheckDelay::Succeeded(const std::string& user, const std::string& folder) {
  failures_.erase({Folded(user), Folded(folder)});
}

FailedCheckDelay& FailedChecks() {
  static FailedCheckDelay delay;
  return delay;
}
