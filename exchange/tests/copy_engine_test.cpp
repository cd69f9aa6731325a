// The record copy engine over two folders: entries, contacts and addresses with
// their keys made anew where the target uses them, the duplicate rules, the
// related records and what the user who runs the transfer may not see.

#include <cstring>
#include <algorithm>
#include <map>
#include <set>

#include "exchange/tests/exchange_fixture.h"

namespace {

using exchange_test::ExchangeTest;
using exchange_test::Id;
using exchange_test::Options;

// Days order the stamps that the tests build; both day and hour differ between the four used
// below, so two stamps are equal only when a case repeats one.
Stamp S(int day, int hour) { return Stamp{CalendarDate{2020, 1, day}, ClockTime{hour, 0, 0}}; }

// Pins the decision table for an entry that exists on both sides. The rules compare stamps for
// equality, so each row repeats a letter exactly where a rule should match. With no options,
// a,b,b,d has y equal to t1 and gives replace, while a,b,b,a also has x equal to t2 and gives
// skip, which shows that skip wins when both match.
TEST(DecideDuplicateAction, FollowsTheStampsAndTheOptions) {
  struct Case {
    const char* what;
    Stamp x, y, t1, t2;
    int state;
    bool replace, sync;
    int action;
  };
  const Stamp a = S(1, 1), b = S(2, 2), c = S(3, 3), d = S(4, 4);
  const Case cases[] = {
      {"replace without sync replaces", a, b, c, d, 4, true, false, kActionReplace},
      {"replace with sync and a replaced entry", a, b, c, d, 6, true, true, kActionReplace},
      {"sync: unchanged since its last transfer", a, a, c, d, 4, false, true, kActionSkip},
      {"sync: the target has the source's change", a, b, a, d, 4, false, true, kActionSkip},
      {"sync: the target took the source's last transfer", a, b, b, d, 4, false, true, kActionReplace},
      {"sync: the target was stamped with this change", a, b, c, a, 4, false, true, kActionSkip},
      {"sync: otherwise update", a, b, c, d, 4, false, true, kActionUpdate},
      {"sync and replace: otherwise replace", a, b, c, d, 4, true, true, kActionReplace},
      {"no options: nothing matches, update", a, b, c, d, 4, false, false, kActionUpdate},
      {"no options: the same change is there, skip", a, b, a, d, 4, false, false, kActionSkip},
      {"no options: target took the last transfer", a, b, b, d, 4, false, false, kActionReplace},
      {"no options: change there twice", a, b, a, a, 4, false, false, kActionSkip},
      {"no options: both rules once each", a, b, b, a, 4, false, false, kActionSkip},
  };
  // Inside the loop c is the table row and hides the stamp of the same name, which the rows have
  // already taken in.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecideDuplicateAction(c.x, c.y, c.t1, c.t2, c.state, c.replace, c.sync), c.action);
  }
}

