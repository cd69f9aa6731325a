#pragma once
// Converting a folder written by one of the program's two older generations:
// the previous one (KVZ?.DAT files) and the oldest (WQ?.DAT files with
// CONFIG.WQS, texts in an OEM code page). A conversion reads the old files and
// writes the current data files of the same folder; the current files are kept
// aside first and put back unless every file converted, so a run that stops
// (a question answered Cancel, a damaged old file, a failed write) leaves the
// folder as it was.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/window_handle.h"

// Command 10294: the folder and the rebuild-keys option are chosen, then the
// previous-generation folder converted. Command 10028: the oldest-generation
// folder found (dialog 155), converted and entered in the folder directory.
int RunConvertPreviousCommand(HWND frame, UINT command, LPARAM lParam);
int RunConvertOldestCommand(HWND frame, UINT command, LPARAM lParam);

// The whole conversion of a previous-generation folder; 0 in every case (the
// outcome is shown). True through `converted` when every file converted.
int ConvertPreviousFolder(HWND owner, const char* folder, bool rebuildKeys, bool* converted = nullptr);
// The oldest generation's conversion of a folder already chosen, entered in the
// folder directory under `name` when every file converted.
int ConvertOldestFolderAt(HWND owner, const char* folder, const char* name, bool* converted = nullptr);

// Turns the folder's CONFIG.WQS into a CONFIG.KVZ: its group lines with "WQ"
// replaced by "KVZ"; true when one was written.
bool RewriteOldestConfiguration(const std::string& folder);

// Which generation wrote a folder that has no current data files: 1 previous,
// 2 oldest, 0 none (current files, or no data files at all).
int OlderGenerationOf(const char* folder);
// Offered when a folder is opened: a folder of an older generation is converted
// when the user agrees. Non-zero when the folder cannot be opened (refused or
// not converted).
int OfferFolderConversion(const char* folder);

// A saved search of an older folder, in terms the search layer can store.
struct ConvertedSearchCriterion {
  enum Kind { kEntryOffset, kEntryField, kUserField };
  Kind kind = kEntryField;
  int number = 0;  // an offset in the entry record, an entry field id or a field number
  std::vector<std::string> values;
};
struct ConvertedSearch {
  std::string name;
  std::string owner;
  int privateFlag = 0;
  std::vector<ConvertedSearchCriterion> criteria;
};
// Stores a converted saved search as the search layer keeps them (file 11 is
// open). 0, or a status that stops the step. Filled in by the Address Book
// searches (addressbook/search); the stand-in stores nothing and answers 0.
using ConvertedSearchWriter = int (*)(const ConvertedSearch& search);
void SetConvertedSearchWriter(ConvertedSearchWriter writer);
ConvertedSearchWriter GetConvertedSearchWriter();
int WriteConvertedSearch(const ConvertedSearch& search);
