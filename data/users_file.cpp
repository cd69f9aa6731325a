/*
 * Stores and walks the fixed-size records of the users file: settings, users, groups and member
 * lists. Most calls build a {kind, name} key, go through the shared read and write helpers, and
 * work in UserRecordBuffer unless the caller passes a buffer. A list longer than one member record
 * runs on in records whose names differ in two digits. Changes to a group read the record under a
 * lock, edit it and write it back. GetFirstMember and GetNextMember keep their place in
 * UserRecordBuffer and the file position, so another read between them loses it. Passwords are
 * folded and then hashed before they reach a record.
 */
#include <sodium.h>

#include <QFile>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/collation.h"
#include "core/date_time.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "data/create_hook_open.h"
#include "data/data_seams.h"
#include "data/exact_password.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"

// Shared scratch space: most functions below overwrite it, some just to search. Copy out what is
// still needed before the next call, and do not pass a string that lies inside it as an argument.
UserFileRecord UserRecordBuffer;
char MasterUserName[kUserNameSize] = "MASTER";
int UsersFileCreated = 0;

namespace {

constexpr int kGroupIdentityLength = 7;  // lead byte and the six name bytes
// Index of the first continuation digit: the lead byte is at 0 and the six name bytes at 1 to 6,
// so the two digits are at 7 and 8.
constexpr int kContinuationPosition = 7;
// Eleven characters leave one zero byte in the 12-byte name field.
constexpr int kMaxKeyNameLength = 11;

std::string initialMasterPassword;
std::string usersFileOwnerName;

FileTable& Table() { return MainFileTable(); }

// Lays out the key as the record head has it, the kind word at 0 and the name at 2. The whole
// buffer is zeroed first, so a short or empty name is followed by zeros and a greater-or-equal
// read with an empty name starts at the kind's first record.
void MakeKey(char* key, int kind, const char* name) {
  std::memset(key, 0, kKeyBufferSize);
  int16_t k = static_cast<int16_t>(kind);
  std::memcpy(key, &k, sizeof k);
  CopyTextField(key + 2, kUserNameSize, name);
}

// Reads through key number 0. The length is set afresh on each call because GetRecord takes it by
// pointer. The caller's key buffer is passed straight on, so a loop of next reads hands in the
// same buffer each time.
int ReadUserFile(int operation, DataFileNumber file, void* buffer, char* key, int lockType) {
  uint32_t length = kUserFileRecordSize;
  return GetRecord(operation, file, buffer, &length, key, 0, lockType, Table());
}

// The key buffer goes in zeroed and so does not say which record to update; the callers that
// update read that record under a lock just before.
int WriteUserFile(bool insert, DataFileNumber file, void* buffer) {
  char key[kKeyBufferSize] = {};
  uint32_t length = kUserFileRecordSize;
  return insert ? InsertRecord(file, buffer, &length, key, 0, Table())
                : UpdateRecord(file, buffer, &length, key, 0, Table());
}

// Tells a walk when it has left the group. A greater-or-equal or next read can land on another
// group's list, so both the kind and the seven identity bytes are checked; the continuation digits
// may differ.
bool IsMemberRecordOf(const UserFileRecord& record, const char* groupKeyName) {
  return record.head.kind == kGroupMembersKind &&
         CompareGroupKeyNames(record.head.name, groupKeyName) == 0;
}

// The password as the collation order sees it: case and accents folded.
std::string FoldPassword(const char* password) {
  // Each byte is replaced by one table entry, so the length stays the same and null folds like an
  // empty password. Storing and checking both come through here: a change to the table would make
  // passwords hashed under the old one stop matching wherever their folded bytes differ.
  const uint8_t* table = GetCollationTable();
  std::string folded;
  for (const char* p = password ? password : ""; *p; ++p)
    folded.push_back(static_cast<char>(table[static_cast<uint8_t>(*p)]));
  return folded;
}

// sodium_init gives 0 the first time, 1 when the library is already initialised and -1 on failure,
// hence the test for zero or more. The static keeps the first answer, so a failure is not tried
// again.
bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The string written holds the salt and the cost limits along with the hash, so checking needs
// none of them passed in, and hashes made under other limits go on verifying if these are changed.
int SodiumPasswordHash(char* out, const char* folded, size_t length) {
  if (!SodiumReady()) return -1;
  return crypto_pwhash_str(out, folded, length, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                           crypto_pwhash_MEMLIMIT_INTERACTIVE);
}

// Not null at any time, since SetPasswordHashFunction turns null into SodiumPasswordHash;
// SetUserPassword calls it without a test.
PasswordHashFunction passwordHash = SodiumPasswordHash;


// Fills the printer settings from the system's default printer. Without one, the devices, ports
// and fonts stay as InitUserFileRecord left them. The first setting is made landscape on both
// paths.
void ApplyDefaultPrinter(UserRecord& user) {
  DefaultPrinterInfo info;
  if (!GetDefaultPrinterInfo(&info)) {
    user.printers[0].landscape = 1;
    return;
  }
  for (auto& printer : user.printers) {
    CopyTextField(printer.device, sizeof printer.device, info.device);
    CopyTextField(printer.port, sizeof printer.port, info.port);
  }
  for (auto& slot : user.ports) CopyTextField(slot, sizeof slot, info.port);
  if (info.hasDriver) {
    for (auto& printer : user.printers) {
      CopyTextField(printer.fontFace, sizeof printer.fontFace, info.fontFace);
      printer.fontPoints = info.fontPoints;
    }
    // Runs after the driver's font has been put into all four settings and replaces it in three:
    // settings 0 and 3 get Arial at 10 points, setting 2 at 8 points. Setting 1 keeps the driver's
    // font.
    if (info.hasScalableArial) {
      const struct { int setting; int16_t points; } arial[] = {{0, 10}, {3, 10}, {2, 8}};
      for (const auto& a : arial) {
        CopyTextField(user.printers[a.setting].fontFace, sizeof user.printers[0].fontFace,
                      "Arial");
        user.printers[a.setting].fontPoints = a.points;
      }
    }
  }
  user.printers[0].landscape = 1;
}

}  // namespace

