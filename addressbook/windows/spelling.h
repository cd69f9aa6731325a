#pragma once
// The spelling checker of the note editor: Hunspell with the first dictionary of
// the user's language (or English) found in the system's dictionary folders.

#include "addressbook/windows/note_editor.h"

// A checker over the dictionary files given, or over the first one found; its
// available() is false when there is none.
SpellingChecker MakeHunspellChecker(const std::string& affixFile = {}, const std::string& dictionaryFile = {});
// Where the dictionary was found (empty when none); for reports and tests.
std::string FindSpellingDictionary();
