/*
 * Translates a storage status into the low word of its structured-storage result, and for a
 * failure passes that code with one of two message numbers to the file access error report.
 * Callers need only test the 1 or 0 that comes back.
 */
#include "oledocs/storage_result.h"

#include "core/error_report.h"

int StorageResultCode(StorageStatus status) {
  switch (status) {
    case StorageStatus::kOk: return 0;
    case StorageStatus::kNotFound: return 0x0002;         // STG_E_FILENOTFOUND
    case StorageStatus::kAccessDenied: return 0x0005;     // STG_E_ACCESSDENIED
    case StorageStatus::kMediumFull: return 0x0070;       // STG_E_MEDIUMFULL
    case StorageStatus::kNotCompoundFile: return 0x00FB;  // STG_E_INVALIDHEADER
    case StorageStatus::kInvalidName: return 0x00FC;      // STG_E_INVALIDNAME
    case StorageStatus::kOversized: return 0x0109;        // STG_E_DOCFILECORRUPT
    case StorageStatus::kFailed: return 0x4005;           // E_FAIL
  }
  // A status that no case names gets the same code as kFailed.
  return 0x4005;
}

int CheckStorageResult(StorageStatus status, int creating) {
  if (status == StorageStatus::kOk) return 1;
  const int message =
      status == StorageStatus::kFailed ? kGeneralObjectFailureMessage : kStorageFailureMessage;
  ReportFileAccessError(message, StorageResultCode(status), creating);
  return 0;
}
