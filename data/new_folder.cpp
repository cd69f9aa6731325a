/*
 * Walks the fixed file numbers and opens and closes each file that has creation parameters,
 * leaving it to the open to make a missing one.
 */
#include "data/new_folder.h"

#include "data/creation_parameters.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"

int CreateMissingDataFiles(FileTable& table) {
  int failure = 0;
  for (DataFileNumber file = 0; file < kFixedFileCount; ++file) {
    if (!GetCreationParameters(file)) continue;
    // The users file is protected by the installation's owner name.
    const char* owner = file == kUsersFile ? GetUsersFileOwnerName() : "";
    int status = OpenDataFile(file, rm::kOpenNormal, owner, 0, table, 0);
    // A failed open does not end the loop; only the first failing status is kept.
    if (status == 0) CloseDataFile(file, table);
    else if (!failure) failure = status;
  }
  return failure;
}
