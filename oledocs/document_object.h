#pragma once
// Document objects: a document of the documents file (file 5) whose content is a
// compound file, byte k of the file at byte 178 + k of its record. An object
// carries the record's description and position and the compound file's root
// storage on the record's content (DocumentContentBytes); all content goes
// through that position, never through file 5's shared current record.
//
// Objects made by CreateDocumentObject and OpenDocumentObject are storages only
// and belong to their caller; loaded objects (LoadDocumentObject) hold their
// object's description and live in the open-document list until closed. Every
// object holds the record lock of its record while it lives, and keeps the
// documents and entry files open (nested) until it is closed.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/date_time.h"
#include "platform/ole/compound_storage.h"
#include "platform/ole/object_opening.h"
#include "platform/ole/ole_object.h"
#include "tasks/document_records.h"

// The kinds of object a document holds.
enum DocumentObjectKind : int {
  kNoObjectYet = 0,
  kEmbeddedObject = 1,
  kStaticObject = 2,  // a picture, or a link that lost its source
  kLinkObject = 3,
};

// How an object is drawn.
inline constexpr int kDrawContent = 1;
inline constexpr int kDrawIcon = 4;

// The stream of a document's name as the Documents window shows it: the text and
// its terminating zero.
inline constexpr char kDisplayNameStream[] = "Display Name";

struct DocumentObject {
  static constexpr uint32_t kTag = 0x4452454E;  // "NERD"
  uint32_t tag = kTag;
  std::string temporaryName;              // "OBJ<n>" of a loaded object
  std::array<int, 4> rectangle{};         // left, top, right, bottom
  int drawAspect = kDrawContent;
  bool shown = false;                     // open in its program now
  char entryId[25] = {};
  uint16_t contactNumber = 0;
  int32_t number = 0;
  uint32_t position = 0;
  uint16_t ownerMode = 0;
  char owner[12] = {};
  char description[32] = {};
  bool showDocumentsWindow = false;
  bool isNew = false;                     // the entry has not been told of it yet
  int objectKind = kNoObjectYet;
  bool holdsLock = false;
  std::unique_ptr<DocumentContentBytes> bytes;
  std::unique_ptr<StorageFile> storage;
  // A new object not yet saved: its storage "OBJ<n>" in the layer's temporary
  // root storage (document_layer.h), and no record yet.
  Storage* temporaryStorage = nullptr;
  std::unique_ptr<OpenedObject> opened;   // while its program has it open

  uint32_t contentSize() const { return bytes ? static_cast<uint32_t>(bytes->Size()) : 0; }
};

struct NewDocumentObject {
  CalendarDate date{};   // month 0: today, and the time now
  ClockTime time{};
  const char* description = "";
  const char* kindText = "";
  const char* entryId = "";
  uint16_t contactNumber = 0;
  uint16_t ownerMode = 0;
  const char* owner = "";
  uint16_t type = kOleDocument;
  int32_t number = 0;    // 0: the next free number
  bool transacted = true;
};

// A new record with an empty compound file as its content. Null when it could
// not be made; a record inserted before the failure is deleted again.
std::unique_ptr<DocumentObject> CreateDocumentObject(const NewDocumentObject& document,
                                                     int32_t* number = nullptr);
// The compound file of an existing record (which the caller has read, usually
// with a lock). Null when its content holds no compound file.
std::unique_ptr<DocumentObject> OpenDocumentObject(const char* description, const char* entryId,
                                                   uint16_t contactNumber, int32_t number,
                                                   uint32_t position, uint16_t ownerMode,
                                                   uint32_t contentSize, bool transacted,
                                                   StorageStatus* status = nullptr);
// Commits the storage and stores the content's length in the record's head: the
// record then describes the compound file it holds. A StorageStatus.
StorageStatus CommitDocumentObject(DocumentObject& object);
// Lets go of the object without saving: the storage, the open list, and with
// `unlock` the record lock.
void ReleaseDocumentObject(std::unique_ptr<DocumentObject> object, bool unlock);
// Tells the entry and the Documents window of a new document, releases the
// object and closes the files it kept open.
void CloseDocumentObject(std::unique_ptr<DocumentObject> object, bool unlock);

// Loads a stored document as an open object (its storage and its object's
// description) under the next "OBJ<n>" name of the run: 1, or 0 when it could not.
int LoadDocumentObject(const char* entryId, uint16_t contactNumber, int32_t number,
                       uint32_t position, uint32_t contentSize, int drawAspect, uint16_t ownerMode,
                       const char* owner, const char* description);
