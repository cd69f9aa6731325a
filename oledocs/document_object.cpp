/*
 * Makes, opens, commits and closes documents whose content is a compound file kept inside a
 * database record, and owns the list of those that are open. An object layers a StorageFile over a
 * DocumentContentBytes over the record's position, so the storage goes first on release. Each
 * object also accounts for one open of the documents file and one of the entry file, which
 * CloseDocumentObject gives back. Makers hand ownership to their caller; LoadDocumentObject and
 * AddOpenDocumentObject hand it to the list, and the close functions take it out again before
 * releasing.
 */
#include "oledocs/document_object.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "core/collation.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "folders/access.h"
#include "oledocs/document_layer.h"
#include "oledocs/storage_result.h"

namespace {

// Owns its objects, in the order they were added. Objects from CreateDocumentObject,
// OpenDocumentObject or MakeDocumentObject are not in it until someone adds them.
std::vector<std::unique_ptr<DocumentObject>> openDocuments;
// The names of loaded objects count up over the whole run.
unsigned long nextObjectName = 0;

FileTable& Main() { return MainFileTable(); }

// The documents file and the entry file (which learns of new documents), opened
// once more for each object and closed once when it goes.
bool OpenDocumentFiles() {
  // Both files or neither: when the entry file fails, the documents file is closed again, so a
  // caller that gets false has nothing to close.
  if (OpenDataFile(kDocumentFile, 0, "", 0, Main(), 0) != 0) return false;
  if (OpenDataFile(kEntryFile, 0, "", 0, Main(), 0) != 0) {
    CloseDataFile(kDocumentFile, Main());
    return false;
  }
  return true;
}

// Undoes exactly one successful OpenDocumentFiles. A second call for the same object would take
// away an open that belongs to another one.
void CloseDocumentFiles() {
  CloseDataFile(kEntryFile, Main());
  CloseDataFile(kDocumentFile, Main());
}

// Copies the texts into the object's own fixed fields, bounded by their sizes, so the caller's
// pointers need not outlive the call. A null text becomes an empty one.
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

}  // namespace

// CloseDocumentObject closes this pair for whatever object it is given, so an object built without
// CreateDocumentObject or OpenDocumentObject needs this call before it can be closed that way.
bool OpenDocumentObjectFiles() { return OpenDocumentFiles(); }
void CloseDocumentObjectFiles() { CloseDocumentFiles(); }

namespace {

// Closes an object of the open list, as the close operations do, once.
void CloseListed(DocumentObject* object) {
  // Written before the list is searched, so the pointer must still be alive here. With the flag
  // off, the refresh that closing a new object triggers passes 0 for showing the window.
  object->showDocumentsWindow = false;
  // Removal hands over ownership. A pointer the list does not hold yields null, which
  // CloseDocumentObject ignores, so the files are not closed a second time.
  CloseDocumentObject(RemoveOpenDocumentObject(object), true);
}

}  // namespace

// Makes the record first, since the content needs its position, then builds an empty compound file
// in it. Null means that the record, if it was made, has been discarded and the files closed
// again. The result stays isNew: the caller must fill it, commit it and close it.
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
  // A month of 0 means no date was given. Date and time then both go as null, so a time set
  // without a date is ignored.
  const bool now = document.date.month == 0;
  record.date = now ? nullptr : &document.date;
  record.time = now ? nullptr : &document.time;
  record.number = document.number;
  object->number = CreateDocumentRecord(record, &object->position);
  if (object->number == 0) {
    CloseDocumentFiles();
    return nullptr;
  }
  // The content starts at size 0 and grows as the storage writes to it. The storage is built on
  // these bytes, so they must exist before it and outlive it.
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

