/*
 * Manages user accounts in the users file: changing a password, making a user from a model record,
 * and deleting one once nothing is owned in his name. Each of these checks the current user's
 * right first and answers with an account result code. Deleting rests on a walk over the
 * owned-record files that finds records by their owner field; the same walk serves the count and
 * the hand-over to another owner. The end of the code holds the control table for the rights and
 * the byte values for field rights.
 */
#include "preferences/user_accounts.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "core/collation.h"
#include "core/text_store.h"
#include "data/exact_password.h"
#include "data/id_counter.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "folders/access.h"

namespace {

// AddUserFrom refuses both texts as ids, since a user with such a name could not be told from
// these owners.
constexpr int kPublicOwnerText = 6054;
constexpr int kDeletedOwnerText = 10010;
// Fields of a user's own state, not handed on to a user made from him.
constexpr std::uint16_t kClearedWords[] = {1052, 1062, 1064, 1562, 2036};
// A single byte right behind the word at 2036, so it is cleared on its own: a two-byte write would
// reach into 2039 as well.
constexpr std::uint16_t kClearedByte = 2038;
// One byte for each of 50 fields, offsets 1102 to 1151.
constexpr std::uint16_t kFieldRights = 1102;
constexpr int kFieldRightsCount = 50;

// A note's owner is the one its access goes by, not its writer.
constexpr OwnedRecordFile kOwnedRecordFiles[] = {
    {kEntryFile, 10},
    {kTaskFile, 8},
    {kDocumentFile, 8},
    {kNoteFile, offsetof(NoteRecord, accessOwner)},
    {kAppointmentFile, 8},
    {kOpportunityFile, 86},
};

// Big enough for the longest record of any owned-record file.
constexpr uint32_t kRecordBufferSize = 64 * 1024;

// Case counts here, unlike in a collating comparison, and nothing past kUserNameSize characters or
// the terminator is looked at.
bool SameId(const char* a, const char* b) { return strncmp(a, b, kUserNameSize) == 0; }

// Scrubs a typed password from memory once it is no longer needed.
struct PasswordCopy {
  std::vector<char> text;
  explicit PasswordCopy(const char* typed) : text(typed ? typed : "", typed ? typed + std::strlen(typed) + 1 : nullptr) {
    if (text.empty()) text.push_back('\0');
  }
  ~PasswordCopy() { std::fill(text.begin(), text.end(), '\0'); }
  const char* c_str() const { return text.data(); }
};

// Writes the caller's record over the stored one. The record is first read again with a lock into
// a buffer whose contents are not used, and a failed read ends the call before anything is
// written.
int WriteUserRecord(const char* userId, UserFileRecord& record) {
  auto found = std::make_unique<UserFileRecord>();
  if (GetUserFileRecord(kUsersFile, userId, kUserRecordKind, kLockWait, found.get()) != 0) return kAccountFailed;
  uint32_t length = kUserFileRecordSize;
  char key[64] = {};
  return UpdateRecord(kUsersFile, &record, &length, key, 0, MainFileTable()) == 0 ? kAccountDone : kAccountFailed;
}

// Whether the record's owner field names the owner: a user by his whole id, a
// group by its key name (its continuation digits do not count).
bool OwnerIs(const uint8_t* record, uint16_t offset, const char* owner) {
  // One byte longer than the field and zeroed, so an owner that fills the whole field still ends
  // in a terminator.
  char stored[kOwnerFieldSize + 1] = {};
  std::memcpy(stored, record + offset, kOwnerFieldSize);
  // A result of 0 marks the owner as a group, which is compared by key name; any other result
  // leads to the plain id comparison below.
  if (DecodeGroupOwner(owner, nullptr) == 0) return CompareGroupKeyNames(stored, owner) == 0;
  return strncmp(stored, owner, kOwnerFieldSize) == 0;
}

// Runs `each` over every record of the file that `owner` owns; the file is opened
// (nested) around the walk. -1 when the file cannot be opened or read.
template <typename Each>
long WalkOwnedRecords(const OwnedRecordFile& owned, const char* owner, Each each) {
  FileTable& table = MainFileTable();
  if (OpenDataFile(owned.file, 0, "", 0, table, 1) != 0) return -1;
  std::vector<uint8_t> record(kRecordBufferSize);
  std::vector<uint32_t> positions;
  // The length goes in as the buffer's size and may come back as the record's, so it is set anew
  // before each step.
  uint32_t length = kRecordBufferSize;
  int status = StepFirstRecord(owned.file, record.data(), &length, table);
  long failed = 0;
  while (status == 0) {
    if (OwnerIs(record.data(), owned.ownerOffset, owner)) {
      uint32_t position = 0;
      uint32_t positionLength = sizeof position;
      uint8_t key[256] = {};
      if (GetRecordPosition(owned.file, &position, &positionLength, key, 0, table) != 0) {
        failed = -1;
        break;
      }
      // Matches are only noted during the walk. The callback may change the owner and reuses the
      // same record buffer, either of which could disturb a walk still in progress.
      positions.push_back(position);
    }
    length = kRecordBufferSize;
    status = StepNextRecord(owned.file, record.data(), &length, table);
  }
  // End of file is the normal way out of the loop; another status means some records were not
  // seen, so no callback runs and the result is -1.
  if (failed == 0 && status != rm::kStatusEndOfFile && status != 0) failed = -1;
  long count = 0;
  // The first callback that fails stops the rest and turns the result into -1, whatever was
  // counted before.
  for (uint32_t position : positions) {
    if (failed) break;
    if (!each(owned.file, position, record)) failed = -1;
    else ++count;
  }
  CloseDataFile(owned.file, table);
  return failed ? -1 : count;
}

}  // namespace

