/*
 * Starts programs, opens documents and web addresses, and looks up file-type commands in the
 * registry. RunCommandLine splits its text and passes the parts to RunProgram, which calls the
 * installed starter or, without one, QProcess. OpenDocumentFile tries the installed launcher first
 * and falls back on OpenWithShell, where the scheme check decides what reaches the opener. The
 * three replaceable functions are process-wide statics, empty until set, and the choice between
 * them and the default is made at each call.
 */
#include "core/programs.h"

#include "core/collation.h"
#include "core/file_paths.h"
#include "platform/codepage/cp1252.h"
#include "platform/desktop/desktop_open.h"
#include "platform/registry/registry.h"

#include <QProcess>
#include <QRegularExpression>

#include <cstring>

namespace {

ProgramStarter& Starter() {
  static ProgramStarter starter;
  return starter;
}

UrlOpener& Opener() {
  static UrlOpener opener;
  return opener;
}

ProgramLauncher& Launcher() {
  static ProgramLauncher launcher;
  return launcher;
}

StartResult StartDetached(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments) ? StartResult::Started : StartResult::Failed;
}

// Through GIO rather than QDesktopServices, which finds no program on a machine
// without xdg-utils and none at all on the offscreen platform.
bool OpenWithDesktop(const QUrl& address) {
  // A local file goes to the desktop layer as a plain path, any other address in its
  // percent-encoded form.
  const QString target = address.isLocalFile() ? address.toLocalFile() : address.toString(QUrl::FullyEncoded);
  // 32 is the lowest result that counts as started, so this constant serves as the threshold.
  return ShellOpenPath(target.toStdString()) >= kProgramAlreadyRunning;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

constexpr int kMaxRegistryText = 255;
// The classes root merges these keys of the two scopes.
constexpr const char* kClassesKey = "Software\\Classes";

// The default value of a key of the classes tree, user scope first.
bool ReadClassValue(const std::string& path, std::string* value) {
  // A scope is skipped when its key is missing or its default value cannot be read or is not
  // REG_SZ, so the machine's entry can still answer. An empty user text does count as found and
  // ends the search.
  for (HKEY scope : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    HKEY key = nullptr;
    const std::string full = std::string(kClassesKey) + "\\" + path;
    if (RegOpenKeyEx(scope, full.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) continue;
    unsigned char data[kMaxRegistryText + 1] = {};
    std::uint32_t size = sizeof data;
    std::uint32_t type = 0;
    LSTATUS status = RegQueryValueEx(key, nullptr, nullptr, &type, data, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) continue;
    // A stored text that fills the buffer may come without a NUL, so the last byte is forced to
    // one before the bytes are read as a C string.
    data[kMaxRegistryText] = '\0';
    *value = reinterpret_cast<const char*>(data);
    return true;
  }
  return false;
}

bool ReadCommandValue(const std::string& path, char* out) {
  std::string value;
  if (!ReadClassValue(path, &value)) return false;
  // Only the opening quote goes and the closing one stays: "C:\a.exe" "%1" becomes C:\a.exe" "%1".
  if (!value.empty() && value.front() == '"') value.erase(0, 1);
  if (value.size() > kMaxRegistryText) value.resize(kMaxRegistryText);
  std::memcpy(out, value.c_str(), value.size() + 1);
  return true;
}

bool ValidExtension(const char* extension) {
  // A key name must be one path element.
  return extension != nullptr && *extension != '\0' && std::strpbrk(extension, "\\/") == nullptr;
}

bool ClassOfExtension(const char* extension, std::string* class_name) {
  if (!ValidExtension(extension)) return false;
  return ReadClassValue(extension, class_name) && !class_name->empty() &&
         class_name->find('/') == std::string::npos;
}

QStringList ToQStringList(const std::vector<std::string>& arguments) {
  QStringList list;
  for (const std::string& argument : arguments) list << AnsiToQString(argument);
  return list;
}

}  // namespace

ProgramStarter SetProgramStarter(ProgramStarter starter) {
  // The swap leaves the previous function in the parameter, so a caller can keep the result and
  // put it back later.
  std::swap(Starter(), starter);
  return starter;
}

UrlOpener SetUrlOpener(UrlOpener opener) {
  std::swap(Opener(), opener);
  return opener;
}

ProgramLauncher SetProgramLauncher(ProgramLauncher launcher) {
  std::swap(Launcher(), launcher);
  return launcher;
}

int RunProgram(const char* program, const std::vector<std::string>& arguments, int showMode) {
  if (program == nullptr || *program == '\0') return kProgramNotStarted;
  const QString native = NativePath(program);
  const QStringList list = ToQStringList(arguments);
  const StartResult result = Starter() ? Starter()(native, list) : StartDetached(native, list);
  switch (result) {
    case StartResult::Started: return kProgramStarted;
    case StartResult::AlreadyRunning: return kProgramAlreadyRunning;
    default: return kProgramNotStarted;
  }
}

std::vector<std::string> SplitCommandLine(const char* commandLine) {
  std::vector<std::string> parts;
  if (commandLine == nullptr) return parts;
  const char* p = commandLine;
  while (IsBlank(*p)) ++p;
  if (*p == '\0') return parts;

  // The program: quotes group, backslashes are path separators, never escapes.
  std::string program;
  // Quotes may open anywhere in the program part: C:\"My Files"\a.exe gives C:\My Files\a.exe.
  bool quoted = false;
  for (; *p != '\0' && (quoted || !IsBlank(*p)); ++p) {
    if (*p == '"') quoted = !quoted;
    else program.push_back(*p);
  }
  // The part is added even when it is empty, as for a lone pair of quotes; RunCommandLine refuses
  // such a line.
  parts.push_back(program);

  for (;;) {
    while (IsBlank(*p)) ++p;
    if (*p == '\0') break;
    std::string argument;
    quoted = false;
    while (*p != '\0' && (quoted || !IsBlank(*p))) {
      // A run of backslashes is counted first, because its meaning depends on whether a quote
      // follows. Three before a quote give one backslash and a literal quote; two before a letter
      // stay two.
      size_t backslashes = 0;
      while (*p == '\\') {
        ++backslashes;
        ++p;
      }
      if (*p == '"') {
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          argument.push_back('"');
        } else if (quoted && p[1] == '"') {
          // "" inside quotes is a literal quote.
          argument.push_back('"');
          // Steps over the first quote of the pair; the increment after the branches takes the
          // second. Thus "a""b" gives a"b, while "" on its own opens and closes, and gives an
          // empty argument.
          ++p;
        } else {
          quoted = !quoted;
        }
        ++p;
      } else {
        argument.append(backslashes, '\\');
        // The backslashes may have been the last characters of the argument, so the end is tested
        // again before one more character is taken.
        if (*p != '\0' && (quoted || !IsBlank(*p))) argument.push_back(*p++);
      }
    }
    parts.push_back(argument);
  }
  return parts;
}

