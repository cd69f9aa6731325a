#pragma once
// The users an appointment is shared with. There is no shared record: every user
// holds a copy of his own in the appointments file, and the copies of one
// appointment carry the same non-zero share group and the same date and start.
// AppointmentUserList holds the users that get or hold a copy of the appointment
// being worked on; the operations below make it current and give the caller's
// current item list back.

#include <cstdint>
#include <string>
#include <vector>

// One user of the list.
struct AppointmentUser {
    std::string userId;
    int16_t response = 0;  // the answer of that user's copy
    bool notify = false;   // the copy is to be written as an answer request
};

// The list's users in order; empty when the list cannot be made current.
std::vector<AppointmentUser> AppointmentUsers();
// Appends a user: 0, or 1 when the list could not be made current.
int AppendAppointmentUser(const AppointmentUser& user);
// 0, or 1 when the list could not be made current.
int ClearAppointmentUserList();
// 1 when the list holds the user (also when it cannot be made current), else 0.
int IsInAppointmentUserList(const char* userId);

// At least one user was selected in the appointment screen's users list at OK.
bool UsersSelected();
void SetUsersSelected(bool selected);

// How many users hold a copy of the appointment shown in the screen.
void SetCopyHolderCount(int count);
int GetCopyHolderCount();
