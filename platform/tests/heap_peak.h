// The most a piece of code adds to the heap while it runs, watched through the
// address sanitizer's allocator (tests that measure it skip without one).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocator interface (its header is not installed).
extern "C" {
size_t __sanitizer_get_current_allocated_bytes();
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
}
#endif

namespace heap_peak {

inline constexpr bool kWatched =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

#if defined(__SANITIZE_ADDRESS__)
inline std::atomic<bool> watching{false};
inline std::atomic<size_t> peak{0};
inline void WatchAllocation(const volatile void*, size_t) {
  if (!watching) return;
  const size_t now = __sanitizer_get_current_allocated_bytes();
  size_t seen = peak;
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
}
inline void WatchFree(const volatile void*) {}
#endif

// The most the heap held above where it stood when `run` began, while it ran; 0
// without the address sanitizer.
inline size_t GrowthDuring(const std::function<void()>& run) {
#if defined(__SANITIZE_ADDRESS__)
  static const bool hooked = __sanitizer_install_malloc_and_free_hooks(&WatchAllocation, &WatchFree) != 0;
  if (!hooked) return 0;
  const size_t before = __sanitizer_get_current_allocated_bytes();
  peak = before;
  watching = true;
  run();
  watching = false;
  return peak - before;
#else
  run();
  return 0;
#endif
}

}  // namespace heap_peak