int RunCommandLine(const char* commandLine, int showMode) {
  std::vector<std::string> parts = SplitCommandLine(commandLine);
  if (parts.empty() || parts.front().empty()) return kProgramNotStarted;
  // The program is copied out before the erase moves the arguments down over it.
  const std::string program = parts.front();
  parts.erase(parts.begin());
  return RunProgram(program.c_str(), parts, showMode);
}

bool OpenWithShell(const char* fileOrAddress, HWND owner) {
  if (fileOrAddress == nullptr || *fileOrAddress == '\0') return false;
  const QString text = AnsiToQString(fileOrAddress).trimmed();
  // The conditional yields a temporary that the reference keeps alive, so an installed opener is
  // copied and replacing it during the call does not disturb this one.
  const UrlOpener& open = Opener() ? Opener() : UrlOpener(OpenWithDesktop);

  // Two letters or more before the colon: a drive letter is no scheme.
  static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):"));
  const QRegularExpressionMatch match = scheme.match(text);
  // A text with a scheme is settled inside this branch. One outside the list is refused even if a
  // file has that name, as with notes:1.txt.
  if (match.hasMatch()) {
    const QString name = match.captured(1).toLower();
    if (name != QLatin1String("http") && name != QLatin1String("https") &&
        name != QLatin1String("mailto")) {
      return false;
    }
    const QUrl address(text, QUrl::TolerantMode);
    return address.isValid() && open(address);
  }
  if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) {
    const QUrl address(QStringLiteral("http://") + text, QUrl::TolerantMode);
    return address.isValid() && open(address);
  }
  if (!FileExists(fileOrAddress)) return false;
  return open(QUrl::fromLocalFile(NativePath(fileOrAddress)));
}

