#pragma once
// The users of a folder as the Security page manages them: passwords, new users,
// deleting a user with the hand-over of what the user owns, and the rights words.
// Every operation checks who asks itself, however it was reached; the users file
// (data file 9) must be open.

#include <cstdint>
#include <span>

#include "data/user_file_record.h"
#include "preferences/page_settings.h"

// Answers of the operations below.
enum AccountResult : int {
  kAccountDone = 0,
  kAccountNotAllowed = 1,     // only the administrator may do this for another user
  kAccountWrongPassword = 2,  // the old password was not the user's
  kAccountMismatch = 3,       // the new password and its repetition differ
  kAccountBadName = 4,        // an id no user may have (the public owner, "Deleted", empty)
  kAccountGroupName = 5,      // an id a group has
  kAccountExists = 6,         // a user of that id exists
  kAccountRecordsRemain = 7,  // the user still owns records and no new owner was chosen
  kAccountIsMaster = 8,       // the administrator cannot be deleted
  kAccountFailed = 9,         // the users file or a data file refused
};

bool IsMasterId(const char* userId);
bool CurrentUserIsMaster();

// Sets userId's password. The user himself gives his old password; the
// administrator may set another user's without it; nobody else may. The password
// is kept only as its salted hashes; the clear field stays empty.
int ChangeUserPassword(const char* userId, const char* oldPassword, const char* newPassword,
                       const char* repeated);

// A new user copied from the settings of `model` (the user the page shows):
// without its password, with the fields of a user's own state cleared, and, when
// the model is not the administrator, field rights of the low four bits only.
// Administrator only.
int AddUserFrom(const UserFileRecord& model, const char* newId);

// The data files whose records have an owner, with the owner's offset.
struct OwnedRecordFile {
  DataFileNumber file;
  std::uint16_t ownerOffset;
};
std::span<const OwnedRecordFile> OwnedRecordFiles();
// How many records of the owned-record files `owner` owns (-1 when a file
// cannot be read). An owner is a user id or a group's key name.
long CountOwnedRecords(const char* owner);
// Hands every record `oldOwner` owns to `newOwner`: the number handed over, or -1
// when a file refused (what was handed over stays handed over).
long HandOverOwnedRecords(const char* oldOwner, const char* newOwner);

// Deletes userId. With a new owner (a user id or a group owner text) every record
// the user owns is handed to it first; without one the user is deleted only while
// he owns nothing, so that no record is left to an owner nobody is. Administrator
// only; the administrator himself is never deleted.
int DeleteUserAccount(const char* userId, const char* newOwner);

// The Security page's rights boxes over the user record (box 156, the field
// rights, is apart: see below).
std::span<const SettingControl> SecurityRightsSettings();
// Box 156: whether the first field-rights byte is complete, and its value when
// the box is saved.
bool FieldRightsComplete(std::uint8_t stored, bool forMaster);
std::uint8_t FieldRightsValue(bool checked, bool forMaster);
