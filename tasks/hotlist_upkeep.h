#pragma once
// Keeps the open Hotlist in step with tasks and appointments that other windows
// write, without rebuilding it: single rows are added, rebuilt or removed. Every
// operation borrows the Hotlist's list (the caller's current item list is saved
// and restored around it: a failed save reports 32772 and answers 0, a failed
// restore reports 32773). While no Hotlist is open they change nothing and answer
// -1.

#include <cstdint>

#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

// Modes of UpdateHotlistTask and UpdateHotlistAppointment.
inline constexpr int kHotlistRowRebuild = 1;
inline constexpr int kHotlistRowAdd = 2;     // tasks only; for appointments a remove
inline constexpr int kHotlistRowRemove = 3;
inline constexpr int kHotlistRowIsListed = 4;  // tasks only: 1 listed, -1 not

// Keeps the Hotlist row of the task in TaskBuffer (record position `position` of
// the task file) in step: 2 adds a row (callers add only uncompleted tasks), 4 asks
// whether the task is listed (1) or not (-1) and changes nothing, 1 rebuilds the
// row, 3 (or any other mode) removes it. -1 when done or nothing to do.
int UpdateHotlistTask(int mode, std::int32_t position);
// After a new task was stored (TaskBuffer, at `position`): the open Hotlist lists
// it when a build of its range would have, the current user's own task dated in
// the range (or an uncompleted one before it while the range takes overdue tasks)
// whose text passes the filter. -1.
int AddNewTaskToHotlist(std::int32_t position);
// The same for the appointment in AppointmentBuffer: 1 rebuilds its row, any other
// mode removes it.
int UpdateHotlistAppointment(int mode, std::int32_t position);
// After an Address Book entry changed: the rows of the entry (the given row's
// entry id, else `entryId`) read their company and phone lines again; with a row
// given, a row of the same contact takes the row's new name. -1.
int RefreshHotlistEntryItems(const ItemNode* entryRow, const char* entryId);
// After an entry was deleted: its rows leave the list, all of them when
// contactNumber is 0, else those of that contact. -1.
int RemoveHotlistEntryItems(const char* entryId, std::uint16_t contactNumber);

// The two-phase marks of the shared-appointment writers, on the current list
// (the caller made the Hotlist's current): every row of the position takes the
// state; applying rebuilds rows of state 1 from their appointment and removes
// rows of state 2 (the current row moves on).
void SetHotlistItemState(int state, std::int32_t position);
void ApplyHotlistItemStates(ItemNode** current);

// Command 33378: the current row's entry becomes the Address Book's current
// entry when the user may see it. 1 when shown.
int ViewHotlistItemInAddressBook();

// Commands 10235 and 10236 (and any other that asks for a task for the current
// entry): the Hotlist comes up, opened through the main frame when it is not open,
// and starts a new task for the current entry, with preset text 2299 or 2300.
int SendCommandToHotlist(HWND frame, unsigned command);

// The preset task text that SendCommandToHotlist leaves for the next task screen:
// the screen takes it (and so clears it); 0 when none.
int TakePresetTaskText();
void SetPresetTaskText(int textNumber);
