/*
 * Keeps three replaceable callbacks in one program-wide record, so that the core can ask for
 * windows and release record locks without linking to the code that does it; with an empty
 * callback a getter returns a null window.
 */
#include "core/main_frame_seams.h"

#include <utility>

namespace {

struct Seams {
  std::function<HWND()> main_frame;
  std::function<HWND()> frame_tool_window;
  std::function<void(int)> unlock;
};

Seams& TheSeams() {
  // Built on first use, so a source set during another file's static initialisation finds it
  // ready.
  static Seams seams;
  return seams;
}

}  // namespace

void SetMainFrameWindowSource(std::function<HWND()> source) {
  TheSeams().main_frame = std::move(source);
}

HWND GetMainFrameWindow() { return TheSeams().main_frame ? TheSeams().main_frame() : HWND(); }

void SetFrameToolWindowSource(std::function<HWND()> source) {
  TheSeams().frame_tool_window = std::move(source);
}

HWND GetFrameToolWindow() {
  return TheSeams().frame_tool_window ? TheSeams().frame_tool_window() : HWND();
}

void SetRecordUnlockSeam(std::function<void(int data_file)> unlock) {
  TheSeams().unlock = std::move(unlock);
}

void UnlockAllRecordsOfFile(int data_file) {
  if (TheSeams().unlock) TheSeams().unlock(data_file);
}

bool IsMainFrameWindowSourceInstalled() { return bool(TheSeams().main_frame); }
bool IsRecordUnlockSeamInstalled() { return bool(TheSeams().unlock); }
