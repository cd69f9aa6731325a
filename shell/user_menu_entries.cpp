/*
 * Turns the user's registry values into menu items, status-line prompts and started programs. A
 * command number is mapped to an entry number, the reader fetches that entry's value and
 * FindFieldTag takes out the tag the caller wants; nothing is cached between calls. To run an
 * entry, its command line is also split into words and passed to the starter as a ProgramStart.
 * Reader and starter are replaceable functions that begin as the registry and QProcess versions.
 */
#include "shell/user_menu_entries.h"

#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "data/file_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/winctl32.h"
#include "shell/frame_menu.h"

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QVariant>
#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr int kEntrySubKeyText = 1606;
constexpr int kEntryValueNameText = 1607;
constexpr int kNotStartedText = 1105;
// Values are read with 150 characters for the menu and the prompt, 199 to run.
constexpr int kMenuReadLimit = 150;
// A tag that lies beyond the first 150 characters is found when the entry is run, but not when the
// menu or the prompt is read.
constexpr int kRunReadLimit = 199;
constexpr int kUserEntriesPopup = 6;
// The environment variable that tells a started program who the current user is.
constexpr const char* kUserVariable = "CORVANTIX_USER";

std::string ReadRegistryEntry(int entry, int limit) {
  const std::string valueName = FormatText(GetText(kEntryValueNameText), entry);
  // The buffer is one character longer than the limit passed on. It is cut to the returned length
  // afterwards, and a negative length counts as an empty value.
  std::string value(static_cast<size_t>(limit) + 1, '\0');
  const int length =
      ReadRegistryString(kUserScope, GetText(kEntrySubKeyText), valueName.c_str(), "", value.data(), limit);
  value.resize(static_cast<size_t>(std::max(length, 0)));
  return value;
}

UserMenuEntryReader& Reader() {
  static UserMenuEntryReader reader = ReadRegistryEntry;
  return reader;
}

bool StartDetached(const ProgramStart& start) {
  QProcess process;
  process.setProgram(AnsiToQString(start.program));
  QStringList arguments;
  for (const std::string& argument : start.arguments) arguments << AnsiToQString(argument);
  process.setArguments(arguments);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The variable goes into a copy of the environment, so this program's own stays as it is.
  // Without an open folder the user is empty and the variable is set to an empty text.
  environment.insert(kUserVariable, AnsiToQString(start.user));
  process.setProcessEnvironment(environment);
  return process.startDetached();
}

UserMenuStarter& Starter() {
  static UserMenuStarter starter = StartDetached;
  return starter;
}

// Only the low 16 bits of the command count. 10186 gives entry 1 and 10195 gives entry 10; outside
// that range *entry is left untouched.
bool EntryNumber(uint32_t command, int* entry) {
  command &= 0xFFFF;
  if (command < kFirstUserMenuCommand || command > kLastUserMenuCommand) return false;
  *entry = static_cast<int>(command - (kFirstUserMenuCommand - 1));
  return true;
}

bool EndsWithDll(const std::string& program) {
  if (program.size() < 4) return false;
  std::string tail = program.substr(program.size() - 4);
  // The parameter is an unsigned char because toupper is undefined for negative values, which a
  // plain char above 127 can have.
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::toupper(c); });
  return tail == ".DLL";
}

}  // namespace

void SetUserMenuEntryReader(UserMenuEntryReader reader) { Reader() = reader ? std::move(reader) : ReadRegistryEntry; }

void SetUserMenuStarter(UserMenuStarter starter) { Starter() = starter ? std::move(starter) : StartDetached; }

std::vector<UserMenuItem> ShownUserMenuEntries() {
  std::vector<UserMenuItem> items;
  for (int n = 1; n <= kUserMenuEntryCount; ++n) {
    const std::string value = Reader()(n, kMenuReadLimit);
    std::string label;
    if (value.empty() || !FindFieldTag(value, "@MENU", &label)) continue;
    // The command follows the entry number, not the position in the menu: when only entries 1 and
    // 3 are shown they get 10186 and 10188, and EntryNumber leads each back to its own value.
    items.push_back({kFirstUserMenuCommand - 1 + static_cast<uint32_t>(n), label});
  }
  return items;
}

void AppendUserMenuEntries(QMenu* dataWindowMenu) {
  if (!dataWindowMenu) return;
  const QList<QAction*> bar = dataWindowMenu->actions();
  if (bar.size() <= kUserEntriesPopup || !bar[kUserEntriesPopup]->menu()) return;
  QMenu* popup = bar[kUserEntriesPopup]->menu();
  bool first = true;
  for (const UserMenuItem& item : ShownUserMenuEntries()) {
    if (first) popup->addSeparator();
    first = false;
    QAction* action = popup->addAction(AnsiToQString(item.label));
    action->setData(QVariant::fromValue(item.command));
  }
}

std::string GetUserMenuEntryHelp(uint32_t command) {
  int entry = 0;
  if (!EntryNumber(command, &entry)) return {};
  std::string help;
  FindFieldTag(Reader()(entry, kMenuReadLimit), "@HELP", &help);
  return help;
}

void RunUserMenuEntry(uint32_t command) {
  int entry = 0;
  if (!EntryNumber(command, &entry)) return;
  const std::string value = Reader()(entry, kRunReadLimit);
  std::string commandLine;
  if (value.empty() || !FindFieldTag(value, "@PROG", &commandLine) || commandLine.empty()) return;
  std::vector<std::string> words = SplitCommandLine(commandLine);
  // A command line of nothing but blanks passes the empty test above and yields no words, so there
  // is no program to take.
  if (words.empty()) return;
  ProgramStart start;
  start.program = words.front();
  start.arguments.assign(words.begin() + 1, words.end());
  // "@UNIQUE" counts anywhere in the value, inside another tag's text too.
  start.unique = value.find("@UNIQUE") != std::string::npos;
  // The length search stops at the end of the CurrentUserId array, so an id that fills it without
  // a terminator is still read correctly.
  if (FolderIsOpen) start.user.assign(CurrentUserId, strnlen(CurrentUserId, sizeof CurrentUserId));
  // An add-in library would run its code inside this program with the program's
  // rights: it is never loaded.
  if (EndsWithDll(start.program) || !Starter()(start)) ShowInfoMessage(kNotStartedText, commandLine.c_str());
}

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (size_t i = 0; i < commandLine.size(); ++i) {
    const char c = commandLine[i];
    if (c == '"') {
      if (quoted && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
        word += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
      // A quote begins a word even if no character follows inside it: a "b c" "" gives three
      // words, the last one empty. Testing word for emptiness instead would lose that argument.
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  // A quote left open runs to the end of the line, and the word keeps the blanks after it.
  if (inWord) words.push_back(word);
  return words;
}
