#pragma once
// Who has a folder open. While a user works in a folder, the session keeps a small
// mark file in it, locked for as long as the session lasts; the lock goes with the
// process however it ends, so a mark whose lock nobody holds is a leftover and is
// removed by the next reader. The data files' own locks say whether anybody has a
// table open; the marks say who.

#include <string>
#include <vector>

// The session's mark in the folder for the user (any earlier mark of this session
// is released first). Nothing happens where the folder cannot be written.
void MarkFolderInUse(const std::string& folder, const char* userId);
void ReleaseFolderMark();
// The users of the other live sessions that marked the folder, in name order, each
// once.
std::vector<std::string> OtherFolderUsers(const std::string& folder);
