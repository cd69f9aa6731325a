#pragma once
// Opening a file from inside its own create hook, to put its first records in:
// the outer open has already run the pre-open hook (work buffer, before image, the
// change-log open) and runs the close hook's counterpart only at its own last
// close. The inner open and close must not take those over, so they are set aside
// for the inner pair and put back afterwards.

#include "data/file_table.h"

class CreateHookOpen {
 public:
  CreateHookOpen(DataFileNumber file, FileTable& table) : d_(table[file]) {
    workBuffer_ = d_.workBuffer;
    beforeImage_ = d_.beforeImage;
    logFileOpened_ = d_.logFileOpened;
    bufferOwner_ = d_.bufferOwner;
    d_.workBuffer = nullptr;
    d_.beforeImage = nullptr;
    d_.logFileOpened = false;
    // A context's buffers were allocated for the outer open; the inner close must
    // not give them back.
    d_.bufferOwner = nullptr;
  }
  ~CreateHookOpen() {
    d_.workBuffer = workBuffer_;
    d_.beforeImage = beforeImage_;
    d_.logFileOpened = logFileOpened_;
    d_.bufferOwner = bufferOwner_;
  }
  CreateHookOpen(const CreateHookOpen&) = delete;
  CreateHookOpen& operator=(const CreateHookOpen&) = delete;

 private:
  FileDescriptor& d_;
  void* workBuffer_;
  void* beforeImage_;
  bool logFileOpened_;
  FileBufferOwner* bufferOwner_;
};
