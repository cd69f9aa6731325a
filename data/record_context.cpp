#include "data/record_context.h"

#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"

namespace {

bool slotsInUse[kMaxRecordContexts] = {};
int liveContexts = 0;

int TakeSlot() {
  for (int i = 0; i < kMaxRecordContexts; ++i) {
    if (!slotsInUse[i]) {
      slotsInUse[i] = true;
      return i;
    }
  }
  return -1;
}


// Files whose record buffer a context keeps: the fixed files but 15 (sales teams
// are read only through the program-wide table) and the spare 28.
bool HasContextBuffer(DataFileNumber file) {
  return file >= 0 && file < kFixedFileCount && file != 15;
}

}  // namespace

RecordContext::RecordContext() {
  slot_ = TakeSlot();
  ++liveContexts;
  Build(nullptr);
}

RecordContext::RecordContext(const char* folder) {
  slot_ = TakeSlot();
  ++liveContexts;
  otherFolder_ = true;
  std::snprintf(folder_, sizeof folder_, "%s", folder ? folder : "");
  Build(folder_);
}

RecordContext::~RecordContext() {
  // The owner closes its files first; buffers of a file left open are still given
  // back here so that nothing outlives the context.
  for (DataFileNumber f = 0; f < kContextFileCount; ++f) {
    allocations_[f] = 0;
    if (table_[f].positionBlock || recordBuffers_[f]) FreeFileBuffers(f);
  }
  if (slot_ >= 0) slotsInUse[slot_] = false;
  --liveContexts;
}

int RecordContext::LiveCount() { return liveContexts; }

void RecordContext::Build(const char* folder) {
  const FileTable& main = MainFileTable();
  for (DataFileNumber f = 0; f < kFileTableSize; ++f) {
    FileDescriptor d = main[f];
    d.openCount = 0;
    d.positionBlock = nullptr;
    d.workBuffer = nullptr;
    d.beforeImage = nullptr;
    d.recordBuffer = nullptr;
    d.idBlockNext = 0;
    d.idBlockLast = 0;
    d.currentKeyNumber = 0;
    d.logFileOpened = false;
    d.bufferOwner = this;
    if (f < kContextFileCount) {
      char* path = paths_[f];
      if (folder && f < kFixedFileCount) {
        // Used as given: no code-page conversion, no configuration file. The
        // file is described by itself: the main table describes it only while a
        // folder is open there.
        JoinFolderPath(path, folder, GetFixedFileName(f));
        DescribeFixedFile(f, d);
      } else if (!folder) {
        std::snprintf(path, kFilePathSize, "%s", main[f].path ? main[f].path : "");
      } else {
        path[0] = 0;
      }
      d.path = path;
    }
    table_[f] = d;
  }
}

void RecordContext::CopyFileTable() { Build(otherFolder_ ? folder_ : nullptr); }

int RecordContext::AllocateFileBuffers(DataFileNumber file) {
  if (slot_ < 0 || file < 0 || file >= kContextFileCount) return -1;
  FileDescriptor& d = table_[file];
  if (!d.positionBlock) {
    d.positionBlock = static_cast<uint8_t*>(AllocateMemory(kPositionBlockBytes));
    if (!d.positionBlock) return -1;
    std::memset(d.positionBlock, 0, kPositionBlockBytes);
  }
  if (!HasContextBuffer(file) || d.recordLength == 0) {
    FreeMemory(d.positionBlock);
    d.positionBlock = nullptr;
    return -1;
  }
  if (!recordBuffers_[file]) {
    recordBuffers_[file] = AllocateMemory(d.recordLength);
    if (!recordBuffers_[file]) {
      FreeMemory(d.positionBlock);
      d.positionBlock = nullptr;
      return -1;
    }
    std::memset(recordBuffers_[file], 0, d.recordLength);
  }
  // The file's hooks find the context's buffer here (the change log writes its
  // records in it).
  d.recordBuffer = recordBuffers_[file];
  ++allocations_[file];
  return 0;
}

void RecordContext::FreeFileBuffers(DataFileNumber file) {
  if (file < 0 || file >= kContextFileCount) return;
  if (allocations_[file] > 1) {
    --allocations_[file];
    return;
  }
  allocations_[file] = 0;
  FileDescriptor& d = table_[file];
  FreeMemory(d.positionBlock);
  d.positionBlock = nullptr;
  FreeMemory(recordBuffers_[file]);
  recordBuffers_[file] = nullptr;
  d.recordBuffer = nullptr;
}

void* RecordContext::RecordBuffer(DataFileNumber file) const {
  return file >= 0 && file < kContextFileCount ? recordBuffers_[file] : nullptr;
}

const char* RecordContext::Path(DataFileNumber file) const {
  return file >= 0 && file < kContextFileCount ? paths_[file] : "";
}

int RecordContext::ReadUserRecord(DataFileNumber file, const char* name, int kind,
                                  int lockType) {
  void* buffer = RecordBuffer(kUsersFile);
  if (!buffer) return rm::kStatusNotOpen;
  InitUserFileRecord(kind, buffer);
  char key[kKeyBufferSize] = {};
  const int16_t kindWord = static_cast<int16_t>(kind);
  std::memcpy(key, &kindWord, sizeof kindWord);
  CopyTextField(key + 2, kUserNameSize, name);
  uint32_t length = kUserFileRecordSize;
  return GetRecord(rm::kGetEqual, file, buffer, &length, key, 0, lockType, table_);
}
