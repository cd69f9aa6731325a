#pragma once
// Reporting a failed storage operation to the user, as a file access error whose
// message names the kind of failure: storage failures (message 32784) with the
// storage layer's code, any other failure (message 32779) with the general one.

#include "platform/ole/compound_storage.h"

inline constexpr int kGeneralObjectFailureMessage = 32779;
inline constexpr int kStorageFailureMessage = 32784;

// The low 16 bits of the structured-storage result a status stands for
// (STG_E_ACCESSDENIED 5, STG_E_MEDIUMFULL 0x70, ..., E_FAIL 0x4005).
int StorageResultCode(StorageStatus status);
// 1 when the status is a success; otherwise shows the failure (with the
// creation text when `creating`, else the general text) and answers 0.
int CheckStorageResult(StorageStatus status, int creating);