// Entries of A whose ids B uses for other entries arrive under new ids; a second
// run finds them through their former ids and counts them as duplicates.
TEST_F(ExchangeTest, FixtureFoldersTransferByCommandAndCountDuplicatesTheSecondTime) {
  // Both folders are filled from different seeds, so equal ids can stand for unrelated entries.
  // The loop takes the first four entries of type 1 or 2 as the ones to send.
  FillBoth(12);
  std::vector<std::string> ids;
  for (const EntryRecord& e : All<EntryRecord>(kEntryFile))
    if ((e.RecType[0] == '1' || e.RecType[0] == '2') && ids.size() < 4) ids.push_back(Id(e));
  ASSERT_EQ(ids.size(), 4u);
  size_t before = 0;
  size_t clashing = 0;
  InB([&] {
    const auto entries = All<EntryRecord>(kEntryFile);
    before = entries.size();
    for (const EntryRecord& e : entries)
      if (e.key.Contact_Number == 0 && std::find(ids.begin(), ids.end(), Id(e)) != ids.end()) ++clashing;
  });
  // Without at least one clash the test would pass without ever reaching the code that gives out
  // new ids, so this is checked before the transfer.
  ASSERT_GT(clashing, 0u) << "the two seeds give other entries under the same ids";
  ASSERT_EQ(Transfer(ids), "");
  std::vector<std::string> lines = SummaryLines();
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "MASTER");
  EXPECT_EQ(lines[1], "MASTER");
  // The four numbers of a summary line count added, changed, unchanged and deleted records, in
  // that order. Four entries sent for the first time give 4,0,0,0; the second run below gives
  // 0,0,4,0.
  EXPECT_EQ(lines[4], "4,0,0,0");
  EXPECT_EQ(lines[14], std::to_string(clashing)) << "the ids B uses for other entries";
  size_t after = 0;
  std::vector<EntryRecord> moved;
  InB([&] {
    const auto entries = All<EntryRecord>(kEntryFile);
    after = entries.size();
    // An entry that got a new id keeps its former one in reservedText. That is how the moved
    // entries are found here, and what the second run needs to recognise them as duplicates.
    for (const EntryRecord& e : entries)
      if (e.key.Contact_Number == 0 && std::find(ids.begin(), ids.end(), FieldText(e.reservedText)) != ids.end())
        moved.push_back(e);
  });
  ASSERT_EQ(moved.size(), clashing);
  for (const EntryRecord& e : moved) {
    // A generated id is 22 characters long and ends in C, unlike a kept one that may be shorter.
    EXPECT_EQ(Id(e).size(), 22u);
    EXPECT_EQ(Id(e).back(), 'C');
  }
  ASSERT_EQ(Transfer(ids), "");
  lines = SummaryLines();
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[4], "0,0,4,0");
  EXPECT_EQ(lines[14], "0");
  size_t again = 0;
  InB([&] { again = All<EntryRecord>(kEntryFile).size(); });
  EXPECT_EQ(again, after) << "nothing written twice";
  EXPECT_GT(after, before);
}

// Contact 2 exists only in the target, so replacing the entry has to delete it along with its
// note, appointment, task, document and field value. Leaving one of these behind would give a
// record that points to a contact that is gone.
TEST_F(ExchangeTest, ReplaceWithoutSyncDeletesContactsThatOnlyTheTargetHas) {
  MakeEmpty();
  AddEntry(Entry("E1", 0, '1', "Acme"));
  AddEntry(Entry("E1", 1, '3', "Jones", "Ann"));
  InB([&] {
    AddEntry(Entry("E1", 0, '1', "Acme"));
    AddEntry(Entry("E1", 1, '3', "Jones", "Ann"));
    EntryRecord old = Entry("E1", 2, '3', "Gone", "Bob");
    AddEntry(old);
    AddNote("E1", 2, "note of the gone contact");
    AddAppointment("E1", 2, "meeting", "MASTER");
    AddTask("E1", 2, "call", "MASTER");
    AddDocument("E1", 2, "letter", 100);
    AddNote("E1", 0, "note of the company");
    // The field is defined in B alone, so the text Hobby in the change note can only come from B's
    // own definition.
    AddField(41, "Hobby", 0x0328);
    AddValue("E1", 2, 41, 0, "chess");
  });
  Options o;
  o.replace = 1;
  // Recording is switched on so that the lost field value leaves a trace; the last check of this
  // test looks for that note.
  o.recordChanges = 1;
  ASSERT_EQ(Transfer({"E1"}, o), "");
  const auto lines = SummaryLines();
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[4], "0,1,0,0");
  EXPECT_EQ(lines[5], "0,0,1,1") << "contacts: the equal one unchanged, the gone one deleted";
  InB([&] {
    std::set<int> contacts;
    for (const EntryRecord& e : All<EntryRecord>(kEntryFile)) contacts.insert(e.key.Contact_Number);
    EXPECT_EQ(contacts, (std::set<int>{0, 1}));
    // The unary plus makes a plain copy of the number. The macro takes its operands by reference,
    // and a packed field cannot be bound to one.
    for (const NoteRecord& n : All<NoteRecord>(kNoteFile)) EXPECT_NE(+n.entry.Contact_Number, 2);
    EXPECT_TRUE(All<AppointmentRecord>(kAppointmentFile).empty());
    EXPECT_TRUE(All<TaskRecord>(kTaskFile).empty());
    for (const DocumentRecord& d : All<DocumentRecord>(kDocumentFile)) EXPECT_NE(+d.entry.Contact_Number, 2);
    EXPECT_TRUE(All<FieldValueRecord>(kFieldValueFile).empty());
    std::string notes;
    // Only notes of contact 0 are joined: the removal has to be recorded at the main entry, since
    // the contact it concerned no longer exists.
    for (const NoteRecord& n : All<NoteRecord>(kNoteFile))
      if (n.entry.Contact_Number == 0) notes += FieldText(n.text);
    EXPECT_NE(notes.find("Hobby : \"chess\" removed"), std::string::npos) << notes;
  });
}