// Opens the compound file of an existing record and takes no lock itself: holdsLock is set on the
// assumption that the caller has locked the record. A caller that has not must clear the flag, as
// OpenLibraryDocumentStorage does. The owner starts as the current user, and the loading functions
// replace it afterwards.
std::unique_ptr<DocumentObject> OpenDocumentObject(const char* description, const char* entryId,
                                                   uint16_t contactNumber, int32_t number,
                                                   uint32_t position, uint16_t ownerMode,
                                                   uint32_t contentSize, bool transacted,
                                                   StorageStatus* status) {
  StorageStatus opened = StorageStatus::kFailed;
  // Lets the code below write a status even if the caller wants none. When the data files cannot
  // be opened the status is not written, which is why callers start it at kFailed.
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

// Commits the storage before storing the length, because the commit can change the content size.
// If the commit fails, the record keeps its old length. isNew is passed on but not cleared here.
StorageStatus CommitDocumentObject(DocumentObject& object) {
  if (object.storage == nullptr) return StorageStatus::kFailed;
  if (StorageStatus status = object.storage->Commit(); status != StorageStatus::kOk) return status;
  return DocumentStatusToStorage(
      StoreDocumentLength(object.position, object.contentSize(), object.isNew ? 1 : 0));
}

// Takes the object apart from the top down and leaves the data files open; closing them is the
// caller's part.
void ReleaseDocumentObject(std::unique_ptr<DocumentObject> object, bool unlock) {
  if (object == nullptr) return;
  // Copied out because the object is gone by the time the unlock needs them.
  const uint32_t position = object->position;
  const bool heldLock = object->holdsLock;
  // The private copy goes with the object: a change saved after this is not
  // taken any more.
  object->opened.reset();
  // A new object never saved goes with its temporary storage.
  DropTemporaryStorage(*object);
  // The storage works on the bytes, so it must go before them.
  object->storage.reset();
  object->bytes.reset();
  object.reset();
  // Unlocking comes last, so the record stays locked until the storage is gone. Position 0 means
  // there is no record, as with a new object not yet saved or one whose record FailMaking
  // discarded.
  if (unlock && position != 0 && heldLock) UnlockDocumentRecord(position);
}

void CloseDocumentObject(std::unique_ptr<DocumentObject> object, bool unlock) {
  if (object == nullptr) return;
  // Tells the entry about a document that was added but not yet announced. FinishNewObject clears
  // isNew after its own update, so the entry does not hear of it twice; library documents have an
  // empty entry id and are passed over.
  if (object->isNew && object->number != 0 && object->entryId[0] != '\0') {
    TouchEntryRecord(kEntryChangeDocumentAdded, object->entryId, object->contactNumber, kNoLock);
    RefreshDocumentsWindow(object->number, object->entryId, object->contactNumber,
                           object->showDocumentsWindow ? 1 : 0);
  }
  ReleaseDocumentObject(std::move(object), unlock);
  CloseDocumentFiles();
}

// Opens a stored document in transacted mode and hands it to the open list: 1, or 0 when it cannot
// be opened. The list is not checked for the number first, and with two objects of one number
// FindOpenDocumentObject finds the older.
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
  // The kind is read from the content, not the record: no object information makes it static,
  // otherwise the information tells a link from an embedded object.
  object->objectKind = !info ? kStaticObject : info->IsLink() ? kLinkObject : kEmbeddedObject;
  // The first object loaded in a run is OBJ0, the next OBJ1. The counter does not go back when
  // objects close, so loaded objects do not share a name.
  object->temporaryName = "OBJ" + std::to_string(nextObjectName++);
  AddOpenDocumentObject(std::move(object));
  return 1;
}

// The visitor must not add or remove open objects, since either can invalidate the loop's
// iterators.
void ForEachOpenDocumentObject(const std::function<void(DocumentObject&)>& visit) {
  for (const auto& open : openDocuments) visit(*open);
}

DocumentObject* AddOpenDocumentObject(std::unique_ptr<DocumentObject> object) {
  openDocuments.push_back(std::move(object));
  // The pointer stays good when the list grows, because the vector moves only the owning pointers
  // and not the objects. It ends when the object is removed and released.
  return openDocuments.back().get();
}

// Gives ownership back to the caller without closing anything; null when the object is not in the
// list.
std::unique_ptr<DocumentObject> RemoveOpenDocumentObject(DocumentObject* object) {
  const auto found = std::find_if(openDocuments.begin(), openDocuments.end(),
                                  [object](const auto& open) { return open.get() == object; });
  if (found == openDocuments.end()) return nullptr;
  std::unique_ptr<DocumentObject> removed = std::move(*found);
  openDocuments.erase(found);
  return removed;
}

