#pragma once
// What the list appearance settings need of the windows above this library: the
// list window's properties, the Calendar's own appearance (its views without a
// list window), and the open data windows. The framework library fills these at
// start-up (its Install...Seams); until then every call does nothing and answers 0,
// so settings are neither applied nor read back.
//
// Property values are numbers, except property 0 (the font face), whose value is
// the address of a zero-terminated Windows-1252 text.

#include "platform/ui/window_handle.h"

#include <cstdint>
#include <functional>

struct ListAppearanceSeams {
    // SetListWindowProperty / GetListWindowProperty: 1 done, 0 refused.
    std::function<int(HWND list, int property, int defaults, std::intptr_t value, int redraw)> setListProperty;
    std::function<int(HWND list, int property, std::intptr_t* value)> getListProperty;
    // SetCalendarAppearance / GetCalendarAppearance.
    std::function<int(int property, int defaults, std::intptr_t value, int redraw)> setCalendarAppearance;
    std::function<int(int property, std::intptr_t* value)> getCalendarAppearance;
    // The Calendar window's current view kind; 0 when no Calendar window is open.
    std::function<int()> calendarView;
    // The list window of the open data window of a window kind (0 to 11); none
    // when that window is not open or shows no list.
    std::function<HWND(int windowKind)> listWindowOfKind;
    std::function<void()> repaintCalendar;
};

void SetListAppearanceSeams(ListAppearanceSeams seams);
const ListAppearanceSeams& GetListAppearanceSeams();