// E1 carries equal change and second stamps plus the transfer flag, so it counts as unchanged and
// is skipped. E2 has no such marks and is updated, which gives 0,1,1,0. B's copies are dated 2019
// so that neither is skipped merely because both sides hold the same change.
TEST_F(ExchangeTest, SyncSkipsAnEntryUnchangedSinceItsTransfer) {
  MakeEmpty();
  EntryRecord same = Entry("E1", 0, '1', "Acme");
  std::memcpy(&same.secondDateValue, &same.changeDateValue, sizeof(CalendarDate));  // packed fields
  std::memcpy(&same.secondTimeValue, &same.changeTimeValue, sizeof(ClockTime));  // packed fields
  same.changeFlags = kStampedByTransfer;
  AddEntry(same);
  EntryRecord changed = Entry("E2", 0, '1', "Beta");
  AddEntry(changed);
  InB([&] {
    EntryRecord t1 = Entry("E1", 0, '1', "Acme");
    t1.changeDateValue = CalendarDate{2019, 1, 1};
    AddEntry(t1);
    EntryRecord t2 = Entry("E2", 0, '1', "Beta");
    t2.changeDateValue = CalendarDate{2019, 1, 1};
    AddEntry(t2);
  });
  Options o;
  o.synchronise = 1;
  ASSERT_EQ(Transfer({"E1", "E2"}, o), "");
  const auto lines = SummaryLines();
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[4], "0,1,1,0");
}

// Contact 1 and address 60000 are used in both folders for different names. The target's records
// must keep their numbers, and the arriving ones must move instead.
TEST_F(ExchangeTest, ClashingContactAndAddressNumbersTakeTheNextFreeOnes) {
  MakeEmpty();
  AddEntry(Entry("E1", 0, '1', "Acme"));
  AddEntry(Entry("E1", 1, '3', "Jones", "Ann"));
  EntryRecord address = Entry("E1", 60000, '4', "Branch North");
  AddEntry(address);
  InB([&] {
    EntryRecord target = Entry("E1", 0, '1', "Acme");
    // An older change date makes the stamps differ; with equal ones the entry would be skipped as
    // already there, and its contacts would not be the subject of this test.
    target.changeDateValue = CalendarDate{2019, 1, 1};
    // The stored highest number decides, not the records present: 2 to 7 have no record here, yet
    // the arriving contact gets 8. Addresses count on from their own range, so 60000 becomes
    // 60001.
    target.highestContact = 7;
    AddEntry(target);
    AddEntry(Entry("E1", 1, '3', "Smith", "Sue"));
    AddEntry(Entry("E1", 60000, '4', "Branch South"));
  });
  ASSERT_EQ(Transfer({"E1"}), "");
  InB([&] {
    std::map<std::string, int> numbers;
    for (const EntryRecord& e : All<EntryRecord>(kEntryFile)) numbers[FieldText(e.Last_Name)] = e.key.Contact_Number;
    EXPECT_EQ(numbers["Jones"], 8) << "after B's last contact number";
    EXPECT_EQ(numbers["Smith"], 1);
    EXPECT_EQ(numbers["Branch North"], 60001);
    EXPECT_EQ(numbers["Branch South"], 60000);
  });
}

