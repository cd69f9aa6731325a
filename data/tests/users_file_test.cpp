// The users file of a new folder, its passwords, groups and members, and a whole
// working session on a new folder through the record operations.

#include <QFile>
#include <cstring>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/file_paths.h"
#include "data/change_log.h"
#include "data/entry_record.h"
#include "data/file_structure.h"
#include "data_fixture.h"

namespace {

using data_test::DataTest;

// Tests the users file of a new folder: the records it is created with, password hashing and
// matching, copying users to another file, groups with their member records, and a session whose
// changes are read back from the change log. Users, the folder settings and group members share
// this one file and are told apart by a record kind. GetUserFileRecord leaves what it finds in the
// global UserRecordBuffer, so each read replaces the one before. MemberWalk collects the names
// that a walk over one kind returns.
FileTable& UsersTable() { return MainFileTable(); }

// A walk of the users file by GetFirstMember and GetNextMember over the
// records of one kind; for the members kind, of one group (its key follows).
struct MemberWalk {
  // The key is two bytes of kind and then the group key. It is zeroed before this body runs, so
  // without a group key the rest stays zero and the walk starts at the first record of the kind.
  explicit MemberWalk(int16_t kind, const char* groupKey = nullptr) {
    std::memcpy(key, &kind, 2);
    if (groupKey) std::memcpy(key + 2, groupKey, 11);
  }
  std::vector<std::string> Ids() const {
    std::vector<std::string> ids;
    char id[12];
    // GetFirstMember and GetNextMember return a position that the next call needs. A negative
    // value ends the walk, while 0 is a valid position.
    for (int s = GetFirstMember(key, id); s >= 0; s = GetNextMember(s, key, id)) ids.push_back(id);
    return ids;
  }
  uint8_t key[14] = {};
};

class UsersFileTest : public DataTest {
 protected:
  // Creates the file when it is missing and opens it otherwise. The status is handed back because
  // some tests expect the open to fail.
  int OpenUsers() { return OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, UsersTable(), 0); }
};

