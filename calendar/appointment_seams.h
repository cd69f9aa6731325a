#pragma once
// Gives the libraries below the calendar its appointment screen: the in/out
// board opens the appointment behind a user's row, the Hotlist its appointment
// rows. The shell calls this at start-up.

void InstallAppointmentSeams();
