#pragma once
// The in/out board: for every user of the open folder, whether the user is in, out
// or busy right now and why: a status set by hand with a remark, a non-work day,
// or the appointment of the user's calendar that covers the present moment. The
// present moment is the clock of core/date_time.h (SetClockSource).
//
// The board reads the users file (data file 9) and the appointments file (data
// file 7) of the open folder; both are opened and closed here.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/date_time.h"
#include "platform/ui/window_handle.h"

enum PegBoardStatus : int32_t {
  kBoardUnknown = 0,
  kBoardIn = 1,
  kBoardOut = 2,
  kBoardBusy = 3,
  kBoardNoRsvp = 4,
};

#pragma pack(push, 1)
struct PegBoardRow {
  int32_t status;            // 0: PegBoardStatus
  char userId[12];           // 4
  int32_t fromAppointment;   // 16: 1 when the current user may look at the appointment
  int32_t position;          // 20: the appointment's record position in file 7
  int32_t bitmapIndex;       // 24: the appointment's list bitmap, 0 for none
  char remark[150];          // 28
  char firstName[110];       // 178: display names of the appointment's entry
  char secondName[110];      // 288
};
#pragma pack(pop)
static_assert(sizeof(PegBoardRow) == 398);
static_assert(offsetof(PegBoardRow, remark) == 28);
static_assert(offsetof(PegBoardRow, secondName) == 288);

// What the board needs of the calendar, which fills these in at start-up. Until
// then no day is a non-work day, no entry has display names and appointments
// cannot be opened from the board.
struct BoardCalendarSeams {
  bool (*isNonWorkDay)(const CalendarDate& date) = nullptr;
  // The entry's two display names (110 bytes each).
  void (*entryDisplayNames)(const char* entryId, uint16_t contactNumber, char* first, char* second) = nullptr;
  // The appointment dialog for the record (changes in place); IDOK when changed.
  int (*runAppointmentDialog)(HWND parent, const char* owner, void* appointment) = nullptr;
};
void SetBoardCalendarSeams(const BoardCalendarSeams& seams);
const BoardCalendarSeams& GetBoardCalendarSeams();

// The row of the user whose record is in UserRecordBuffer.
void BuildPegBoardRow(PegBoardRow* row);
// The calendar part of BuildPegBoardRow: file 7 must be open.
void CheckCalendarForRow(PegBoardRow* row);
// 1 when an appointment of the user covers the moment (it is then in
// AppointmentBuffer, with its position in *position), else 0. File 7 must be open.
int FindCurrentAppointment(const CalendarDate& date, const ClockTime& time, const char* userId,
                           int32_t* position);
// 1 when the current user may see the details of the appointment in
// AppointmentBuffer, owned by the user in UserRecordBuffer.
int MayShowAppointmentDetails();
// Every user of the folder, in key order.
std::vector<PegBoardRow> FillPegBoard();

// 0 and the user's manual status and remark; 4 when the user no longer exists;
// another record-manager status otherwise. The record stays locked after 0.
int LoadUserStatus(const char* userId, int* status, char* remark);
// Writes the manual status (0 follow the calendar, 1 In, 2 Out) and the remark
// (kept for In and Out only) of a user read by LoadUserStatus, and releases it.
int SaveUserStatus(const char* userId, int status, const char* remark);

// The current user may open or change the appointment behind a row only when the
// appointment passes the access test for that user; 0 otherwise.
int MayOpenBoardAppointment(const void* appointment);

// The board (dialog 466) and the user status dialog (467).
void RunPegBoardDialog(HWND parent);
// 0 after OK, -1 after Cancel, else LoadUserStatus's failure (4: the user is gone).
int RunUserStatusDialog(HWND parent, const char* userId);
