/*
 * Keeps documents as variable-length records of one file: a fixed head with name, owner and
 * content length, followed directly by the content. Create, read and update work through the
 * file's shared buffer, while content moves in chunks addressed by record position and leaves that
 * buffer alone. Since the file has a single current record, operations save it, move to their own
 * record and put it back for a caller who is walking the file. DocumentContentBytes presents the
 * content of one record as a byte store that can be read, written and resized. Changing the
 * content does not update the length in the head; that is a separate call.
 */
#include "tasks/document_records.h"

#include <algorithm>
#include <cstring>

#include "core/error_report.h"
#include "data/entry_record.h"
#include "data/record_calls.h"
#include "data/record_chunks.h"

namespace {

// These two fields are reached by byte offset. The flags at 138 are not on a four-byte boundary,
// so they are copied with memcpy instead of being read through an int pointer.
constexpr uint32_t kKindTextOffset = 98;
constexpr uint32_t kObjectFlagsOffset = 138;
constexpr uint32_t kContentLengthOffset = offsetof(DocumentRecord, contentsLength);

// Both hooks stay null until they are set; without them the current document number is 0 and a
// refresh does nothing.
CurrentDocumentNumberSource currentDocumentNumberSource = nullptr;
DocumentsWindowRefresh documentsWindowRefresh = nullptr;

FileTable& Main() { return MainFileTable(); }

// Makes the record at a position file 5's current record on key `keyNumber`,
// reading its head into a scratch buffer so that the shared buffer keeps what a
// caller put there. 43 (gone) comes back unreported.
int MoveToDocument(uint32_t position, int keyNumber) {
  uint8_t head[kDocumentHeadSize];
  // A direct read takes the wanted position from the first four bytes of the data buffer and then
  // overwrites them with the record.
  std::memcpy(head, &position, sizeof position);
  uint32_t length = sizeof head;
  char key[kKeyBufferSize] = {};
  return GetVariableRecord(rm::kGetDirect, kDocumentFile, head, &length, key, keyNumber, kNoLock,
                           Main());
}

// File 5 on a record position for the length of an operation, and back where a
// caller was walking afterwards.
class DocumentPositionScope {
 public:
  explicit DocumentPositionScope(uint32_t position) : position_(position) {
    saved_ = SaveDocumentPosition(0, &savedKey_);
    // With position 0 the scope does not move the file and reports status 0, so operations that
    // need a record have to refuse 0 themselves.
    if (position != 0) status_ = MoveToDocument(position, 0);
  }
  // Runs on early returns too, so a failed operation also puts the caller's place back.
  ~DocumentPositionScope() { RestoreDocumentPosition(position_, saved_, savedKey_); }
  DocumentPositionScope(const DocumentPositionScope&) = delete;
  DocumentPositionScope& operator=(const DocumentPositionScope&) = delete;
  // 0 when the record at the position is current.
  int status() const { return status_; }

 private:
  uint32_t position_;
  uint32_t saved_ = 0;
  int savedKey_ = 0;
  int status_ = 0;
};

// Whether a transfer of `length` bytes at `offset` stays within the largest
// content, counted in 64 bits so that nothing wraps.
bool WithinLargestContent(uint64_t offset, uint64_t length) {
  // The offset is compared first, so the subtraction cannot go below zero. With 10 bytes left
  // before the limit, a length of 10 passes and 11 fails.
  return offset <= kLargestDocumentContent && length <= kLargestDocumentContent - offset;
}

// Content byte 0 lies right behind the head, so content offset 20 is record offset
// kDocumentHeadSize + 20. Offsets are checked against the limit beforehand.
uint32_t RecordOffset(uint64_t contentOffset) {
  return static_cast<uint32_t>(contentOffset + kDocumentHeadSize);
}

void TellEntry(const EntryKey& entry, int isNew) {
  // A document of no entry has no entry record to touch.
  if (entry.IDentification[0] == '\0') return;
  TouchEntryRecord(isNew ? kEntryChangeDocumentAdded : kEntryChangeDocumentChanged,
                   entry.IDentification, entry.Contact_Number, kNoLock);
}

int CurrentPosition(uint32_t* position) {
  uint32_t length = sizeof *position;
  char key[kKeyBufferSize] = {};
  return GetRecordPosition(kDocumentFile, position, &length, key, 0, Main());
}

}  // namespace

