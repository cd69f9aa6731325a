#pragma once
// The program's command-line argument: the folder it names (a ".CRV" data file of
// the folder, or "/P:" and the folder's path), a received file to handle at start
// (".MDE" mailed folder, ".MEL" e-mail transfer file, ".MTI" transfer file), or
// the framework's switches for a start by an automation client.
//
// The argument is only ever a path: it is never run, opened by the shell or taken
// for a command. A path longer than CommandLineFolder holds is refused with a
// message (the program starts without it); a path is made absolute and canonical
// (no ".", "..", or doubled separators) before anything uses it.

#include <string>
#include <string_view>

// Trims blanks and tabs at both ends and removes one pair of enclosing double
// quotes.
std::string TrimCommandLineArgument(std::string_view argument);

// The absolute, canonical form of a program path (Windows-1252, either
// separator), relative paths taken from the current directory.
std::string CanonicalProgramPath(std::string_view path);

// Fills CommandLineFolder and CommandLineFileKind from the argument. 1, or 0 when
// a named folder could not be created (or its creation was refused).
int EvaluateCommandLine(std::string_view argument);

// Whether the argument is one of the framework's switches for a start by an
// automation client ("/Embedding", "/Automation", also with '-', any case).
bool IsAutomationSwitch(std::string_view argument);

// Text shown when the argument is too long (printf: the limit).
inline constexpr int kCommandLineTooLongText = 4461;
