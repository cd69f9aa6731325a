#include "data/install_data_seams.h"

#include "core/main_frame_seams.h"
#include "data/file_table.h"
#include "data/record_calls.h"

namespace {

// The record manager's unlock with key number -2 releases every lock the file holds.
constexpr int kUnlockAllKey = -2;

void UnlockAllRecords(int data_file) {
  if (!IsValidFileNumber(data_file)) return;
  FileTable& table = MainFileTable();
  // A file that is not open holds no lock; asking would only report status 3.
  if (table[data_file].openCount <= 0) return;
  UnlockRecord(data_file, nullptr, nullptr, kUnlockAllKey, table);
}

}  // namespace

void InstallDataSeams() { SetRecordUnlockSeam(UnlockAllRecords); }