// ---- Settings ---------------------------------------------------------------------

const char* GetInitialMasterPassword() { return initialMasterPassword.c_str(); }
void SetInitialMasterPassword(const char* password) {
  initialMasterPassword = password ? password : "";
}
const char* GetUsersFileOwnerName() { return usersFileOwnerName.c_str(); }
void SetUsersFileOwnerName(const char* ownerName) { usersFileOwnerName = ownerName ? ownerName : ""; }

// An empty text counts as missing. CreateUsersFile takes the name, password and owner from these
// settings, so this has to run before a new users file is made for the texts to count there.
void LoadUsersFileSettings() {
  if (const char* text = GetText(1981); text[0]) CopyTextField(MasterUserName, sizeof MasterUserName, text);
  if (const char* text = GetText(1982); text[0]) SetInitialMasterPassword(text);
  if (const char* text = GetText(1983); text[0]) SetUsersFileOwnerName(text);
}

// ---- Passwords --------------------------------------------------------------------

PasswordHashFunction SetPasswordHashFunction(PasswordHashFunction hash) {
  const PasswordHashFunction previous = passwordHash;
  passwordHash = hash ? hash : SodiumPasswordHash;
  return previous;
}

int SetUserPassword(void* userRecord, const char* password) {
  auto* user = static_cast<UserRecord*>(userRecord);
  std::string folded = FoldPassword(password);
  // The hash is built in a local buffer, so a failed hash has not touched the record.
  char hash[crypto_pwhash_STRBYTES] = {};
  static_assert(crypto_pwhash_STRBYTES <= kUserPasswordHashSize);
  const int status = passwordHash(hash, folded.data(), folded.size());
  // Unlike a plain memset before the string goes out of scope, sodium_memzero is not optimised
  // away.
  sodium_memzero(folded.data(), folded.size());
  // An empty hash would leave a record that no password opens; it counts as a
  // failure as much as the hash's own.
  if (status != 0 || hash[0] == 0) return -1;
  // Gets the password as typed, not folded. It comes before the two writes below, so when it fails
  // the hash and the clear field still hold their former values.
  if (SetUserExactPassword(user, password) != 0) return -1;
  CopyTextField(user->passwordHash, sizeof user->passwordHash, hash);
  // UserPasswordMatches looks at the hash first, so the old clear password would no longer be used
  // for checking; zeroing it keeps readable text out of the record.
  std::memset(user->password, 0, sizeof user->password);
  return 0;
}

bool UserHasPassword(const void* userRecord) {
  const auto* user = static_cast<const UserRecord*>(userRecord);
  return user->passwordHash[0] != 0 || user->password[0] != 0;
}

