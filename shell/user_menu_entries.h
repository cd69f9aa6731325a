#pragma once
// The user's own menu entries: up to ten registry values (user scope of the
// program's key, sub-key text 1606, value names text 1607 with the entry number)
// whose tag text says what entry n, command 10185 + n, shows and runs:
//   "@MENU(label)"         shown on the menu with this label (else not shown)
//   "@PROG(command line)"  the program it starts
//   "@UNIQUE"              an instance that already runs is not started twice
//   "@HELP(text)"          its status-line prompt
// Nothing in the program writes these values.
//
// A command line is split into the program and its arguments and the program is
// started directly, never through a shell, so nothing in the value is taken as a
// shell command. Add-in libraries (a program ending in ".DLL") are not loaded.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QMenu;

inline constexpr uint32_t kFirstUserMenuCommand = 10186;
inline constexpr uint32_t kLastUserMenuCommand = 10195;
inline constexpr int kUserMenuEntryCount = 10;

// The value of entry n (1 to 10) read with at most `limit` characters; empty when
// the value or its sub-key is missing.
using UserMenuEntryReader = std::function<std::string(int entry, int limit)>;
// Reads the registry; tests put their own reader in, null puts the registry back.
void SetUserMenuEntryReader(UserMenuEntryReader reader);

struct UserMenuItem {
  uint32_t command;
  std::string label;
};
// The entries shown on the menu, in entry order.
std::vector<UserMenuItem> ShownUserMenuEntries();

// Appends the shown entries, after one separator, to the seventh pop-up of the
// data-window menu.
void AppendUserMenuEntries(QMenu* dataWindowMenu);

// The "@HELP" argument of the entry of that command; empty when none.
std::string GetUserMenuEntryHelp(uint32_t command);

// How a program is started: program, arguments, the instance check ("@UNIQUE"),
// and the current user it runs for. True when it was started.
struct ProgramStart {
  std::string program;
  std::vector<std::string> arguments;
  bool unique = false;
  std::string user;
};
using UserMenuStarter = std::function<bool(const ProgramStart& start)>;
// Starts detached processes; tests put their own starter in, null the real one.
void SetUserMenuStarter(UserMenuStarter starter);

// Runs the entry of command 10186 to 10195. An empty value, one without "@PROG" or
// with an empty "@PROG" does nothing; a program that cannot be started (or an
// add-in library) shows information message 1105 with the command line.
void RunUserMenuEntry(uint32_t command);

// The program and arguments of a command line: blanks separate, double quotes
// group (a doubled quote inside quotes is one quote).
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
