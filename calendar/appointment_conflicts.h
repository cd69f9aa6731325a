#pragma once
// Before an appointment is stored, moved or copied into a calendar, that user's
// appointments of the day are searched for one that overlaps it, and a non-work
// day of that user is named; the user accepts each warning or cancels. Every
// check leaves the appointments file's current record as it found it.
//
// Overlap: an appointment from S2 to E2 collides with the checked S1 to E1 when
// S1 equals S2, or S2 <= S1 < E2, or S1 <= S2 < E1; so an interval of no length
// collides only with one that starts with it or runs across it.

#include <cstdint>
#include <string>
#include <vector>

#include "core/date_time.h"

// 0 go on, 1 cancelled. `kind` 1 an appointment, 0 a task (the questions
// differ). `shareGroup`: the checked appointment's group (0 private). `self` 1
// passes over the checked appointment's own record (the file's current record)
// and its copies. `force` checks even while conflict checks are switched off.
int CheckAppointmentConflicts(int kind, int16_t shareGroup, const CalendarDate& date, const ClockTime& start,
                              const ClockTime& end, const char* userId, int self, int force);
// 0 at once while checks are switched off; otherwise the appointment check and,
// when that lets it go on, the task check.
int CheckAppointmentAndTaskConflicts(const CalendarDate& date, const ClockTime& start, const ClockTime& end,
                                     const char* userId, int kind, int16_t shareGroup, int self, int force);
// The check for every user of AppointmentUserList; the first non-zero result.
int CheckConflictsForListUsers(const CalendarDate& date, const ClockTime& start, const ClockTime& end,
                               int16_t shareGroup);

// What the appointment screen's OK hands to its checks.
struct AppointmentDialogCheck {
    CalendarDate date{};
    ClockTime start{};
    ClockTime end{};
    std::string calendarUser;               // whose calendar the screen edits
    bool stored = false;                    // the appointment is in the file
    std::int32_t storedPosition = 0;        // where; 0: the file's current record
    int16_t shareGroupAtOpening = 0;
    std::vector<std::string> selectedUsers; // list 122's selection, in list order
};
// Choice 1: the calendar's user only; 2: and every selected user, in order,
// until one cancels. 0 go on, 1 cancelled.
int CheckAppointmentDialogConflicts(const AppointmentDialogCheck& check, int choice);
int CheckUserConflictsForDialog(const AppointmentDialogCheck& check, const char* userId);

// Before an appointment is dragged or moved to another day or time (the month
// and week views): the copy question when other users hold copies, the list of
// copy holders and the checks at the new place. *shareGroup in: the
// appointment's group; out: the group the moved or copied appointment keeps.
// 0 go on (AppointmentUserList then holds the holders whose copies follow), 1
// cancelled.
int PrepareMovedSharedAppointment(const CalendarDate& oldDate, const ClockTime& oldStart, const CalendarDate& newDate,
                                  const ClockTime& newStart, const ClockTime& newEnd, const char* userId,
                                  int16_t* shareGroup);

// Whether the occurrence in AppointmentBuffer may be written into its owner's
// calendar: 1 write, 0 skip this occurrence, -1 stop. `share`: it is a copy for
// a user of the list. `isNew` 0: it replaces stored occurrences, which do not
// count against it.
int CheckUserFreeTime(int share, int isNew);
