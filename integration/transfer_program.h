#pragma once
// Commands 10407 and 10408 start Voxtrel, the separate transfer program in the
// program folder, once it is there and recent enough (5.0.0.820, as its
// "--version" answers); 10408 first makes it forget the import type it used last.

#include "platform/ui/window_handle.h"

#include <string>

inline constexpr int kStartTransferProgramCommand = 10407;
inline constexpr int kStartTransferProgramAnewCommand = 10408;

void LaunchTransferProgram(HWND frame, int command);

// Whether a version text ("5.0.0.820": major, minor, build, revision) is at least
// 5.0.0.820; no version is none.
bool TransferProgramVersionFits(const std::string& version);
