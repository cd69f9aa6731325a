#pragma once
// The users of the open folder (records of kind 2 of the users file) in key
// order, for the calendar's folder-wide scans: sharing an appointment, the
// choice of the shown calendar. The walk ends with the logged-in user's record
// back in the shared settings buffer.

#include <string>
#include <vector>

// Every user's id; empty when the users file cannot be opened.
std::vector<std::string> FolderUserIds();
// The same without `userId` (compared as user ids are).
std::vector<std::string> OtherFolderUserIds(const char* userId);