// Returns 0 when the document is not open, 1 when it is open but not shown, and 2 when it is
// shown. On 0, *object is left as it was, so callers set it beforehand.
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
  // Collected first and closed afterwards, since CloseListed erases from the list being walked.
  // Shown objects are left open, and ids are compared by collation rather than byte by byte.
  std::vector<DocumentObject*> closing;
  for (const auto& open : openDocuments)
    if (!open->shown && CollateCompare(open->entryId, entryId) == 0) closing.push_back(open.get());
  for (DocumentObject* object : closing) CloseListed(object);
  return 1;
}

int CloseAllDocumentObjects() {
  // Also gathered before closing, but here shown objects are included.
  std::vector<DocumentObject*> closing;
  for (const auto& open : openDocuments) closing.push_back(open.get());
  for (DocumentObject* object : closing) CloseListed(object);
  return 1;
}

Storage* DocumentObjectRoot(DocumentObject* object) {
  if (object == nullptr) return nullptr;
  // A new object lives in its temporary storage until its first save, so that one takes precedence
  // over the record's storage.
  if (object->temporaryStorage != nullptr) return object->temporaryStorage;
  return object->storage != nullptr ? &object->storage->root() : nullptr;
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

void WriteDisplayNameStream(Storage& root, const char* text) {
  if (text == nullptr) return;
  // The terminating zero is stored too: "abc" becomes 4 bytes, and an empty text 1 byte. A null
  // text leaves an existing stream untouched.
  std::vector<uint8_t> bytes(text, text + std::strlen(text) + 1);
  root.WriteStream(kDisplayNameStream, std::move(bytes));
}

void SetDocumentDisplayName(DocumentObject* object, const char* text) {
  if (object == nullptr || object->storage == nullptr) return;
  WriteDisplayNameStream(object->storage->root(), text);
}

// The buffer must have room for n + 1 bytes. When there is no storage or no name stream it is left
// unchanged, so the caller should fill it beforehand.
void GetDocumentDisplayName(const DocumentObject* object, char* buffer, size_t n) {
  if (object == nullptr || object->storage == nullptr || buffer == nullptr) return;
  const std::vector<uint8_t>* stream = object->storage->root().Stream(kDisplayNameStream);
  if (stream == nullptr) return;
  const size_t count = std::min(n, stream->size());
  std::memcpy(buffer, stream->data(), count);
  // Zeroes everything behind the copied bytes, including the one at index n, so the text always
  // ends. With n = 10 and a stream of 4 bytes, 4 are copied and 7 zeroed; with a stream of 20, 10
  // are copied and 1 zeroed.
  std::memset(buffer + count, 0, n + 1 - count);
}

namespace {

// Undoes a half-made object and returns null, so callers can return its result directly. It closes
// the files itself, since ReleaseDocumentObject does not.
std::unique_ptr<DocumentObject> FailMaking(std::unique_ptr<DocumentObject> object,
                                           StorageStatus status) {
  CheckStorageResult(status, 1);
  if (object->isNew && object->position != 0) {
    // The storage goes before the record it lies in. Clearing the position then keeps
    // ReleaseDocumentObject from unlocking a record that no longer exists.
    object->storage.reset();
    DiscardDocumentRecord(object->position);
    object->position = 0;
  }
  ReleaseDocumentObject(std::move(object), true);
  CloseDocumentFiles();
  return nullptr;
}

// Places a made object where the block asks for it.
void PlaceObject(DocumentObject& object, const DocumentCreationBlock& block) {
  // The block gives a size, the rectangle holds edges: left 10 and width 200 give a right edge of
  // 210.
  object.rectangle = {block.left, block.top, block.left + block.width, block.top + block.height};
  object.drawAspect = block.drawAspect;
  object.showDocumentsWindow = true;
}

// A new record and storage for the block's document, placed as the block asks.
std::unique_ptr<DocumentObject> CreateBlockObject(const DocumentCreationBlock& block,
                                                  const char* kindText) {
  NewDocumentObject document;
  document.description = block.description;
  document.entryId = block.entryId;
  document.contactNumber = block.contactNumber;
  document.ownerMode = block.ownerMode;
  document.owner = block.owner;
  document.kindText = kindText;
  auto object = CreateDocumentObject(document);
  if (object != nullptr) PlaceObject(*object, block);
  return object;
}

// Commits the filled storage and writes its record; a failure undoes the new record.
std::unique_ptr<DocumentObject> FinishNewObject(std::unique_ptr<DocumentObject> object,
                                                int objectKind, const char* typeName) {
  // The document's name travels inside its compound file too, for readers of the
  // file alone.
  SetDocumentDisplayName(object.get(), object->description);
  // Commit follows the display name so that the name is part of what is committed, and precedes
  // the record update so that contentSize is final. isNew is still set, so a failure here or in
  // the update discards the record.
  if (StorageStatus status = object->storage->Commit(); status != StorageStatus::kOk)
    return FailMaking(std::move(object), status);
  object->objectKind = objectKind;
  const int32_t stored = UpdateDocumentRecord(object->number, object->entryId, object->contactNumber,
                                              object->showDocumentsWindow ? 1 : 0, 1,
                                              object->contentSize(), typeName,
                                              object->drawAspect, object->position);
  if (stored == 0) return FailMaking(std::move(object), StorageStatus::kFailed);
  // UpdateDocumentRecord told the entry.
  object->isNew = false;
  return object;
}

}  // namespace

std::unique_ptr<DocumentObject> MakeDocumentObject(const DocumentCreationBlock& block,
                                                   std::string* error) {
  // Exactly one of these four sources must be set; none or a combination returns null without a
  // reason in *error. kMakeLink is not part of the mask, as it only modifies a source.
  const int kind = block.flags & (kMakeLoad | kMakeTemporary | kMakeFromFile | kMakeFromData);
  if (kind == kMakeTemporary) return MakeTemporaryDocumentObject(block, error);
  if (kind == kMakeFromData) return MakeDataDocumentObject(block, error);
  if (kind != kMakeLoad && kind != kMakeFromFile) return nullptr;
  if (kind == kMakeLoad) {
    StorageStatus status = StorageStatus::kFailed;
    auto object = OpenDocumentObject(block.description, block.entryId, block.contactNumber,
                                     block.number, block.position, block.ownerMode,
                                     block.contentSize, true, &status);
    if (object == nullptr) {
      CheckStorageResult(status, 1);
      return nullptr;
    }
    // The caller owns the loaded object; unlike LoadDocumentObject, this path does not add it to
    // the open list.
    PlaceObject(*object, block);
    CopyTextField(object->owner, sizeof object->owner, block.owner != nullptr ? block.owner : "");
    const std::optional<ObjectInfo> info = ReadObjectInfo(object->storage->root());
    object->objectKind = !info ? kStaticObject : info->IsLink() ? kLinkObject : kEmbeddedObject;
    return object;
  }

  // A file the user may not read, or no file at all, is refused before any record
  // is made.
  const bool link = (block.flags & kMakeLink) != 0;
  const std::optional<ObjectInfo> described =
      DescribeFile(block.fileName != nullptr ? block.fileName : "", link, error);
  if (!described) return nullptr;
  const std::string typeName = ObjectTypeName(described->type);
  auto object = CreateBlockObject(block, typeName.c_str());
  if (object == nullptr) return nullptr;
  if (StorageStatus status = StoreFileObject(object->storage->root(), block.fileName, link, error);
      status != StorageStatus::kOk)
    return FailMaking(std::move(object), status);
  return FinishNewObject(std::move(object), link ? kLinkObject : kEmbeddedObject, typeName.c_str());
}

// Copies an existing storage into a new record and leaves the source as it is. The kind is taken
// from the caller, while the type name comes from the source and is empty when it holds no object
// information.
std::unique_ptr<DocumentObject> MakeStoredDocumentObject(const DocumentCreationBlock& block,
                                                         const Storage& source, int objectKind) {
  const std::optional<ObjectInfo> info = ReadObjectInfo(source);
  const std::string typeName = info ? ObjectTypeName(info->type) : std::string();
  auto object = CreateBlockObject(block, typeName.c_str());
  if (object == nullptr) return nullptr;
  if (StorageStatus status = CopyStorage(source, object->storage->root()); status != StorageStatus::kOk)
    return FailMaking(std::move(object), status);
  return FinishNewObject(std::move(object), objectKind, typeName.c_str());
}

std::unique_ptr<DocumentObject> CreateLibraryDocumentStorage(const char* description,
                                                             uint16_t privateFlag,
                                                             const char* ownerText,
                                                             int32_t number) {
  char owner[kOwnerFieldSize + 1] = {};
  const char* text = ownerText != nullptr ? ownerText : "";
  if (privateFlag == 1) {
    // A nonzero result means the text names no group, and it is then used as the owner itself, or
    // the current user when it is empty. Without the private flag the owner text is ignored.
    if (GetGroupNameByDescription(text, owner) != 0)
      CopyTextField(owner, sizeof owner, text[0] != '\0' ? text : CurrentUserId);
  }
  // Shared: the writer's id, which CreateDocumentRecord gives an empty owner.
  if (owner[0] != '\0' && owner[0] != kGroupKeyLead)
    for (char* c = owner; *c != '\0'; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  NewDocumentObject document;
  document.description = description;
  document.kindText = kLibraryKindText;
  document.ownerMode = privateFlag;
  document.owner = owner;
  document.type = kLibraryDocument;
  document.number = number;
  return CreateDocumentObject(document);
}

// Returns 0 with *object set, the file status when the record cannot be read, or -1 when its
// compound file does not open. *object is written only on success.
int OpenLibraryDocumentStorage(int32_t number, bool lock, std::unique_ptr<DocumentObject>* object) {
  if (OpenDataFile(kDocumentFile, 0, "", 0, Main(), 0) != 0) return rm::kStatusNotOpen;
  int status = ReadDocumentByNumber(number, lock ? 1 : 0);
  uint32_t position = 0;
  if (status == 0) {
    uint32_t length = sizeof position;
    char key[256] = {};
    status = GetRecordPosition(kDocumentFile, &position, &length, key, 0, Main());
  }
  int result = status;
  if (status == 0) {
    const DocumentRecord& head = *DocumentBuffer();
    // The title points into the record buffer, but OpenDocumentObject copies it before doing
    // anything else.
    auto opened = OpenDocumentObject(head.title, "", 0, number, position, head.word46,
                                     static_cast<uint32_t>(head.contentsLength), true);
    if (opened == nullptr) {
      // No object exists that could release the lock later, so it is given back here.
      if (lock) UnlockDocumentRecord(position);
      result = -1;
    } else {
      // Corrects the assumption made by OpenDocumentObject, so that closing a document read
      // without a lock does not unlock it.
      opened->holdsLock = lock;
      *object = std::move(opened);
    }
  }
  // Balances only the open at the top of this function; a successful object holds its own pair
  // until it is closed.
  CloseDataFile(kDocumentFile, Main());
  return result;
}

// Stores the length but does not commit the storage, so changes in a transacted storage need
// CommitDocumentObject first. Position, size and isNew are read before the object is moved away.
int CloseLibraryDocumentStorage(std::unique_ptr<DocumentObject> object, bool storeSize, bool unlock) {
  if (object == nullptr) return 1;
  const uint32_t position = object->position;
  const uint32_t size = object->contentSize();
  const bool isNew = object->isNew;
  // The size is stored while the files are still open through the object.
  if (storeSize) StoreDocumentLength(position, size, isNew ? 1 : 0);
  CloseDocumentObject(std::move(object), unlock);
  return 1;
}

// Gives up the lock while the object stays open. The flag is cleared whatever the status, so the
// later release does not unlock again; -1 means there was no lock to give up.
int UnlockLibraryDocumentRecord(DocumentObject* object) {
  if (object == nullptr || object->position == 0 || !object->holdsLock) return -1;
  const int status = UnlockDocumentRecord(object->position);
  object->holdsLock = false;
  return status;
}

// Takes the lock back for an object that gave it up. The flag is set only on status 0, so a failed
// attempt leaves nothing for the release to unlock; -1 also covers an object that already holds
// it.
int LockLibraryDocumentRecord(DocumentObject* object) {
  if (object == nullptr || object->position == 0 || object->holdsLock) return -1;
  const int status = LockDocumentRecord(object->number, object->position);
  if (status == 0) object->holdsLock = true;
  return status;
}
