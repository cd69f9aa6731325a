#include "core/file_paths.h"

#include "core/error_report.h"
#include "core/text_store.h"
#include "platform/codepage/cp1252.h"
#include "platform/recordmanager/record_manager.h"
#include "platform/ui/message_box.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Messages of the folder operations.
constexpr int kCannotChangeFolderText = 1008;
constexpr int kFolderAccessDeniedText = 4014;
constexpr int kCreateFolderQuestionText = 415;
constexpr int kCannotCreateFolderText = 16;
constexpr int kCannotCreateFolderCaption = 1975;

constexpr int kMaxShortPathLength = 79;

QString& UncRoot() {
  static QString root = QStringLiteral("/mnt");
  return root;
}

std::string& ProgramFolderOverride() {
  static std::string folder;
  return folder;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDriveLetter(const char* path) {
  unsigned char c = static_cast<unsigned char>(path[0]);
  return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':';
}

void CopyCut(char* out, std::string_view text, size_t size = kMaxPathLength) {
  if (out == nullptr) return;
  size_t n = std::min(text.size(), size - 1);
  // An empty part may be a view with no storage at all; memcpy must not see its null.
  if (n != 0) std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Length of the server-and-share part of a UNC path: two separators, the server
// name, a separator and the share name (without the separator that follows).
size_t UncPrefixLength(const char* path) {
  size_t i = 2;
  while (path[i] != '\0' && !IsSeparator(path[i])) ++i;  // server
  if (path[i] == '\0') return i;
  ++i;
  while (path[i] != '\0' && !IsSeparator(path[i])) ++i;  // share
  return i;
}

QString ExecutableFolder() {
  QFileInfo exe(QStringLiteral("/proc/self/exe"));
  return exe.canonicalFilePath().isEmpty() ? QDir::currentPath() : QFileInfo(exe.canonicalFilePath()).absolutePath();
}

bool HasWildcard(const QString& name) {
  return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

}  // namespace

QString NativePath(const char* path) {
  if (path == nullptr) return {};
  if (IsUncPath(path)) {
    QString rest = AnsiToQString(path + 2);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return UncRoot() + QLatin1Char('/') + rest;
  }
  if (HasDriveLetter(path)) path += 2;
  QString native = AnsiToQString(path);
  native.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return native;
}

std::string ProgramPath(const QString& nativePath) { return QStringToAnsi(nativePath); }

void SetUncRoot(const QString& root) {
  UncRoot() = root;
  while (UncRoot().size() > 1 && UncRoot().endsWith(QLatin1Char('/'))) UncRoot().chop(1);
}

std::string GetProgramFolderPath() {
  std::string folder = ProgramFolderOverride();
  if (folder.empty()) folder = ProgramPath(ExecutableFolder());
  if (folder.empty() || !IsSeparator(folder.back())) {
    // The closing separator in the folder's own style.
    const bool backslashes = folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos;
    folder.push_back(backslashes ? '\\' : '/');
  }
  return folder;
}

char* GetProgramFolder(char* out) {
  CopyCut(out, GetProgramFolderPath());
  return out;
}

void SetProgramFolder(const char* folder) {
  ProgramFolderOverride() = folder != nullptr ? folder : "";
}

OwnerOnlyFiles::OwnerOnlyFiles() : before_(::umask(077)) {}

OwnerOnlyFiles::~OwnerOnlyFiles() { ::umask(static_cast<mode_t>(before_)); }

bool FileExists(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  QString native = NativePath(path);
  QFileInfo info(native);
  // A data file of a server folder is a table on the server, not a file here.
  if (!HasWildcard(info.fileName())) return info.exists() || RecordManagerFileExists(path);
  QDir folder = info.dir();
  return !folder
              .entryList(QStringList{info.fileName()},
                         QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
              .isEmpty();
}

bool SetCurrentFolder(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  return QDir::setCurrent(NativePath(path));
}

bool CreateFolder(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  return ::mkdir(QFile::encodeName(NativePath(path)).constData(), 0777) == 0;
}

int ChangeDirectory(const char* path) {
  if (SetCurrentFolder(path)) return 0;
  ShowInfoMessage(kCannotChangeFolderText, path != nullptr ? path : "");
  return 1;
}

int CreateDirectoryPath(const char* path, bool quiet) {
  if (path == nullptr || *path == '\0') return 1;
  // The folders are looked at, never entered: the process's current folder is
  // shared by everything else that runs (relative paths, the record manager).
  QByteArray native = QFile::encodeName(NativePath(path));
  struct stat status;
  const bool found = ::stat(native.constData(), &status) == 0;
  // Denied: the folder, or a folder on the way, cannot be searched.
  const bool denied = found ? S_ISDIR(status.st_mode) && ::access(native.constData(), X_OK) != 0 && errno == EACCES
                            : errno == EACCES;
  if (denied) {
    ShowInfoMessage(kFolderAccessDeniedText, path);
    return 1;
  }
  if (found && S_ISDIR(status.st_mode)) return 0;
  if (!quiet && !AskOkCancel(kCreateFolderQuestionText, 0, path)) return 1;

  // Level by level from the start: "/" (what a drive's root maps to) or the UNC
  // root with server and share is the first level; each level must be a folder
  // already or be made.
  QString whole = QString::fromLocal8Bit(native);
  QString level;
  int start = 0;
  if (IsUncPath(path)) {
    // Server and share together are the first level.
    int server_end = whole.indexOf(QLatin1Char('/'), UncRoot().size() + 1);
    int share_end = server_end < 0 ? -1 : whole.indexOf(QLatin1Char('/'), server_end + 1);
    level = share_end < 0 ? whole : whole.left(share_end);
    start = share_end < 0 ? whole.size() : share_end + 1;
  } else if (whole.startsWith(QLatin1Char('/'))) {
    level = QStringLiteral("/");
    start = 1;
  }
  auto is_folder = [](const QByteArray& name) {
    struct stat level_status;
    return ::stat(name.constData(), &level_status) == 0 && S_ISDIR(level_status.st_mode);
  };
  auto make = [&is_folder](const QString& folder) {
    QByteArray name = QFile::encodeName(folder);
    // A folder made by someone else between the look and the make counts too.
    return is_folder(name) || ::mkdir(name.constData(), 0777) == 0 || (errno == EEXIST && is_folder(name));
  };
  auto fail = [] {
    // Both texts come from one shared buffer: copy the first before reading the second.
    const std::string text = GetText(kCannotCreateFolderText);
    MessageBox(BeginMessageBox(), text, GetText(kCannotCreateFolderCaption), MB_OK | MB_ICONINFORMATION);
    EndMessageBox();
    return 1;
  };
  if (!level.isEmpty() && !make(level)) return fail();
  const QStringList parts = whole.mid(start).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    if (!level.isEmpty() && !level.endsWith(QLatin1Char('/'))) level += QLatin1Char('/');
    level += part;
    if (!make(level)) return fail();
  }
  return 0;
}

void MakeTempFileName(const char* prefix, unsigned unique, char* out) {
  std::string stem;
  for (int i = 0; prefix != nullptr && i < 3 && prefix[i] != '\0'; ++i) stem.push_back(prefix[i]);
  QString folder = QDir::tempPath();
  auto name_for = [&](unsigned number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%X", number & 0xFFFFu);
    return folder + QLatin1Char('/') + AnsiToQString(stem) + QLatin1String(digits) +
           QStringLiteral(".TMP");
  };
  if (unique != 0) {
    CopyCut(out, ProgramPath(name_for(unique)));
    return;
  }
  // A fresh number: try from a random start until a name can be created; the empty
  // file keeps the name taken, as the platform's temporary names do.
  unsigned number = QRandomGenerator::global()->bounded(1u, 0x10000u);
  for (unsigned tries = 0; tries < 0x10000u; ++tries, number = number % 0xFFFFu + 1) {
    QString candidate = name_for(number);
    int fd = ::open(QFile::encodeName(candidate).constData(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    if (fd >= 0) {
      ::close(fd);
      CopyCut(out, ProgramPath(candidate));
      return;
    }
    if (errno != EEXIST) break;
  }
  CopyCut(out, "");
}

int SetFileReadOnly(const char* path, int mode) {
  QByteArray native = QFile::encodeName(NativePath(path));
  struct stat status;
  if (::stat(native.constData(), &status) != 0) return errno;
  mode_t bits = status.st_mode & 07777;
  bits = mode == 2 ? (bits & ~mode_t{0222}) : (bits | S_IWUSR);
  return ::chmod(native.constData(), bits) == 0 ? 0 : errno;
}

bool IsUncPath(const char* path) {
  return path != nullptr && IsSeparator(path[0]) && IsSeparator(path[1]);
}

void SplitPath(const char* path, char* drive, char* folder, char* name, char* extension) {
  std::string_view rest = path != nullptr ? path : "";
  std::string_view drive_part;
  if (IsUncPath(path)) {
    drive_part = rest.substr(0, UncPrefixLength(path));
  } else if (rest.size() >= 2 && HasDriveLetter(path)) {
    drive_part = rest.substr(0, 2);
  }
  rest.remove_prefix(drive_part.size());
  size_t last_separator = rest.find_last_of("\\/");
  std::string_view folder_part =
      last_separator == std::string_view::npos ? std::string_view{} : rest.substr(0, last_separator + 1);
  rest.remove_prefix(folder_part.size());
  size_t dot = rest.find_last_of('.');
  std::string_view name_part = dot == std::string_view::npos ? rest : rest.substr(0, dot);
  std::string_view extension_part = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot);
  CopyCut(drive, drive_part);
  CopyCut(folder, folder_part);
  CopyCut(name, name_part);
  CopyCut(extension, extension_part);
}

void GetFileName(char* path) {
  if (path == nullptr) return;
  char name[kMaxPathLength];
  SplitPath(path, nullptr, nullptr, name, nullptr);
  std::strcpy(path, name);
}

int GetShortAndLongPath(const char* path, char* shortPath, char* longPath) {
  if (path == nullptr || *path == '\0') return ENOENT;
  QByteArray native = QFile::encodeName(NativePath(path));
  struct stat status;
  if (::stat(native.constData(), &status) != 0) return errno;
  // Linux keeps names as they were created and has no short forms: both forms are
  // the path as given, component by component, with its own separators.
  std::string_view whole(path);
  if (whole.size() >= kMaxPathLength) return ENAMETOOLONG;
  CopyCut(longPath, whole);
  if (shortPath != nullptr) {
    // A cut path would name another file; a path too long for the short form is
    // refused instead.
    if (whole.size() > kMaxShortPathLength) {
      shortPath[0] = '\0';
      return ENAMETOOLONG;
    }
    CopyCut(shortPath, whole);
  }
  return 0;
}

bool GetFileVersion(const char* file, uint32_t* high, uint32_t* low) {
  if (high != nullptr) *high = 0;
  if (low != nullptr) *low = 0;
  return false;
}
