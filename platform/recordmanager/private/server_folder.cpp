/*
 * Turns a folder's connection file into the fields of a ServerFolder and back, and splits a data
 * file's path into that folder and the name within it. ServerPlaceOf looks for the connection file
 * beside the data file, reads it and hands its text to ParseServerFolder, whose result also feeds
 * Identity. Nothing here connects to a server or keeps state between calls, so each call sees the
 * connection file as it is on disk at that moment.
 */
#include "platform/recordmanager/private/server_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace rm {

namespace {

// A connection file is a few lines; anything longer is not one.
constexpr size_t kMostConnectionFileBytes = 4096;
// The server's identifiers hold at most 63 bytes.
constexpr size_t kMostIdentifierBytes = 63;

std::string Trimmed(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::string ServerFolder::Identity() const {
  // Fields cannot hold a newline (the file is read by lines).
  return server + "\n" + port + "\n" + database + "\n" + role + "\n" + sslmode + "\n" +
         sslrootcert + "\n" + schema;
}

// Starts from an empty folder, so nothing of an earlier parse stays, and the fields read so far
// remain set even when the answer is false. Unknown names are skipped; of a name given twice the
// later line wins, even with an empty value.
bool ParseServerFolder(const std::string& text, ServerFolder* folder) {
  *folder = ServerFolder();
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trimmed(text.substr(at, end - at));
    // For a last line without a newline this steps one past the end of the text, which ends the
    // loop.
    at = end + 1;
    if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = Lower(Trimmed(line.substr(0, equals)));
    // Split at the first '=' only, so "role=a=b" gives the value "a=b".
    const std::string value = Trimmed(line.substr(equals + 1));
    if (name == "server" || name == "host") folder->server = value;
    else if (name == "port") folder->port = value;
    else if (name == "database") folder->database = value;
    else if (name == "schema") folder->schema = value;
    else if (name == "role" || name == "user") folder->role = value;
    else if (name == "sslmode") folder->sslmode = value;
    else if (name == "sslrootcert") folder->sslrootcert = value;
  }
  return !folder->database.empty() && !folder->schema.empty() &&
         folder->schema.size() <= kMostIdentifierBytes;
}

std::string ServerFolderText(const ServerFolder& folder) {
  std::string text = "[Server]\n";
  // Empty fields are left out; ParseServerFolder leaves an absent name empty, so they read back
  // the same.
  auto line = [&](const char* name, const std::string& value) {
    if (!value.empty()) text += std::string(name) + "=" + value + "\n";
  };
  line("server", folder.server);
  line("port", folder.port);
  line("database", folder.database);
  line("schema", folder.schema);
  line("role", folder.role);
  line("sslmode", folder.sslmode);
  line("sslrootcert", folder.sslrootcert);
  return text;
}

bool IsServerFolder(const std::string& given) {
  std::string folder = given;
  std::replace(folder.begin(), folder.end(), '\\', '/');
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  struct stat info {};
  return stat((folder + "/" + kServerFolderFile).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

ServerFolderAnswer ServerPlaceOf(const std::string& given, ServerPlace* place) {
  std::string path = given;
  std::replace(path.begin(), path.end(), '\\', '/');
  const size_t slash = path.find_last_of('/');
  // "data/orders" gives "data", "/orders" keeps the root "/", and a bare "orders" lies in the
  // current directory.
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string file = folder + (folder == "/" ? "" : "/") + kServerFolderFile;
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ServerFolderAnswer::kNotServer;
  struct stat info {};
  std::string text;
  bool readable = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (readable) {
    text.resize(kMostConnectionFileBytes);
    const ssize_t n = read(fd, text.data(), text.size());
    readable = n >= 0;
    // Cut to the bytes read, so the buffer's zero filling never reaches the parser.
    text.resize(readable ? static_cast<size_t>(n) : 0);
  }
  close(fd);
  // A path ending in a slash names no data file and is answered here too. The name is set only on
  // success.
  if (!readable || name.empty() || !ParseServerFolder(text, &place->folder)) {
    return ServerFolderAnswer::kUnreadable;
  }
  place->name = name;
  return ServerFolderAnswer::kServer;
}

}  // namespace rm