bool UserPasswordMatches(const void* userRecord, const char* typed) {
  const auto* user = static_cast<const UserRecord*>(userRecord);
  if (user->passwordHash[0] == 0) {
    // Only a record of an older folder, its clear password field in use, is
    // compared the old way; a record with neither opens with no password at all.
    char stored[kUserPasswordSize + 1] = {};
    // The field may be filled to its last byte with no ending zero; the 13th byte of the copy
    // supplies one.
    std::memcpy(stored, user->password, kUserPasswordSize);
    if (stored[0] == 0) return false;
    return CollateCompare(stored, typed ? typed : "") == 0;
  }
  // The hash cannot be checked without the library, so a failed start refuses the password rather
  // than falling back to another comparison.
  if (!SodiumReady()) return false;
  char hash[kUserPasswordHashSize + 1] = {};
  // The extra byte ends the string even if all 128 bytes of the field are in use, since the verify
  // call reads up to a zero.
  std::memcpy(hash, user->passwordHash, kUserPasswordHashSize);
  std::string folded = FoldPassword(typed);
  bool match = crypto_pwhash_str_verify(hash, folded.data(), folded.size()) == 0;
  sodium_memzero(folded.data(), folded.size());
  return match;
}

// ---- Records ----------------------------------------------------------------------

int InitUserFileRecord(int kind, void* record) {
  auto* r = static_cast<UserFileRecord*>(record);
  std::memset(r, 0, sizeof *r);
  r->head.kind = static_cast<int16_t>(kind);
  if (kind == kSystemRecordKind) {
    SystemRecord& s = r->system;
    CopyTextField(s.name, sizeof s.name, "SYSTEM");
    s.word46 = 1;
    s.created = PackStoredDate(GetTodayDate());
    s.compatibilityLevel = 1;
    s.compatibilitySubLevel = 0;
  } else if (kind == kUserRecordKind) {
    UserRecord& u = r->user;
    const int16_t dialing[6] = {3, 84, 160, 0, 0, 3};
    std::memcpy(u.dialing, dialing, sizeof dialing);
    CopyTextField(u.modemInit, sizeof u.modemInit, "ATZ|~~");
    CopyTextField(u.modemHangUp, sizeof u.modemHangUp, "ATH0");
    // Margins top, bottom, left, right, the metric flag and the label type.
    const int16_t layouts[4][6] = {{100, 100, 100, 100, 0, 0},
                                   {100, 100, 125, 125, 0, 0},
                                   {5, 5, 10, 10, 0, 9},
                                   {200, 50, 450, 50, 0, 0}};
    for (int i = 0; i < 4; ++i) {
      PrinterSetting& p = u.printers[i];
      p.topMargin = layouts[i][0];
      p.bottomMargin = layouts[i][1];
      p.leftMargin = layouts[i][2];
      p.rightMargin = layouts[i][3];
      p.metric = layouts[i][4];
      p.labelType = layouts[i][5];
    }
    // In hundredths of an inch, as the metric flag is 0: three labels of 262 with two gaps of 13,
    // starting at 19, end at 19 + 786 + 26 = 831, or 8.31 inches. Ten rows of 100 starting at 50
    // end at 1050, or 10.50 inches.
    u.labelSheet = {50, 19, 262, 100, 13, 3, 10, 0};
    const int16_t words982[6] = {1, 1, 1, 0, 1, 1};
    std::memcpy(u.words982, words982, sizeof words982);
    for (auto& right : u.rights) right = 0x00FF;
    for (auto& value : u.longs1012) value = -1;
    // Takes the record offset so that the calls can be compared with the offsets in the struct:
    // 1066 becomes index (1066 - 1028) / 2 = 19. Offsets must be even and lie from 1028 to 1070.
    auto word1028 = [&](int offset, int16_t value) { u.words1028[(offset - 1028) / 2] = value; };
    word1028(1028, 1);
    word1028(1030, 255);
    word1028(1032, 1);
    word1028(1036, 1);
    word1028(1048, 10);
    word1028(1054, 1);
    word1028(1056, 1);
    word1028(1058, 1);
    word1028(1066, 30);
    word1028(1070, 1);
    CopyTextField(u.text1084, sizeof u.text1084, "1");
    u.words1090[(1096 - 1090) / 2] = 255;
    u.words1090[(1098 - 1090) / 2] = 255;
    std::memset(u.fieldPermissions, 0x0F, sizeof u.fieldPermissions);
    auto word1548 = [&](int offset, int16_t value) { u.words1548[(offset - 1548) / 2] = value; };
    word1548(1560, 1);
    word1548(1572, 6);
    for (int offset = 1574; offset <= 1582; offset += 2) word1548(offset, -1);
    word1548(1584, 1);
    word1548(1586, 1);
    word1548(1588, 1);
    // The email settings are a plain byte array, so the 16-bit values are copied in at their
    // distance from offset 1592: bytes 6 and 12.
    const int16_t one = 1;
    std::memcpy(u.emailSettings + (1598 - 1592), &one, 2);
    std::memcpy(u.emailSettings + (1604 - 1592), &one, 2);
  }
  return 0;
}

