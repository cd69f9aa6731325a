#pragma once
// Password checks that other programs ask for (a folder opened by command, the
// user validation of the automation layer) wait after each failure, twice as long
// as after the one before for the same user on the same folder, up to a cap, so a
// client cannot try passwords at speed. A success forgets that user's failures.

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <utility>

class FailedCheckDelay {
 public:
  using Wait = std::function<void(std::chrono::milliseconds)>;
  static constexpr std::chrono::milliseconds kFirst{500};
  static constexpr std::chrono::milliseconds kCap{16000};

  // Records the failure and waits; answers the wait.
  std::chrono::milliseconds Failed(const std::string& user, const std::string& folder);
  void Succeeded(const std::string& user, const std::string& folder);
  // Tests record the waits instead of sleeping.
  void SetWait(Wait wait) { wait_ = std::move(wait); }
  void Reset() { failures_.clear(); }

 private:
  std::map<std::pair<std::string, std::string>, int> failures_;
  Wait wait_;
};

// The program's one record of failures.
FailedCheckDelay& FailedChecks();
