// The users ANN and BOB on a newly opened users file, for document tests whose
// owners must name real users.

#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/access.h"

namespace document_test {

// `record` is left for the caller's group records.
inline void OpenUsersAnnAndBob(UserFileRecord& record) {
  ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0), 0);
  for (const char* id : {"ANN", "BOB"}) {
    InitUserFileRecord(kUserRecordKind, &record);
    CopyTextField(record.user.name, sizeof record.user.name, id);
    uint32_t length = kUserFileRecordSize;
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kUsersFile, &record, &length, key, 0, MainFileTable()), 0);
  }
}

}  // namespace document_test
