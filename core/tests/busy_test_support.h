#pragma once
// Presses a busy window's Cancel from inside the work it watches, as a user
// would between two steps: no test waits on the window.

#include "core/busy_windows.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class BusyCancelPress {
 public:
  // `when` sees the four lines of the busy window at each step of the work (each
  // time the work lets the waiting messages run); the first time it answers
  // true, Cancel is pressed.
  explicit BusyCancelPress(std::function<bool(const std::vector<std::string>& lines)> when)
      : state_(std::make_shared<State>()) {
    state_->when = std::move(when);
    Queue(state_);
  }
  // A look that is still queued must not press the Cancel of a later window.
  ~BusyCancelPress() { state_->done = true; }
  BusyCancelPress(const BusyCancelPress&) = delete;
  BusyCancelPress& operator=(const BusyCancelPress&) = delete;

  // The first line of every busy window seen, in order.
  const std::vector<std::string>& Titles() const { return state_->titles; }
  bool Pressed() const { return state_->pressed; }

 private:
  // Steps looked at under a window before giving up: a work that never meets
  // `when` ends all the same.
  static constexpr int kSteps = 1000;
  struct State {
    std::function<bool(const std::vector<std::string>&)> when;
    std::vector<std::string> titles;
    HWND seen = HWND();
    int steps = 0;
    bool pressed = false;
    bool done = false;
  };
  // Qt runs a call queued from a queued call at the next pass over the queue:
  // one look per step of the work.
  static void Queue(std::shared_ptr<State> state) {
    QTimer::singleShot(0, [state] {
      if (state->done) return;
      if (const HWND busy = GetBusyWindow()) {
        std::vector<std::string> lines;
        for (int field = 102; field <= 105; ++field) lines.push_back(GetDlgItemText(busy, field));
        if (busy != state->seen) state->titles.push_back(lines[0]);
        state->seen = busy;
        if (state->when(lines)) {
          state->pressed = state->done = true;
          SendCommand(busy, IDCANCEL, BN_CLICKED, GetDlgItem(busy, IDCANCEL));
          return;
        }
        if (++state->steps >= kSteps) return;
      }
      Queue(state);
    });
  }
  std::shared_ptr<State> state_;
};