bool IsMasterId(const char* userId) { return SameId(userId, MasterUserName); }
bool CurrentUserIsMaster() { return IsMasterId(CurrentUserId); }

// The old password is asked for only when users change their own, the master included; the master
// sets another user's without it. The checks run in order: permission, record, old password, then
// the repeated entry, so a wrong old password is reported before a mismatch.
int ChangeUserPassword(const char* userId, const char* oldPassword, const char* newPassword, const char* repeated) {
  const PasswordCopy typedNew(newPassword), typedAgain(repeated), typedOld(oldPassword);
  const bool own = SameId(userId, CurrentUserId);
  if (!own && !CurrentUserIsMaster()) return kAccountNotAllowed;
  auto record = std::make_unique<UserFileRecord>();
  if (GetUserFileRecord(kUsersFile, userId, kUserRecordKind, kLockWait, record.get()) != 0) return kAccountFailed;
  // A user whose record holds no password yet has nothing to give.
  const bool hasPassword = record->user.passwordHash[0] != 0 || record->user.password[0] != 0;
  if (own && hasPassword && !UserPasswordMatches(record.get(), typedOld.c_str())) return kAccountWrongPassword;
  if (CollateCompare(typedNew.c_str(), typedAgain.c_str()) != 0) return kAccountMismatch;
  if (SetUserPassword(record.get(), typedNew.c_str()) != 0) return kAccountFailed;
  const int result = WriteUserRecord(userId, *record);
  // The sheet holds the user's record in the users file's buffer and writes it
  // back on apply: it must carry the new password, not the old one.
  if (result == kAccountDone && UserRecordBuffer.head.kind == kUserRecordKind && SameId(UserRecordBuffer.user.name, userId)) {
    std::memcpy(UserRecordBuffer.user.password, record->user.password, sizeof record->user.password);
    std::memcpy(UserRecordBuffer.user.passwordHash, record->user.passwordHash, sizeof record->user.passwordHash);
    // The exact password's hash is reached by its byte offset, and it must move along with the two
    // fields above so that all three describe the same password.
    std::memcpy(UserRecordBuffer.bytes + kUserExactPasswordHashOffset, record->bytes + kUserExactPasswordHashOffset,
                kUserExactPasswordHashSize);
  }
  std::memset(record.get(), 0, sizeof *record);
  return result;
}

