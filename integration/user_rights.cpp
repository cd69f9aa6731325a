/*
 * Reads the logged-in user's record through a record context of its own and picks single rights
 * words out of such a record.
 */
#include "integration/user_rights.h"

#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_context.h"

#include <cstring>

int ReadLoggedInUserRecord(UserFileRecord* out) {
  RecordContext context;
  int status = OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, context.Table(), 1);
  if (status != 0) return status;
  status = context.ReadUserRecord(kUsersFile, CurrentUserId, kUserRecordKind, kNoLock);
  // Copied before the file is closed; on a failed read *out stays untouched.
  if (status == 0) std::memcpy(out, context.RecordBuffer(kUsersFile), sizeof *out);
  CloseDataFile(kUsersFile, context.Table());
  return status;
}

int16_t UserRightsWord(const UserFileRecord& user, int n) {
  // The six words lie at 994, 998, 1000, 1002, 1006 and 1008 of the record.
  static constexpr int kIndex[] = {0, 2, 3, 4, 6, 7};
  // Word 2 is rights[2], at 994 + 2 * 2 = 998.
  return n >= 1 && n <= 6 ? user.user.rights[kIndex[n - 1]] : 0;
}