// Flags of MakeDocumentObject.
inline constexpr int kMakeLoad = 0x02;          // load a stored document
inline constexpr int kMakeTemporary = 0x08;     // a new object of a class, not stored yet
inline constexpr int kMakeFromFile = 0x10;      // a file, straight into a new record
inline constexpr int kMakeFromData = 0x20;      // dropped or pasted data, into a new record
inline constexpr int kMakeLink = 0x40;          // with 0x10 or 0x20: a link, not a copy

class QMimeData;
struct DocumentCreationBlock {
  int left = 0, top = 0, width = 0, height = 0;
  const char* entryId = "";
  uint16_t contactNumber = 0;
  int32_t number = 0;          // kMakeLoad: the stored document
  uint32_t position = 0;       // kMakeLoad
  uint32_t contentSize = 0;    // kMakeLoad
  uint16_t ownerMode = 0;
  const char* owner = "";
  const char* description = "";
  const char* fileName = "";   // kMakeFromFile
  const QMimeData* data = nullptr;  // kMakeFromData: a copy of a document, files or text
  int drawAspect = kDrawContent;
  int flags = 0;
};
// The general constructor of a document with its object: loads a stored one, or
// embeds or links a file into a new record (whose kind text becomes the file
// type's name). Null when it could not (failures of the storage reported, with
// the reason of a refused file in *error); a record made before a failure is
// deleted again. New objects of a template and objects from data are made by the
// document layer (document_layer.h).
std::unique_ptr<DocumentObject> MakeDocumentObject(const DocumentCreationBlock& block,
                                                   std::string* error = nullptr);

// The documents and entry files, opened once more for an object that will make
// or hold a record, and closed once when it closes.
bool OpenDocumentObjectFiles();
void CloseDocumentObjectFiles();

// The open-document list.
void ForEachOpenDocumentObject(const std::function<void(DocumentObject&)>& visit);
DocumentObject* AddOpenDocumentObject(std::unique_ptr<DocumentObject> object);
std::unique_ptr<DocumentObject> RemoveOpenDocumentObject(DocumentObject* object);
// 0 not open, 1 open, 2 open and shown in its program; *object (when given) the
// first open object of the number.
int FindOpenDocumentObject(int32_t number, DocumentObject** object = nullptr);
int IsDocumentObjectOpen(int32_t number);
int CloseDocumentObjectByKey(int32_t number);
// Closes every open object of the entry that is not shown in its program.
int CloseDocumentObjectsOfEntry(const char* entryId);
int CloseAllDocumentObjects();

StorageFile* GetDocumentObjectStorage(DocumentObject* object);
// The storage that holds the object: its temporary one while it is new, else its
// compound file's root. Null when it has neither.
Storage* DocumentObjectRoot(DocumentObject* object);
uint32_t GetDocumentObjectSize(const DocumentObject& object, uint32_t* position,
                               uint32_t* contentSize);
int IsDocumentObjectNew(const DocumentObject* object);

// Makes the record for an object already described in `source` (its streams are
// copied into the record's compound file): the object, or null with the record
// deleted again (failures reported).
std::unique_ptr<DocumentObject> MakeStoredDocumentObject(const DocumentCreationBlock& block,
                                                         const Storage& source, int objectKind);

// The company library's documents: a storage of a record of type 5 that belongs
// to no entry. Private owners are the group's name for a group description, the
// text, or the user's own id; public ones the writer's id with owner mode 0. The
// owner is upper-cased unless it is a group reference (first byte 0xE2).
inline constexpr char kLibraryKindText[] = "_T(Corvantix Company Library)";
std::unique_ptr<DocumentObject> CreateLibraryDocumentStorage(const char* description,
                                                             uint16_t privateFlag,
                                                             const char* ownerText,
                                                             int32_t number);
// 0 with the object, the record manager's status when the record cannot be
// read, or -1 when its content holds no storage.
int OpenLibraryDocumentStorage(int32_t number, bool lock, std::unique_ptr<DocumentObject>* object);
// With `storeSize`, the content's length goes into the record's head and the
// entry is told; then the object is closed. 1.
int CloseLibraryDocumentStorage(std::unique_ptr<DocumentObject> object, bool storeSize, bool unlock);
// Give back and take again the record lock of a library document while it is
// only displayed: the record manager's status, or -1 when there is nothing to do.
int UnlockLibraryDocumentRecord(DocumentObject* object);
int LockLibraryDocumentRecord(DocumentObject* object);

// "Display Name": the text and its zero, replacing the stream. Get reads at most
// n bytes into a buffer of n + 1 and ends it with a zero at n; a text another
// program wrote without its zero is cut there. Nothing without the stream.
void SetDocumentDisplayName(DocumentObject* object, const char* text);
// The same stream written into a storage that no object holds yet.
void WriteDisplayNameStream(Storage& root, const char* text);
void GetDocumentDisplayName(const DocumentObject* object, char* buffer, size_t n);
