/*
 * Checks the details of a folder kept on a database server, tries the connection, and then writes
 * the folder's connection file and, when needed, the user's libpq password file. The checks answer
 * with a text number, the later steps with a message in `why`, so a caller has two kinds of
 * failure to show. For a new folder the order is check, try, write: the try tells whether the
 * server wanted a password, and only then is one stored. Asking again for the password of an
 * existing folder uses the same try and the same storing, but leaves the connection file alone.
 */
#include "folders/server_folder_setup.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLineEdit>
#include <QString>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/checked_format.h"
#include "core/text_store.h"
#include "core/file_paths.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kNoServerText = 33873;
constexpr int kBadPortText = 33874;
constexpr int kMissingDetailsText = 33875;
constexpr int kUnwritableDetailsText = 33876;
constexpr int kUnknownTlsText = 33877;
constexpr int kNoTlsText = 33878;
constexpr int kPasswordLineText = 33879;
constexpr int kPasswordFileText = 33883;
constexpr int kConnectionFileText = 33884;
constexpr int kConnectionFileThereText = 33885;


// The password file holds one login per line, so a password with a line break would be cut in two
// there.
bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

std::string ProgramText(const std::string& path) { return QStringToAnsi(QString::fromLocal8Bit(path.c_str())); }

// A message with a path and the system's reason, for why.
std::string Failure(int text, const std::string& path, int error) {
  return FormatText(GetText(text), ProgramText(path).c_str(), std::strerror(error));
}

// A field of a password file line: ':' and '\' escaped, as libpq reads them.
std::string PasswordField(const std::string& value) {
  // A value `a:b\c` becomes `a\:b\\c`, so its colon is not taken for the end of the field.
  std::string field;
  for (char c : value) {
    if (c == ':' || c == '\\') field += '\\';
    field += c;
  }
  return field;
}

// The first four fields of a password file line (host, port, database, user),
// still escaped; false for a comment or a line with fewer fields.
bool LoginFields(const std::string& line, std::vector<std::string>* fields) {
  // Escapes stay in the fields so that they compare directly with what PasswordField makes. A
  // field counts only once its closing colon is met: `h:5432:d:u:pw` gives four fields and leaves
  // `pw` unread, while `h:5432:d:u` gives three and is refused.
  fields->clear();
  if (line.empty() || line[0] == '#') return false;
  std::string field;
  for (size_t i = 0; i < line.size() && fields->size() < 4; ++i) {
    // The escaped character is taken along with its backslash, so an escaped colon never reaches
    // the branch that ends a field.
    if (line[i] == '\\' && i + 1 < line.size()) {
      field += line[i];
      field += line[++i];
    } else if (line[i] == ':') {
      fields->push_back(field);
      field.clear();
    } else {
      field += line[i];
    }
  }
  return fields->size() == 4;
}

// Writes the whole text to the file, to the disk, and closes it; the first
// errno (`error` when already set: then only the close).
int WriteWhole(int fd, const std::string& text, int error) {
  size_t written = 0;
  // A write may take only part of the text, so the loop goes on from `written`; an interrupted
  // call is simply repeated.
  while (error == 0 && written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno != EINTR) error = errno;
    if (n > 0) written += static_cast<size_t>(n);
  }
  if (error == 0 && fsync(fd) != 0) error = errno;
  // The descriptor is closed even after a failure, but an error from closing does not replace an
  // earlier one.
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

// Writes `text` over `path` in one step (a new file renamed over it), readable
// by its owner only. errno on failure.
int ReplaceOwnerOnly(const std::string& path, const std::string& text) {
  std::string target = path;
  // A password file that is a link stays one: the file it names is replaced.
  if (char* real = realpath(path.c_str(), nullptr)) {
    // When the file does not exist yet, realpath gives null and `target` stays the path as given.
    target = real;
    std::free(real);
  }
  // The temporary file lies beside the target because rename works only within one file system.
  // Until the rename the old file is untouched, so a failed write loses no stored logins.
  std::string temporary = target + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return errno;
  int error = fchmod(fd, 0600) == 0 ? 0 : errno;
  error = WriteWhole(fd, text, error);
  if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) unlink(temporary.c_str());
  return error;
}

}  // namespace

bool IsThisComputer(const std::string& host) { return RecordManagerIsThisComputer(host); }