TEST_F(UsersFileTest, NewFileHoldsMasterAndTheFolderSettings) {
  ASSERT_EQ(OpenUsers(), 0);
  // This global tells that the open had to create the file.
  EXPECT_EQ(UsersFileCreated, 1);
  ASSERT_EQ(GetUserFileRecord(kUsersFile, "MASTER", kUserRecordKind, kNoLock, nullptr), 0);
  // A reference into the shared buffer, so everything about MASTER has to be checked before SYSTEM
  // is read below.
  const UserRecord& master = UserRecordBuffer.user;
  EXPECT_EQ(FieldValue(master.fieldPermissions[0]), 0xFF);
  EXPECT_EQ(FieldValue(master.printers[0].landscape), 1);
  // The password is kept only as a hash.
  EXPECT_EQ(master.password[0], 0);
  // rfind with position 0 can only match at the start, which makes this a test of the prefix.
  EXPECT_EQ(std::string(master.passwordHash).rfind("$argon2", 0), 0u);
  EXPECT_TRUE(UserPasswordMatches(&master, "Welcome"));
  EXPECT_TRUE(UserPasswordMatches(&master, "WELCOME"));  // letter case does not matter
  EXPECT_FALSE(UserPasswordMatches(&master, "Welcome1"));

  ASSERT_EQ(GetUserFileRecord(kUsersFile, "SYSTEM", kSystemRecordKind, kNoLock, nullptr), 0);
  const SystemRecord& system = UserRecordBuffer.system;
  EXPECT_NE(system.databaseNumber, 0);
  // The number is asked of the open file and must be the one stored in its SYSTEM record.
  EXPECT_EQ(GetDatabaseNumber(kUsersFile), system.databaseNumber);
  EXPECT_EQ(system.phoneMaskKind, 1);
  EXPECT_EQ(system.changeLogging, 0);
  EXPECT_EQ(system.compatibilityLevel, 1);
  EXPECT_EQ(system.created.year, GetTodayDate().year);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(UsersFileTest, FileNeedsItsOwnerName) {
  ASSERT_EQ(OpenUsers(), 0);
  // Closed first, so that the next call is a real open that has to present the owner name.
  CloseDataFile(kUsersFile, UsersTable());
  EXPECT_EQ(OpenDataFile(kUsersFile, 0, "Intruder", 0, UsersTable(), 1), rm::kStatusInvalidOwner);
  EXPECT_TRUE(boxes_.empty());
  // The refused open leaves nothing behind that would keep the right owner name from opening the
  // file.
  EXPECT_EQ(OpenUsers(), 0);
}

TEST_F(UsersFileTest, SettingsComeFromTheInstallationsTexts) {
  // Other tests here write "MASTER" and "Welcome" out literally, so they depend on these texts as
  // well.
  EXPECT_STREQ(MasterUserName, "MASTER");
  EXPECT_STREQ(GetInitialMasterPassword(), "Welcome");
  EXPECT_STREQ(GetUsersFileOwnerName(), "CrvUsers");
}

TEST_F(UsersFileTest, AccentsAndCaseOfPasswordsFold) {
  UserFileRecord user;
  InitUserFileRecord(kUserRecordKind, &user);
  // \xE9 is a single byte, the e with an acute accent in Latin-1. Folding turns it into a plain E,
  // so "CAFE" typed without the accent matches.
  ASSERT_EQ(SetUserPassword(&user, "caf\xE9"), 0);  // "café"
  EXPECT_TRUE(UserPasswordMatches(&user, "CAFE"));
  EXPECT_FALSE(UserPasswordMatches(&user, "CAFES"));
  // A record of an older folder with its password in the clear still logs in.
  InitUserFileRecord(kUserRecordKind, &user);
  // The record was initialised again just before, which removed the hash. With a hash present,
  // this clear field would not be consulted.
  CopyTextField(user.user.password, sizeof user.user.password, "Old");
  EXPECT_TRUE(UserPasswordMatches(&user, "old"));
  EXPECT_FALSE(UserPasswordMatches(&user, "new"));
}

// Fault guarded: a users file was created although the master's password could not
// be hashed, and a record whose hash was empty then opened with no password.
TEST_F(UsersFileTest, AUsersFileWhoseMasterPasswordCannotBeHashedIsNotLeftBehind) {
  struct Hash {
    const char* what;
    PasswordHashFunction function;
  };
  // The two ways to fail: an error return, and a return of 0, which means success, with an empty
  // hash. The second can be noticed only by looking at the output.
  const Hash failing[] = {
      {"hash fails", [](char*, const char*, size_t) { return -1; }},
      {"hash gives nothing", [](char* out, const char*, size_t) { return out[0] = 0, 0; }},
  };
  for (const Hash& hash : failing) {
    SCOPED_TRACE(hash.what);
    boxes_.clear();
    const PasswordHashFunction previous = SetPasswordHashFunction(hash.function);
    EXPECT_EQ(OpenUsers(), rm::kStatusCannotCreate);
    // The hash function is a global setting, so the working one is put back right after the call
    // and before any check, for the later cases and tests.
    SetPasswordHashFunction(previous);
    EXPECT_FALSE(QFile::exists(NativePath(UsersTable()[kUsersFile].path))) << "no users file is left";
    EXPECT_EQ(boxes_.size(), 1u) << "the failure is reported";

    UserFileRecord user;
    InitUserFileRecord(kUserRecordKind, &user);
    SetPasswordHashFunction(hash.function);
    // The same failure met directly: SetUserPassword must return -1 and leave the record without a
    // hash.
    EXPECT_EQ(SetUserPassword(&user, "s3cret"), -1);
    SetPasswordHashFunction(previous);
    EXPECT_EQ(user.user.passwordHash[0], 0) << "the record stays as it was";
    // The empty password is tried too, because an empty hash compared as plain text would match
    // it.
    for (const char* typed : {"", "s3cret"}) EXPECT_FALSE(UserPasswordMatches(&user, typed)) << typed;
  }
  EXPECT_EQ(OpenUsers(), 0) << "with a working hash the file is made";
}

TEST_F(UsersFileTest, ARecordWithNeitherHashNorClearPasswordAcceptsNoPassword) {
  UserFileRecord user;
  InitUserFileRecord(kUserRecordKind, &user);
  for (const char* typed : {"", "anything"}) EXPECT_FALSE(UserPasswordMatches(&user, typed)) << typed;
  // A hash in use wins over a clear field (never both in a record we write).
  CopyTextField(user.user.password, sizeof user.user.password, "Old");
  ASSERT_EQ(SetUserPassword(&user, "new"), 0);
  EXPECT_EQ(user.user.password[0], 0) << "the clear field is emptied";
  EXPECT_TRUE(UserPasswordMatches(&user, "new"));
  // "Old" was the clear password until SetUserPassword emptied that field, so it must no longer
  // open the record.
  EXPECT_FALSE(UserPasswordMatches(&user, "old"));
}

// CopyUserRecords copies each user's hash with its record: the same users in
// another file, each keeping its own password and no other.
TEST_F(UsersFileTest, CopiedUsersKeepTheirOwnPasswordsAndNoOther) {
  ASSERT_EQ(OpenUsers(), 0);
  UserFileRecord anna;
  InitUserFileRecord(kUserRecordKind, &anna);
  CopyTextField(anna.user.name, kUserNameSize, "ANNA");
  ASSERT_EQ(SetUserPassword(&anna, "s3cret"), 0);
  char key[256] = {};
  uint32_t length = kUserFileRecordSize;
  ASSERT_EQ(InsertRecord(kUsersFile, &anna, &length, key, 0, UsersTable()), 0);

  constexpr DataFileNumber kCopy = 33;
  // The order matters: the dynamic file gets its table entry, then its path, then
  // CloneFileStructure creates it there with the structure of the users file, and only then can it
  // be opened and filled.
  ASSERT_EQ(SetUpDynamicFile(kCopy, UsersTable()[kUsersFile].displayText, UsersTable()[kUsersFile].recordLength,
                             kUsersFile, -1, -1),
            0);
  JoinFolderPath(UsersTable()[kCopy].path, DataPath().c_str(), "USERS2.CRV");
  int existed = 0;
  ASSERT_EQ(CloneFileStructure(kUsersFile, kCopy, -1, &existed, GetUsersFileOwnerName()), 0);
  ASSERT_EQ(OpenDataFile(kCopy, 0, GetUsersFileOwnerName(), 0, UsersTable(), 0), 0);
  CopyUserRecords(kUsersFile, kCopy);
  struct User {
    const char* name;
    const char* password;
    const char* other;
  };
  // Each user is also tried with the other's password. Both passwords exist in the file, so a hash
  // copied to the wrong record would be caught.
  for (const User& u : {User{"MASTER", "Welcome", "s3cret"}, User{"ANNA", "s3cret", "Welcome"}}) {
    ASSERT_EQ(GetUserFileRecord(kCopy, u.name, kUserRecordKind, kNoLock, nullptr), 0) << u.name;
    EXPECT_TRUE(UserPasswordMatches(&UserRecordBuffer.user, u.password)) << u.name;
    EXPECT_FALSE(UserPasswordMatches(&UserRecordBuffer.user, u.other)) << u.name;
  }
  // Closed before it is freed, since the close still works on the file's table entry.
  CloseDataFile(kCopy, UsersTable());
  FreeDynamicFile(kCopy);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(UsersFileTest, GroupsAndTheirMembers) {
  ASSERT_EQ(OpenUsers(), 0);
  char key[12] = {};
  // A group without a description is refused with -1.
  EXPECT_EQ(AddGroupRecord(kUsersFile, nullptr, "", "Sales", key), -1);
  ASSERT_EQ(AddGroupRecord(kUsersFile, nullptr, "Sales people", "Sales", key), 0);
  // The key is \xE2, the name filled up with \xEB to six characters, and a two-digit record
  // number, here 00. The literal is split because the digits would otherwise be read as part of
  // the hex escape.
  EXPECT_EQ(std::string(key), std::string("\xE2Sales\xEB" "00"));
  char gotKey[12] = {};
  char description[40] = {};
  ASSERT_EQ(GetFirstGroup(kUsersFile, gotKey, description), 0);
  EXPECT_STREQ(description, "Sales people");
  // Only the description changes. The key stays the same and goes on being used for the group
  // below.
  ASSERT_EQ(ChangeGroupDescription("Sellers", key), 0);
  ASSERT_EQ(GetFirstGroup(kUsersFile, gotKey, description), 0);
  EXPECT_STREQ(description, "Sellers");

  // 95 members fill the first member record and start a second.
  for (int i = 0; i < 95; ++i)
    ASSERT_EQ(AddGroupMember(kUsersFile, nullptr, key, ("U" + std::to_string(i)).c_str()), 0);
  char memberKey[12] = {};
  int slot = -1;
  // U92 is the 93rd member. The first 90 fill record 00, so it stands in record 01 at slot 92 - 90
  // = 2, counted from 0. The lower-case "u92" shows that case does not matter in the search.
  ASSERT_EQ(FindGroupMemberSlot(kUsersFile, key, "u92", memberKey, &slot), 0);
  EXPECT_EQ(std::string(memberKey), std::string("\xE2Sales\xEB" "01"));
  EXPECT_EQ(slot, 2);
  EXPECT_EQ(RemoveGroupMember(key, "U92"), 0);
  EXPECT_EQ(FindGroupMemberSlot(kUsersFile, key, "U92", memberKey, &slot), -1);

  const MemberWalk walk(kGroupMembersKind, key);
  // 95 members less the removed one. The walk has to cross from the first record to the second and
  // pass over the emptied slot.
  EXPECT_EQ(walk.Ids().size(), 94u);

  // The key names record 00, yet the second member record must go too, or the walk below would
  // still find members.
  ASSERT_EQ(DeleteGroup(key), 0);
  char member[12];
  EXPECT_EQ(GetFirstMember(walk.key, member), -1);
  EXPECT_NE(GetFirstGroup(kUsersFile, gotKey, description), 0);
}

TEST_F(UsersFileTest, MembersBeyondTheTenthRecordStayReachable) {
  // Regression: member records "10" and above were left out of every walk.
  ASSERT_EQ(OpenUsers(), 0);
  char key[12] = {};
  ASSERT_EQ(AddGroupRecord(kUsersFile, nullptr, "Everyone", "All", key), 0);
  char recordName[12];
  // A copy is counted up, because key has to keep naming the group for the searches and the
  // deletion below.
  std::memcpy(recordName, key, sizeof recordName);
  // Eleven full records, numbered 00 to 10. No slot stays free in them, so a member added later
  // needs a new record.
  for (int record = 0; record <= 10; ++record) {
    UserFileRecord members;
    InitUserFileRecord(kGroupMembersKind, &members);
    std::memcpy(members.head.name, recordName, sizeof recordName);
    for (int s = 0; s < kMembersPerRecord; ++s)
      CopyTextField(members.members.members[s], kUserNameSize,
                    ("M" + std::to_string(record * 100 + s)).c_str());
    char insertKey[256] = {};
    uint32_t length = kUserFileRecordSize;
    ASSERT_EQ(InsertRecord(kUsersFile, &members, &length, insertKey, 0, UsersTable()), 0);
    // Counts the two digits at offset 7 up by one, from 09 to 10 for instance. The last pass
    // leaves the name at 10.
    if (record < 10) {
      ASSERT_EQ(IncrementNameSuffix(recordName, 7, 2, recordName), 0);
    }
  }
  char memberKey[12] = {};
  int slot = -1;
  // The names are record * 100 + slot, so M1005 is slot 5 of record 10, the first one whose number
  // no longer begins with 0.
  ASSERT_EQ(FindGroupMemberSlot(kUsersFile, key, "M1005", memberKey, &slot), 0);
  EXPECT_EQ(std::string(memberKey), std::string("\xE2" "All\xEB\xEB\xEB" "10"));

  const MemberWalk walk(kGroupMembersKind, key);
  EXPECT_EQ(walk.Ids().size(), 11u * kMembersPerRecord);

  // The next free slot comes in a twelfth record.
  ASSERT_EQ(AddGroupMember(kUsersFile, nullptr, key, "NEWCOMER"), 0);
  ASSERT_EQ(FindGroupMemberSlot(kUsersFile, key, "NEWCOMER", memberKey, &slot), 0);
  EXPECT_EQ(std::string(memberKey), std::string("\xE2" "All\xEB\xEB\xEB" "11"));

  // Twelve member records exist by now, and the deletion has to reach those from 10 upwards as
  // well.
  ASSERT_EQ(DeleteGroup(key), 0);
  char member[12];
  EXPECT_EQ(GetFirstMember(walk.key, member), -1);
}

TEST_F(UsersFileTest, UsersAreWalkedInKeyOrder) {
  ASSERT_EQ(OpenUsers(), 0);
  // Inserted against the alphabet, so the sorted result can only come from the key. MASTER is
  // there from the creation of the file.
  for (const char* id : {"ZOE", "ADAM"}) {
    UserFileRecord user;
    InitUserFileRecord(kUserRecordKind, &user);
    CopyTextField(user.user.name, kUserNameSize, id);
    char key[256] = {};
    uint32_t length = kUserFileRecordSize;
    ASSERT_EQ(InsertRecord(kUsersFile, &user, &length, key, 0, UsersTable()), 0);
  }
  EXPECT_EQ(MemberWalk(kUserRecordKind).Ids(),
            (std::vector<std::string>{"ADAM", "MASTER", "ZOE"}));
}

// The whole of a session in a new folder: entries and users inserted, read,
// changed and deleted through the record operations, each change logged.
TEST_F(UsersFileTest, NewFolderSessionWithTheChangeLogWritten) {
  // Switched on before the open that creates the file, so that the insert of MASTER is logged. It
  // is the first record expected below.
  SetChangeLogging(0, 1);
  ASSERT_EQ(OpenUsers(), 0);
  // Creating the users file took the new folder's settings: logging off.
  SetChangeLogging(0, 1);
  CloseDataFile(kUsersFile, UsersTable());
  // The file exists now, so this open does not bring the settings of a new folder again and
  // logging stays on for the changes that follow.
  ASSERT_EQ(OpenUsers(), 0);
  ASSERT_EQ(OpenDataFile(kEntryFile, 0, "", 0, UsersTable(), 0), 0);

  EntryRecord entry;
  InitEntryRecord(&entry);
  CopyTextField(entry.key.IDentification, 24, "ACME");
  CopyTextField(entry.nameKind, 2, "C");
  CopyTextField(entry.Last_Name, 80, "Acme Tools");
  char key[256] = {};
  uint32_t length = kEntryRecordSize;
  ASSERT_EQ(InsertRecord(kEntryFile, &entry, &length, key, 0, UsersTable()), 0);

  std::memset(key, 0, sizeof key);
  // Key 0 of the entry file is the entry's own key, so its bytes are copied as they stand into a
  // cleared buffer.
  std::memcpy(key, &entry.key, sizeof entry.key);
  EntryRecord read;
  length = kEntryRecordSize;
  // Read with a lock for the update that follows. Only the city is changed in the buffer, so the
  // update logs one field.
  ASSERT_EQ(GetRecord(rm::kGetEqual, kEntryFile, &read, &length, key, 0, kLockWait, UsersTable()), 0);
  EXPECT_STREQ(read.Last_Name, "Acme Tools");
  CopyTextField(read.city, 80, "Hamburg");
  length = kEntryRecordSize;
  ASSERT_EQ(UpdateRecord(kEntryFile, &read, &length, key, 0, UsersTable()), 0);

  UserFileRecord user;
  InitUserFileRecord(kUserRecordKind, &user);
  CopyTextField(user.user.name, kUserNameSize, "ANNA");
  ASSERT_EQ(SetUserPassword(&user, "s3cret"), 0);
  std::memset(key, 0, sizeof key);
  length = kUserFileRecordSize;
  ASSERT_EQ(InsertRecord(kUsersFile, &user, &length, key, 0, UsersTable()), 0);
  ASSERT_EQ(GetUserFileRecord(kUsersFile, "ANNA", kUserRecordKind, kLockWait, nullptr), 0);
  // The password is changed in the shared buffer that the locked read has just filled, and the
  // same buffer is then handed to the update. Together with the alarm lead, one update gives two
  // log records.
  ASSERT_EQ(SetUserPassword(&UserRecordBuffer, "other"), 0);
  // words1028 is an array of two-byte words starting at byte 1028 of the record, so byte 1048 is
  // element (1048 - 1028) / 2 = 10.
  UserRecordBuffer.user.words1028[(1048 - 1028) / 2] = 15;  // alarm lead
  length = kUserFileRecordSize;
  ASSERT_EQ(UpdateRecord(kUsersFile, &UserRecordBuffer, &length, key, 0, UsersTable()), 0);
  length = kUserFileRecordSize;
  ASSERT_EQ(DeleteRecord(kUsersFile, &UserRecordBuffer, &length, key, 0, UsersTable()), 0);

  std::memset(key, 0, sizeof key);
  std::memcpy(key, &entry.key, sizeof entry.key);
  length = kEntryRecordSize;
  // The users file was worked on in between, so the entry is read again to have its present
  // contents and position for the deletion.
  ASSERT_EQ(GetRecord(rm::kGetEqual, kEntryFile, &read, &length, key, 0, kNoLock, UsersTable()), 0);
  length = kEntryRecordSize;
  ASSERT_EQ(DeleteRecord(kEntryFile, &read, &length, key, 0, UsersTable()), 0);
  length = kEntryRecordSize;
  EXPECT_EQ(GetRecord(rm::kGetEqual, kEntryFile, &read, &length, key, 0, kNoLock, UsersTable()),
            rm::kStatusKeyNotFound);

  // Read the log back in the order it was written.
  std::vector<ChangeLogRecord> log;
  std::vector<uint8_t> buffer(kChangeLogRecordSize);
  length = 0;
  int status = StepFirstRecord(kChangeLogFile, buffer.data(), &length, UsersTable());
  while (status == 0) {
    ChangeLogRecord r{};
    // Only the bytes that were read are copied. The record was zeroed first, so whatever a shorter
    // one lacks is zero.
    std::memcpy(&r, buffer.data(), length);
    log.push_back(r);
    status = StepNextRecord(kChangeLogFile, buffer.data(), &length, UsersTable());
  }
  struct Expected {
    int kind;
    int changeType;
    int fieldCode;
  };
  // Kind 9 stands for records of the users file and kind 1 for entries. Inserts and deletions
  // carry 65535 in place of a field code. The SYSTEM record, made together with MASTER, has no
  // line of its own in the log.
  const Expected expected[] = {
      {9, kChangeInsert, 65535},  // MASTER, while the new users file was made
      {1, kChangeInsert, 65535},  // the entry
      {1, kChangeField, 41},      // its city
      {9, kChangeInsert, 65535},  // the user
      {9, kChangeField, 3},       // the password, without its value
      {9, kChangeField, 51},      // the alarm lead at 1048
      {9, kChangeDelete, 65535},
      {1, kChangeDelete, 65535},
  };
  // An ASSERT, because the loop below uses the log's index on the expected table and would run
  // past its end if the log were longer.
  ASSERT_EQ(log.size(), std::size(expected));
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].kind, expected[i].kind) << i;
    EXPECT_EQ(log[i].changeType, expected[i].changeType) << i;
    EXPECT_EQ(log[i].fieldCode, expected[i].fieldCode) << i;
  }
  EXPECT_STREQ(log[0].owner, "MASTER");
  // A field change carries the new value in its data, here the city.
  EXPECT_STREQ(reinterpret_cast<const char*>(log[2].data), "Hamburg");
  EXPECT_STREQ(log[3].owner, "ANNA");
  EXPECT_EQ(log[4].dataLength, 0);
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