DocumentRecord* DocumentBuffer() {
  return static_cast<DocumentRecord*>(GetFileWorkBuffer(kDocumentFile, Main()));
}

char* DocumentKindText(DocumentRecord& record) {
  return reinterpret_cast<char*>(&record) + kKindTextOffset;
}

int32_t DocumentObjectFlags(const DocumentRecord& record) {
  int32_t flags;
  std::memcpy(&flags, reinterpret_cast<const uint8_t*>(&record) + kObjectFlagsOffset, sizeof flags);
  return flags;
}

void SetDocumentObjectFlags(DocumentRecord& record, int32_t flags) {
  std::memcpy(reinterpret_cast<uint8_t*>(&record) + kObjectFlagsOffset, &flags, sizeof flags);
}

std::vector<uint32_t> DocumentContentPieces(uint32_t length) {
  std::vector<uint32_t> pieces;
  // Full pieces come first and the rest last: two full pieces plus 5 bytes give three items, the
  // last being 5. Length 0 gives an empty list, so the transfer loops do nothing.
  for (uint32_t left = length; left > 0;) {
    const uint32_t piece = std::min(left, kDocumentContentPiece);
    pieces.push_back(piece);
    left -= piece;
  }
  return pieces;
}

uint32_t SaveDocumentPosition(uint32_t position, int* keyNumber) {
  *keyNumber = Main()[kDocumentFile].currentKeyNumber;
  uint32_t saved = 0;
  // No current record (a file just opened, a walk that ran off its end) saves
  // nothing.
  if (CurrentPosition(&saved) != 0) saved = 0;
  // The result of the move is not passed on; a caller that needs the record has to read it and
  // check that status.
  if (position != 0) MoveToDocument(position, 0);
  return saved;
}

void RestoreDocumentPosition(uint32_t position, uint32_t savedPosition, int savedKeyNumber) {
  // A saved position of 0 means there was no current record, so there is no place to return to.
  if (savedPosition == 0) return;
  // Skips a needless move when the file already stands there on key 0. `position` must therefore
  // be the record the operation left the file on; a caller that moved elsewhere passes 0 to force
  // the move back.
  if (savedPosition == position && savedKeyNumber == 0) return;
  MoveToDocument(savedPosition, savedKeyNumber);
}

int ReadDocumentByNumber(int32_t number, int lock) {
  // Number 0 answers success without reading, and the buffer keeps its old contents. Callers that
  // need a record have to rule out 0 first.
  if (number == 0) return 0;
  DocumentRecord* buffer = DocumentBuffer();
  if (buffer == nullptr) return rm::kStatusNotOpen;
  InitDocumentRecord(buffer);
  char key[kKeyBufferSize] = {};
  std::memcpy(key, &number, sizeof number);
  // The whole buffer is asked for, so that file 5's read hook unpacks the date
  // and time; a longer record answers with as much as the buffer holds.
  uint32_t length = kDocumentRecordSize;
  const int status = GetVariableRecord(rm::kGetEqual, kDocumentFile, buffer, &length, key, 0,
                                       lock ? kLockWait : kNoLock, Main());
  // Only a missing record is shown to the user here; other failures, such as a lock held
  // elsewhere, come back as a bare status.
  if (status == rm::kStatusKeyNotFound) ShowMessage(kDocumentGoneMessage, 2);
  return status;
}

int UnlockDocumentRecord(uint32_t position) {
  if (position == 0) return 0;
  uint32_t length = sizeof position;
  return UnlockRecord(kDocumentFile, &position, &length, rm::kUnlockOne, Main());
}

int LockDocumentRecord(int32_t number, uint32_t position) {
  int savedKey = 0;
  const uint32_t saved = SaveDocumentPosition(0, &savedKey);
  // The lock is taken by the read itself, so the shared buffer holds this record afterwards even
  // though the file returns to the caller's place.
  const int status = ReadDocumentByNumber(number, 1);
  RestoreDocumentPosition(position, saved, savedKey);
  return status;
}

int DiscardDocumentRecord(uint32_t position) {
  // Position 0 has to be refused before the scope is made: the scope would accept it without
  // moving, and the delete would hit the caller's current record.
  if (position == 0) return rm::kStatusInvalidRecordAddress;
  DocumentPositionScope at(position);
  if (at.status() != 0) return at.status();
  // The delete gets a buffer of its own so that the shared one keeps its contents.
  std::vector<uint8_t> scratch(kDocumentRecordSize);
  uint32_t length = kDocumentRecordSize;
  char key[kKeyBufferSize] = {};
  return DeleteRecord(kDocumentFile, scratch.data(), &length, key, 0, Main());
}

