#pragma once
// A few questions about the system the program runs on.

#include <cstddef>

// True: this platform has the services the Windows NT family offered (long file
// names, security, Unicode file systems), so callers take their NT paths.
bool IsWindowsNT();
// True when the display shows text enlarged (a logical resolution above 96 dots
// per inch). False without a display.
bool HasLargeFonts();

inline constexpr size_t kSpellLanguageSize = 512;
// Value "Language" of the word processor's spell-check key below
// HKEY_CURRENT_USER (kSpellCheckKeyPath) into out (kSpellLanguageSize bytes).
bool GetSpellCheckLanguage(char* out);
// The language of GetSpellCheckLanguage is one of the spell checker's languages
// (letter case ignored) and its main dictionary is in the program folder.
bool SpellDictionaryExists();

inline constexpr const char* kSpellCheckKeyPath = "Software\\Corvantix\\Spell Checker";

// One language of the spell checker and its files.
struct SpellLanguage {
  const char* phonetic_file;
  const char* rule_file;
  const char* main_dictionary;
  const char* thesaurus;
  const char* user_dictionary;
  const char* name;
};
inline constexpr int kSpellLanguageCount = 17;
const SpellLanguage* GetSpellLanguages();
// Null when the name (letter case ignored) is no language of the table.
const SpellLanguage* FindSpellLanguage(const char* name);
