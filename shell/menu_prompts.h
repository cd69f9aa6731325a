#pragma once
// The one-line prompt of a highlighted menu item, shown in status-bar pane 0 while
// the user moves through the frame's menus.
//
// Prompts come from three places, in this order: this program's own string table
// (the part before the line feed of a two-part string), the user menu entries'
// "@HELP" texts, and the string-module text that MenuPromptTable pairs with the
// command. A whole submenu of the menu bar is prompted by its position.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct MenuPromptPair {
  uint16_t command;
  uint16_t text;
};

// The main frame's table of command numbers and string-module texts. A command may
// be named twice; only its first pair is ever used.
class MenuPromptTable {
 public:
  MenuPromptTable();

  // The text of the first pair naming the command; the default pair's text (870)
  // when none does.
  int TextFor(uint32_t command) const;
  const std::vector<MenuPromptPair>& pairs() const { return pairs_; }

  // Menu bars of more items than this prompt their submenus from text 871 on.
  static constexpr int kTopLevelThreshold = 10;
  static constexpr int kDefaultText = 870;

 private:
  std::vector<MenuPromptPair> pairs_;
};

// Where the prompts' texts come from; the defaults read the resource module's and
// the string module's tables and the user menu entries.
struct MenuPromptSources {
  std::function<std::string(uint32_t number)> ownString;
  std::function<std::string(int number)> moduleText;
  std::function<std::string(uint32_t command)> userEntryHelp;
};
MenuPromptSources DefaultMenuPromptSources();

// The prompt of a command item (the high word of the number is not part of it).
std::string CommandPrompt(const MenuPromptTable& table, uint32_t command, const MenuPromptSources& sources);

// The string-module text that prompts a submenu of the menu bar: dataWindowMenu
// says which of the two frame menus it belongs to, position is its place in the
// bar (-1 for a nested submenu, which has no prompt: 0), barItems how many items
// the bar has.
int SubmenuPromptText(bool dataWindowMenu, int position, int barItems);