// Covers three ways a field reaches the target. Colour exists there under the same number, Size
// does not exist and its number is free, and Weight finds its number taken by another field.
TEST_F(ExchangeTest, FieldValuesAreMappedOrMadeByName) {
  MakeEmpty();
  AddEntry(Entry("E1", 0, '1', "Acme"));
  AddField(5, "Colour", 0x0000);
  AddTableValue(5, 3, "Red");
  // Number 7 means Blue in A but Red in B. Copying the sub-number unchanged would lose Red's
  // meaning, so the value 5/3 has to arrive as 5/7, matched by its text.
  AddTableValue(5, 7, "Blue");
  AddValue("E1", 0, 5, 3);
  AddField(6, "Size", 0x0328);
  AddValue("E1", 0, 6, 0, "XL");
  AddField(59899, "Weight", 0x0328);
  AddValue("E1", 0, 59899, 0, "heavy");
  // This value belongs to a field number for which the test adds no definition; the expected set
  // at the end shows that it does not arrive.
  AddValue("E1", 0, 60002, 1);
  std::set<uint16_t> used;
  InB([&] {
    AddField(5, "Colour", 0x0000);
    AddTableValue(5, 7, "Red");
    AddField(59899, "Other", 0x0328);
    // The numbers in use are read from B rather than assumed, because its definition file may hold
    // more than the two fields added here.
    for (const DefinitionRecord& d : All<DefinitionRecord>(kDefinitionFile))
      if (d.kind == kFieldDefinition) used.insert(d.fieldNumber);
  });
  // Size takes number 6 before Weight looks for a free one, so 6 has to count as used when the
  // expected number is worked out.
  used.insert(6);
  uint16_t firstFree = 1;
  while (used.count(firstFree)) ++firstFree;
  ASSERT_EQ(Transfer({"E1"}), "");
  InB([&] {
    std::map<uint16_t, std::string> names;
    for (const DefinitionRecord& d : All<DefinitionRecord>(kDefinitionFile))
      if (d.kind == kFieldDefinition) names[d.fieldNumber] = FieldText(d.name);
    EXPECT_EQ(names[6], "Size") << "made under the source's number, free in B";
    // Weight came from 59899, and simply counting up from there would give 59900. That number must
    // stay without a field.
    EXPECT_EQ(names.count(59900), 0u);
    uint16_t weight = 0;
    for (const auto& [number, name] : names)
      if (name == "Weight") weight = number;
    EXPECT_EQ(weight, firstFree) << "the first free number below 59,900";
    std::set<std::pair<uint16_t, uint16_t>> values;
    for (const FieldValueRecord& v : All<FieldValueRecord>(kFieldValueFile))
      if (std::string(v.entry.IDentification) == "E1") values.insert({v.fieldNumber, v.subNumber});
    // Comparing the whole set also rules out additional values, such as an unmapped 5/3 or one
    // under 59899.
    EXPECT_EQ(values, (std::set<std::pair<uint16_t, uint16_t>>{{5, 7}, {6, 0}, {firstFree, 0}}));
  });
}

// Three fields separate the cases: Shared is equal on both sides and stays, Plain exists only in
// the target and is deleted, and Kept also exists only there but its definition is marked, so its
// value survives.
TEST_F(ExchangeTest, ReplaceDeletesSurplusValuesButNotThoseKeptOutOfTransfers) {
  MakeEmpty();
  AddEntry(Entry("E1", 0, '1', "Acme"));
  AddField(11, "Kept", 0x0328, 1);
  AddField(12, "Plain", 0x0328);
  AddField(13, "Shared", 0x0328);
  AddValue("E1", 0, 13, 0, "same");
  InB([&] {
    AddEntry(Entry("E1", 0, '1', "Acme"));
    AddField(11, "Kept", 0x0328, 1);
    AddField(12, "Plain", 0x0328);
    AddField(13, "Shared", 0x0328);
    AddValue("E1", 0, 11, 0, "stays");
    AddValue("E1", 0, 12, 0, "goes");
    AddValue("E1", 0, 13, 0, "same");
  });
  Options o;
  o.replace = 1;
  ASSERT_EQ(Transfer({"E1"}, o), "");
  const auto lines = SummaryLines();
  ASSERT_EQ(lines.size(), 25u);
  // One value unchanged and one deleted. The kept value appears in neither count, so the transfer
  // passes over it entirely.
  EXPECT_EQ(lines[7], "0,0,1,1");
  InB([&] {
    std::set<uint16_t> fields;
    for (const FieldValueRecord& v : All<FieldValueRecord>(kFieldValueFile)) fields.insert(v.fieldNumber);
    EXPECT_EQ(fields, (std::set<uint16_t>{11, 13}));
  });
}