// The new user starts as a copy of the model, then loses its passwords and personal state before
// being stored under the new id. Only the master may do this.
int AddUserFrom(const UserFileRecord& model, const char* newId) {
  if (!CurrentUserIsMaster()) return kAccountNotAllowed;
  // An id must leave room for its terminator, so its longest length is kUserNameSize - 1.
  if (!newId || !*newId || std::strlen(newId) >= kUserNameSize) return kAccountBadName;
  if (CollateCompare(newId, GetText(kPublicOwnerText)) == 0 || CollateCompare(newId, GetText(kDeletedOwnerText)) == 0)
    return kAccountBadName;
  // Users and groups must not share a name, so the id is tried both as a group's description and,
  // below, as a group's key name.
  char groupName[40] = {};
  if (GetGroupNameByDescription(newId, groupName) == 0) return kAccountGroupName;
  {
    char groupKey[kUserNameSize] = {};
    MakeGroupKeyName(newId, groupKey);
    auto group = std::make_unique<UserFileRecord>();
    if (GetUserFileRecord(kUsersFile, groupKey, kGroupRecordKind, kNoLock, group.get()) == 0) return kAccountGroupName;
  }
  auto user = std::make_unique<UserFileRecord>(model);
  std::memset(user->user.password, 0, sizeof user->user.password);
  std::memset(user->user.passwordHash, 0, sizeof user->user.passwordHash);
  ClearUserExactPassword(user.get());
  for (std::uint16_t offset : kClearedWords) WriteSetting(user->bytes, offset, 2, 0);
  user->bytes[kClearedByte] = 0;
  if (!IsMasterId(model.user.name))
    for (int i = 0; i < kFieldRightsCount; ++i) user->bytes[kFieldRights + i] &= 0x0F;
  user->head.kind = kUserRecordKind;
  CopyTextField(user->user.name, kUserNameSize, newId);
  uint32_t length = kUserFileRecordSize;
  char key[64] = {};
  const int status = InsertRecord(kUsersFile, user.get(), &length, key, 0, MainFileTable());
  // No lookup for an existing user comes first: the insert itself finds the duplicate, and the
  // stored record stays as it was.
  if (status == rm::kStatusDuplicateKey) return kAccountExists;
  return status == 0 ? kAccountDone : kAccountFailed;
}

std::span<const OwnedRecordFile> OwnedRecordFiles() { return kOwnedRecordFiles; }

// Gives -1 as soon as one file cannot be walked, never a partial total, because DeleteUserAccount
// takes 0 as leave to delete.
long CountOwnedRecords(const char* owner) {
  long total = 0;
  for (const OwnedRecordFile& owned : kOwnedRecordFiles) {
    const long count = WalkOwnedRecords(owned, owner, [](DataFileNumber, uint32_t, std::vector<uint8_t>&) { return true; });
    if (count < 0) return -1;
    total += count;
  }
  return total;
}

// Returns how many records changed hands. Files are handled one after another, and records changed
// before a failure keep their new owner, so -1 does not mean that nothing was changed.
long HandOverOwnedRecords(const char* oldOwner, const char* newOwner) {
  long total = 0;
  for (const OwnedRecordFile& owned : kOwnedRecordFiles) {
    const long count = WalkOwnedRecords(owned, oldOwner, [&owned, newOwner](DataFileNumber file, uint32_t position,
                                                                          std::vector<uint8_t>& record) {
      // The direct read takes the position from the start of the buffer and then puts the record
      // there, so it must be copied in before every read.
      std::memcpy(record.data(), &position, sizeof position);
      uint32_t length = kRecordBufferSize;
      uint8_t key[256] = {};
      if (GetRecordDirect(file, record.data(), &length, key, 0, kLockWait, MainFileTable()) != 0) return false;
      char* owner = reinterpret_cast<char*>(record.data() + owned.ownerOffset);
      // The field is zeroed first so that nothing of a longer old id remains; at most
      // kOwnerFieldSize - 1 bytes are then copied, which keeps a terminator.
      std::memset(owner, 0, kOwnerFieldSize);
      std::memcpy(owner, newOwner, strnlen(newOwner, kOwnerFieldSize - 1));
      return UpdateRecord(file, record.data(), &length, key, 0, MainFileTable()) == 0;
    });
    if (count < 0) return -1;
    total += count;
  }
  return total;
}

