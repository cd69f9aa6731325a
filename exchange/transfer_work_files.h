#pragma once
// Entries transferred into a new folder (a new folder, an empty directory, or the
// empty folder of a transfer by e-mail). No duplicates can be there, so every
// chosen record of the marked entries is first written, table by table, into two
// private temporary work files, and these are then read back and inserted into
// the target's new files in bulk.
//
// Work file A holds the sections entries, field values, notes, appointments,
// documents and tasks (each present only when its table was chosen); work file B
// the definitions of the fields and table values the values use. Numbers are
// little-endian:
//   entry record    6-byte head: stored length (16-bit), 1 run-length encoded or 0
//                   stored (16-bit), 2 zero bytes; then the record's 2,411 bytes as
//                   EncodeBackupBlock stores them
//   field value     the 256-byte record
//   note, appointment, task   length (32-bit), then that many bytes of the record
//   document        length (32-bit, 178) and the head; then per contents chunk of at
//                   most 12,288 bytes: length (chunk + 178), the head again, the chunk
//   definition (B)  the 182-byte record

#include <QIODevice>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/entry_record.h"
#include "platform/ui/window_handle.h"

struct EntryTransferRequest;

inline constexpr size_t kWorkFileBufferSize = 16384;
inline constexpr size_t kWorkEntryHeadSize = 6;
inline constexpr uint32_t kWorkDocumentChunk = 12288;

// One work file with its 16 KB buffer: written front to back, then rewound and
// read front to back.
class TransferWorkFile {
 public:
  // A new private temporary file; false when it cannot be made.
  bool Create();
  bool Write(const void* data, size_t length);
  bool Flush();
  bool Rewind();
  // Exactly `length` bytes, or false when the file holds fewer.
  bool Read(void* data, size_t length);
  void Close();
  ~TransferWorkFile() { Close(); }

  std::string path;
  int32_t records = 0;

 private:
  std::unique_ptr<QIODevice> file_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;   // bytes waiting to be written, or read so far of the buffer
  size_t filled_ = 0; // bytes of the buffer that hold file data when reading
};

// An entry record as work file A keeps it, and back. The decoded record, or false
// when the stored bytes do not make one whole record.
std::vector<uint8_t> EncodeWorkEntry(const EntryRecord& record);
bool DecodeWorkEntry(TransferWorkFile& file, EntryRecord* record);

// Writes the work files of the request's entries and loads them into the target
// that RecordTransfer set up (a new folder). noteText (when the note option is
// set) is added to every source entry that was written. 0, or -1 after the user
// was told why.
int TransferIntoNewFolder(HWND owner, const char* noteText, const EntryTransferRequest& request,
                          const char* targetUser);