// Gives the text number of the first problem found, or 0. An empty port is accepted, since the
// default port stands in for it when the password is stored.
int ServerFolderRefusal(const RecordManagerServer& server, const std::string& password) {
  if (server.server.empty()) return kNoServerText;
  if (!server.port.empty()) {
    // At most five digits and nothing else keeps signs and spaces out and strtol within range;
    // `70000` passes here and is refused by the range check below.
    if (server.port.size() > 5 || server.port.find_first_not_of("0123456789") != std::string::npos)
      return kBadPortText;
    const long port = std::strtol(server.port.c_str(), nullptr, 10);
    if (port < 1 || port > 65535) return kBadPortText;
  }
  if (server.database.empty() || server.schema.empty() || server.role.empty()) return kMissingDetailsText;
  if (RecordManagerServerText(server).empty()) return kUnwritableDetailsText;
  bool offered = false;
  for (const char* mode : kServerTlsModes) offered = offered || server.sslmode == mode;
  if (!offered) return kUnknownTlsText;
  // Without TLS the password and every record cross the network in the clear.
  if (RecordManagerServerInTheClear(server)) return kNoTlsText;
  if (HasLineBreak(password)) return kPasswordLineText;
  return 0;
}

std::string TryServerFolder(const RecordManagerServer& server, const std::string& password,
                            bool* passwordWanted) {
  // An empty answer means the connection worked; otherwise it is the reason, turned from UTF-8
  // into the program's code page for display.
  const std::string problem = RecordManagerTryServer(server, password, passwordWanted);
  return QStringToAnsi(QString::fromUtf8(problem.c_str()));
}

std::string PasswordFilePath() {
  // The same order as libpq: the environment variable first, then the home directory. An empty
  // variable counts as not set.
  if (const char* given = std::getenv("PGPASSFILE"); given && *given) return given;
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* account = getpwuid(getuid());
    home = account ? account->pw_dir : "";
  }
  return std::string(home) + "/.pgpass";
}

bool KeepServerPassword(const RecordManagerServer& server, const std::string& password, std::string* why) {
  const std::string path = PasswordFilePath();
  std::string old;
  const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing password file is no failure: `old` stays empty and the file is made with one line.
  if (in < 0 && errno != ENOENT) {
    *why = Failure(kPasswordFileText, path, errno);
    return false;
  }
  if (in >= 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(in, buffer, sizeof buffer)) > 0) old.append(buffer, static_cast<size_t>(n));
    // The read's errno is taken before close, which could change it.
    const int error = n < 0 ? errno : 0;
    close(in);
    if (error != 0) {
      *why = Failure(kPasswordFileText, path, error);
      return false;
    }
  }
  // Escaped in the same way as the file's own fields, and with the port spelled out even when the
  // user left it empty.
  const std::vector<std::string> login = {PasswordField(server.server),
                                          PasswordField(server.port.empty() ? kServerDefaultPort : server.port),
                                          PasswordField(server.database), PasswordField(server.role)};
  const std::string ours = login[0] + ":" + login[1] + ":" + login[2] + ":" + login[3] + ":" +
                           PasswordField(password);
  // libpq takes the first line that answers for a login, "*" answering for
  // any value: the line goes where the first such line was (that line's own
  // place when it is ours), and other lines for exactly this login go.
  std::string text;
  bool placed = false;
  size_t at = 0;
  std::vector<std::string> fields;
  while (at < old.size()) {
    size_t end = old.find('\n', at);
    if (end == std::string::npos) end = old.size();
    std::string line = old.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // `answers` means that libpq would use this line for the login, wildcards included; `exact`
    // means that it names this very login. Comments and short lines are neither, so they are kept.
    bool answers = false;
    bool exact = false;
    if (LoginFields(line, &fields)) {
      answers = exact = true;
      for (size_t i = 0; i < 4; ++i) {
        answers = answers && (fields[i] == "*" || fields[i] == login[i]);
        exact = exact && fields[i] == login[i];
      }
    }
    // With `*:*:*:*:x` before an exact line for this login, the new line goes in above the
    // wildcard, the wildcard stays for other logins, and the old exact line is dropped. Placed
    // after the wildcard, the new password would never be used.
    if (answers && !placed) {
      text += ours + "\n";
      placed = true;
    }
    if (!exact) text += line + "\n";
  }
  if (!placed) text += ours + "\n";
  if (const int error = ReplaceOwnerOnly(path, text); error != 0) {
    *why = Failure(kPasswordFileText, path, error);
    return false;
  }
  return true;
}

