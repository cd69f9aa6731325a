#pragma once
// A record context: a private copy of the file table with its own paths, position
// blocks and record buffers, so that a search, a list loader, an automation object
// or a report walks data files without moving the positions and buffers that the
// windows and dialogs share. The files are opened a second time through the
// record manager, so reads and locks through a context are its own.
//
// The owner passes Table() to every record operation made for the context and
// closes what it opened before destroying it (nothing is closed on destruction).
// At most kMaxRecordContexts exist at a time; one built beyond that refuses every
// open (IsUsable() is false).

#include <cstdint>

#include "data/file_table.h"

inline constexpr int kMaxRecordContexts = 40;
// Fixed file numbers 0 to 28 have a context path and record buffer.
inline constexpr int kContextFileCount = kFirstDynamicSlot;

class RecordContext : public FileBufferOwner {
 public:
  // On the current folder: its paths are copies of the program-wide ones, so
  // CONFIG.KVZ placements and the program-folder place of file 14 apply.
  RecordContext();
  // On another folder: each of files 0 to 27 is the folder followed by the file's
  // name; that folder's CONFIG.KVZ is not applied and file 14 is looked for there.
  explicit RecordContext(const char* folder);
  ~RecordContext() override;
  RecordContext(const RecordContext&) = delete;
  RecordContext& operator=(const RecordContext&) = delete;

  // Called by OpenDataFile before the first open of a file in this table: a
  // position block and a record buffer of the file's record length. -1 for the
  // files contexts do not serve (15, 28, the dynamic slots), when memory runs out,
  // and in a context beyond the allowed number.
  int AllocateFileBuffers(DataFileNumber file) override;
  // Called by CloseDataFile after the last close.
  void FreeFileBuffers(DataFileNumber file) override;

  // Reads a users-file record {kind, name} by key 0 into the context's buffer of
  // file 9 (which must be open through the context; 3 otherwise).
  int ReadUserRecord(DataFileNumber file, const char* name, int kind, int lockType);

  // Takes the program-wide table again (paths, lengths, hooks), as at
  // construction; for a context with no file open.
  void CopyFileTable();

  FileTable& Table() { return table_; }
  // The context's record buffer of a fixed file; null while the file is not open
  // through the context.
  void* RecordBuffer(DataFileNumber file) const;
  const char* Path(DataFileNumber file) const;
  bool IsUsable() const { return slot_ >= 0; }

  // Contexts alive now.
  static int LiveCount();

 private:
  void Build(const char* folder);

  char paths_[kContextFileCount][kFilePathSize] = {};
  void* recordBuffers_[kContextFileCount] = {};
  // Allocations not yet freed per file: a file opened again from inside its own
  // create hook (to put its first records in) asks twice before its first open
  // completes, and the inner close must not take the outer open's buffers.
  int allocations_[kContextFileCount] = {};
  FileTable table_;
  int slot_ = -1;
  bool otherFolder_ = false;
  char folder_[kFilePathSize] = {};
};
