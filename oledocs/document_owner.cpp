/*
 * Resolves an owner text in a fixed order, as a group's description, then a group's name, then a
 * user's record, and the first match decides the answer. A match is then put to the access check,
 * whose refusal replaces the answer. An empty text, or a private owner while owners are fixed,
 * ends the check before any lookup.
 */
#include "oledocs/document_owner.h"

#include <cstring>

#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "folders/owner_lists.h"

int CheckDocumentOwner(const char* ownerText, int privateFlag, char* candidate) {
  char owner[kOwnerFieldSize + 1] = {};
  if (candidate != nullptr) candidate[0] = '\0';
  if (ownerText == nullptr || ownerText[0] == '\0') return kOwnerNotFound;
  const bool fixedOwners = (UserRecordBuffer.user.rights[0] & kRightFixedOwners) != 0;
  if (privateFlag != 0 && fixedOwners) return kPrivateNotAllowed;
  int result = kOwnerNotFound;
  if (GetGroupNameByDescription(ownerText, owner) == 0) {
    result = kOwnerIsGroupByDescription;
  } else {
    CopyTextField(owner, sizeof owner, ownerText);
    char description[64] = {};
    if (GetGroupDescription(owner, description) == 0) {
      result = kOwnerIsGroupByName;
    } else {
      // A buffer of its own: the logged-in user's record stays where it is.
      static UserFileRecord other;
      if (GetUserFileRecord(kUsersFile, owner, kUserRecordKind, kNoLock, &other) == 0)
        result = fixedOwners ? kOwnerIsUserFixedOwners : kOwnerIsUser;
    }
  }
  // Filled even when nothing matched or access is refused below, so a caller must go by the return
  // value.
  if (candidate != nullptr) std::memcpy(candidate, owner, sizeof owner);
  if (result != kOwnerNotFound &&
      CanAccessOwner(kCurrentGroupTable, CurrentUserId, privateFlag, owner, 0, 1) == 0)
    return kOwnerNotAllowed;
  return result;
}
