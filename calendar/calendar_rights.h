#pragma once
// Whose calendar the logged-in user may work on. Every user works on his own;
// another user's calendar is open to him as that user's calendar setting says
// (2 every user, 1 only MASTER, otherwise nobody). The user combo of the Calendar
// window lists by the same rule, and every operation that adds, changes,
// completes or deletes an appointment of another user's calendar asks it again,
// however it was reached.

// The calendar-list scope of a user's own record: 2 every user, 1 MASTER.
inline constexpr int kCalendarScopeEveryone = 2;
inline constexpr int kCalendarScopeMaster = 1;

// Whether a user with that scope is listed for the logged-in user.
bool ScopeLetsCurrentUserChoose(const char* userId, int scope);

// Whether the logged-in user may work on userId's calendar: his own always;
// another's when that user's record can be read and its scope allows it.
bool MayWorkOnCalendarOf(const char* userId);

// MayWorkOnCalendarOf for an operation about to change userId's calendar: a
// refusal sounds the refused-action event and says whose calendar it is. True
// when the operation may go on.
bool RefuseUnlessMayWorkOnCalendarOf(const char* userId);
