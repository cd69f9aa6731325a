#include "calendar/appointment_users.h"

// Stand-ins until the shared-appointment user list is built: the list stays empty.

std::vector<AppointmentUser> AppointmentUsers() { return {}; }
int AppendAppointmentUser(const AppointmentUser&) { return 1; }
int ClearAppointmentUserList() { return 0; }
int IsInAppointmentUserList(const char*) { return 0; }
bool UsersSelected() { return false; }
void SetUsersSelected(bool) {}
void SetCopyHolderCount(int) {}
int GetCopyHolderCount() { return 0; }
