#pragma once
// Date and time entry fields: field callbacks of dialog run-time screens (bound to
// the DateFieldData and TimeFieldData blocks of core/date_time.h) and the date field
// procedure of plain dialogs. Page Up and Page Down step a date field by months
// (with Ctrl by years), Up and Down by days; Insert, Alt+Down and a double click
// drop the calendar down.

#include "core/fields/date_text.h"
#include "platform/ui/dialog_runtime.h"

// 1 when the key was a stepping key (the field then shows the stepped date, or
// stays as it was when its text is no date), else 0.
int StepDateFieldByKey(HWND field, int virtualKey);
int StepScreenDateFieldByKey(int virtualKey, PVSCREEN screen, int fieldId, DateFieldData* data);

LRESULT DateFieldCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DateFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TimeFieldCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TimeDropDownFieldCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam);
