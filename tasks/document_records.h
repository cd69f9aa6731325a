#pragma once
// The document store: every document of the folder is one record of the
// documents file (file 5, data/document_records.h), a 178-byte head followed by
// its content. Heads are created, updated and locked here; contents are read and
// written in pieces of at most 0x3000 bytes through the record manager's chunk
// operations, always at a record position, never through the shared current
// record: each operation moves file 5 to the position and puts back the position
// a caller was walking.
//
// The one shared document buffer is file 5's work buffer (DocumentBuffer()); file
// 5 must be open in the main file table.

#include <cstdint>
#include <vector>

#include "core/date_time.h"
#include "data/document_records.h"
#include "platform/ole/compound_storage.h"

// Document types of a record (its word at offset 48).
enum DocumentType : uint16_t {
  kEditorDocument = 1,
  kOleDocument = 2,
  kMailDocument = 3,
  kAutomationDocument = 4,
  kLibraryDocument = 5,
};

// What a change of a document means for its entry (TouchEntryRecord).
inline constexpr uint32_t kEntryChangeDocumentAdded = 512;
inline constexpr uint32_t kEntryChangeDocumentChanged = 1024;
inline constexpr uint32_t kEntryChangeDocumentDeleted = 2048;

// A document that no longer exists (another user deleted it).
inline constexpr int kDocumentGoneMessage = 33133;

// The most bytes of content a record takes: its length is a signed 32-bit field
// and every content offset is a record offset 178 bytes further on.
inline constexpr uint64_t kLargestDocumentContent = 0x7FFFFFFFu - kDocumentHeadSize;
// The largest piece one chunk operation moves.
inline constexpr uint32_t kDocumentContentPiece = 0x3000;

// The shared document buffer; null while file 5 is not open.
DocumentRecord* DocumentBuffer();

// The kind text and object flags of a head (offsets 98 and 138).
char* DocumentKindText(DocumentRecord& record);
int32_t DocumentObjectFlags(const DocumentRecord& record);
void SetDocumentObjectFlags(DocumentRecord& record, int32_t flags);
inline constexpr size_t kDocumentKindTextSize = 40;

// The pieces a transfer of `length` bytes is made of, in order.
std::vector<uint32_t> DocumentContentPieces(uint32_t length);

struct NewDocumentRecord {
  const char* name = "";         // cut to 31 characters
  uint16_t ownerMode = 0;        // 0 shared
  const char* owner = "";        // cut to 11 characters; empty: the user's own id
  const char* entryId = "";      // empty for a document of no entry
  uint16_t contactNumber = 0;
  uint16_t type = kOleDocument;
  const char* kindText = "";     // cut to 39 characters; null is empty
  const CalendarDate* date = nullptr;  // null: today
  const ClockTime* time = nullptr;     // null: now
  int32_t number = 0;            // 0: the next free number
};
// Inserts a head without content and reads it back by its number with a lock:
// the document's number, and its position in *position; 0 on failure. A record
// that went in but cannot be read back is deleted again, so that no document of
// size 0 is left in the list.
int32_t CreateDocumentRecord(const NewDocumentRecord& document, uint32_t* position);
// Deletes the record at a position: for a creation that fails after the insert.
int DiscardDocumentRecord(uint32_t position);

// Re-reads document `number` (moving first to `position` when it is not 0) and
// writes its head back with the kind text (when not null), object flags and
// content length; tells the entry (added when `isNew`, else changed) and the
// Documents window. The number, or 0 when the record is not there.
int32_t UpdateDocumentRecord(int32_t number, const char* entryId, uint16_t contactNumber,
                             int openWindow, int isNew, uint32_t contentLength,
                             const char* kindText, int32_t objectFlags, uint32_t position);
// Writes the content length of the record at a position into its head and tells
// the entry. The record manager's status.
int StoreDocumentLength(uint32_t position, uint32_t length, int isNew);
// Reads document `number` with a record lock, then puts file 5 back on `position`.
int LockDocumentRecord(int32_t number, uint32_t position);
// Reads document `number`'s head into the shared buffer, with a record lock when
// `lock` (another user's lock is waited for through the lock-wait window). A
// number that is gone shows message kDocumentGoneMessage. Number 0: 0 at once.
int ReadDocumentByNumber(int32_t number, int lock);
// Gives back the lock of the record at a position; position 0: 0 at once.
int UnlockDocumentRecord(uint32_t position);

// Content at a record position. Offsets count from the first byte of content.
// A transfer beyond kLargestDocumentContent is refused with status 24 before any
// call. A failing piece stops the transfer; *done (when given) counts the bytes
// moved. Reading past the end of the content is no failure: *done says how much
// there was.
int WriteDocumentContent(uint64_t offset, const void* data, uint32_t length, uint32_t* done,
                         uint32_t position);
int ReadDocumentContent(uint64_t offset, void* buffer, uint32_t length, uint32_t* done,
                        uint32_t position);
// Cuts the content to `newLength` or adds zero bytes up to it; nothing when the
// two lengths are equal.
int SetDocumentContentLength(uint64_t newLength, uint64_t oldLength, uint32_t position);

// The position of file 5's current record (0 when there is none) and its key
// number; moves file 5 to `position` when that is not 0.
uint32_t SaveDocumentPosition(uint32_t position, int* keyNumber);
// Puts file 5 back on the saved position (nothing when none was saved, or when the
// caller is still there on key 0).
void RestoreDocumentPosition(uint32_t position, uint32_t savedPosition, int savedKeyNumber);

// The document number of the Documents window's current row; 0 while the window
// is closed or has no current row. The window installs both.
using CurrentDocumentNumberSource = int32_t (*)();
void SetCurrentDocumentNumberSource(CurrentDocumentNumberSource source);
int32_t GetCurrentDocumentNumber();
// Shows a changed document in the open Documents window (`openWindow`: open the
// window first when it is closed).
using DocumentsWindowRefresh = void (*)(int32_t number, const char* entryId,
                                        uint16_t contactNumber, int openWindow);
void SetDocumentsWindowRefresh(DocumentsWindowRefresh refresh);
void RefreshDocumentsWindow(int32_t number, const char* entryId, uint16_t contactNumber,
                            int openWindow);

// The storage layer's answer for a record manager status: another user's lock
// (84, 85) and a refused permission (94) deny access, a full disk (18) is a full
// medium, anything else a failure.
StorageStatus DocumentStatusToStorage(int status);

// The content of the record at a position as the bytes under a compound file.
class DocumentContentBytes : public LockBytes {
 public:
  DocumentContentBytes(uint32_t position, uint32_t size) : position_(position), size_(size) {}
  uint64_t Size() const override { return size_; }
  StorageStatus ReadAt(uint64_t offset, void* buffer, uint32_t count, uint32_t* read) override;
  StorageStatus WriteAt(uint64_t offset, const void* data, uint32_t count,
                        uint32_t* written) override;
  StorageStatus SetSize(uint64_t size) override;
  uint32_t position() const { return position_; }

 private:
  uint32_t position_;
  uint32_t size_;
};
