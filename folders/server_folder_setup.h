#pragma once
// A new folder on a database server: the details the user gives are checked,
// the server is asked whether it lets the role in, and only then are the
// password (in libpq's password file, which the folder's session reads) and the
// connection file written. The folder's tables are made afterwards by opening
// it, as any new folder's are.

#include <string>

#include "platform/recordmanager/record_manager.h"

// The TLS modes offered, the safest first. libpq's "prefer" and "allow" are not
// among them: either falls back to a connection in the clear without a word.
inline constexpr const char* kServerTlsModes[] = {"verify-full", "verify-ca", "require", "disable"};

// The port libpq takes when none is given.
inline constexpr const char* kServerDefaultPort = "5432";

// Whether `host` names this computer: a loopback name or address, or a socket
// directory.
bool IsThisComputer(const std::string& host);

// 0 when the details (UTF-8) can make a folder, else the number of the message
// that says what is wrong: a missing server, database, schema or user, a port
// that is no port, a value the connection file cannot hold, a TLS mode not
// offered, no TLS to another computer, a password with a line break.
int ServerFolderRefusal(const RecordManagerServer& server, const std::string& password);

// Logs in to the server with the details and the password (none: the password
// file's, or the server's own rules): empty when it let the role in, else why.
// *passwordWanted: whether the login took the password.
std::string TryServerFolder(const RecordManagerServer& server, const std::string& password,
                            bool* passwordWanted);

// libpq's password file: the environment's PGPASSFILE, else ~/.pgpass.
std::string PasswordFilePath();

// Keeps the password for the server's host, port, database and role in the
// password file, readable by its owner only: that line replaced, or added where
// no earlier line answers for the same login. False with why.
bool KeepServerPassword(const RecordManagerServer& server, const std::string& password, std::string* why);

// Writes what a server folder needs on this computer, once the server let the
// role in: the password when the login took it, then the connection file in
// `directory` (a path of the file system), which must not hold one yet. False
// with why; the connection file is then not there.
bool WriteServerFolder(const std::string& directory, const RecordManagerServer& server,
                       const std::string& password, bool passwordWanted, std::string* why);

// The password of the server folder that holds the data file `path`, which its
// server refused (`problem`, why): asked of the user (dialog 702) until the
// server takes one, which is then kept in the password file (when the login
// took it) → 1; 0 when the user cancelled or nobody can be asked. The folders'
// seam of the data layer (AskServerPassword).
int AskServerPasswordAgain(const char* path, const char* problem);

// All of it, in order: the refusals (the message's number in *refusal), the
// login (why it failed in *why), then WriteServerFolder. Nothing is written
// unless the details pass and the server let the role in.
bool MakeServerFolderFiles(const std::string& directory, const RecordManagerServer& server,
                           const std::string& password, int* refusal, std::string* why);
