/*
 * Builds, numbers and converts the records of the documents file. A record lives in memory with
 * its date and time unpacked: the post-read hook fills those values from the stored fields and the
 * pre-write hook folds them back. A new file gets its first documents through AddDefaultDocuments,
 * which opens the file together with its id counter, inserts one record per resource and closes
 * both again.
 */
#include "data/document_records.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/text_store.h"
#include "data/create_hook_open.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_chunks.h"
#include "platform/resources/resource_module.h"

int StandardDocumentsEnabled = 1;

namespace {

constexpr int kFirstTitleText = 990;
constexpr int kLastTitleText = 993;
constexpr int kResourceNameTextDistance = 10;
constexpr uint32_t kContentsCapacity = sizeof(DocumentRecord::contents);

}  // namespace

// The key buffer must hold at least 28 bytes, as the whole key is zeroed.
void ClearDocumentKey(void* key) { std::memset(key, 0, kDocumentKeySize); }

int InitDocumentRecord(void* record) {
  auto* r = static_cast<DocumentRecord*>(record);
  std::memset(r, 0, sizeof *r);
  CopyTextField(r->owner, sizeof r->owner, CurrentUserId);
  r->word46 = 0;
  r->documentType = 0;
  r->documentDateValue = GetTodayDate();
  r->documentTimeValue = GetCurrentClockTime();
  return 0;
}

// Probes key 0 upwards from 1, one key-only read per number, so the lowest gap wins: with 1, 2 and
// 4 stored, the third read finds no key and 3 is returned. Nothing is reserved by this.
int32_t FindUnusedDocumentNumber() {
  FileTable& table = MainFileTable();
  std::vector<uint8_t> scratch(kDocumentRecordSize);
  for (int32_t number = 1; number < INT32_MAX; ++number) {
    char key[kKeyBufferSize] = {};
    std::memcpy(key, &number, sizeof number);
    uint32_t length = kDocumentRecordSize;
    int status = GetRecord(rm::kGetEqual, kDocumentFile, scratch.data(), &length, key, 0,
                           kKeyOnly, table);
    if (status == rm::kStatusKeyNotFound) return number;
    // Any other failure (file not open, a read error, a lock given up) says
    // nothing about the number: it is no free number.
    if (status != rm::kOk) return -1;
  }
  return -1;
}

int AddDefaultDocuments(DataFileNumber file, FileTable& table) {
  if (int status = EnsureIdCounter(file, table)) return status;
  CreateHookOpen nested(file, table);
  int status = OpenDataFile(file, rm::kOpenNormal, "", 0, table, 0);
  if (status) {
    // EnsureIdCounter ran before the failed open, so its counter file is closed here too.
    CloseDataFile(table[file].idCounterFile, table);
    return status;
  }
  // The standard documents are resources of the text store's module, which is open
  // whenever a data file can be made.
  const ResourceModule* module = GetResourceModule();
  std::vector<uint8_t> buffer(kDocumentRecordSize);
  auto* document = reinterpret_cast<DocumentRecord*>(buffer.data());
  for (int titleText = kFirstTitleText; module && titleText <= kLastTitleText; ++titleText) {
    InitDocumentRecord(document);
    // Title text 990 belongs to the resource named by text 980, and so on up to 993 and 983. A
    // missing name or resource skips just that document.
    const std::string name = GetText(titleText - kResourceNameTextDistance);
    if (name.empty()) continue;
    auto bytes = module->Find(kStandardDocumentResourceType, ResourceId::Named(name));
    if (!bytes || bytes->empty()) continue;
    const uint32_t size = static_cast<uint32_t>(bytes->size());
    const uint32_t first = std::min(size, kContentsCapacity);
    std::memcpy(document->contents, bytes->data(), first);
    CopyTextField(document->title, sizeof document->title, GetText(titleText));
    document->documentType = 1;
    document->documentNumber = 0;
    // Holds the full size, even when the record inserted first carries only part of it. For 30,000
    // bytes the insert takes 12,288, and the loop below appends 12,288 and then 5,424.
    document->contentsLength = static_cast<int32_t>(size);
    char key[kKeyBufferSize] = {};
    uint32_t length = kDocumentHeadSize + first;
    if (InsertRecord(file, document, &length, key, 1, table)) continue;
    // What does not fit into one buffer follows at the end of the new record.
    for (uint32_t at = first; at < size;) {
      uint32_t piece = std::min(size - at, kContentsCapacity);
      if (AppendRecordChunk(file, bytes->data() + at, &piece, key, 1, kChunkAppendMode, table))
        break;
      at += piece;
    }
  }
  CloseDataFile(file, table);
  CloseDataFile(table[file].idCounterFile, table);
  return 0;
}

int DocumentPreOpenHook(DataFileNumber file, FileTable& table) {
  // The work buffer belongs to the main table alone; the close hook tests the same condition
  // before freeing it, so the two must change together.
  if (table.IsMain() && AllocateFileWorkBuffer(file, kDocumentRecordSize, table)) return -1;
  return PreOpenGlue(file, table);
}

void DocumentCloseHook(DataFileNumber file, FileTable& table) {
  CloseGlue(file, table);
  if (table.IsMain()) FreeFileWorkBuffer(file, table);
}

void DocumentPostReadHook(DataFileNumber file, int operation, void* record, FileTable& table) {
  auto* r = static_cast<DocumentRecord*>(record);
  r->documentDateValue = UnpackStoredDate(r->documentDate);
  r->documentTimeValue = UnpackStoredTime(r->documentTime);
  KeepBeforeImage(file, operation, record, table);
}

uint32_t DocumentPreWriteHook(DataFileNumber file, int operation, void* record, uint32_t length,
                              FileTable& table) {
  auto* r = static_cast<DocumentRecord*>(record);
  r->documentDate = PackStoredDate(r->documentDateValue);
  r->documentTime = PackStoredTime(r->documentTimeValue, r->documentTime);
  // An id is given on insert only, and only where the table has an id counter file; an update
  // keeps the id it has.
  if (operation == rm::kInsert && table[file].idCounterFile >= 0) AssignRecordId(file, record, table);
  return length;
}
