#pragma once
// A folder of data files on a network file system is safe only while all its
// users work on one computer; opening one asks first, unless the user's setting
// ("Settings" / "Network Folder Warning" = 0) says the share has one computer.

// True to go on opening the folder at `path`: a server folder, a folder on a
// local disk, the warning turned off, no user to ask, or the user's yes.
bool ConfirmFolderOnNetwork(const char* path);

inline constexpr const char* kNetworkWarningSubKey = "Settings";
inline constexpr const char* kNetworkWarningValue = "Network Folder Warning";
inline constexpr int kNetworkFolderText = 7160;