int GetUserFileRecord(DataFileNumber file, const char* name, int kind, int lockType, void* buffer) {
  void* target = buffer ? buffer : &UserRecordBuffer;
  // Wipes the target before the key is made from the name, so the name must not point into the
  // target buffer. Callers that go on from a record just read copy its name out first.
  InitUserFileRecord(kind, target);
  char key[kKeyBufferSize];
  MakeKey(key, kind, name);
  return ReadUserFile(rm::kGetEqual, file, target, key, lockType);
}

// Pads to a fixed layout, so the digits are at index 7 for any name and comparing seven bytes is
// enough. "AB" gives the lead byte, A, B, four pad bytes, "00" and three zeros. Names that agree
// in their first six characters give the same key name.
void MakeGroupKeyName(const char* groupName, char* out) {
  std::memset(out, 0, kUserNameSize);
  out[0] = kGroupKeyLead;
  size_t n = groupName ? strnlen(groupName, 6) : 0;
  std::memcpy(out + 1, groupName, n);
  for (size_t i = 1 + n; i < 7; ++i) out[i] = kGroupNamePad;
  out[7] = '0';
  out[8] = '0';
}

// Returns -1 for an empty name or description before anything is touched. The key name is worked
// out ahead of the wipe, but the description is copied after it and so must not lie in the buffer.
// The caller gets the key name only when the insert succeeded.
int AddGroupRecord(DataFileNumber file, void* buffer, const char* description,
                   const char* groupName, char* keyNameOut) {
  if (!groupName || !groupName[0] || !description || !description[0]) return -1;
  char keyName[kUserNameSize];
  MakeGroupKeyName(groupName, keyName);
  auto* record = static_cast<UserFileRecord*>(buffer ? buffer : &UserRecordBuffer);
  InitUserFileRecord(kGroupRecordKind, record);
  std::memcpy(record->group.name, keyName, sizeof keyName);
  CopyTextField(record->group.description, sizeof record->group.description, description);
  int status = WriteUserFile(true, file, record);
  if (status == 0 && keyNameOut) std::memcpy(keyNameOut, keyName, sizeof keyName);
  return status;
}

// The description must not point into UserRecordBuffer, which the read overwrites. An empty
// argument gives 1, a failed read or write its own status.
int ChangeGroupDescription(const char* description, const char* groupKeyName) {
  if (!description || !description[0] || !groupKeyName || !groupKeyName[0]) return 1;
  int status = GetUserFileRecord(kUsersFile, groupKeyName, kGroupRecordKind, kLockWait, nullptr);
  if (status) return status;
  CopyTextField(UserRecordBuffer.group.description, sizeof UserRecordBuffer.group.description,
                description);
  status = WriteUserFile(false, kUsersFile, &UserRecordBuffer);
  // The lock taken by the read is given back here only when the write failed.
  if (status) UnlockCurrentRecord(kUsersFile);
  return status;
}

int DeleteGroup(const char* groupKeyName) {
  if (!groupKeyName || !groupKeyName[0] || std::strlen(groupKeyName) > kMaxKeyNameLength)
    return -1;
  int status = GetUserFileRecord(kUsersFile, groupKeyName, kGroupRecordKind, kLockWait, nullptr);
  if (status) return status;
  char key[kKeyBufferSize];
  uint32_t length = kUserFileRecordSize;
  status = DeleteRecord(kUsersFile, &UserRecordBuffer, &length, key, 0, Table());
  if (status) return status;
  // The member records, each found again from the group's first name, since a
  // deleted record leaves no position to go on from.
  for (;;) {
    // The key is rebuilt from the name passed in, which should carry the digits "00": the read
    // starts at that name, so a higher continuation would pass over the records before it.
    MakeKey(key, kGroupMembersKind, groupKeyName);
    status = ReadUserFile(rm::kGetGreaterOrEqual, kUsersFile, &UserRecordBuffer, key, kLockWait);
    if (status) return status == rm::kStatusEndOfFile ? 0 : status;
    if (!IsMemberRecordOf(UserRecordBuffer, groupKeyName)) {
      // This read also locked the record that turned out not to be the group's, so it has to be
      // let go.
      UnlockCurrentRecord(kUsersFile);
      return 0;
    }
    length = kUserFileRecordSize;
    status = DeleteRecord(kUsersFile, &UserRecordBuffer, &length, key, 0, Table());
    if (status) return status;
  }
}

