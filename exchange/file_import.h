#pragma once
// The import of a dBASE or delimited text file into the Address Book: every row
// becomes one entry through the import writer; rows that cannot be written are
// skipped, corrected by the user, or copied to a reject file; the new entries are
// gathered into a saved list the Address Book is offered at the end.

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "data/entry_record.h"
#include "data/file_table.h"
#include "exchange/import_writer.h"

inline constexpr int kTextImportBusy = 1154;
inline constexpr int kTextImportRejectedCount = 1155;
inline constexpr int kMessageRejectFileFailed = 1156;
inline constexpr int kMessageImportedWithRejectFile = 1157;
inline constexpr int kMessageImportedCounts = 1158;
inline constexpr int kMessageWriteFailed = 1142;
inline constexpr int kMessageShortWrite = 1143;
// A record longer than the record buffer, with its number; it was not imported.
inline constexpr int kMessageRecordTooLong = 1138;
// A record with a quote that never closes, with its number; it was not imported.
inline constexpr int kMessageUnclosedQuote = 1333;
// A file that is not text (the file's name).
inline constexpr int kMessageNotText = 1331;
// A UTF-8 file with characters the folder's character set lacks (the file's name
// and the characters).
inline constexpr int kMessageMissingCharacters = 1332;
inline constexpr int kTextImportedListName = 5928;
inline constexpr int kTextShowImportedList = 5929;
inline constexpr int kTextPrivate = 612;

// What an import did, for its summary and for the tests.
struct ImportResult {
  unsigned long imported = 0;
  unsigned long rejected = 0;
  int savedList = 0;           // the saved list's number, 0 when none was made
  std::string rejectFileName;  // empty when no reject file was made
  bool started = false;
};

// Runs the import of CurrentExchange(); shows its own messages.
ImportResult RunFileImport();

// The data files the import writes, in the order they are closed and opened again.
inline constexpr DataFileNumber kImportDataFiles[] = {kFieldValueFile, kNoteFile, kEntryFile, kDefinitionFile};
inline constexpr std::size_t kImportDataFileCount = std::size(kImportDataFiles);
// The command that closes the folder, posted to the main frame when the data files
// cannot be opened again around an import.
inline constexpr int kCommandCloseFolder = 10015;

// How the data files stood before the import: each one's nesting count, and whether
// the import's own open of it holds (its share of the count to give back).
struct ImportFileCounts {
  int16_t before[kImportDataFileCount] = {};
  bool reopened[kImportDataFileCount] = {};
};

// Reads the users file's system record and the user's record again, then gives the
// import its own opens of the data files. 1 when the import may start; 0 leaves the
// files as they were, and posts the close of the folder when one could not be
// opened again.
int PrepareImportFiles(ImportFileCounts* counts);
// Gives every data file back the nesting count it had before the import, with the
// opens made meanwhile; a file that cannot be opened again closes the folder.
void RestoreImportFiles(const ImportFileCounts& counts);

// Copies at most n characters, removes blanks at both ends and, with proper case,
// capitalises each word (a letter after a blank, apostrophe, point or slash).
std::string CopyImportText(std::string_view source, std::size_t n, bool properCase);

// Puts one source value into the row by the map entry's target. 0, or a stop code.
int MapImportField(ImportRow& row, std::string_view value, uint32_t rowFlags, std::size_t mapIndex);

// The message for a failed (-1) or short write of an exchange file.
void ReportExchangeWriteError(long long written);
