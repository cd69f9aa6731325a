// A caller-ID library for the tests and for trying the caller-ID window: it
// reports a call from 604-555-1234 (Bob) when asked, from a thread of its own,
// and answers the dialling entry points with the pulse flag it was given. Built
// twice: whole, and without its event and close entry points.

#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {
using Handle = std::intptr_t;
Handle frame = 0;
using PostFunction = int (*)(std::intptr_t, std::uint32_t, std::uintptr_t, std::intptr_t);
}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t KVCIDINITCRVCIDDLL(Handle, Handle, Handle, Handle mainFrame) {
  frame = mainFrame;
  // For trying the program: FAKE_CALLER_ID_RING_AFTER=<seconds> rings once.
  if (const char* after = std::getenv("FAKE_CALLER_ID_RING_AFTER")) {
    const int seconds = std::atoi(after);
    std::thread([seconds] {
      std::this_thread::sleep_for(std::chrono::seconds(seconds));
      auto post = reinterpret_cast<PostFunction>(dlsym(RTLD_DEFAULT, "CrvPostWindowMessage"));
      if (post) post(frame, 1124, 1, 0);
    }).detach();
  }
  return 0;
}

#ifndef FAKE_CALLER_ID_BARE
__attribute__((visibility("default"))) std::int32_t KVCIDCLOSECRVCIDDLL(Handle, Handle, Handle) { return 0; }

// Every event of the line is a call coming in.
__attribute__((visibility("default"))) std::int32_t KVCIDCALLBACKCRVCIDEVENT(Handle, Handle, Handle, Handle,
                                                                             std::uint32_t, std::uintptr_t,
                                                                             std::intptr_t) {
  return 2;
}
#endif

__attribute__((visibility("default"))) std::int32_t KVCIDGETCRVCIDLINESTATUS(Handle, Handle, Handle, std::int32_t,
                                                                             std::int32_t) {
  return 1;
}

__attribute__((visibility("default"))) std::int32_t KVCIDGETCRVCIDLINECID(Handle, Handle, Handle, std::int32_t,
                                                                          char* buffer, std::int32_t size) {
  // FAKE_CALLER_ID_NUMBER names another caller for trying the program.
  const char* caller = std::getenv("FAKE_CALLER_ID_NUMBER");
  std::snprintf(buffer, static_cast<std::size_t>(size), "%s", caller ? caller : "604-555-1234,Bob");
  return 0;
}

__attribute__((visibility("default"))) std::int32_t KVCIDDIALCRVCIDOUT(Handle, Handle, Handle, std::int32_t,
                                                                       const char*, std::int32_t pulse) {
  return pulse;
}

// Not one of the entry points: rings the line from a thread of the library.
__attribute__((visibility("default"))) void FakeCallerIdRing() {
  std::thread([] {
    auto post = reinterpret_cast<PostFunction>(dlsym(RTLD_DEFAULT, "CrvPostWindowMessage"));
    if (post) post(frame, 1124, 1, 0);
  }).join();
}
}