// Searches the group's member records in order without locking. Gives 1 for an empty argument, -1
// when the user is not in the group and otherwise the read's status. On success UserRecordBuffer
// holds the record with the slot, but a caller that wants to change it must read it again with a
// lock, as RemoveGroupMember does.
int FindGroupMemberSlot(DataFileNumber file, const char* groupKeyName, const char* userId,
                        char* keyOut, int* slotOut) {
  if (!groupKeyName || !groupKeyName[0] || !userId || !userId[0]) return 1;
  char key[kKeyBufferSize];
  MakeKey(key, kGroupMembersKind, groupKeyName);
  int status = ReadUserFile(rm::kGetGreaterOrEqual, file, &UserRecordBuffer, key, kNoLock);
  while (status == 0) {
    if (!IsMemberRecordOf(UserRecordBuffer, groupKeyName)) return -1;
    for (int slot = 0; slot < kMembersPerRecord; ++slot) {
      char member[kUserNameSize + 1] = {};
      std::memcpy(member, UserRecordBuffer.members.members[slot], kUserNameSize);
      // A removed member leaves a zero first byte, so free slots are skipped before the comparison
      // by collation order.
      if (member[0] && CollateCompare(member, userId) == 0) {
        if (keyOut) std::memcpy(keyOut, UserRecordBuffer.head.name, kUserNameSize);
        if (slotOut) *slotOut = slot;
        return 0;
      }
    }
    status = ReadUserFile(rm::kGetNext, file, &UserRecordBuffer, key, kNoLock);
  }
  return status == rm::kStatusEndOfFile ? -1 : status;
}

// Gives the first free slot in the group's records, adding a record when there is none. With 90
// members filling record "00", the next call inserts record "01" and answers slot 0. A group
// without a list gets its first record under the name passed in.
int FindFreeMemberSlot(DataFileNumber file, void* buffer, const char* groupKeyName, char* keyOut,
                       int* slotOut) {
  auto* record = static_cast<UserFileRecord*>(buffer ? buffer : &UserRecordBuffer);
  char key[kKeyBufferSize];
  MakeKey(key, kGroupMembersKind, groupKeyName);
  char lastName[kUserNameSize] = {};
  bool any = false;
  int status = ReadUserFile(rm::kGetGreaterOrEqual, file, record, key, kNoLock);
  while (status == 0 && IsMemberRecordOf(*record, groupKeyName)) {
    any = true;
    // Kept outside the buffer, because the next read replaces the record and the last name is
    // needed to number a new one.
    std::memcpy(lastName, record->head.name, kUserNameSize);
    for (int slot = 0; slot < kMembersPerRecord; ++slot) {
      if (record->members.members[slot][0] == 0) {
        if (keyOut) std::memcpy(keyOut, record->head.name, kUserNameSize);
        if (slotOut) *slotOut = slot;
        return 0;
      }
    }
    status = ReadUserFile(rm::kGetNext, file, record, key, kNoLock);
  }
  // Only a walk that ended at the end of the file or at a foreign record shows the list to be
  // full; after any other status no record may be added.
  if (status != 0 && status != rm::kStatusEndOfFile) return status;
  char newName[kUserNameSize] = {};
  if (!any) {
    CopyTextField(newName, sizeof newName, groupKeyName);
  } else if (IncrementNameSuffix(lastName, kContinuationPosition, 2, newName) != 0) {
    // The digits are used up at "99". Counted from "00", that limits a group to 100 records of 90
    // slots, or 9,000 members.
    return -1;
  }
  InitUserFileRecord(kGroupMembersKind, record);
  std::memcpy(record->head.name, newName, kUserNameSize);
  status = WriteUserFile(true, file, record);
  if (status) return status;
  if (keyOut) std::memcpy(keyOut, newName, kUserNameSize);
  if (slotOut) *slotOut = 0;
  return 0;
}

