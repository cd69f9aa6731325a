#pragma once
// Cutting a writer of the program's own files short, as a crash at a chosen point
// of its file replacement would: the writer runs in a child process that ends
// there, so nothing after the cut runs, not even the writer's own clean-up.

#include "platform/files/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

enum class CutOutcome { kStopped, kFinished, kCrashed };

inline CutOutcome RunCutShort(const ReplaceFault& fault, const std::function<void()>& work) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    SetReplaceFaultForTests(&fault);
    work();
    std::fflush(nullptr);
    _exit(0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == kReplacementStoppedStatus) return CutOutcome::kStopped;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return CutOutcome::kFinished;
  return CutOutcome::kCrashed;
}

// Where a replacement of `size` bytes is cut: at its first, a middle and its last
// byte, and before each step that follows the bytes.
inline std::vector<ReplaceFault> CutPoints(uint64_t size, int file = 0) {
  std::vector<ReplaceFault> points;
  for (uint64_t byte : {uint64_t{0}, size / 2, size > 0 ? size - 1 : 0})
    points.push_back({ReplaceStep::kWriting, byte, file, true});
  for (ReplaceStep step : {ReplaceStep::kSyncing, ReplaceStep::kRenaming, ReplaceStep::kSyncingFolder})
    points.push_back({step, 0, file, true});
  return points;
}

// Whether the file is in its place under its name after a cut there: only once the
// rename is done.
inline bool CutAfterRename(const ReplaceFault& fault) { return fault.step == ReplaceStep::kSyncingFolder; }

inline std::string CutName(const ReplaceFault& fault) {
  static const char* const steps[] = {"writing at byte ", "before the sync", "before the rename",
                                      "before the folder's sync"};
  std::string name = "file " + std::to_string(fault.file) + ", " + steps[static_cast<int>(fault.step)];
  if (fault.step == ReplaceStep::kWriting) name += std::to_string(fault.byte);
  return name;
}

// The file's bytes; "(none)" when it cannot be read.
inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "(none)";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How a test cuts a write: by ending a child process at the cut, as a crash would,
// or, for writers that cannot run in a forked child (their work needs a thread of
// this process, as Qt's network access does), by failing the step here as an I/O
// error would.
enum class CutBy { kStoppingAChild, kFailingHere };

// For a writer of one file over an older one: a write cut at any point leaves the
// old bytes whole before the rename and the new ones whole after it. The writer
// writes the same bytes each time it runs.
inline void ExpectEveryCutLeavesAWholeFile(const std::string& path, const std::string& oldBytes,
                                           const std::function<void()>& write,
                                           CutBy by = CutBy::kStoppingAChild) {
  const auto putOld = [&] { std::ofstream(path, std::ios::binary | std::ios::trunc) << oldBytes; };
  putOld();
  write();
  const std::string newBytes = FileBytes(path);
  ASSERT_NE(newBytes, oldBytes) << "the writer wrote nothing new";
  for (ReplaceFault cut : CutPoints(newBytes.size())) {
    SCOPED_TRACE(CutName(cut));
    putOld();
    if (by == CutBy::kStoppingAChild) {
      ASSERT_EQ(RunCutShort(cut, write), CutOutcome::kStopped) << "the write never reached the cut";
    } else {
      cut.stop = false;
      SetReplaceFaultForTests(&cut);
      write();
      SetReplaceFaultForTests(nullptr);
    }
    EXPECT_EQ(FileBytes(path), CutAfterRename(cut) ? newBytes : oldBytes);
  }
}
