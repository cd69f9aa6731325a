/*
 * Finds the folders to work in, from key-and-path lines of configuration files, from a command
 * line and from two registry values, and sets the main window's caption. ReadConfigLine cuts a
 * file into lines, ScanConfigFile splits each into key and path for a callback, and the two
 * readers built on it check the directory before storing it. Stored configuration paths end in a
 * separator, while a command-line folder longer than three characters loses its last one. A
 * rejected configuration line leaves the caller's buffer as it was.
 */
#include "data/config_file.h"

#include <strings.h>

#include <QFileInfo>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>

#include "core/checked_format.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "data/data_seams.h"
#include "data/file_table.h"
#include "data/record_heads.h"

namespace {

constexpr char kCtrlZ = 26;

// Since a space separates too, a path holding one is cut there: "KEY=/a b" yields "/a".
bool IsSeparator(char c) { return c == ' ' || c == '=' || c == ';' || c == '\t'; }

bool EndsWithSeparator(const std::string& path) {
  return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

// Where a configuration line's path leads: 0 a directory, 33239 nothing there,
// 33240 something that is not a directory.
int CheckDirectory(const char* path) {
  QFileInfo info(NativePath(path));
  if (!info.exists()) return 33239;
  return info.isDir() ? 0 : 33240;
}

// Calls `line` for each line with a key and a path (key upper-cased, path as
// written); stops when it returns false.
void ScanConfigFile(const char* directory, const char* fileName,
                    const std::function<bool(const char* key, const char* path, int number)>& line) {
  char name[kFilePathSize];
  JoinFolderPath(name, directory, fileName);
  // Binary mode matters: ReadConfigLine computes seek offsets from byte counts, which text-mode
  // translation could upset.
  QByteArray native = NativePath(name).toLocal8Bit();
  std::FILE* file = std::fopen(native.constData(), "rb");
  if (!file) return;
  char buffer[kFilePathSize];
  int number = 0;
  while (ReadConfigLine(buffer, sizeof buffer, file)) {
    // Counts blank and incomplete lines too, so the number in a message matches the file as long
    // as every line fits the buffer.
    ++number;
    char* p = buffer;
    for (char* c = p; *c; ++c)
      if (*c == '\n' || *c == '\r') *c = ' ';
    while (*p && IsSeparator(*p)) ++p;
    char* key = p;
    while (*p && !IsSeparator(*p)) ++p;
    // The guard keeps p on the terminator when the key ends the line; the path is then empty and
    // the line is skipped.
    if (*p) *p++ = 0;
    while (*p && IsSeparator(*p)) ++p;
    char* path = p;
    while (*p && !IsSeparator(*p)) ++p;
    *p = 0;
    if (!key[0] || !path[0]) continue;
    // Only the key is case-blind: directory names are not, here.
    for (char* c = key; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    if (!line(key, path, number)) break;
  }
  std::fclose(file);
}

}  // namespace

// Reads a block, cuts it after the first line end and seeks back to the byte that follows. A line
// longer than size - 1 bytes comes back in pieces over several calls.
char* ReadConfigLine(char* buffer, int size, std::FILE* file) {
  if (size < 2) return nullptr;
  long start = std::ftell(file);
  size_t n = std::fread(buffer, 1, static_cast<size_t>(size - 1), file);
  buffer[n] = 0;
  for (size_t i = 0; i < n; ++i) {
    if (buffer[i] == kCtrlZ) {
      buffer[i] = 0;
      // Stays on the Ctrl-Z rather than after it, so the next call meets it at once and returns
      // null: nothing behind it is ever read.
      std::fseek(file, start + static_cast<long>(i), SEEK_SET);
      break;
    }
    if (buffer[i] == '\n') {
      // CR LF and LF alone both end a line; it comes back as one LF.
      size_t end = (i > 0 && buffer[i - 1] == '\r') ? i - 1 : i;
      // For "AB\r\n" i is 3 and end is 2: the buffer becomes "AB\n" and the next read starts at
      // start + 4.
      buffer[end] = '\n';
      buffer[end + 1] = 0;
      std::fseek(file, start + static_cast<long>(i + 1), SEEK_SET);
      break;
    }
  }
  return buffer[0] ? buffer : nullptr;
}

// The keys table must end with an entry whose key is null, and each target must hold kFilePathSize
// bytes. When a key occurs twice, the later valid line wins.
void ReadConfigFile(const char* directory, const char* fileName, const ConfigKey* keys) {
  ScanConfigFile(directory, fileName, [&](const char* key, const char* path, int number) {
    int problem = CheckDirectory(path);
    if (problem) {
      ShowMessage(problem, 3, number, fileName, path);
      return true;
    }
    std::string target = path;
    if (!EndsWithSeparator(target)) target += '/';
    for (const ConfigKey* k = keys; k->key; ++k) {
      if (strcasecmp(k->key, key) == 0)
        std::snprintf(k->target, kFilePathSize, "%s", target.c_str());
    }
    return true;
  });
}

// The directory is both input, where the file is looked for, and output. The first KVZU line
// settles it, even if its path is rejected.
void ReadUsersDirectory(char* directory) {
  std::string folder = directory;
  ScanConfigFile(folder.c_str(), kConfigFileName,
                 [&](const char* key, const char* path, int number) {
                   if (std::strcmp(key, "KVZU") != 0) return true;
                   int problem = CheckDirectory(path);
                   if (problem) {
                     ShowMessage(problem, 3, number, kConfigFileName, path);
                     return false;
                   }
                   std::string target = path;
                   if (!EndsWithSeparator(target)) target += '/';
                   std::snprintf(directory, kFilePathSize, "%s", target.c_str());
                   return false;
                 });
}

void SaveDefaultDirectory(const char* path, const char* name) {
  WriteRegistryString(kUserScope, "StartUp", "DefDirPath", path ? path : "");
  WriteRegistryString(kUserScope, "StartUp", "DefDirName", name ? name : "");
}

// Either pointer may be null to skip that value.
void ReadDefaultDirectory(char* path, char* name, int pathSize, int nameSize) {
  if (path && pathSize > 0) ReadRegistryString(kUserScope, "StartUp", "DefDirPath", "", path, pathSize - 1);
  if (name && nameSize > 0) ReadRegistryString(kUserScope, "StartUp", "DefDirName", "", name, nameSize - 1);
}

void SetMainWindowTitle(const char* folderName) {
  std::string caption = folderName && folderName[0]
                            ? FormatText(std::string(GetText(404)), folderName)
                            : std::string(GetText(405));
  SendMainWindowTitle(caption.c_str());
}

// Returns 0 only when CreateDirectoryPath fails, with the folder still filled in. A return of 1
// with an empty folder means there is none to open; the action, if wanted, may then be 1 to 3.
int ParseFolderArgument(char* folder, const char* commandLine, int* action) {
  folder[0] = 0;
  if (action) *action = 0;
  char argument[kFilePathSize];
  std::snprintf(argument, sizeof argument, "%s", commandLine ? commandLine : "");
  char* text = argument;
  while (*text == ' ') ++text;
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = 0;
  // Needs two characters, so that a lone quote is not taken as both the opening and the closing
  // one.
  if (n >= 2 && text[0] == '"' && text[n - 1] == '"') {
    text[n - 1] = 0;
    ++text;
  }

  char drive[kMaxPathLength], directory[kMaxPathLength], name[kMaxPathLength],
      extension[kMaxPathLength];
  SplitPath(text, drive, directory, name, extension);
  if (CollateCompare(extension, ".CRV") == 0) {
    CopyTextField(folder, kFilePathSize, (std::string(drive) + directory).c_str());
  } else if (CollateCompare(extension, ".MDE") == 0) {
    if (action) *action = 1;
  } else if (CollateCompare(extension, ".MEL") == 0) {
    if (action) *action = 2;
  } else if (CollateCompare(extension, ".MTI") == 0) {
    if (action) *action = 3;
  } else if (text[0] == '/' && (text[1] == 'P' || text[1] == 'p') && text[2] == ':') {
    std::snprintf(folder, kFilePathSize, "%s", text + 3);
  }
  if (!folder[0]) return 1;

  size_t length = std::strlen(folder);
  // Keeps the separator of a root such as "C:\", three characters long; "C:\DATA\" becomes
  // "C:\DATA".
  if (length > 3 && (folder[length - 1] == '\\' || folder[length - 1] == '/'))
    folder[length - 1] = 0;
  if (CreateDirectoryPath(folder, false) != 0) return 0;
  if (CheckFolderConversion(folder)) folder[0] = 0;
  return 1;
}