// Without a new owner the hand-over is skipped, and a user who still owns records is refused with
// kAccountRecordsRemain. Naming the user himself as new owner ends the same way, since the count
// finds the records again.
int DeleteUserAccount(const char* userId, const char* newOwner) {
  if (!CurrentUserIsMaster()) return kAccountNotAllowed;
  if (IsMasterId(userId)) return kAccountIsMaster;
  if (newOwner && *newOwner) {
    if (HandOverOwnedRecords(userId, newOwner) < 0) return kAccountFailed;
  }
  // Whatever is still his would belong to nobody once he is gone.
  const long remaining = CountOwnedRecords(userId);
  if (remaining < 0) return kAccountFailed;
  if (remaining > 0) return kAccountRecordsRemain;
  auto record = std::make_unique<UserFileRecord>();
  if (GetUserFileRecord(kUsersFile, userId, kUserRecordKind, kLockWait, record.get()) != 0) return kAccountFailed;
  uint32_t length = kUserFileRecordSize;
  char key[64] = {};
  if (DeleteRecord(kUsersFile, record.get(), &length, key, 0, MainFileTable()) != 0) return kAccountFailed;
  char groupKey[kUserNameSize + 2] = {};
  char description[64] = {};
  // The group keys are gathered before any membership changes, so removing a member cannot disturb
  // the stepping from group to group.
  std::vector<std::vector<char>> groups;
  for (int status = GetFirstGroup(kUsersFile, groupKey, description); status == 0;
       status = GetNextGroup(kUsersFile, groupKey, description))
    groups.emplace_back(groupKey, groupKey + sizeof groupKey);
  for (const auto& group : groups) RemoveGroupMember(group.data(), userId);
  return kAccountDone;
}

namespace {
using K = SettingKind;
// Eight words hold four rights each in bits 1, 2, 4 and 8. The offsets do not follow the control
// ids: 131 to 134 use 1008, 136 to 139 use 1006 and 141 to 144 use 1000. Word 994 also serves
// controls 158 and 159 through 0x100 and 0x200, so its bits have to be changed one by one.
const SettingControl kRightsSettings[] = {
    {K::kBit, 994, 2, {116}, {1}},  {K::kBit, 994, 2, {117}, {2}},  {K::kBit, 994, 2, {118}, {4}},
    {K::kBit, 994, 2, {119}, {8}},  {K::kBit, 998, 2, {121}, {1}},  {K::kBit, 998, 2, {122}, {2}},
    {K::kBit, 998, 2, {123}, {4}},  {K::kBit, 998, 2, {124}, {8}},  {K::kBit, 1002, 2, {126}, {1}},
    {K::kBit, 1002, 2, {127}, {2}}, {K::kBit, 1002, 2, {128}, {4}}, {K::kBit, 1002, 2, {129}, {8}},
    {K::kBit, 1008, 2, {131}, {1}}, {K::kBit, 1008, 2, {132}, {2}}, {K::kBit, 1008, 2, {133}, {4}},
    {K::kBit, 1008, 2, {134}, {8}}, {K::kBit, 1006, 2, {136}, {1}}, {K::kBit, 1006, 2, {137}, {2}},
    {K::kBit, 1006, 2, {138}, {4}}, {K::kBit, 1006, 2, {139}, {8}}, {K::kBit, 1000, 2, {141}, {1}},
    {K::kBit, 1000, 2, {142}, {2}}, {K::kBit, 1000, 2, {143}, {4}}, {K::kBit, 1000, 2, {144}, {8}},
    {K::kBit, 1098, 2, {146}, {1}}, {K::kBit, 1098, 2, {147}, {2}}, {K::kBit, 1098, 2, {148}, {4}},
    {K::kBit, 1098, 2, {149}, {8}}, {K::kBit, 1096, 2, {151}, {1}}, {K::kBit, 1096, 2, {152}, {2}},
    {K::kBit, 1096, 2, {153}, {4}}, {K::kBit, 1096, 2, {154}, {8}},
    {K::kCheckZero, 1548, 2, {157}, {}},
    {K::kBitClear, 994, 2, {158}, {0x100}},
    {K::kBit, 994, 2, {159}, {0x200}},
    {K::kCheckZero, 1090, 2, {160}, {}},
    {K::kBitClear, 1566, 2, {161}, {1}},
};
}  // namespace

std::span<const SettingControl> SecurityRightsSettings() { return kRightsSettings; }

// For an ordinary user only the low four bits count: 0x3F is complete, 0x07 is not. For the master
// all eight must be set, so 0x0F falls short.
bool FieldRightsComplete(std::uint8_t stored, bool forMaster) {
  return forMaster ? stored == 0xFF : (stored & 0x0F) == 0x0F;
}

// The checked values, 0xFF and 0x0F, pass FieldRightsComplete for the same kind of user, and the
// unchecked ones fail it. Unchecked for the master still leaves 0xF1: the high four bits and the
// lowest one.
std::uint8_t FieldRightsValue(bool checked, bool forMaster) {
  if (forMaster) return checked ? 0xFF : 0xF1;
  return checked ? 0x0F : 0x00;
}
