#pragma once
// Gives the libraries below the calendar its appointment screen: the in/out
// board opens the appointment behind a user's row, the Hotlist its appointment
// rows, the task screen checks a task against the appointments of its day, and
// the alarm check offers answer requests and appointment alarms. The shell calls this at start-up.

void InstallAppointmentSeams();