TEST_F(ExchangeTest, NotesAndLongDocumentsArriveOnceAndWhole) {
  MakeEmpty();
  AddEntry(Entry("E1", 0, '2', "Jones", "Ann"));
  AddNote("E1", 0, "first note");
  AddDocument("E1", 0, "big", 30000);
  // Message boxes from the set-up are dropped, so that one found after the transfers was raised by
  // them.
  boxes_.clear();
  ASSERT_EQ(Transfer({"E1"}), "");
  // The second run must not write the note or document again. The summary read below belongs to
  // this run, not to the first.
  ASSERT_EQ(Transfer({"E1"}), "");
  // Fault guarded: a document longer than one read was reported as a damaged file.
  for (const auto& box : boxes_) ADD_FAILURE() << box.text;
  const auto lines = SummaryLines();
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[4], "0,0,1,0") << "the entry is skipped the second time; only its notes are compared";
  EXPECT_EQ(lines[9], "0,0,1,0") << "the note is a duplicate the second time";
  InB([&] {
    EXPECT_EQ(All<NoteRecord>(kNoteFile).size(), 1u);
    std::vector<DocumentRecord> documents;
    for (const DocumentRecord& d : All<DocumentRecord>(kDocumentFile))
      if (FieldText(d.entry.IDentification) == "E1") documents.push_back(d);
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(+documents[0].contentsLength, 30000);
    FileTable& files = MainFileTable();
    ASSERT_EQ(OpenDataFile(kDocumentFile, 0, "", 0, files, 0), 0);
    DocumentRecord head{};
    char key[256] = "E1";
    // The buffer is only as long as the record's head, so a longer record answers with the
    // buffer-too-short status. That is expected here and still leaves the head filled and the
    // record current.
    uint32_t length = kDocumentHeadSize;
    const int read = GetVariableRecord(rm::kGetGreaterOrEqual, kDocumentFile, &head, &length, key, 1, kNoLock, files);
    ASSERT_TRUE(read == 0 || read == rm::kStatusDataBufferTooShort);
    ASSERT_EQ(FieldText(head.title), "big");
    uint32_t position = 0, four = 4;
    // Asks for the position of the record that the read above made current, so no other read of
    // this file may come between the two calls.
    ASSERT_EQ(GetRecordPosition(kDocumentFile, &position, &four, key, 1, files), 0);
    std::vector<uint8_t> contents;
    std::vector<uint8_t> chunk(12288);
    for (uint32_t at = 0;;) {
      // The length goes in as the room available and comes back as the bytes read, so it is set
      // again for each chunk. The 30000 bytes arrive as 12288, 12288 and 5424; the next read ends
      // the loop.
      uint32_t piece = 12288;
      if (ReadRecordChunkAt(kDocumentFile, chunk.data(), &piece, position, kDocumentHeadSize + at, files) != 0 ||
          piece == 0)
        break;
      contents.insert(contents.end(), chunk.begin(), chunk.begin() + piece);
      at += piece;
    }
    CloseDataFile(kDocumentFile, files);
    ASSERT_EQ(contents.size(), 30000u);
    // The expected byte depends on its place. i * 7 alone repeats every 256 bytes, and 12288 is 48
    // times 256, so a repeated or swapped chunk would look right; the i / 251 term makes the
    // chunks differ. At 12288 it adds 48 where the first chunk has 0.
    for (size_t i = 0; i < contents.size(); ++i)
      if (contents[i] != static_cast<uint8_t>(i * 7 + i / 251)) {
        // Stops at the first wrong byte, as a shifted document would otherwise report thousands.
        ADD_FAILURE() << "byte " << i;
        break;
      }
  });
}

// Users: ANN runs the transfer in A; in B another user may be logged in.
class TwoUserTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    // A fatal assertion in the base set-up returns only from that function, so it has to be asked
    // for here before the folders are used.
    if (HasFatalFailure()) return;
    MakeEmpty();
    MakeUsersFile(a_, 1, {{"ANN", "annpw"}, {"BOB", "bobpw"}});
    MakeUsersFile(b_, 1, {{"ANN", "annpw"}, {"CAROL", "carolpw"}});
    std::strcpy(CurrentUserId, "ANN");
    SecurityOn = 1;
    Use(a_);
    LoadGroupTable(kCurrentGroupTable, kUsersFile, CurrentUserId);
  }
};

