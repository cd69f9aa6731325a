#pragma once
// The procedure every converted file follows, and the steps of each generation.

#include <cstdint>
#include <functional>
#include <vector>

#include "folders/private/conversion_run.h"

namespace conversion {

// One current file made from one old file.
struct FileProcedure {
  char letter;                // the group of the old file
  DataFileNumber target;      // the current file
  uint32_t oldLength;         // the old record buffer
  uint32_t leastStated;       // bounds of the record length the old file states
  uint32_t mostStated;
  bool askAndCreate = true;   // false: an earlier step asked and created it
  std::vector<DataFileNumber> alsoCreate;  // made afresh beside the target
  std::vector<DataFileNumber> alsoOpen;    // opened beside the target
  // Reads and converts the old records into `current` (the target's record
  // length): 0, 1 when the user stopped, or the status of a failure (reported).
  std::function<int(OldFile& old, std::vector<uint8_t>& current)> loop;
};
int RunFileProcedure(Run& run, const FileProcedure& procedure);

// The common read loop: every record (in physical order or by key 0) read with
// status 0 is converted by `convert`, which answers 0 to go on (a duplicate
// counts as 0), 1 for a stop by the user, or a failing status. Reads with status
// 22 or 54 skip the record; any other status ends the loop.
int ReadEveryRecord(Run& run, OldFile& old, bool byKey, bool stopAtFailedRead,
                    const std::function<int()>& convert);

// The previous generation's steps (the users step first).
std::vector<Step> PreviousSteps(Run& run);
int ConvertPreviousUsers(Run& run);
// The oldest generation's steps (the users step first).
std::vector<Step> OldestSteps(Run& run);

// Saved searches of the older generations (kind 2 of their saved definitions)
// go to the search layer, which keeps them in its own form.
inline constexpr uint16_t kOldSavedSearchKind = 2;
int ConvertOldSavedSearch(Run& run, const OldFile& old, std::vector<uint8_t>& current);

// The owner name that protects an older generation's users file.
const char* OlderUsersOwnerName();

// The field offset of the previous generation's entry record in a saved search's
// criterion, moved to the current entry record's.
uint16_t MovedEntryFieldOffset(uint16_t old);

}  // namespace conversion
