/*
 * Reads single entries of data file 1 by key into a freshly initialised record, and appends the
 * two inequality terms that keep kinds of entries out of a scan.
 */
#include "addressbook/list/entry_reads.h"

#include <cstddef>
#include <cstring>

#include "data/record_calls.h"
#include "data/record_heads.h"

namespace {

constexpr int kComparedNotEqual = 4;

}  // namespace

bool ReadEntryByKey(FileTable& table, const char* id, uint16_t contactNumber, int operation, EntryRecord& out)
{
  // The record manager writes the key it found back into the buffer.
  char key[256] = {};
  const EntryKey entryKey = MakeEntryKey(id, contactNumber);
  std::memcpy(key, &entryKey, sizeof entryKey);
  uint32_t length = sizeof(EntryRecord);
  InitEntryRecord(&out);
  return GetRecord(operation, kEntryFile, &out, &length, key, 0, kNoLock, table) == 0;
}

void AddExcludedKindTerms(ExtendedGetFilter* filter, uint8_t excluded, int lastConnector)
{
    // An entry passes when its type differs from both values, so the first term is joined to the
    // second, while the caller decides how the second goes on.
    const uint8_t defaultEntry = '5';
    AddFilterTerm(filter, kFilterUnsignedBinary, 1, offsetof(EntryRecord, RecType), kComparedNotEqual, 1,
                  &excluded);
    AddFilterTerm(filter, kFilterUnsignedBinary, 1, offsetof(EntryRecord, RecType), kComparedNotEqual,
                  lastConnector, &defaultEntry);
}
