#pragma once
// A server folder: a folder directory that holds, instead of data files, a small
// connection file (kServerFolderFile) naming a PostgreSQL server and a schema in
// one of its databases; each data file of the folder is a set of tables in that
// schema. The file holds lines "name=value":
//   server    the host name or address (or a socket directory)
//   port      the port (default 5432)
//   database  the database
//   schema    the folder's schema (made on the first create)
//   role      the server role to log in as
//   sslmode   libpq's sslmode (disable, prefer, require, verify-ca, verify-full)
//   sslrootcert  the certificate authority file for verify-ca and verify-full
// Never a password: libpq reads it from the user's password file (~/.pgpass or
// PGPASSFILE) or the server's own trust and certificate rules decide.

#include <string>
#include <vector>

#include "platform/recordmanager/record_manager.h"

namespace rm {

inline constexpr const char* kServerFolderFile = kRecordManagerServerFile;

// Whether the folder directory holds a connection file.
bool IsServerFolder(const std::string& folder);

struct ServerFolder : RecordManagerServer {
  // What tells one connection from another in this process.
  std::string Identity() const;
};

// A data file's place on a server: its folder and its name there.
struct ServerPlace {
  ServerFolder folder;
  std::string name;
};

enum class ServerFolderAnswer { kNotServer, kServer, kUnreadable };

// Whether the data file `path` lies in a server folder (its directory holds the
// connection file), and where. kUnreadable: a connection file that cannot be
// read or lacks the schema or database.
ServerFolderAnswer ServerPlaceOf(const std::string& path, ServerPlace* place);

// Reads a connection file's text (at most a few kilobytes are read); false when
// it names no database or schema, or a schema name too long for the server.
bool ParseServerFolder(const std::string& text, ServerFolder* folder);
std::string ServerFolderText(const ServerFolder& folder);

}  // namespace rm