// Inserts a record with an empty content and hands it back locked, with its number as the answer
// and its position in `position`. The shared buffer is overwritten. 0 means that nothing was
// created, and `position` is then not set.
int32_t CreateDocumentRecord(const NewDocumentRecord& document, uint32_t* position) {
  DocumentRecord* buffer = DocumentBuffer();
  if (buffer == nullptr) return 0;
  int savedKey = 0;
  const uint32_t saved = SaveDocumentPosition(0, &savedKey);
  InitDocumentRecord(buffer);
  // A shared document is written as every shared record of the folder is: with
  // its writer's id and owner mode 0; only an owner given replaces the writer.
  if (document.owner != nullptr && document.owner[0] != '\0')
    CopyTextField(buffer->owner, sizeof buffer->owner, document.owner);
  buffer->entry = MakeEntryKey(document.entryId != nullptr ? document.entryId : "",
                               document.contactNumber);
  buffer->word46 = document.ownerMode;
  buffer->documentType = document.type;
  buffer->documentNumber = document.number;
  CopyTextField(buffer->title, sizeof buffer->title, document.name != nullptr ? document.name : "");
  buffer->contentsLength = 0;
  if (document.date != nullptr) buffer->documentDateValue = *document.date;
  if (document.time != nullptr) buffer->documentTimeValue = *document.time;
  CopyTextField(DocumentKindText(*buffer), kDocumentKindTextSize,
                document.kindText != nullptr ? document.kindText : "");
  SetDocumentObjectFlags(*buffer, 0);

  int32_t created = 0;
  char key[kKeyBufferSize] = {};
  // Just the head is inserted; content is added behind it later by the chunk calls.
  uint32_t length = kDocumentHeadSize;
  if (InsertRecord(kDocumentFile, buffer, &length, key, 0, Main()) == 0) {
    // Key 0 is the number: the key buffer holds the one the record manager gave.
    int32_t number = 0;
    std::memcpy(&number, key, sizeof number);
    uint32_t inserted = 0;
    // The position is taken right after the insert, before the locking read can move the file, so
    // that the new record can still be found if that read fails.
    const int placed = CurrentPosition(&inserted);
    uint32_t locked = 0;
    if (placed == 0 && ReadDocumentByNumber(number, 1) == 0 && CurrentPosition(&locked) == 0) {
      created = number;
      if (position != nullptr) *position = locked;
    } else if (placed == 0) {
      // A record that could not be read back under lock is removed again, so the caller who gets 0
      // leaves no empty document behind.
      DiscardDocumentRecord(inserted);
    }
  }
  RestoreDocumentPosition(0, saved, savedKey);
  return created;
}

int32_t UpdateDocumentRecord(int32_t number, const char* entryId, uint16_t contactNumber,
                             int openWindow, int isNew, uint32_t contentLength,
                             const char* kindText, int32_t objectFlags, uint32_t position) {
  DocumentRecord* buffer = DocumentBuffer();
  if (buffer == nullptr || number == 0) return 0;
  int savedKey = 0;
  const uint32_t saved = SaveDocumentPosition(position, &savedKey);
  // The record is read afresh, so that title, owner and date are written back as stored and only
  // the fields set below change.
  int status = ReadDocumentByNumber(number, 0);
  if (status == 0) {
    if (kindText != nullptr) CopyTextField(DocumentKindText(*buffer), kDocumentKindTextSize, kindText);
    SetDocumentObjectFlags(*buffer, objectFlags);
    buffer->contentsLength = static_cast<int32_t>(contentLength);
    // The head is written as a raw chunk, so the packed date and time are made from the unpacked
    // values by hand.
    buffer->documentDate = PackStoredDate(buffer->documentDateValue);
    buffer->documentTime = PackStoredTime(buffer->documentTimeValue, buffer->documentTime);
    char key[kKeyBufferSize] = {};
    // The chunk covers the head alone and starts at offset 0; the content behind it stays as it
    // is.
    status = WriteRecordChunkAt(kDocumentFile, buffer, kDocumentHeadSize, key, 0, 0, Main());
  }
  if (status == 0) {
    // The entry told is the one the caller names, not the one in the record. With no id the entry
    // step is skipped, but the documents window is still refreshed.
    const EntryKey entry = MakeEntryKey(entryId != nullptr ? entryId : "", contactNumber);
    TellEntry(entry, isNew);
    RefreshDocumentsWindow(number, entry.IDentification, contactNumber, openWindow);
  }
  RestoreDocumentPosition(position, saved, savedKey);
  return status == 0 ? number : 0;
}

