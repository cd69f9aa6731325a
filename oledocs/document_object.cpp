#include "oledocs/document_object.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/collation.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "oledocs/storage_result.h"

namespace {

std::vector<std::unique_ptr<DocumentObject>> openDocuments;
// The names of loaded objects count up over the whole run.
unsigned long nextObjectName = 0;

FileTable& Main() { return MainFileTable(); }

// The documents file and the entry file (which learns of new documents), opened
// once more for each object and closed once when it goes.
bool OpenDocumentFiles() {
  if (OpenDataFile(kDocumentFile, 0, "", 0, Main(), 0) != 0) return false;
  if (OpenDataFile(kEntryFile, 0, "", 0, Main(), 0) != 0) {
    CloseDataFile(kDocumentFile, Main());
    return false;
  }
  return true;
}

void CloseDocumentFiles() {
  CloseDataFile(kEntryFile, Main());
  CloseDataFile(kDocumentFile, Main());
}

std::unique_ptr<DocumentObject> NewObject(const char* description, const char* entryId,
                                          uint16_t contactNumber, uint16_t ownerMode,
                                          const char* owner) {
  auto object = std::make_unique<DocumentObject>();
  CopyTextField(object->entryId, sizeof object->entryId, entryId != nullptr ? entryId : "");
  object->contactNumber = contactNumber;
  object->ownerMode = ownerMode;
  CopyTextField(object->owner, sizeof object->owner, owner != nullptr ? owner : "");
  CopyTextField(object->description, sizeof object->description,
                description != nullptr ? description : "");
  return object;
}

// Closes an object of the open list, as the close operations do, once.
void CloseListed(DocumentObject* object) {
  object->showDocumentsWindow = false;
  CloseDocumentObject(RemoveOpenDocumentObject(object), true);
}

}  // namespace

std::unique_ptr<DocumentObject> CreateDocumentObject(const NewDocumentObject& document,
                                                     int32_t* number) {
  auto object = NewObject(document.description, document.entryId, document.contactNumber,
                          document.ownerMode, document.owner);
  object->isNew = true;
  object->holdsLock = true;
  if (!OpenDocumentFiles()) return nullptr;
  NewDocumentRecord record;
  record.name = document.description;
  record.ownerMode = document.ownerMode;
  record.owner = document.owner;
  record.entryId = document.entryId;
  record.contactNumber = document.contactNumber;
  record.type = document.type;
  record.kindText = document.kindText;
  const bool now = document.date.month == 0;
  record.date = now ? nullptr : &document.date;
  record.time = now ? nullptr : &document.time;
  record.number = document.number;
  object->number = CreateDocumentRecord(record, &object->position);
  if (object->number == 0) {
    CloseDocumentFiles();
    return nullptr;
  }
  object->bytes = std::make_unique<DocumentContentBytes>(object->position, 0);
  StorageStatus status;
  object->storage = StorageFile::Create(
      *object->bytes, document.transacted ? StorageMode::kTransacted : StorageMode::kDirect, &status);
  if (object->storage == nullptr) {
    // No document of size 0 is left behind in the list.
    DiscardDocumentRecord(object->position);
    CloseDocumentFiles();
    return nullptr;
  }
  // The empty compound file is the content from the start.
  StoreDocumentLength(object->position, object->contentSize(), 1);
  if (number != nullptr) *number = object->number;
  return object;
}

std::unique_ptr<DocumentObject> OpenDocumentObject(const char* description, const char* entryId,
                                                   uint16_t contactNumber, int32_t number,
                                                   uint32_t position, uint16_t ownerMode,
                                                   uint32_t contentSize, bool transacted,
                                                   StorageStatus* status) {
  StorageStatus opened = StorageStatus::kFailed;
  if (status == nullptr) status = &opened;
  auto object = NewObject(description, entryId, contactNumber, ownerMode, CurrentUserId);
  object->number = number;
  object->position = position;
  object->holdsLock = true;
  if (!OpenDocumentFiles()) return nullptr;
  object->bytes = std::make_unique<DocumentContentBytes>(position, contentSize);
  object->storage = StorageFile::Open(
      *object->bytes, transacted ? StorageMode::kTransacted : StorageMode::kDirect, status);
  if (object->storage == nullptr) {
    CloseDocumentFiles();
    return nullptr;
  }
  return object;
}

StorageStatus CommitDocumentObject(DocumentObject& object) {
  if (object.storage == nullptr) return StorageStatus::kFailed;
  if (StorageStatus status = object.storage->Commit(); status != StorageStatus::kOk) return status;
  return DocumentStatusToStorage(
      StoreDocumentLength(object.position, object.contentSize(), object.isNew ? 1 : 0));
}

