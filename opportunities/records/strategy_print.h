#pragma once
// The printout of a sales strategy from the setup (its Print button): the totals
// and description, the steps in order with their activities, and the factors and
// roles with their weights and standings. The setup's files must be open.

#include <cstdint>
#include <string>

#include "platform/ui/window_handle.h"
#include "printing/list_print_dialogs.h"

// "%.2f " and the unit; a step's duration is raised to a day first. 0 seconds:
// empty for an activity, "0.00 " for a strategy.
enum class DurationUse { kStep, kActivity, kStrategy };
std::string StrategyDurationText(uint32_t seconds, DurationUse use);
// Asks the output (190) and prints the strategy: 0 cancelled, the failed job's
// result, else the copies.
int PrintStrategySetup(HWND owner, int32_t strategy);
// The same with the output chosen.
int PrintStrategySetupTo(HWND owner, int32_t strategy, const ReportOutput& output);