int StoreDocumentLength(uint32_t position, uint32_t length, int isNew) {
  if (length > kLargestDocumentContent) return rm::kStatusInvalidRecordLength;
  DocumentPositionScope at(position);
  if (at.status() != 0) return at.status();
  char key[kKeyBufferSize] = {};
  const int32_t stored = static_cast<int32_t>(length);
  // Only the four length bytes are written, which leaves the rest of the head and the shared
  // buffer alone.
  if (int status = WriteRecordChunkAt(kDocumentFile, &stored, sizeof stored, key, 0,
                                      kContentLengthOffset, Main()))
    return status;
  DocumentRecord head;
  uint32_t read = kDocumentHeadSize;
  // The head is read back to learn which entry to tell. If that fails the answer is still 0, since
  // the length is already stored.
  if (ReadRecordChunkAt(kDocumentFile, &head, &read, position, 0, Main()) == 0 &&
      read == kDocumentHeadSize)
    TellEntry(head.entry, isNew);
  return 0;
}

int WriteDocumentContent(uint64_t offset, const void* data, uint32_t length, uint32_t* done,
                         uint32_t position) {
  if (done != nullptr) *done = 0;
  if (!WithinLargestContent(offset, length)) return rm::kStatusInvalidRecordLength;
  if (position == 0) return rm::kStatusInvalidRecordAddress;
  DocumentPositionScope at(position);
  if (at.status() != 0) return at.status();
  const auto* from = static_cast<const uint8_t*>(data);
  char key[kKeyBufferSize] = {};
  bool first = true;
  for (uint32_t piece : DocumentContentPieces(length)) {
    int status;
    // The first piece is placed by its offset; later ones continue where the previous chunk ended.
    // Nothing else may use this file between two pieces, or that place is lost.
    if (first) {
      status = WriteRecordChunkAt(kDocumentFile, from, piece, key, 0, RecordOffset(offset), Main());
    } else {
      uint32_t written = piece;
      status = AppendRecordChunk(kDocumentFile, from, &written, key, 0, kChunkNextMode, Main());
    }
    if (status != 0) return status;
    first = false;
    from += piece;
    // Counted after a piece has succeeded, so after a failure `done` says how many bytes were
    // written in full pieces.
    if (done != nullptr) *done += piece;
  }
  return 0;
}

int ReadDocumentContent(uint64_t offset, void* buffer, uint32_t length, uint32_t* done,
                        uint32_t position) {
  if (done != nullptr) *done = 0;
  if (!WithinLargestContent(offset, length)) return rm::kStatusInvalidRecordLength;
  if (position == 0) return rm::kStatusInvalidRecordAddress;
  DocumentPositionScope at(position);
  if (at.status() != 0) return at.status();
  auto* to = static_cast<uint8_t*>(buffer);
  uint64_t next = offset;
  for (uint32_t piece : DocumentContentPieces(length)) {
    uint32_t read = piece;
    // Reads give an absolute offset for each piece and so do not depend on where the last one
    // ended.
    const int status = ReadRecordChunkAt(kDocumentFile, to, &read, position, RecordOffset(next), Main());
    // The content ends: what there was is the answer.
    if (status == rm::kStatusInvalidChunkOffset) return 0;
    if (status != 0 && status != rm::kStatusDataBufferTooShort) return status;
    to += read;
    next += read;
    if (done != nullptr) *done += read;
    // A short piece means the content has ended. The status is still 0, so callers have to look at
    // `done` to see how much they got.
    if (read < piece) return 0;
  }
  return 0;
}

