#pragma once
// The gate of the periodic alarm check. Every modal box, busy window and progress
// dialog saves it, clears it while it is up and puts the saved value back, so that
// the main timer never starts an alarm check inside one of them.

extern bool AlarmCheckEnabled;

// Clears the gate for the lifetime of the object and puts the old value back.
class AlarmCheckHold {
 public:
  AlarmCheckHold() : saved_(AlarmCheckEnabled) { AlarmCheckEnabled = false; }
  ~AlarmCheckHold() { AlarmCheckEnabled = saved_; }
  AlarmCheckHold(const AlarmCheckHold&) = delete;
  AlarmCheckHold& operator=(const AlarmCheckHold&) = delete;

 private:
  bool saved_;
};
