#include "tasks/task_dialog.h"

namespace {
bool skipConflictChecks = false;
}  // namespace

void SetSkipConflictChecks(bool skip) { skipConflictChecks = skip; }
bool SkipConflictChecks() { return skipConflictChecks; }

// The screen is not built yet: every caller sees a screen that could not be made.
int RunTaskDialog(HWND, int, bool, bool, bool) { return kTaskDialogNotCreated; }

int CheckTaskConflicts(int, bool, const CalendarDate&, const ClockTime&, const ClockTime&, const char*, bool,
                       bool) {
  return 0;
}

int AskFollowUpChoice(HWND, bool) { return 0; }

int AskScheduleFollowUpTask(HWND, HWND, HWND, bool, bool, uint32_t, bool*) { return 0; }

void AddTaskForEntry(HWND, const char*, uint16_t) {}

int SaveTaskFromScreen(const TaskCommandArguments&) { return kTaskCommandBadDate; }
