#pragma once
// The making of a data file that another process may be making at the same
// moment (two programs opening one new folder): the second maker waits for the
// first, then finds the file made and opens it. On a server the folder's
// advisory lock (1, hashtext(schema)) is held by this process's session; in a
// directory an exclusive lock on a byte of the file's lock file (lock_file.h).

#include <string>

namespace rm {

// Waits until no other process makes the data file `path` (or, on a server,
// any file of its folder), and holds that until EndMaking. Holds nest in this
// process. False when nothing could be held (the server cannot be reached, the
// directory is not there): the making then goes on unguarded.
bool BeginMaking(const std::string& path);
void EndMaking(const std::string& path);

}  // namespace rm