// `oldLength` has to be the content's real length, because growth starts right behind it. The
// length in the head is not touched.
int SetDocumentContentLength(uint64_t newLength, uint64_t oldLength, uint32_t position) {
  if (newLength == oldLength) return 0;
  if (newLength > kLargestDocumentContent || oldLength > kLargestDocumentContent)
    return rm::kStatusInvalidRecordLength;
  DocumentPositionScope at(position);
  if (at.status() != 0) return at.status();
  char key[kKeyBufferSize] = {};
  uint8_t last = 0;
  uint32_t one = 1;
  // Reading the byte before the cut or the growth puts the chunk operations'
  // place right behind it; with no content that is the head's last byte.
  if (newLength < oldLength) {
    if (int status = ReadRecordChunkAt(kDocumentFile, &last, &one, position,
                                       RecordOffset(newLength) - 1, Main()))
      return status;
    // Cuts at the place the read above left. Going from 100 bytes to 40, it reads content byte 39
    // and drops what starts at byte 40.
    return TruncateRecordChunks(kDocumentFile, key, 0, Main());
  }
  if (int status = ReadRecordChunkAt(kDocumentFile, &last, &one, position,
                                     RecordOffset(oldLength) - 1, Main()))
    return status;
  const std::vector<uint8_t> zeros(kDocumentContentPiece, 0);
  for (uint64_t left = newLength - oldLength; left > 0;) {
    uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(left, kDocumentContentPiece));
    // The append call takes the count by pointer and may change it, so the amount asked for is
    // kept apart for the loop.
    const uint32_t asked = piece;
    if (int status = AppendRecordChunk(kDocumentFile, zeros.data(), &piece, key, 0, kChunkNextMode, Main()))
      return status;
    left -= asked;
  }
  return 0;
}

void SetCurrentDocumentNumberSource(CurrentDocumentNumberSource source) {
  currentDocumentNumberSource = source;
}

int32_t GetCurrentDocumentNumber() {
  return currentDocumentNumberSource != nullptr ? currentDocumentNumberSource() : 0;
}

void SetDocumentsWindowRefresh(DocumentsWindowRefresh refresh) { documentsWindowRefresh = refresh; }

void RefreshDocumentsWindow(int32_t number, const char* entryId, uint16_t contactNumber,
                            int openWindow) {
  if (documentsWindowRefresh != nullptr) documentsWindowRefresh(number, entryId, contactNumber, openWindow);
}

StorageStatus DocumentStatusToStorage(int status) {
  switch (status) {
    case rm::kOk: return StorageStatus::kOk;
    case rm::kStatusDiskFull: return StorageStatus::kMediumFull;
    case rm::kStatusRecordLocked:
    case rm::kStatusFileLocked:
    case rm::kStatusPermissionDenied: return StorageStatus::kAccessDenied;
    default: return StorageStatus::kFailed;
  }
}

StorageStatus DocumentContentBytes::ReadAt(uint64_t offset, void* buffer, uint32_t count,
                                           uint32_t* read) {
  *read = 0;
  // Reading at or behind the end is no error: it answers kOk with 0 bytes read.
  if (offset >= size_) return StorageStatus::kOk;
  // Limits the read to what is left: at offset 90 of 100 bytes, a request for 20 becomes 10.
  const uint32_t within = static_cast<uint32_t>(std::min<uint64_t>(count, size_ - offset));
  return DocumentStatusToStorage(ReadDocumentContent(offset, buffer, within, read, position_));
}

StorageStatus DocumentContentBytes::WriteAt(uint64_t offset, const void* data, uint32_t count,
                                            uint32_t* written) {
  *written = 0;
  if (!WithinLargestContent(offset, count)) return StorageStatus::kMediumFull;
  // The content is grown before the write, which fills gaps with zeros. Writing 10 bytes at 120
  // into 100 bytes grows it to 130, and bytes 100 to 119 stay zero. The limit check above keeps
  // the sum from wrapping.
  if (offset + count > size_) {
    if (StorageStatus status = SetSize(offset + count); status != StorageStatus::kOk) return status;
  }
  return DocumentStatusToStorage(WriteDocumentContent(offset, data, count, written, position_));
}

StorageStatus DocumentContentBytes::SetSize(uint64_t size) {
  if (size > kLargestDocumentContent) return StorageStatus::kMediumFull;
  const int status = SetDocumentContentLength(size, size_, position_);
  // The remembered size changes only after the record did, because the next resize and the read
  // limit both rely on it.
  if (status == 0) size_ = static_cast<uint32_t>(size);
  return DocumentStatusToStorage(status);
}
