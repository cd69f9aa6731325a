#pragma once
// The import of a dBASE or delimited text file into the Address Book: every row
// becomes one entry through the import writer; rows that cannot be written are
// skipped, corrected by the user, or copied to a reject file; the new entries are
// gathered into a saved list the Address Book is offered at the end.

#include <cstdint>
#include <string>
#include <string_view>

#include "data/entry_record.h"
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

// Copies at most n characters, removes blanks at both ends and, with proper case,
// capitalises each word (a letter after a blank, apostrophe, point or slash).
std::string CopyImportText(std::string_view source, std::size_t n, bool properCase);

// Puts one source value into the row by the map entry's target. 0, or a stop code.
int MapImportField(ImportRow& row, std::string_view value, uint32_t rowFlags, std::size_t mapIndex);

// The message for a failed (-1) or short write of an exchange file.
void ReportExchangeWriteError(long long written);
