#include "calendar/appointment_alarm.h"

// Stand-ins until the appointment alarm screen is built.

int ShowAppointmentAlarm(HWND) { return 0; }
int GoToAlarmEntry(int) { return 0; }