// Finds or makes a slot first, then reads that record again under a lock for the update. The user
// id must not point into the buffer, which both steps overwrite. Whether the user is already a
// member is not checked here; FindGroupMemberSlot can tell.
int AddGroupMember(DataFileNumber file, void* buffer, const char* groupKeyName,
                   const char* userId) {
  auto* record = static_cast<UserFileRecord*>(buffer ? buffer : &UserRecordBuffer);
  char memberKey[kUserNameSize + 1] = {};
  int slot = 0;
  int status = FindFreeMemberSlot(file, record, groupKeyName, memberKey, &slot);
  if (status) return status;
  status = GetUserFileRecord(file, memberKey, kGroupMembersKind, kLockWait, record);
  if (status) return status;
  CopyTextField(record->members.members[slot], kUserNameSize, userId);
  status = WriteUserFile(false, file, record);
  if (status) UnlockCurrentRecord(file);
  return status;
}

int RemoveGroupMember(const char* groupKeyName, const char* userId) {
  char memberKey[kUserNameSize + 1] = {};
  int slot = 0;
  int status = FindGroupMemberSlot(kUsersFile, groupKeyName, userId, memberKey, &slot);
  if (status) return status;
  status = GetUserFileRecord(kUsersFile, memberKey, kGroupMembersKind, kLockWait, nullptr);
  if (status) return status;
  // A zeroed slot is free again for FindFreeMemberSlot. The other members are not moved up, so
  // their slot numbers stay the same, and a record left with no members stays in the file.
  std::memset(UserRecordBuffer.members.members[slot], 0, kUserNameSize);
  status = WriteUserFile(false, kUsersFile, &UserRecordBuffer);
  if (status) UnlockCurrentRecord(kUsersFile);
  return status;
}

