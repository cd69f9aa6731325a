#pragma once
// Starting programs and opening files and web addresses.
//
// Programs are always started with an argument list: a command line is split into
// its arguments here (by the quoting rules of the platform the command lines were
// written for) and never handed to a shell, so no character of an argument (blank,
// ';', '|', '&', '$', quotes) can start anything else. Web addresses open only for
// http, https and mailto.
//
// Starting and opening go through two replaceable functions so tests can see what
// would have been started.

#include "platform/ui/window_handle.h"

#include <QStringList>
#include <QUrl>
#include <functional>
#include <string>
#include <vector>

// Results of RunProgram, as the platform's program starter numbered them: 32 and
// above mean started.
inline constexpr int kProgramStarted = 33;
inline constexpr int kProgramAlreadyRunning = 32;  // a single-instance program refused
inline constexpr int kProgramNotStarted = 2;

enum class StartResult { Started, AlreadyRunning, Failed };
// program is a native path or a name found on PATH.
using ProgramStarter = std::function<StartResult(const QString& program, const QStringList& arguments)>;
// Shows a local file (file: address) or web address with the desktop's program for it.
using UrlOpener = std::function<bool(const QUrl& address)>;
// The program's own launcher of programs and add-ins (owned above this library):
// returns 32 or more when it started the file.
using ProgramLauncher = std::function<int(const char* file, const std::vector<std::string>& parameters)>;

// Each returns the previous function; an empty function restores the default
// (QProcess::startDetached, the desktop layer's ShellOpenPath, no launcher).
ProgramStarter SetProgramStarter(ProgramStarter starter);
UrlOpener SetUrlOpener(UrlOpener opener);
ProgramLauncher SetProgramLauncher(ProgramLauncher launcher);

// Starts program (a program path, see file_paths.h) with the arguments, each
// passed as one argument whatever it holds. showMode is accepted and not used: a
// started program chooses its own window state. kProgramStarted,
// kProgramAlreadyRunning or kProgramNotStarted.
int RunProgram(const char* program, const std::vector<std::string>& arguments, int showMode);
// Splits the command line (SplitCommandLine) and starts its first part with the
// others as arguments. An empty command line starts nothing.
int RunCommandLine(const char* commandLine, int showMode);
// The arguments of a command line: blanks and tabs separate them; double quotes
// group (and are removed); in arguments after the first, 2n backslashes before a
// quote give n backslashes, 2n+1 give n and a literal quote.
std::vector<std::string> SplitCommandLine(const char* commandLine);

// A web address (http, https or mailto; "www." alone is taken as http) or an
// existing file, shown with the desktop's program for it. Any other kind of address
// (file:, javascript: ...) and an empty text answer false. The owner is accepted
// for the callers' sake; the desktop chooses where the window appears.
bool OpenWithShell(const char* fileOrAddress, HWND owner = {});
// Whether the text is a web or mail address: http, https or mailto (and "www."
// ones, opened as http). Local paths and every other scheme are not.
bool IsWebAddress(const std::string& text);
// What every web command, web page field and address button opens: a web or
// mail address (IsWebAddress) with the desktop's program for it. Anything else,
// an existing local file among them, is refused with false.
bool OpenWebAddress(const char* address, HWND owner = {});
// First the program's own launcher, then OpenWithShell. Empty text: false.
bool OpenDocumentFile(const char* file, const std::vector<std::string>& parameters = {},
                      HWND owner = {});

// File-type registrations are read from the registry's classes tree, the user's
// (HKEY_CURRENT_USER\Software\Classes) before the machine's
// (HKEY_LOCAL_MACHINE\Software\Classes), as the classes root merges them. Each
// reads at most 255 characters into out (kMaxPathLength bytes) and drops a leading
// double quote.
// The file itself when its extension is ".EXE" (collated comparison), else the open
// command of its extension.
bool FindProgramForFile(const char* file, char* command);
// extension (with its dot) -> its class -> class\DefaultIcon.
bool GetFileTypeIcon(const char* extension, char* out);
// extension -> its class -> class\shell\open\command.
bool GetOpenCommandViaClass(const char* extension, char* out);
// extension\shell\open\command.
bool GetOpenCommandDirect(const char* extension, char* out);

// The program path at the start of a command line: quoted forms as registered open
// commands write them ("C:\x\y.exe" "%1"), else the text up to its first blank.
std::string ExtractProgramPath(const char* commandLine);
bool ProgramPathExists(const char* commandLine);
