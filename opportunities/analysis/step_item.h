#pragma once
// One item of a step (screen 313): an activity, whose settings live in its
// assignment and, once the step started, in its Hotlist task; or another task of
// the step. Files: those of OpenStepSummaryFiles.

#include <cstdint>
#include <string>

#include "core/date_time.h"
#include "data/opportunity_records.h"
#include "platform/ui/window_handle.h"

inline constexpr int kStepItemScreen = 313;

// What the screen edits.
struct StepItemValues {
    std::string text, code;
    int32_t member = 0;  // 0, -1 and -2: the leader
    int32_t role = 0;
    int32_t stamp = 0;   // the role contact, 0 none
    double value = 0;
    int16_t icon = 0;
    bool done = false;
    bool alarm = false;
    uint32_t lead = 0;   // minutes
    CalendarDate date{};
    ClockTime time{};
};

// The item's values as stored: its task, else its assignment, else the activity.
// `otherTask` for a task without an activity. False when nothing can be read.
bool LoadStepItemValues(const OpportunityRecord& opportunity, int32_t step, int32_t activity, bool otherTask,
                        StepItemValues* values);
// Stores the values: nothing when they equal the stored ones (0), 1 when
// written, -1 when refused (no right, read-only, a member change by anybody but
// the leader or MASTER) or a write failed. A value change moves the step's value
// and Opportunity_Cost by the difference; an activity of a step without record
// gets the record (3337) and an assignment (3676) but no task; a task follows
// the assignment.
int SaveStepItem(OpportunityRecord* opportunity, int32_t step, int32_t activity, bool otherTask, bool readOnly,
                 const StepItemValues& values);

// Screen 313: 1 when OK stored something, else 0; -1 when it could not be made.
int RunStepItemDialog(HWND owner, int32_t step, int32_t activity, bool otherTask, bool readOnly);