bool WriteServerFolder(const std::string& directory, const RecordManagerServer& server,
                       const std::string& password, bool passwordWanted, std::string* why) {
  const std::string path = directory + "/" + kRecordManagerServerFile;
  struct stat info {};
  // lstat does not follow links, so even a link that leads nowhere counts as a file already there.
  if (lstat(path.c_str(), &info) == 0) {
    *why = FormatText(GetText(kConnectionFileThereText), ProgramText(path).c_str());
    return false;
  }
  // Made before the password is stored, so details that cannot be written leave the password file
  // unchanged.
  const std::string text = RecordManagerServerText(server);
  if (text.empty()) {
    *why = GetText(kUnwritableDetailsText);
    return false;
  }
  if (passwordWanted && !password.empty() && !KeepServerPassword(server, password, why)) return false;
  // O_EXCL makes the open fail if the file has appeared since the check above, instead of
  // overwriting it.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    *why = Failure(kConnectionFileText, path, errno);
    return false;
  }
  if (const int error = WriteWhole(fd, text, 0); error != 0) {
    // A half-written connection file is removed; left behind, it would also make the next attempt
    // stop at the check for an existing file.
    unlink(path.c_str());
    *why = Failure(kConnectionFileText, path, error);
    return false;
  }
  return true;
}

namespace {

constexpr int kServerPasswordDialog = 702;
constexpr int kServerPasswordPrompt = 101;
constexpr int kServerPasswordField = 103;
constexpr int kServerPasswordText = 33887;

}  // namespace

// Answers 1 once a typed password connects and, where the server wanted one, has been stored; 0
// when no question can be asked, the user cancels or the storing fails. A refused password brings
// the dialog back with the new reason in its prompt.
int AskServerPasswordAgain(const char* path, const char* problem) {
  RecordManagerServer server;
  if (!path || BoxesUnattended() || !RecordManagerServerOf(NativePath(path).toLocal8Bit().toStdString(), &server))
    return 0;
  std::string why = problem ? problem : "";
  for (;;) {
    // Declared inside the loop, so each round starts with an empty password.
    std::string password;
    const std::string prompt = FormatText(GetText(kServerPasswordText), why.c_str(),
                                          QStringToAnsi(QString::fromUtf8(server.role)).c_str());
    const INT_PTR answer = DialogBoxParam(
        nullptr, ResourceId(kServerPasswordDialog), HWND(),
        [&](HWND window, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
          if (message == WM_INITDIALOG) {
            SetDlgItemText(window, kServerPasswordPrompt, prompt);
            return 1;
          }
          if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            // Taken as typed (UTF-8), as the new folder's dialog takes it.
            auto* field = qobject_cast<QLineEdit*>(GetDlgItem(window, kServerPasswordField).widget());
            if (LOWORD(wParam) == IDOK && field) password = field->text().toStdString();
            // Emptied on OK and on Cancel alike, after the text has been copied out.
            if (field) field->clear();
            EndDialog(window, LOWORD(wParam));
            return 1;
          }
          return 0;
        },
        0);
    if (answer != IDOK) return 0;
    const std::string& typed = password;
    // Checked before the try, because such a password could connect and still not fit the password
    // file.
    if (HasLineBreak(typed)) {
      why = GetText(kPasswordLineText);
      continue;
    }
    bool wanted = false;
    why = TryServerFolder(server, typed, &wanted);
    if (!why.empty()) continue;
    std::string failure;
    if (wanted && !typed.empty() && !KeepServerPassword(server, typed, &failure)) {
      ShowErrorBox("", failure, 2);
      return 0;
    }
    return 1;
  }
}

// On false exactly one of the two answers tells why: `refusal` is not 0 when the details were
// turned down before any connection, otherwise `why` holds the message.
bool MakeServerFolderFiles(const std::string& directory, const RecordManagerServer& server,
                           const std::string& password, int* refusal, std::string* why) {
  why->clear();
  *refusal = ServerFolderRefusal(server, password);
  if (*refusal != 0) return false;
  bool passwordWanted = false;
  *why = TryServerFolder(server, password, &passwordWanted);
  if (!why->empty()) return false;
  return WriteServerFolder(directory, server, password, passwordWanted, why);
}
