#pragma once
// The logged-in user's record read from the users file at the moment of a
// command: an administrator may have changed the rights since the login.

#include "data/user_file_record.h"

// 0 with *out filled, else the data file's status.
int ReadLoggedInUserRecord(UserFileRecord* out);

// Rights word n (1 to 6) of a user record.
int16_t UserRightsWord(const UserFileRecord& user, int n);
