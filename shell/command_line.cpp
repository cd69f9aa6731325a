/*
 * Turns the start argument into the two globals CommandLineFolder and CommandLineFileKind.
 * EvaluateCommandLine trims the text, accepts the "/P:" form or a known file extension, makes the
 * path canonical and hands it to ParseFolderArgument, whose action value decides whether the
 * folder or the file's own path is stored. Both globals are cleared first, so an ignored, refused
 * or failed argument leaves them empty. IsAutomationSwitch only tests its text and changes
 * neither.
 */
#include "shell/command_line.h"

#include "core/error_report.h"
#include "core/file_paths.h"
#include "data/config_file.h"
#include "data/file_table.h"
#include "shell/program_state.h"

#include <QDir>
#include <cstring>
#include <strings.h>

namespace {

// One byte of the buffer is kept for the terminating zero.
constexpr int kMaxArgumentLength = kCommandLineFolderSize - 1;

bool HasPrefix(std::string_view text) {
  return text.size() >= 3 && text[0] == '/' && (text[1] == 'P' || text[1] == 'p') && text[2] == ':';
}

// The path must be longer than the extension, so a bare ".CRV" does not match.
bool HasExtension(std::string_view path, const char* extension) {
  const size_t n = std::strlen(extension);
  return path.size() > n && strncasecmp(path.data() + path.size() - n, extension, n) == 0;
}

bool IsFileArgument(std::string_view path) {
  for (const char* extension : {".CRV", ".MDE", ".MEL", ".MTI"})
    if (HasExtension(path, extension)) return true;
  return false;
}

void RefuseTooLong() { ShowInfoMessage(kCommandLineTooLongText, kMaxArgumentLength); }

}  // namespace

std::string TrimCommandLineArgument(std::string_view argument) {
  size_t begin = 0, end = argument.size();
  while (begin < end && (argument[begin] == ' ' || argument[begin] == '\t')) ++begin;
  while (end > begin && (argument[end - 1] == ' ' || argument[end - 1] == '\t')) --end;
  std::string_view text = argument.substr(begin, end - begin);
  // A lone quote character stays, and blanks inside the quotes are kept.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

std::string CanonicalProgramPath(std::string_view path) {
  const std::string text(path);
  const QString native = NativePath(text.c_str());
  return ProgramPath(QDir::cleanPath(QDir::current().absoluteFilePath(native)));
}

bool IsAutomationSwitch(std::string_view argument) {
  const std::string text = TrimCommandLineArgument(argument);
  if (text.size() < 2 || (text[0] != '/' && text[0] != '-')) return false;
  const char* name = text.c_str() + 1;
  return strcasecmp(name, "Embedding") == 0 || strcasecmp(name, "Automation") == 0;
}

int EvaluateCommandLine(std::string_view argument) {
  CommandLineFolder[0] = 0;
  CommandLineFileKind = 0;
  const std::string text = TrimCommandLineArgument(argument);
  const bool folderForm = HasPrefix(text);
  const std::string path = folderForm ? text.substr(3) : text;
  // Anything but the two folder forms and the four file kinds names nothing.
  if (path.empty() || (!folderForm && !IsFileArgument(path))) return 1;
  if (text.size() > static_cast<size_t>(kMaxArgumentLength)) {
    RefuseTooLong();
    return 1;
  }
  const std::string canonical = CanonicalProgramPath(path);
  // Checked again because making a relative path absolute can lengthen it past the limit.
  if (canonical.size() > static_cast<size_t>(kMaxArgumentLength)) {
    RefuseTooLong();
    return 1;
  }

  char folder[kFilePathSize] = {};
  int action = 0;
  // For "/P:data" only "data" was made canonical; the prefix goes back on so that the parser still
  // sees the folder form.
  const std::string parsed = folderForm ? "/P:" + canonical : canonical;
  if (ParseFolderArgument(folder, parsed.c_str(), &action) == 0) return 0;
  if (action != 0) {
    // A received file: its path is what the deferred start-up works on.
    std::snprintf(CommandLineFolder, sizeof CommandLineFolder, "%s", canonical.c_str());
    CommandLineFileKind = action;
    return 1;
  }
  std::snprintf(CommandLineFolder, sizeof CommandLineFolder, "%s", folder);
  return 1;
}
