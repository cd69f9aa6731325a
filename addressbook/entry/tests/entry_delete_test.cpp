/*
 * Deletes marked list rows against stored records and compares what is left, both in the data
 * files and in the list. Most tests start from the records SetUp stores, mark rows with
 * ListAndMark, call DeleteSelectedEntries and then count records or look rows up. The questions
 * the delete asks are answered by plain functions that count their calls in variables of this
 * namespace, so SetUp has to reset them for each test. Tests about locks open a second record
 * context that acts as another user. The last two call DiscardNewEntry and DeleteFieldValuesOfKey
 * directly, without a list.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "addressbook/entry/entry_delete.h"
#include "addressbook/list/entry_refresh.h"
#include "addressbook/entry/tests/entry_operations_fixture.h"
#include "data/extended_get.h"
#include "data/record_context.h"

namespace list_test {
namespace {

// Kept outside the fixture because the question is a plain function pointer and can't carry state
// of its own. It outlives a test, which is why SetUp zeroes it.
int confirmed = 0;
bool Confirm(int)
{
    ++confirmed;
    return true;
}

int inUseAsked = 0;
// What AnswerInUse returns. A test sets it before the delete runs; changing it later has no effect
// on a delete already done.
int inUseAnswer = kInUseSkip;
int AnswerInUse(const char*)
{
    ++inUseAsked;
    return inUseAnswer;
}

class EntryDeleteTest : public EntryOperationsTest {
 protected:
    void SetUp() override
    {
        EntryOperationsTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the records below would be added to a folder that was not set up.
        if (HasFatalFailure()) return;
        inUseAsked = 0;
        inUseAnswer = kInUseSkip;
        SetRecordInUseQuestion(&AnswerInUse);
        SetConfirmDeleteQuestion(&Confirm);
        confirmed = 0;
        // ACME: a company with two contacts, an alternate address and one record
        // of every dependant kind; OTHER keeps its own and links to ACME.
        AddEntry("ACME", 0, '1', "Acme Ltd");
        // The second argument is the contact number: 0 is the entry itself, 1 and 2 are contacts
        // and 60001 is the alternate address. All four share the id, hence the 4 entry records
        // expected later.
        AddEntry("ACME", 1, '3', "Smith", "Acme Ltd");
        AddEntry("ACME", 2, '3', "Jones", "Acme Ltd");
        AddEntry("ACME", 60001, '4', "Acme Ltd");
        AddValue("ACME", 0, counts.textField, "A1");
        AddValue("ACME", 1, counts.textField, "A2");
        AddNote("ACME", 0, "company note");
        AddNote("ACME", 2, "contact note");
        AddDocument("ACME", 0, "Offer", "offer text");
        AddAppointment("ACME", 1, "visit");
        AddTask("ACME", 0, "call back");
        AddEntry("OTHER", 0, '2', "Other");
        AddNote("OTHER", 0, "other note");
        AddLink("OTHER", 0, "ACME", 0);   // ACME is the second party
        AddLink("ACME", 0, "OTHER", 0);   // and the first party of another
        AddLink("OTHER", 0, "OTHER2", 0); // not ACME's
        // ACME's lock record in file 2.
        const EntryKey acme = MakeEntryKey("ACME", 0);
        // Taking the lock leaves a record behind that releasing it does not remove; the first test
        // reads it back after the delete.
        ASSERT_EQ(LockEntryKey(kFieldValueFile, &acme, kLockNoWait), 0);
        UnlockAllRecords(kFieldValueFile);
    }
    void TearDown() override
    {
        // The question pointers are global, so they are cleared before the base tears down and no
        // other fixture inherits them.
        SetRecordInUseQuestion(nullptr);
        SetConfirmDeleteQuestion(nullptr);
        EntryOperationsTest::TearDown();
    }
    // Counts of ACME's records per file (with every contact number).
    std::map<DataFileNumber, int> AcmeRecords()
    {
        // Links are collected apart from the other dependants because ACME can be either party.
        // SetUp stores one link with it second and one with it first, so this yields 2.
        DoomedRecords links;
        EXPECT_EQ(CollectRelatedLinks("ACME", 0, links), 0);
        DoomedRecords entries;
        // The range 0 to 0xFFFF covers contacts and alternate addresses alike, 60001 included.
        EXPECT_EQ(CollectEntryRecords("ACME", 0, 0xFFFF, true, entries), 0);
        // Without a contact number CountOf takes the id as a whole: the notes at contacts 0 and 2
        // give 2.
        return {{kEntryFile, static_cast<int>(entries.size())},
                {kFieldValueFile, CountOf(kFieldValueDependants, "ACME")},
                {kNoteFile, CountOf(kNoteDependants, "ACME")},
                {kDocumentFile, CountOf(kDocumentDependants, "ACME")},
                {kAppointmentFile, CountOf(kAppointmentDependants, "ACME")},
                {kTaskFile, CountOf(kTaskDependants, "ACME")},
                {kLinkFile, static_cast<int>(links.size())}};
    }
};

// Compares ACME's own counts and the totals of the files. A total that falls by more than ACME's
// share would show that a record of another entry went too.
TEST_F(EntryDeleteTest, ACompanyGoesWithEveryDependantAndItsRowsLeaveTheList)
{
    // The field value count is 2, for A1 and A2; the lock record lies in the same file but is not
    // counted as a dependant.
    const std::map<DataFileNumber, int> expected{{kEntryFile, 4}, {kFieldValueFile, 2}, {kNoteFile, 2},
                                                 {kDocumentFile, 1}, {kAppointmentFile, 1}, {kTaskFile, 1},
                                                 {kLinkFile, 2}};
    // Checked before the delete, so that the zeros found afterwards can't come from records that
    // were never stored.
    ASSERT_EQ(AcmeRecords(), expected);
    const auto before = CountFiles();
    // Only the company's row is marked. The rows of its contacts have to leave the list because
    // their records go with it.
    ListAndMark({"ACME/0"});
    ASSERT_TRUE(Shown("ACME/1"));

    const uint32_t bits = DeleteSelectedEntries(&window, 1);
    EXPECT_EQ(bits & kDeletedAppointment, kDeletedAppointment);
    const auto after = CountFiles();
    // For the entry file, for example, the total must be exactly 4 lower.
    for (const auto& [file, count] : expected) EXPECT_EQ(after.at(file), before.at(file) - count) << "file " << file;
    for (const auto& [file, count] : AcmeRecords()) EXPECT_EQ(count, 0) << "file " << file;

    // The lock record stays; OTHER keeps everything but the links to ACME.
    uint8_t key[kFieldValueKeySize] = {};
    FieldValueRecord lock;
    const EntryKey acme = MakeEntryKey("ACME", 0);
    // The key is the entry key followed directly by a 16-bit field number. Both parts are copied
    // as bytes because the buffer has no alignment of its own.
    std::memcpy(key, &acme, sizeof acme);
    const uint16_t lockField = kEntryLockFieldNumber;
    std::memcpy(key + sizeof acme, &lockField, sizeof lockField);
    uint32_t length = sizeof lock;
    EXPECT_EQ(GetRecord(rm::kGetEqual, kFieldValueFile, &lock, &length, key, 0, kNoLock, Main()), 0);
    EXPECT_TRUE(EntryExists("OTHER", 0));
    EXPECT_EQ(CountOf(kNoteDependants, "OTHER"), 1);
    DoomedRecords links;
    ASSERT_EQ(CollectRelatedLinks("OTHER", 0, links), 0);
    // OTHER took part in three links, two of them with ACME, so 3 - 2 = 1 remains.
    EXPECT_EQ(links.size(), 1u) << "only the link to OTHER2 is left";

    for (const char* row : {"ACME/0", "ACME/1", "ACME/2"}) EXPECT_FALSE(Shown(row)) << row;
    EXPECT_TRUE(Shown("OTHER/0"));
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(questions, 1) << "and asked again";
}

TEST_F(EntryDeleteTest, AContactFromTheContactsListKeepsItsCompany)
{
    ListAndMark({});
    MakeCurrent("OTHER/0");
    FakeListWindow contacts;
    SetContactsListWindow(&contacts);
    // AppendEntryRow works on the list state in force. The Address Book's state is pushed aside,
    // the Contacts list is loaded, filled and stored back, and then the first is popped. In
    // another order the rows would land in the wrong list.
    PushItemList();
    LoadItemListState(&contacts.list);
    // The company, contact 0, is marked like its contacts, so that its survival comes from a
    // refusal and not from a missing mark.
    for (uint16_t contact : {0, 1, 2}) {
        uint32_t length = kEntryRecordSize;
        EntryKey k = MakeEntryKey("ACME", contact);
        // The row is appended without naming an entry, so the record has to be in EntryBuffer
        // first.
        ASSERT_EQ(GetRecord(rm::kGetEqual, kEntryFile, &EntryBuffer, &length, &k, 0, kNoLock, Main()), 0);
        ItemNode* row = AppendEntryRow(kRowFull);
        ASSERT_NE(row, nullptr);
        row->flags |= kItemMarked;
    }
    StoreItemListState(&contacts.list);
    PopItemList();

    DeleteSelectedEntries(&contacts, 0);
    // The registered pointer refers to a local window and must be cleared before that goes out of
    // scope.
    SetContactsListWindow(nullptr);
    EXPECT_TRUE(EntryExists("ACME", 0)) << "the company's row is refused from the Contacts list";
    EXPECT_FALSE(EntryExists("ACME", 1));
    EXPECT_FALSE(EntryExists("ACME", 2));
    EXPECT_EQ(CountOf(kNoteDependants, "ACME", 2), 0);
    EXPECT_EQ(CountOf(kNoteDependants, "ACME", 0), 1);
    EXPECT_EQ(contacts.Rows(), std::vector<std::string>{"ACME/0"});
    EXPECT_FALSE(Shown("ACME/1")) << "the Address Book list loses the contact's row too";
    EXPECT_TRUE(Shown("ACME/0"));
}

// One mix of rights, owner and private flag with the outcome expected. The name becomes part of
// the test name, so it must be unique and hold only letters, digits or underscores.
struct RightCase {
    const char* name;
    // Goes into rights word 0. In the cases, 0x00F7 lacks bit 0x0008 of 0x00FF and refuses the
    // delete, while 0x02FF adds bit 0x0200 and allows a private entry of another user.
    int16_t rights;
    const char* owner;
    int16_t privateFlag;
    bool deleted;
};

class EntryDeleteRightsTest : public EntryDeleteTest, public ::testing::WithParamInterface<RightCase> {};

TEST_P(EntryDeleteRightsTest, TheDeleteRightAndTheOwnerDecide)
{
    const RightCase& c = GetParam();
    AddEntry("PRIV", 0, '2', "Private", "", c.owner, 0);
    AddNote("PRIV", 0, "note");
    ListAndMark({"PRIV/0"});
    // Made private after it was listed.
    EntryRecord stored = ReadEntry("PRIV", 0);
    stored.privateFlag = c.privateFlag;
    // The row was built from the public version, so the delete can only get the right answer from
    // the record as it is stored now.
    UpdateEntry(stored);
    // Narrowed last, so that adding and listing above still run with the rights of the fixture.
    UserRecordBuffer.user.rights[0] = c.rights;
    DeleteSelectedEntries(&window, 1);
    EXPECT_EQ(EntryExists("PRIV", 0), !c.deleted);
    // The note has to share the fate of its entry: 0 when deleted, otherwise the 1 added above.
    EXPECT_EQ(CountOf(kNoteDependants, "PRIV"), c.deleted ? 0 : 1);
    EXPECT_EQ(Shown("PRIV/0"), !c.deleted);
}

INSTANTIATE_TEST_SUITE_P(
    Rights, EntryDeleteRightsTest,
    ::testing::Values(RightCase{"Own", 0x00FF, "MASTER", 1, true},
                      RightCase{"PublicOfAnother", 0x00FF, "ANN", 0, true},
                      RightCase{"PrivateOfAnother", 0x00FF, "ANN", 1, false},
                      RightCase{"PrivateOfAnotherWithTheRight", 0x02FF, "ANN", 1, true},
                      // Regression: the delete right was left to the callers.
                      RightCase{"WithoutTheDeleteRight", 0x00F7, "MASTER", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Regression: a dependant the user may not see was deleted with the entry.
TEST_F(EntryDeleteTest, APrivateDependantOfAnotherUserKeepsTheEntryWhole)
{
    // The private note hangs on contact 1 and not on the marked company, so the check has to reach
    // the dependants of contacts too.
    AddNote("ACME", 1, "Ann's private note", 5, 0, "ANN", 1);
    const auto before = AcmeRecords();
    ListAndMark({"ACME/0"});
    DeleteSelectedEntries(&window, 1);
    EXPECT_EQ(AcmeRecords(), before);
    EXPECT_TRUE(Shown("ACME/0"));
    // Questions are among the boxes, so more boxes than questions means that at least one was a
    // message.
    EXPECT_GT(boxes.size(), static_cast<size_t>(questions)) << "the kept entry is reported";
    EXPECT_EQ(confirmed, 1);
}

// Regression: a record held by another user stopped the delete half-way.
TEST_F(EntryDeleteTest, ADependantHeldByAnotherUserLeavesTheEntryWholeOrRemovesItWhole)
{
    // A context with its own file table acts as a second user, whose locks block the delete
    // running on Main().
    RecordContext other;
    ASSERT_EQ(OpenDataFile(kTaskFile, 0, "", 0, other.Table(), 0), 0);
    TaskRecord held;
    uint8_t key[256] = {};
    const EntryKey acme = MakeEntryKey("ACME", 0);
    std::memcpy(key, &acme, sizeof acme);
    uint32_t length = sizeof held;
    // The key holds only the id and contact, followed by zeros, so the search takes the first task
    // at or after that point, ACME's only one, and keeps it locked.
    ASSERT_EQ(GetRecord(rm::kGetGreaterOrEqual, kTaskFile, &held, &length, key, 3, kLockNoWait, other.Table()), 0);

    const auto before = AcmeRecords();
    ListAndMark({"ACME/0"});
    inUseAnswer = kInUseSkip;
    DeleteSelectedEntries(&window, 1);
    EXPECT_EQ(inUseAsked, 1);
    EXPECT_EQ(AcmeRecords(), before) << "nothing of the entry went";
    EXPECT_TRUE(Shown("ACME/0"));

    UnlockAllRecords(kTaskFile, other.Table());
    CloseDataFile(kTaskFile, other.Table());
    // Runs again on the same list without marking anew, which shows that the skipped entry is
    // still there to be deleted once the lock is gone.
    DeleteSelectedEntries(&window, 1);
    for (const auto& [file, count] : AcmeRecords()) EXPECT_EQ(count, 0) << "file " << file;
    EXPECT_FALSE(Shown("ACME/0"));
}

// Regression: deleting a row whose entry was gone deleted other users' records.
TEST_F(EntryDeleteTest, AnEntryThatNoLongerExistsTakesOnlyWhatTheUserMaySee)
{
    AddNote("ACME", 0, "Ann's private note", 5, 0, "ANN", 1);
    ListAndMark({"ACME/0"});
    {
        // Takes the company's record away behind the list's back. Its row, contacts and dependants
        // stay, as if another user had deleted the entry.
        DoomedRecords entry;
        ASSERT_EQ(CollectEntryRecords("ACME", 0, 0, false, entry), 0);
        ASSERT_EQ(LockDoomedRecords(entry), 0);
        ASSERT_EQ(DeleteDoomedRecords(entry, nullptr), 0);
        UnlockAllRecords(kEntryFile);
        UnlockAllRecords(kFieldValueFile);
    }
    DeleteSelectedEntries(&window, 1);
    EXPECT_EQ(CountOf(kNoteDependants, "ACME", 2), 0);
    DoomedRecords notes;
    ASSERT_EQ(CollectDependants(kNoteDependants, "ACME", 0, true, notes), 0);
    EXPECT_EQ(notes.size(), 0u);
    // Bit 0x0200 lets the user see private notes of others. CountOf leaves out what the user may
    // not see, so Ann's note shows up only now, although it was in the file all along.
    UserRecordBuffer.user.rights[0] = 0x02FF;
    EXPECT_EQ(CountOf(kNoteDependants, "ACME"), 1) << "Ann's private note stays";
    EXPECT_FALSE(EntryExists("ACME", 1));
    EXPECT_FALSE(Shown("ACME/0"));
}

TEST_F(EntryDeleteTest, AnEntryHeldByAnotherUserIsRetriedSkippedOrEndsTheDelete)
{
    struct Case {
        int answer;
        bool acmeDeleted;
        bool otherDeleted;
    };
    // The cancel case comes first because it must leave both entries for the second round; the
    // skip case ends with OTHER deleted. Cancel ends the whole run, skip passes over ACME only.
    for (const Case c : {Case{kInUseCancel, false, false}, Case{kInUseSkip, false, true}}) {
        SCOPED_TRACE(c.answer);
        RecordContext other;
        ASSERT_EQ(OpenDataFile(kFieldValueFile, 0, "", 0, other.Table(), 0), 0);
        const EntryKey acme = MakeEntryKey("ACME", 0);
        ASSERT_EQ(LockEntryKey(kFieldValueFile, &acme, kLockNoWait, other.Table()), 0);
        ListAndMark({"ACME/0", "OTHER/0"});
        inUseAnswer = c.answer;
        inUseAsked = 0;
        DeleteSelectedEntries(&window, 1);
        EXPECT_EQ(inUseAsked, 1);
        EXPECT_EQ(EntryExists("ACME", 0), !c.acmeDeleted);
        EXPECT_EQ(EntryExists("OTHER", 0), !c.otherDeleted);
        // The lock and the file are released in each round, since the next round opens and locks
        // them again.
        UnlockAllRecords(kFieldValueFile, other.Table());
        CloseDataFile(kFieldValueFile, other.Table());
    }
}

TEST_F(EntryDeleteTest, ACancelledNewEntryLeavesNothingUnderItsId)
{
    // Taken before anything is added, so equal counts at the end mean that no file kept a record
    // of the new id.
    const auto before = CountFiles();
    AddEntry("NEW", 0, '1', "Being Added");
    AddEntry("NEW", 1, '3', "First Contact");
    AddValue("NEW", 0, counts.textField, "X");
    AddNote("NEW", 0, "copied from the Default Entry");
    const EntryKey key = MakeEntryKey("NEW", 0);
    ASSERT_EQ(LockEntryKey(kFieldValueFile, &key, kLockNoWait), 0);
    EXPECT_EQ(DiscardNewEntry("NEW"), 0);
    UnlockAllRecords(kFieldValueFile);
    EXPECT_EQ(CountFiles(), before);
    // An id with no records is not an error, so a caller can discard an entry before anything was
    // stored.
    EXPECT_EQ(DiscardNewEntry("NEVER-SAVED"), 0);
}

TEST_F(EntryDeleteTest, FieldValuesOfAKeyGoButTheLockRecordStays)
{
    EXPECT_EQ(DeleteFieldValuesOfKey("ACME", 1), 0);
    EXPECT_EQ(CountOf(kFieldValueDependants, "ACME", 1), 0);
    EXPECT_EQ(CountOf(kFieldValueDependants, "ACME", 0), 1);
    const int before = CountAll(kFieldValueFile);
    EXPECT_EQ(DeleteFieldValuesOfKey("ACME", 0), 0);
    // A1 goes and the lock record under the same key stays. Had both gone, the total would be
    // lower by 2.
    EXPECT_EQ(CountAll(kFieldValueFile), before - 1);
}

}  // namespace
}  // namespace list_test
