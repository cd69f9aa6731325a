#pragma once
// The date and time chooser (template 317): one week, Monday to Sunday, as a
// grid of time slots ("kvzCalChooseTime") on which the slots are marked where
// the users concerned are busy (their appointments, their timed undone tasks,
// their non-work days). The user picks a day and a run of slots, and the choice
// goes back to the screen that opened it: the appointment screen (its users
// list marked too), the task screen (one slot), the answer screen of a shared
// appointment (look only), or nobody (the frame's command, with a users list of
// its own).

#include <cstdint>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "platform/ui/window_handle.h"

inline constexpr int kChooserScreen = 317;
inline constexpr const char* kChooserGridClass = "kvzCalChooseTime";
inline constexpr const char* kChooserHeaderClass = "kvzCalChooseDays";
// Controls of the screen.
inline constexpr int kChooserPreviousWeek = 101;
inline constexpr int kChooserGoToDate = 102;
inline constexpr int kChooserNextWeek = 103;
inline constexpr int kChooserHeader = 104;
inline constexpr int kChooserGrid = 105;
inline constexpr int kChooserDayText = 106;
inline constexpr int kChooserUsersLabel = 121;
inline constexpr int kChooserUsersList = 122;
// A key press while the mouse drags (wParam the key): handled as the key, but
// always extending the selection.
inline constexpr UINT kChooserDragKey = 2034;

// What the caller gives and what it gets back on OK.
struct ChooserRequest {
    CalendarDate date{-1, -1, -1};  // year -1: none given
    ClockTime start{};
    ClockTime end{};
    bool startGiven = false;  // start holds a time
    bool endField = true;     // false: the choice is one slot, no end
    std::string userId;       // whose calendar is marked; empty: the chooser runs on its own
    std::vector<std::string> users;  // further users marked (the caller's selected users)
    std::int32_t skipPosition = 0;   // an appointment left unmarked (0 none)
    bool interactive = true;         // false: the week is shown, nothing is chosen
};

// 1 OK (the request holds the choice), 0 Cancel or when the screen could not be
// made or the data files not opened.
int ChooseDateTime(HWND owner, ChooserRequest* request);

// ---- The arithmetic of the grid --------------------------------------------------

// The slot length the user set (5, 10, 15, 20, 30 or 60 minutes; else 30).
int ChooserSlotMinutes();
// Rows of a day: 24 × 60 / minutes.
inline int ChooserSlotCount(int slotMinutes) { return 24 * 60 / slotMinutes; }
// The row the grid opens scrolled to: 8:00 (5:00 for hour slots), or the given
// start's slot when earlier.
int ChooserInitialFirstRow(int slotMinutes, bool startGiven, const ClockTime& start);
// The Monday on or before the date (a Sunday belongs to the week before).
CalendarDate ChooserWeekStart(const CalendarDate& date);

struct ChooserSelection {
    int column = -1;  // 0 Monday .. 6 Sunday
    int row = -1;     // the anchor slot
    int extent = 0;   // further slots, negative upwards
};

// Writes the selection into the request: the day, the upper slot's start (0:00
// becomes 0:01, as 0:00 means no time) and, unless one slot only, the end after
// the lower slot (24:00 becomes 23:59). False without a column or a row.
bool StoreChooserSelection(const CalendarDate& weekStart, const ChooserSelection& selection, int slotMinutes,
                           ChooserRequest* request);

// Busy marks of one week: slot × 7 + column, 1 busy.
using ChooserMarks = std::vector<int>;

// Marks the week of userId: his appointments from their start slot up to the
// end slot (a zero-length one its start slot), leaving out the one at `skip`,
// completed ones and declined shared copies; his undone tasks with a time (one
// slot); all slots of his non-work days.
void MarkBusyForUser(const char* userId, const CalendarDate& weekStart, std::int32_t skip, int slotMinutes,
                     ChooserMarks* marks);
// The marks of the request's user (with its skip position) or, on its own in a
// folder of one user, the logged-in user's, then of each further user. The
// appointment and task buffers and the files' current records stay as they were.
ChooserMarks ComputeBusyMarks(const ChooserRequest& request, const std::vector<std::string>& users,
                              const CalendarDate& weekStart, int slotMinutes);
