/*
 * Defines the shared window handles and blocks the calling thread until a steady-clock deadline,
 * unaffected by clock changes.
 */
#include "core/tool_windows.h"

#include <chrono>
#include <thread>

HWND PhoneDialer;
HWND ActivityTimer;
HWND CallerIdWindow;

void DelayMilliseconds(int n) {
  if (n <= 0) return;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(n);
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_until(until);
  }
}
