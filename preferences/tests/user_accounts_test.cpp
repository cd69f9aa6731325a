// Passwords, new users and deleting users with what they own, as the Security
// page asks for them, each checked by who asks.

#include <cstring>
#include <memory>
#include <string>

#include "data/appointment_records.h"
#include "data/note_records.h"
#include "data/task_records.h"
#include "folders/access.h"
#include "preferences/tests/preferences_fixture.h"
#include "preferences/user_accounts.h"

namespace {

using preferences_test::PreferencesTest;

using UserAccounts = PreferencesTest;

bool Contains(const UserFileRecord& record, const char* text) {
  const size_t n = std::strlen(text);
  for (size_t i = 0; i + n <= sizeof record.bytes; ++i)
    if (std::memcmp(record.bytes + i, text, n) == 0) return true;
  return false;
}

TEST_F(UserAccounts, PasswordsFollowTheRulesAndStayHashes) {
  const struct {
    const char* who;
    const char* whose;
    const char* old;
    const char* typed;
    const char* again;
    int result;
    const char* opens;  // the password that opens the account afterwards
  } cases[] = {
      {"ANN", "ANN", "wrong", "newpass1", "newpass1", kAccountWrongPassword, "annpw"},
      {"ANN", "ANN", "annpw", "newpass1", "newpass2", kAccountMismatch, "annpw"},
      {"ANN", "ANN", "ANNPW", "newpass1", "NEWPASS1", kAccountDone, "newpass1"},
      {"ANN", "BOB", "bobpw", "hijacked", "hijacked", kAccountNotAllowed, "bobpw"},
      {"MASTER", "BOB", "", "fresh", "fresh", kAccountDone, "fresh"},
      {"MASTER", "MASTER", "nothing", "mine", "mine", kAccountWrongPassword, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.who) + " sets " + c.whose);
    LogIn(c.who);
    EXPECT_EQ(ChangeUserPassword(c.whose, c.old, c.typed, c.again), c.result);
    const UserFileRecord stored = StoredUser(c.whose);
    if (c.opens) {
      EXPECT_TRUE(UserPasswordMatches(&stored, c.opens));
    }
    EXPECT_EQ(stored.user.password[0], 0) << "the clear field stays empty";
    EXPECT_FALSE(Contains(stored, c.typed)) << "no password is kept as typed";
  }
}

TEST_F(UserAccounts, OnlyTheAdministratorAddsOrDeletesUsers) {
  LogIn("ANN");
  EXPECT_EQ(AddUserFrom(UserRecordBuffer, "EVE"), kAccountNotAllowed);
  EXPECT_EQ(DeleteUserAccount("BOB", "ANN"), kAccountNotAllowed);
  EXPECT_FALSE(UserExists("EVE"));
  EXPECT_TRUE(UserExists("BOB"));
  LogIn("MASTER");
  EXPECT_EQ(DeleteUserAccount("MASTER", "ANN"), kAccountIsMaster);
}

TEST_F(UserAccounts, ANewUserIsMadeFromTheShownUserWithoutHisPasswordOrOwnState) {
  LogIn("MASTER");
  UserFileRecord model = StoredUser("ANN");
  model.user.rights[3] = 0x7;
  model.user.inOutStatus = 2;
  model.bytes[1102] = 0xFF;
  EXPECT_EQ(AddUserFrom(model, "EVE"), kAccountDone);
  const UserFileRecord eve = StoredUser("EVE");
  EXPECT_EQ(eve.user.rights[3], 0x7) << "the rights are copied";
  EXPECT_EQ(eve.user.inOutStatus, 0) << "the in/out state is his own";
  EXPECT_EQ(eve.bytes[1102], 0x0F) << "field rights of a user copied from a user keep their low bits";
  EXPECT_EQ(eve.user.passwordHash[0], 0);
  EXPECT_FALSE(UserPasswordMatches(&eve, "annpw"));

  const struct {
    const char* id;
    int result;
  } refused[] = {{"EVE", kAccountExists}, {"", kAccountBadName}, {GetText(10010), kAccountBadName}};
  for (const auto& r : refused) EXPECT_EQ(AddUserFrom(model, r.id), r.result) << r.id;
  // The administrator gives the new user a password; the user can then log in.
  EXPECT_EQ(ChangeUserPassword("EVE", "", "evepw", "evepw"), kAccountDone);
  const UserFileRecord withPassword = StoredUser("EVE");
  EXPECT_TRUE(UserPasswordMatches(&withPassword, "evepw"));
}

