#pragma once
// The transfers the Journal, the income and expense register and the calendar
// windows start: the transfer driver's callbacks that copy journal notes,
// register accounts with their month, and appointments into another folder, and
// the date range screen 164 the calendar views ask first.

#include <array>
#include <cstdint>
#include <vector>

#include "core/date_time.h"
#include "platform/ui/window_handle.h"

class FolderCommand;

// What the windows hand the driver.
struct JournalTransferRequest {
  std::vector<int32_t> positions;  // the marked journal notes in file 6
};
struct RegisterTransferRequest {
  struct Account {
    int kind;
    char code[16];
  };
  std::vector<Account> accounts;  // every account row of the window
  int year = 0;                   // the register's shown month
  int month = 0;
};
struct AppointmentRangeRequest {
  CalendarDate from{}, to{};
  char userId[12] = {};
};
struct AppointmentListRequest {
  std::vector<int32_t> positions;  // marked list rows
};
struct AppointmentWeekRequest {
  std::vector<std::array<int32_t, 7>> rows;  // one position per day, 0 for none
};

// The driver's validate callbacks: 1 when the path is the open folder.
int IsCurrentFolderJournal(const char* path);
int IsCurrentFolderIncomeExpense(const char* path);
int IsCurrentFolderAppointments(const char* path);

// The driver's transfer callbacks; each returns -1 and says how many records went
// in a box (messages 1370 and 1371, or 1379 for appointments).
int TransferJournalEntries(const FolderCommand* command, HWND parent, int temporary, const char* destination,
                           void* arguments);
int TransferIncomeExpense(const FolderCommand* command, HWND parent, int temporary, const char* destination,
                          void* arguments);
int TransferAppointmentRange(const FolderCommand* command, HWND parent, int temporary, const char* destination,
                             void* arguments);
int TransferListedAppointments(const FolderCommand* command, HWND parent, int temporary, const char* destination,
                               void* arguments);
int TransferWeekAppointments(const FolderCommand* command, HWND parent, int temporary, const char* destination,
                             void* arguments);

// Screen 164: the range of a calendar transfer, both dates starting at `date`. 1
// with the range chosen (the from date not after the to date), else 0.
int RunAppointmentRangeDialog(HWND owner, CalendarDate date, CalendarDate* from, CalendarDate* to);

// The transfer events of the windows, each starting the transfer driver: the
// Journal's marked notes, the register's accounts of the shown month, the daily
// list's marked appointments, the weekly list's marked rows, and a range of days
// asked (screen 164) from a month view's shown date.
void OnJournalTransferEvent(HWND list);
void OnRegisterTransferEvent(HWND list);
void OnDayListTransferEvent(HWND list);
void OnWeekListTransferEvent(HWND list);
void OnMonthRangeTransfer(HWND owner);
// Hands them to the calendar windows.
void InstallCalendarTransfers();

// The counts of the last window transfer, for the window's own message and tests.
struct WindowTransferCounts {
  int transferred = 0;
  int failed = 0;
  int updated = 0;
};
const WindowTransferCounts& LastWindowTransfer();
