/*
 * Holds the calendar state, one object made on first use.
 */
#include "calendar/calendar_state.h"

#include "data/record_heads.h"

CalendarState& Calendar() {
    static CalendarState state;
    return state;
}

void ShowOwnCalendar() { CopyTextField(Calendar().userId, kOwnerFieldSize, CurrentUserId); }
