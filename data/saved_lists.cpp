/*
 * Stores entry lists, which can outgrow a record buffer, as a fixed head followed by chunks of
 * items. SaveEntryList inserts the head, appends the items and writes the totals last;
 * ReadEntryListItems fetches items back by offset from the current record. The hooks provide the
 * work buffer for lists and the written length for definitions.
 */
#include "data/saved_lists.h"

#include <algorithm>
#include <cstring>

#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_chunks.h"

namespace {
}

void ClearSavedListKey(void* key) { std::memset(key, 0, 2); }

// Bytes 4 to 99 of the head keep their old contents.
void ClearSavedListBuffer(void* record) {
  auto* bytes = static_cast<uint8_t*>(record);
  std::memset(bytes, 0, 4);
  std::memset(bytes + kSavedListHeadSize, 0, kSavedListItemAreaSize);
}

void ClearSavedDefinitionKey(void* key) { std::memset(key, 0, 4); }

int InitSavedDefinitionRecord(void* record) {
  auto* r = static_cast<SavedDefinitionRecord*>(record);
  std::memset(r, 0, sizeof *r);
  std::memset(r->text, ' ', sizeof r->text);
  return 0;
}

int SaveEntryList(DataFileNumber file, SavedListRecord* head, const EntryKey* items,
                  uint32_t count, FileTable& table) {
  // The head goes in with zero totals, so a save that breaks off leaves a list claiming no items
  // rather than ones it lacks.
  head->itemCount = 0;
  head->itemBytes = 0;
  char key[kKeyBufferSize] = {};
  uint32_t length = kSavedListHeadSize;
  if (int status = InsertRecord(file, head, &length, key, 0, table)) return status;
  // 1200 items go out as chunks of 500, 500 and 200.
  for (uint32_t done = 0; done < count;) {
    uint32_t chunk = std::min<uint32_t>(count - done, kSavedListChunkItems);
    uint32_t bytes = chunk * sizeof(EntryKey);
    if (int status =
            AppendRecordChunk(file, items + done, &bytes, key, 0, kChunkNextMode, table))
      return status;
    done += chunk;
  }
  if (count == 0) return 0;
  const int32_t totals[2] = {static_cast<int32_t>(count),
                             static_cast<int32_t>(count * sizeof(EntryKey))};
  // Overwrites the two adjacent counters at offset 72 in one write; 1200 items give 1200 and
  // 31200. The caller's head is updated after this succeeds.
  if (int status = WriteRecordChunkAt(file, totals, sizeof totals, key, 0,
                                      offsetof(SavedListRecord, itemCount), table))
    return status;
  head->itemCount = totals[0];
  head->itemBytes = totals[1];
  return 0;
}

int ReadEntryListItems(DataFileNumber file, EntryKey* items, uint32_t count, FileTable& table) {
  uint32_t position = 0;
  uint32_t positionLength = 4;
  char key[kKeyBufferSize] = {};
  // Chunks are read by record position, so the current record's is fetched first.
  if (int status = GetRecordPosition(file, &position, &positionLength, key,
                                     table[file].currentKeyNumber, table))
    return status;
  for (uint32_t done = 0; done < count;) {
    const uint32_t chunk = std::min<uint32_t>(count - done, kSavedListChunkItems);
    uint32_t length = chunk * sizeof(EntryKey);
    // The second chunk starts at 100 + 500 × 26 = 13100.
    const uint32_t offset = kSavedListHeadSize + done * sizeof(EntryKey);
    if (int status = ReadRecordChunkAt(file, items + done, &length, position, offset, table))
      return status;
    // A short chunk means the record holds fewer items than asked for.
    if (length != chunk * sizeof(EntryKey)) return rm::kStatusInvalidChunkOffset;
    done += chunk;
  }
  return 0;
}

// Just the main table gets a work buffer, sized for the head and one chunk.
int SavedListPreOpenHook(DataFileNumber file, FileTable& table) {
  if (table.IsMain() && AllocateFileWorkBuffer(file, kSavedListRecordSize, table)) return -1;
  return PreOpenGlue(file, table);
}

uint32_t SavedDefinitionPreWriteHook(DataFileNumber file, int operation, void* record,
                                     uint32_t length, FileTable& table) {
  AssignRecordIdOnInsert(file, operation, record, table);
  const auto* r = static_cast<const SavedDefinitionRecord*>(record);
  return r->kind == kColumnSetupKind ? kSavedDefinitionRecordSize : length;
}