// Counts up the digits at a position and writes the whole name to out, which needs 12 bytes. With
// position 7 and two digits, "XABCDEF09" becomes "XABCDEF10". Out is written only after all checks
// have passed.
int IncrementNameSuffix(const char* name, int position, int digitCount, char* out) {
  if (!name || digitCount <= 0 || digitCount > kMaxKeyNameLength || position > 10 || position < 0)
    return -1;
  size_t length = strnlen(name, kUserNameSize);
  if (length == 0 || length > kMaxKeyNameLength) return -1;
  if (static_cast<size_t>(position + digitCount) > length) return -1;
  long value = 0;
  for (int i = 0; i < digitCount; ++i) {
    char c = name[position + i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  ++value;
  char digits[16];
  int n = std::snprintf(digits, sizeof digits, "%0*ld", digitCount, value);
  // Catches the overflow: the width given to snprintf is a minimum, so 99 + 1 prints as "100",
  // three characters instead of two, and the result is -1.
  if (n != digitCount) return -1;
  std::memcpy(out, name, length);
  out[length] = 0;
  std::memcpy(out + position, digits, digitCount);
  return 0;
}

// A name shorter than the seven identity bytes cannot be a full group key name, so it counts as
// different even from itself. Callers testing for 0 treat the -1 cases as different too.
int CompareGroupKeyNames(const char* first, const char* second) {
  if (!first || !second) return -1;
  size_t a = strnlen(first, kUserNameSize);
  size_t b = strnlen(second, kUserNameSize);
  if (a > kMaxKeyNameLength || b > kMaxKeyNameLength) return -1;
  if (a < kGroupIdentityLength || b < kGroupIdentityLength) return 1;
  return std::memcmp(first, second, kGroupIdentityLength) == 0 ? 0 : 1;
}

static int ReadGroup(int operation, DataFileNumber file, char* key, char* keyOut,
                     char* descriptionOut) {
  int status = ReadUserFile(operation, file, &UserRecordBuffer, key, kNoLock);
  if (status) return status;
  // Groups sort ahead of the member lists, so a read past the last group can succeed with another
  // kind; that gives -1, while the end of the file gives its own status.
  if (UserRecordBuffer.head.kind != kGroupRecordKind) return -1;
  if (keyOut) std::memcpy(keyOut, UserRecordBuffer.head.name, kUserNameSize);
  if (descriptionOut)
    CopyTextField(descriptionOut, sizeof UserRecordBuffer.group.description,
                  UserRecordBuffer.group.description);
  return 0;
}

int GetFirstGroup(DataFileNumber file, char* keyOut, char* descriptionOut) {
  char key[kKeyBufferSize];
  MakeKey(key, kGroupRecordKind, "");
  return ReadGroup(rm::kGetGreaterOrEqual, file, key, keyOut, descriptionOut);
}

// The key is both input and output: the 12-byte name from the last call, without the kind word,
// replaced by the next group's name. Because it reads greater than that name rather than next, the
// walk does not depend on the file position and other reads may come in between.
int GetNextGroup(DataFileNumber file, char* key, char* descriptionOut) {
  char buffer[kKeyBufferSize];
  MakeKey(buffer, kGroupRecordKind, key);
  return ReadGroup(rm::kGetGreater, file, buffer, key, descriptionOut);
}

namespace {

int16_t KeyKind(const void* key) {
  int16_t kind;
  std::memcpy(&kind, key, sizeof kind);
  return kind;
}

int FirstUsedSlot(const GroupMembersRecord& record, int from) {
  for (int slot = from; slot < kMembersPerRecord; ++slot)
    if (record.members[slot][0]) return slot;
  return -1;
}

// Walks on from `from` in the member record in the buffer, then in the group's
// following member records.
int NextMemberFrom(int from, const char* groupName, char* key, char* userIdOut) {
  for (;;) {
    int slot = FirstUsedSlot(UserRecordBuffer.members, from);
    if (slot >= 0) {
      CopyTextField(userIdOut, kUserNameSize, UserRecordBuffer.members.members[slot]);
      return slot;
    }
    // The end of the file and a read error both end the walk with -1.
    if (ReadUserFile(rm::kGetNext, kUsersFile, &UserRecordBuffer, key, kNoLock)) return -1;
    if (!IsMemberRecordOf(UserRecordBuffer, groupName)) return -1;
    from = 0;
  }
}

}  // namespace

// Reads the kind and name from the caller's 14-byte key and copies the name, so it stays at hand
// while the buffer moves on. In a walk over users the result is 0 for a user found, not a place in
// a list.
int GetFirstMember(const void* key, char* userIdOut) {
  char name[kUserNameSize + 1] = {};
  std::memcpy(name, static_cast<const char*>(key) + 2, kUserNameSize);
  int16_t kind = KeyKind(key);
  char buffer[kKeyBufferSize];
  MakeKey(buffer, kind, name);
  if (ReadUserFile(rm::kGetGreaterOrEqual, kUsersFile, &UserRecordBuffer, buffer, kNoLock))
    return -1;
  if (kind == kUserRecordKind) {
    if (UserRecordBuffer.head.kind != kUserRecordKind) return -1;
    CopyTextField(userIdOut, kUserNameSize, UserRecordBuffer.head.name);
    return 0;
  }
  if (!IsMemberRecordOf(UserRecordBuffer, name)) return -1;
  return NextMemberFrom(0, name, buffer, userIdOut);
}

// The caller's key still names where the walk began; the place reached is in the file position
// and, for members, in UserRecordBuffer. After slot 89 the search starts at 90, finds nothing in
// the record and goes on to the group's next one.
int GetNextMember(int slot, const void* key, char* userIdOut) {
  char name[kUserNameSize + 1] = {};
  std::memcpy(name, static_cast<const char*>(key) + 2, kUserNameSize);
  int16_t kind = KeyKind(key);
  char buffer[kKeyBufferSize];
  MakeKey(buffer, kind, name);
  if (kind == kUserRecordKind) {
    if (ReadUserFile(rm::kGetNext, kUsersFile, &UserRecordBuffer, buffer, kNoLock)) return -1;
    if (UserRecordBuffer.head.kind != kUserRecordKind) return -1;
    CopyTextField(userIdOut, kUserNameSize, UserRecordBuffer.head.name);
    return 0;
  }
  if (!IsMemberRecordOf(UserRecordBuffer, name)) return -1;
  return NextMemberFrom(slot + 1, name, buffer, userIdOut);
}

void CopyUserRecords(DataFileNumber sourceFile, DataFileNumber targetFile) {
  // Each record goes over whole, password hash included: the target file gets the
  // same users under the same ids, so each keeps its own password; no record
  // changes its name on the way.
  std::vector<uint8_t> record(kUserFileRecordSize);
  char key[kKeyBufferSize];
  // Starting at the first user leaves out the settings record, whose kind sorts before it. The
  // loop has no check of the kind, so groups and member lists are copied too.
  MakeKey(key, kUserRecordKind, "");
  int status = ReadUserFile(rm::kGetGreaterOrEqual, sourceFile, record.data(), key, kNoLock);
  while (status == 0) {
    // The insert gets a key buffer of its own, which leaves the one used for the source walk
    // alone.
    char insertKey[kKeyBufferSize] = {};
    uint32_t length = kUserFileRecordSize;
    InsertRecord(targetFile, record.data(), &length, insertKey, 0, Table());
    status = ReadUserFile(rm::kGetNext, sourceFile, record.data(), key, kNoLock);
  }
}

// Asks for the 4-byte position of the current record and unlocks that one record. It must come
// before another read moves the file on.
int UnlockCurrentRecord(DataFileNumber file) {
  uint32_t position = 0;
  uint32_t length = 4;
  char key[kKeyBufferSize] = {};
  FileDescriptor& d = Table()[file];
  int status = GetRecordPosition(file, &position, &length, key, d.currentKeyNumber, Table());
  if (status) return status;
  length = 4;
  return UnlockRecord(file, &position, &length, rm::kUnlockOne, Table());
}

// UserRecordBuffer must hold a user record here. A value outside the list, such as 0 or 25, is set
// to 30, the default of a new user, in the buffer but not in the file.
int GetTimeSlotMinutes() {
  int16_t& minutes = UserRecordBuffer.user.words1028[(1066 - 1028) / 2];
  switch (minutes) {
    case 5: case 10: case 15: case 20: case 30: case 60: return minutes;
    default: minutes = 30; return 30;
  }
}

int CreateUsersFile(DataFileNumber file, FileTable& table) {
  // The master user starts from a cleared record (no password hash of anyone
  // else's) and gets the initial password's hash. A users file whose master has no
  // password would open for nobody, so when hashing fails the new file goes again.
  InitUserFileRecord(kUserRecordKind, &UserRecordBuffer);
  UserRecord& master = UserRecordBuffer.user;
  CopyTextField(master.name, sizeof master.name, MasterUserName);
  // Done before this function opens the file, so on failure it can still be removed by its path.
  if (SetUserPassword(&master, GetInitialMasterPassword()) != 0) {
    std::memset(&UserRecordBuffer, 0, sizeof UserRecordBuffer);
    QFile::remove(NativePath(table[file].path));
    ReportRecordError(rm::kStatusCannotCreate, 2, table[file].displayText);
    return rm::kStatusCannotCreate;
  }

  CreateHookOpen nested(file, table);
  int status = OpenDataFile(file, rm::kOpenNormal, "", 0, table, 0);
  if (status) return status;

  ApplyDefaultPrinter(master);
  // The master gets all bits of each field permission, where a new user starts with the low four.
  std::memset(master.fieldPermissions, 0xFF, sizeof master.fieldPermissions);
  char key[kKeyBufferSize] = {};
  uint32_t length = kUserFileRecordSize;
  int failure = InsertRecord(file, &UserRecordBuffer, &length, key, 0, table);

  int ownerStatus = SetFileOwner(file, GetUsersFileOwnerName(), table);
  if (ownerStatus) {
    ReportRecordError(ownerStatus, 2, table[file].displayText);
    // The first failure is the one returned; later steps still run, so the file gets closed.
    if (!failure) failure = ownerStatus;
  }

  // Reuses the buffer that the master reference points into, so the master's record must have been
  // inserted by now and the reference must not be used below.
  InitUserFileRecord(kSystemRecordKind, &UserRecordBuffer);
  SystemRecord& system = UserRecordBuffer.system;
  system.databaseNumber = static_cast<int32_t>(MakeTimeStamp());
  SetDatabaseNumber(file, system.databaseNumber);
  SetChangeLogging(file, system.changeLogging);
  system.phoneMaskKind = 1;
  std::memset(key, 0, sizeof key);
  length = kUserFileRecordSize;
  status = InsertRecord(file, &UserRecordBuffer, &length, key, 0, table);
  if (!failure) failure = status;

  CloseDataFile(file, table);
  // Set even when an insert or the owner step failed; the two early returns above leave it
  // unchanged.
  UsersFileCreated = 1;
  return failure;
}

// ---- Hooks ----------------------------------------------------------------------

int UsersPreOpenHook(DataFileNumber file, FileTable& table) { return PreOpenGlue(file, table); }
void UsersCloseHook(DataFileNumber file, FileTable& table) { CloseGlue(file, table); }
void UsersPostReadHook(DataFileNumber file, int operation, void* record, FileTable& table) {
  KeepBeforeImage(file, operation, record, table);
}
// Answers 2,590 whatever length was passed in, as all kinds of record share that size.
uint32_t UsersPreWriteHook(DataFileNumber, int, void*, uint32_t, FileTable&) {
  return kUserFileRecordSize;
}