// The transfer runs as ANN in A but logs in as CAROL in B. Only ANN's own task and appointment may
// cross, and they change owner to CAROL, since the logged-in user of B is the one who will work
// with them.
TEST_F(TwoUserTest, AnotherTargetUserGetsOnlyTheRunningUsersTasksAndAppointments) {
  AddEntry(Entry("E1", 0, '2', "Jones", "Ann"));
  AddTask("E1", 0, "ann's task", "ANN");
  AddTask("E1", 0, "bob's task", "BOB");
  AddAppointment("E1", 0, "ann's meeting", "ANN");
  AddAppointment("E1", 0, "bob's meeting", "BOB");
  Options o;
  o.user = "CAROL";
  o.password = "carolpw";
  ASSERT_EQ(Transfer({"E1"}, o), "");
  InB([&] {
    const auto tasks = All<TaskRecord>(kTaskFile);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(FieldText(tasks[0].text), "ann's task");
    EXPECT_EQ(FieldText(tasks[0].owner), "CAROL");
    const auto appointments = All<AppointmentRecord>(kAppointmentFile);
    ASSERT_EQ(appointments.size(), 1u);
    EXPECT_EQ(FieldText(appointments[0].text), "ann's meeting");
    EXPECT_EQ(FieldText(appointments[0].owner), "CAROL");
  });
}

// Here the same user is on both sides, so what stays behind does so because of its owner. E2 is
// asked for by id and still does not arrive, as the entry itself is private to BOB.
TEST_F(TwoUserTest, AnotherUsersPrivateRecordsStayBehind) {
  AddEntry(Entry("E1", 0, '1', "Acme"));
  EntryRecord hidden = Entry("E1", 1, '3', "Secret", "Sam");
  CopyTextField(hidden.owner, sizeof hidden.owner, "BOB");
  hidden.privateFlag = 1;
  AddEntry(hidden);
  // This open contact follows the hidden one, so its arrival shows that a withheld contact is
  // passed over and does not end the copying of the entry.
  AddEntry(Entry("E1", 2, '3', "Open", "Olga"));
  EntryRecord hiddenEntry = Entry("E2", 0, '1', "Bob's Own");
  CopyTextField(hiddenEntry.owner, sizeof hiddenEntry.owner, "BOB");
  hiddenEntry.privateFlag = 1;
  AddEntry(hiddenEntry);
  AddNote("E1", 0, "bob's private note", "BOB", 1);
  // Same owner as the note above but without the private mark: for notes the mark decides, not the
  // owner. BOB's appointment below has no mark and still stays behind.
  AddNote("E1", 0, "a public note", "BOB", 0);
  AddAppointment("E1", 0, "bob's meeting", "BOB");
  Options o;
  o.user = "ANN";
  o.password = "annpw";
  ASSERT_EQ(Transfer({"E1", "E2"}, o), "");
  InB([&] {
    std::set<std::string> names;
    for (const EntryRecord& e : All<EntryRecord>(kEntryFile)) names.insert(FieldText(e.Last_Name));
    EXPECT_EQ(names, (std::set<std::string>{"Acme", "Open"}));
    const auto notes = All<NoteRecord>(kNoteFile);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(FieldText(notes[0].text), "a public note");
    EXPECT_TRUE(All<AppointmentRecord>(kAppointmentFile).empty());
  });
}

}  // namespace

namespace {

using exchange_test::ExchangeTest;
using exchange_test::Options;

// Without replace, the newer source is merged into the target and the differing city and field
// value are overwritten. With recording on, the old contents must remain readable in notes of the
// target.
TEST_F(ExchangeTest, ChangesOfAMergedEntryAreRecordedInNotesOfTheTarget) {
  MakeEmpty();
  EntryRecord source = Entry("E1", 0, '1', "Acme");
  CopyTextField(source.city, sizeof source.city, "Boston");
  AddEntry(source);
  AddField(21, "Size", 0x0328);
  AddValue("E1", 0, 21, 0, "XL");
  InB([&] {
    EntryRecord target = Entry("E1", 0, '1', "Acme");
    target.changeDateValue = CalendarDate{2019, 1, 1};
    CopyTextField(target.city, sizeof target.city, "Denver");
    AddEntry(target);
    AddField(21, "Size", 0x0328);
    AddValue("E1", 0, 21, 0, "L");
  });
  Options o;
  o.recordChanges = 1;
  ASSERT_EQ(Transfer({"E1"}, o), "");
  const auto lines = SummaryLines();
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[4], "0,1,0,0");
  EXPECT_EQ(lines[7], "0,1,0,0");
  InB([&] {
    std::string notes;
    // The bar keeps the end of one note and the start of the next from forming the searched text
    // together.
    for (const NoteRecord& n : All<NoteRecord>(kNoteFile)) notes += FieldText(n.text) + "|";
    EXPECT_NE(notes.find("Size : \"L\" changed to \"XL\""), std::string::npos) << notes;
    EXPECT_NE(notes.find("Denver"), std::string::npos) << "the city is described: " << notes;
  });
}

}  // namespace

