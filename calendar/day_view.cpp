// Placeholder of the daily view until it lands: no window.
#include "calendar/day_view.h"

HWND CreateDayView(HWND) { return HWND(); }
void StepDayView(int) {}
void ShowDayTaskPane(int) {}
HWND DayListWindow() { return HWND(); }
int CompareTimeValues(int h1, int m1, int s1, int h2, int m2, int s2) {
    if (h1 != h2) return h1 < h2 ? -1 : 1;
    if (m1 != m2) return m1 < m2 ? -1 : 1;
    if (s1 != s2) return s1 < s2 ? -1 : 1;
    return 0;
}
void StepForwardOneDay(int*, int*, int*) {}
void StepBackOneDay(int*, int*, int*) {}
