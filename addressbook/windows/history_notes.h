#pragma once
// The notes the program writes by itself: a history note (type 5) on the entry
// an activity concerns, on the user's own notes, or both, as the user's history
// settings ask; and the lines about changed values, appointments and tasks that
// are added to the notes of a running call or timed activity.

#include <cstdint>
#include <functional>
#include <string>

#include "core/date_time.h"

// History kinds: 2 appointment, 3 task, 4 opportunity step, 5 every saved
// appointment, 6 every saved task, 7 a started program or link.
enum HistoryKind : int {
    kHistoryAppointment = 2,
    kHistoryTask = 3,
    kHistoryOpportunity = 4,
    kHistoryAppointmentSaved = 5,
    kHistoryTaskSaved = 6,
    kHistoryProgram = 7,
};

// The user's two history settings (0 none, 1 the entry's notes, 2 the user's
// own notes, 3 both): `which` 0 governs kinds 2, 3, 4 and 7, 1 kinds 5 and 6.
// The preferences keep them; until they say, both are the word the users file
// gives every new user for its history (1).
void SetHistorySettingSource(std::function<int(int which)> source);
int HistorySetting(int which);

// An appointment's recurrence as far as the calendar's records keep it: the
// pattern (0 daily, 1 weekly, 2 monthly, 3 monthly by weekday, 4 yearly), its
// interval and the dates it runs between (year × 65,536 + month × 256 + day).
struct Recurrence {
    int pattern = 0;
    int interval = 1;
    int nestedPattern = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

void AddHistoryNote(int kind, const char* subject, const char* entryId, std::uint16_t contact, const char* prefix,
                    const CalendarDate& date, const ClockTime& time, int recurrenceFlag, const Recurrence* recurrence);
// Appends the description of a recurrence to a note text.
void DescribeRecurrence(std::string& text, const Recurrence& recurrence);

// The phone dialer's notes field, filled by the telephony library: its text and
// the way to put a new one; empty while no dialer is open.
struct DialerNotes {
    std::function<bool(std::string* text)> read;
    std::function<void(const std::string& text)> write;
};
void SetDialerNotes(DialerNotes notes);
bool IsDialerNotesInstalled();
// The notes the activity timer collects for its running activity (positions in
// the notes file, 0 when none), filled by the timer.
void SetTimerNotePositions(std::function<void(std::uint32_t* first, std::uint32_t* second)> positions);
bool IsTimerNotePositionsInstalled();

// Activity kinds: 1 a user-defined value changed, 2 an appointment, 3 a task.
enum ActivityKind : int { kActivityFieldValue = 1, kActivityAppointment = 2, kActivityTask = 3 };
// 0 when there is nowhere to append, else the result of the last append.
int AppendActivityToOpenNotes(int kind, const char* entryId, std::uint16_t contact, const CalendarDate& date,
                              const ClockTime& time, const char* text);
// Appends a labelled line to the stored note at `position` while the note stays
// below its greatest length. 0 when appended.
int AppendToStoredNote(int labelText, const char* text, std::uint32_t position);
int AppendToDialerNotes(int labelText, const char* text);
