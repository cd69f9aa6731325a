#include "data/install_data_seams.h"

#include "core/main_frame_seams.h"
#include "data/extended_get.h"
#include "data/file_table.h"

namespace {

void UnlockAllRecordsOfOpenFile(int data_file) {
  // A file that is not open holds no lock; asking would only report status 3.
  if (!IsValidFileNumber(data_file) || MainFileTable()[data_file].openCount <= 0) return;
  UnlockAllRecords(data_file);
}

}  // namespace

void InstallDataSeams() { SetRecordUnlockSeam(UnlockAllRecordsOfOpenFile); }
