#pragma once
// Two dialogs that show every kind of field at work, for trying the fields by
// keyboard and mouse and for the tests: a plain dialog with a field manager
// (dialog 21600: a five-character code, a protected reference, a city with a
// lookup list and automatic capitals, an amount, a count, a phone number, a date
// and a check box) and a screen (dialog 21601: an amount, an integer count, a
// mandatory date with its calendar and a time). No menu of the program opens them.

#include "core/date_time.h"
#include "core/fields/field_manager.h"
#include "core/fields/number_fields.h"
#include "platform/ui/dialog_runtime.h"

#include <cstdint>

inline constexpr int kPlainSamplerDialog = 21600;
inline constexpr int kScreenSamplerDialog = 21601;

struct FieldSamplerValues {
  char code[8] = "";
  char reference[16] = "R-100";
  char city[32] = "";
  double amount = 0;
  double count = 1;
  char phone[24] = "";
  CalendarDate date{0, 0, 0};
};

// The plain dialog, modeless (its manager attached); null when it cannot be made.
// The values live as long as the dialog.
HWND CreatePlainFieldSampler(HWND owner, FieldSamplerValues* values);
INT_PTR PlainFieldSamplerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Ends the plain dialog and frees its manager.
void DestroyPlainFieldSampler(HWND dialog);

struct ScreenSamplerValues {
  double amount = 0;
  std::int32_t count = 1;
  CalendarDate date{0, 0, 0};
  ClockTime time{9, 30, 0};
  NumberFieldData amountData{};
  IntegerFieldData countData{};
  DateFieldData dateData{};
  TimeFieldData timeData{};
};

// The screen, loaded with its fields bound and its callbacks set; 0 on failure.
PVSCREEN LoadScreenFieldSampler(HWND owner, ScreenSamplerValues* values);
