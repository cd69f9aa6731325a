#pragma once
// The Sales Step Summary (screen 297) of the current opportunity, which follows
// a strategy: every step with its start, due date and status; a step is started
// from it on a date confirmed on screen 335. The opportunity is the caller's,
// read and locked; closing after the schedule was laid out recomputes its
// probability of close.

#include <cstdint>

#include "core/date_time.h"
#include "platform/ui/window_handle.h"

inline constexpr int kStepSummaryScreen = 297;
inline constexpr int kStartDateScreen = 335;

// 1 for OK or for Cancel after a change, 0 for Cancel, -1 when the screen could
// not be made. *command: the action chosen on a step's details (0 for none).
int RunSalesStepSummary(HWND owner, int32_t* command);
// Screen 335: 1 with the date chosen (not before the strategy's start).
int RunStartDateDialog(HWND owner, const char* stepName, CalendarDate* date);
