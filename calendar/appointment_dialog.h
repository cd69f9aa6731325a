#pragma once
// The appointment screen (template 215), which every window that adds or edits an
// appointment opens on AppointmentBuffer. It does not write the appointments
// file: on OK the caller inserts or updates the record.

#include <cstdint>

#include "core/date_time.h"
#include "platform/ui/window_handle.h"

// The series a recurring appointment is to be written as; kind -1: none.
struct RecurrencePattern {
    int16_t kind = -1;
    int16_t choice1 = 0;
    int16_t choice2 = 0;
    int16_t weekdaysOnly = 0;
    int16_t avoidWeekend = 0;
    CalendarDate firstDate{};
    CalendarDate lastDate{};
};

// 1 OK, 0 cancelled or the screen could not be made. Entry types 2, 16 and 10024
// start unlinked, every other type linked to the current entry.
int RunAppointmentDialog(HWND owner, int restricted, int stored, int entryType, RecurrencePattern* pattern,
                         const char* userId, int noNotes, int fixedLink);