bool IsWebAddress(const std::string& text) {
  const QByteArray lower = QByteArray::fromStdString(text).trimmed().toLower();
  for (const char* scheme : {"http://", "https://", "mailto:", "www."})
    if (lower.startsWith(scheme) && lower.size() > static_cast<qsizetype>(std::strlen(scheme))) return true;
  return false;
}

bool OpenWebAddress(const char* address, HWND owner) {
  // The prefix check must come first, because OpenWithShell would also open an existing file.
  return address != nullptr && IsWebAddress(address) && OpenWithShell(address, owner);
}

bool OpenDocumentFile(const char* file, const std::vector<std::string>& parameters, HWND owner) {
  if (file == nullptr || *file == '\0') return false;
  // A launcher result below 32 is not final: the file is then tried as an ordinary document.
  if (Launcher() && Launcher()(file, parameters) >= 32) return true;
  return OpenWithShell(file, owner);
}

bool GetFileTypeIcon(const char* extension, char* out) {
  std::string class_name;
  if (!ClassOfExtension(extension, &class_name)) return false;
  return ReadCommandValue(class_name + "\\DefaultIcon", out);
}

bool GetOpenCommandViaClass(const char* extension, char* out) {
  std::string class_name;
  if (!ClassOfExtension(extension, &class_name)) return false;
  return ReadCommandValue(class_name + "\\shell\\open\\command", out);
}

bool GetOpenCommandDirect(const char* extension, char* out) {
  if (!ValidExtension(extension)) return false;
  return ReadCommandValue(std::string(extension) + "\\shell\\open\\command", out);
}

bool FindProgramForFile(const char* file, char* command) {
  if (file == nullptr || *file == '\0') return false;
  char extension[kMaxPathLength];
  SplitPath(file, nullptr, nullptr, nullptr, extension);
  if (CollateCompare(extension, ".EXE") == 0) {
    // Cut so that the text and its NUL fit into kMaxPathLength bytes.
    const size_t n = std::min(std::strlen(file), size_t{kMaxPathLength - 1});
    std::memcpy(command, file, n);
    command[n] = '\0';
    return true;
  }
  // The command of the extension's class wins; the one stored directly under the extension is read
  // only when that lookup fails.
  return GetOpenCommandViaClass(extension, command) || GetOpenCommandDirect(extension, command);
}

std::string ExtractProgramPath(const char* commandLine) {
  const std::string text = commandLine != nullptr ? commandLine : "";
  if (text.empty()) return text;
  // Without a blank, find gives npos and substr returns the whole text.
  if (text.front() != '"') return text.substr(0, text.find(' '));
  // A lone quote or an empty pair holds no program and is returned unchanged.
  if (text.size() <= 2) return text;

  // The first quote followed by a blank and another quote closes the program.
  const size_t closing = text.find("\" \"", 1);
  // For "C:\x\y.exe" "%1" the closing quote is at index 11, so the 10 characters from index 1 are
  // the path.
  if (closing != std::string::npos) return text.substr(1, closing - 1);
  if (text.back() == '"') return text.substr(1, text.size() - 2);
  // Handles an unquoted last argument: in "C:\a b.exe" %1 the last blank is at index 12 with a
  // quote before it, so the 10 characters from index 1 are taken.
  const size_t last_blank = text.rfind(' ');
  if (last_blank != std::string::npos && last_blank > 1 && text[last_blank - 1] == '"') {
    return text.substr(1, last_blank - 2);
  }
  return text;
}

bool ProgramPathExists(const char* commandLine) {
  return FileExists(ExtractProgramPath(commandLine).c_str());
}