class DeletingUsers : public PreferencesTest {
 protected:
  // Records of several kinds owned by ANN, and one of BOB's that ANN wrote.
  void SetUp() override {
    PreferencesTest::SetUp();
    FileTable& table = MainFileTable();
    for (DataFileNumber file : {kNoteFile, kTaskFile, kAppointmentFile}) ASSERT_EQ(OpenDataFile(file, 0, "", 0, table, 0), 0);
    AddNote("ANN");
    AddNote("ANN");
    AddNote("BOB", "ANN");
    auto task = std::make_unique<TaskRecord>();
    InitTaskRecord(task.get());
    CopyTextField(task->owner, sizeof task->owner, "ANN");
    Insert(kTaskFile, task.get(), sizeof *task);
    auto appointment = std::make_unique<AppointmentRecord>();
    InitAppointmentRecord(appointment.get());
    CopyTextField(appointment->owner, sizeof appointment->owner, "ANN");
    Insert(kAppointmentFile, appointment.get(), sizeof *appointment);
  }
  void TearDown() override {
    for (DataFileNumber file : {kNoteFile, kTaskFile, kAppointmentFile}) CloseDataFile(file, MainFileTable());
    PreferencesTest::TearDown();
  }
  // A private note of `owner`, written by someone else.
  void AddNote(const char* owner, const char* writer = "MASTER") {
    auto note = std::make_unique<NoteRecord>();
    InitNoteRecord(note.get());
    CopyTextField(note->owner, sizeof note->owner, writer);
    // A group's key name fills the field; a user's id is padded with zeros.
    std::memset(note->accessOwner, 0, sizeof note->accessOwner);
    std::memcpy(note->accessOwner, owner, strnlen(owner, sizeof note->accessOwner));
    note->noteFlag = 1;
    std::strcpy(note->text, "a note");
    Insert(kNoteFile, note.get(), kNoteTextOffset + 7);
  }
  // How many notes the access test lets the logged-in user see.
  static int VisibleNotes() {
    int seen = 0;
    auto note = std::make_unique<NoteRecord>();
    uint32_t length = sizeof *note;
    for (int status = StepFirstRecord(kNoteFile, note.get(), &length, MainFileTable()); status == 0;
         status = StepNextRecord(kNoteFile, note.get(), &length, MainFileTable())) {
      char owner[kOwnerFieldSize + 1] = {};
      std::memcpy(owner, note->accessOwner, kOwnerFieldSize);
      seen += CanAccessOwner(kCurrentGroupTable, CurrentUserId, note->noteFlag, owner, 0, 1);
      length = sizeof *note;
    }
    return seen;
  }
  static void Insert(DataFileNumber file, void* record, uint32_t length) {
    char key[256] = {};
    ASSERT_EQ(InsertRecord(file, record, &length, key, 0, MainFileTable()), 0) << file;
  }
};

TEST_F(DeletingUsers, EveryRecordGoesToTheChosenOwnerOrTheUserStays) {
  LogIn("MASTER");
  ASSERT_EQ(CountOwnedRecords("ANN"), 4);
  // Fault guarded: only the notes were handed on; the deleted user's other records
  // kept an owner nobody is, and no one could see them any more.
  EXPECT_EQ(DeleteUserAccount("ANN", ""), kAccountRecordsRemain);
  EXPECT_TRUE(UserExists("ANN")) << "refused while he owns records";
  EXPECT_EQ(CountOwnedRecords("ANN"), 4);

  EXPECT_EQ(DeleteUserAccount("ANN", "BOB"), kAccountDone);
  EXPECT_FALSE(UserExists("ANN"));
  EXPECT_EQ(CountOwnedRecords("ANN"), 0);
  EXPECT_EQ(CountOwnedRecords("BOB"), 5);
}

// Fault guarded: notes were counted and handed on by their writer, so the new
// owner could not see the private notes and a user made later under the old id
// read them.
TEST_F(DeletingUsers, PrivateNotesGoByTheirOwnerNotTheirWriter) {
  LogIn("MASTER");
  EXPECT_EQ(DeleteUserAccount("ANN", "BOB"), kAccountDone);
  LogIn("BOB");
  EXPECT_EQ(VisibleNotes(), 3) << "ANN's private notes and his own";
  LogIn("MASTER");
  ASSERT_EQ(AddUserFrom(StoredUser("JOE"), "ANN"), kAccountDone);
  LogIn("ANN");
  EXPECT_EQ(CountOwnedRecords("ANN"), 0);
  EXPECT_EQ(VisibleNotes(), 0) << "a new user under an old id inherits nothing";
}

// Fault guarded: a note made without the editor named its writer but no owner.
TEST_F(DeletingUsers, ANewNoteIsOwnedByItsWriter) {
  LogIn("JOE");
  auto note = std::make_unique<NoteRecord>();
  InitNoteRecord(note.get());
  EXPECT_STREQ(note->owner, "JOE");
  EXPECT_STREQ(note->accessOwner, "JOE");
}

TEST_F(DeletingUsers, AUserWhoOwnsNothingGoesWithoutANewOwner) {
  LogIn("MASTER");
  EXPECT_EQ(DeleteUserAccount("JOE", ""), kAccountDone);
  EXPECT_FALSE(UserExists("JOE"));
  EXPECT_EQ(CountOwnedRecords("ANN"), 4);
}

TEST_F(DeletingUsers, AGroupsRecordsGoToTheChosenOwner) {
  LogIn("MASTER");
  char sales[kUserNameSize] = {};
  MakeGroupKeyName("Sales", sales);
  AddNote(sales);
  AddNote(sales);
  EXPECT_EQ(CountOwnedRecords(sales), 2);
  LogIn("JOE");
  EXPECT_EQ(VisibleNotes(), 0);
  LogIn("MASTER");
  EXPECT_EQ(HandOverOwnedRecords(sales, "JOE"), 2);
  EXPECT_EQ(CountOwnedRecords(sales), 0);
  EXPECT_EQ(CountOwnedRecords("JOE"), 2);
  LogIn("JOE");
  EXPECT_EQ(VisibleNotes(), 2) << "the group's private notes are his now";
  EXPECT_EQ(CountOwnedRecords("ANN"), 4) << "a user's records are not the group's";
}

}  // namespace