namespace {

using exchange_test::ExchangeTest;

// What an import holds in memory goes into the open folder by the same rules.
TEST_F(ExchangeTest, ImportedEntriesArePlacedInTheOpenFolder) {
  MakeEmpty();
  AddEntry(Entry("E1", 0, '1', "Acme"));
  AddField(31, "Code", 0x0328);
  TransferState state;
  // The import calls work on this shared pointer, which here refers to a local object. It is
  // therefore set before the first of them and cleared again before the test returns.
  CurrentTransfer = &state;
  // Key mappings left by an earlier transfer could send these entries to the wrong ids.
  TransferKeyMap().Clear();
  char user[kUserNameSize + 1] = {};
  // Opens the transfer in the mode where the open folder is itself the target, and fills in the
  // user name that the later calls need.
  ASSERT_EQ(RecordTransfer(nullptr, HWND(), a_.c_str(), user, state, kTransferIntoOpenFolder), 0);
  EXPECT_STREQ(user, "MASTER");
  LoadGroupTable(kTargetGroupTable, kTargetUsersSlot, user);
  SetOwnerMode(2, user, a_.c_str(), 0, 0);
  // The images of one entry go in together, the main entry with number 0 first and its contact
  // after it.
  std::vector<EntryRecord> images = {Entry("IMP1", 0, '1', "Imported"), Entry("IMP1", 1, '3', "Jones", "Ann")};
  EntryKey target{};
  TargetContactItems items;
  EXPECT_EQ(ImportEntry(images, &target, user, &items), kAddedUnderOwnId);
  FieldValueRecord value;
  InitFieldValueRecord(kTextFieldValue, &value);
  value.entry = MakeEntryKey("IMP1", 1);
  value.fieldNumber = 31;
  CopyTextField(value.textValue, sizeof value.textValue, "J-1");
  // Takes the outcome and the items of the entry import, so it has to follow the ImportEntry call
  // for the same id.
  EXPECT_EQ(ImportFieldValues({value}, "IMP1", kAddedUnderOwnId, false, user, items), 0);
  // Again, changed: the entry there is updated; an entry under a taken id gets a new one.
  images[0].changeDateValue = CalendarDate{2024, 1, 1};
  CopyTextField(images[0].city, sizeof images[0].city, "Oslo");
  // The items describe one entry only, so they are emptied before each further import.
  items.clear();
  EXPECT_EQ(ImportEntry(images, &target, user, &items), kActionUpdate);
  items.clear();
  // The id E1 belongs to Acme, a different company. The import must not merge the two, so the
  // newcomer gets an id of its own.
  EXPECT_EQ(ImportEntry({Entry("E1", 0, '1', "Other Company")}, &target, user, &items), kAddedUnderNewId);
  ClearGroupTable(kTargetGroupTable);
  FinishRecordTransfer(HWND(), nullptr, user, state, true, "", kTransferIntoOpenFolder);
  CurrentTransfer = nullptr;
  std::map<std::string, std::string> cities;
  std::set<std::string> names;
  for (const EntryRecord& e : All<EntryRecord>(kEntryFile)) {
    names.insert(FieldText(e.Last_Name));
    // Only main entries give a city; a contact has its own record and would add a second name to
    // the map.
    if (e.key.Contact_Number == 0) cities[FieldText(e.Last_Name)] = FieldText(e.city);
  }
  EXPECT_EQ(names, (std::set<std::string>{"Acme", "Imported", "Jones", "Other Company"}));
  EXPECT_EQ(cities["Imported"], "Oslo");
  bool valued = false;
  for (const FieldValueRecord& v : All<FieldValueRecord>(kFieldValueFile))
    valued = valued || (FieldText(v.entry.IDentification) == "IMP1" && v.entry.Contact_Number == 1 &&
                        FieldText(v.textValue) == "J-1");
  EXPECT_TRUE(valued);
}

}  // namespace