void ReleaseDocumentObject(std::unique_ptr<DocumentObject> object, bool unlock) {
  if (object == nullptr) return;
  const uint32_t position = object->position;
  const bool heldLock = object->holdsLock;
  object->storage.reset();
  object->bytes.reset();
  object.reset();
  if (unlock && position != 0 && heldLock) UnlockDocumentRecord(position);
}

void CloseDocumentObject(std::unique_ptr<DocumentObject> object, bool unlock) {
  if (object == nullptr) return;
  if (object->isNew && object->entryId[0] != '\0') {
    TouchEntryRecord(kEntryChangeDocumentAdded, object->entryId, object->contactNumber, kNoLock);
    RefreshDocumentsWindow(object->number, object->entryId, object->contactNumber,
                           object->showDocumentsWindow ? 1 : 0);
  }
  ReleaseDocumentObject(std::move(object), unlock);
  CloseDocumentFiles();
}

int LoadDocumentObject(const char* entryId, uint16_t contactNumber, int32_t number,
                       uint32_t position, uint32_t contentSize, int drawAspect, uint16_t ownerMode,
                       const char* owner, const char* description) {
  StorageStatus status = StorageStatus::kFailed;
  auto object = OpenDocumentObject(description, entryId, contactNumber, number, position,
                                   ownerMode, contentSize, true, &status);
  if (object == nullptr) {
    CheckStorageResult(status, 1);
    return 0;
  }
  CopyTextField(object->owner, sizeof object->owner, owner != nullptr ? owner : "");
  object->drawAspect = drawAspect;
  object->showDocumentsWindow = true;
  const std::optional<ObjectInfo> info = ReadObjectInfo(object->storage->root());
  object->objectKind = !info ? kStaticObject : info->IsLink() ? kLinkObject : kEmbeddedObject;
  object->temporaryName = "OBJ" + std::to_string(nextObjectName++);
  AddOpenDocumentObject(std::move(object));
  return 1;
}

DocumentObject* AddOpenDocumentObject(std::unique_ptr<DocumentObject> object) {
  openDocuments.push_back(std::move(object));
  return openDocuments.back().get();
}

std::unique_ptr<DocumentObject> RemoveOpenDocumentObject(DocumentObject* object) {
  const auto found = std::find_if(openDocuments.begin(), openDocuments.end(),
                                  [object](const auto& open) { return open.get() == object; });
  if (found == openDocuments.end()) return nullptr;
  std::unique_ptr<DocumentObject> removed = std::move(*found);
  openDocuments.erase(found);
  return removed;
}

int FindOpenDocumentObject(int32_t number, DocumentObject** object) {
  for (const auto& open : openDocuments) {
    if (open->number != number) continue;
    if (object != nullptr) *object = open.get();
    return open->shown ? 2 : 1;
  }
  return 0;
}

int IsDocumentObjectOpen(int32_t number) { return FindOpenDocumentObject(number) != 0 ? 1 : 0; }

int CloseDocumentObjectByKey(int32_t number) {
  DocumentObject* object = nullptr;
  if (FindOpenDocumentObject(number, &object) != 0) CloseListed(object);
  return 1;
}

int CloseDocumentObjectsOfEntry(const char* entryId) {
  std::vector<DocumentObject*> closing;
  for (const auto& open : openDocuments)
    if (!open->shown && CollateCompare(open->entryId, entryId) == 0) closing.push_back(open.get());
  for (DocumentObject* object : closing) CloseListed(object);
  return 1;
}

int CloseAllDocumentObjects() {
  std::vector<DocumentObject*> closing;
  for (const auto& open : openDocuments) closing.push_back(open.get());
  for (DocumentObject* object : closing) CloseListed(object);
  return 1;
}

StorageFile* GetDocumentObjectStorage(DocumentObject* object) {
  return object != nullptr ? object->storage.get() : nullptr;
}

uint32_t GetDocumentObjectSize(const DocumentObject& object, uint32_t* position,
                               uint32_t* contentSize) {
  if (position != nullptr) *position = object.position;
  if (contentSize != nullptr) *contentSize = object.contentSize();
  return object.contentSize();
}

int IsDocumentObjectNew(const DocumentObject* object) {
  return object != nullptr && object->isNew ? 1 : 0;
}

void SetDocumentDisplayName(DocumentObject* object, const char* text) {
  if (object == nullptr || object->storage == nullptr || text == nullptr) return;
  std::vector<uint8_t> bytes(text, text + std::strlen(text) + 1);
  object->storage->root().WriteStream(kDisplayNameStream, std::move(bytes));
}

void GetDocumentDisplayName(const DocumentObject* object, char* buffer, size_t n) {
  if (object == nullptr || object->storage == nullptr || buffer == nullptr) return;
  const std::vector<uint8_t>* stream = object->storage->root().Stream(kDisplayNameStream);
  if (stream == nullptr) return;
  const size_t count = std::min(n, stream->size());
  std::memcpy(buffer, stream->data(), count);
  std::memset(buffer + count, 0, n + 1 - count);
}
