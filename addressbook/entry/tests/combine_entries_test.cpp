/*
 * Runs the combine operations on real record files and counts which records ended up under which
 * contact. The fixture stores two copies of one company, KEEP and DUPE. A test adds its own
 * extras, builds the list with its marks, then sets the current row, which is the target, and
 * calls CombineEntries or CombineSelectedContacts. The answer, the files and the message boxes
 * recorded by the base fixture are checked afterwards. The last test needs none of this and
 * compares RecordFingerprint values of notes held in memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "addressbook/entry/combine_entries.h"
#include "addressbook/entry/entry_alternate_addresses.h"
#include "addressbook/entry/entry_copies.h"
#include "addressbook/entry/tests/entry_operations_fixture.h"
#include "core/crc16.h"

namespace list_test {
namespace {

class CombineEntriesTest : public EntryOperationsTest {
 protected:
    void SetUp() override
    {
        EntryOperationsTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so without this check the
        // records below would be added to a setup that failed.
        if (HasFatalFailure()) return;
        // KEEP and DUPE are the same company typed twice; both have a contact
        // Smith, DUPE also a contact Brown and an alternate address.
        AddEntry("KEEP", 0, '1', "Acme Ltd");
        // The company texts of the two Smiths differ ("Acme Ltd" here, "Acme Limited" under DUPE),
        // so they can only be matched as one person if that text does not count.
        AddEntry("KEEP", 1, '3', "Smith", "Acme Ltd");
        AddNote("KEEP", 0, "same note", 1, 10);
        AddNote("KEEP", 1, "smith at keep", 2, 0);

        AddEntry("DUPE", 0, '1', "Acme Limited");
        AddEntry("DUPE", 1, '3', "Brown", "Acme Limited");
        AddEntry("DUPE", 2, '3', "Smith", "Acme Limited");
        AddEntry("DUPE", 60001, '4', "Acme Limited");
        AddNote("DUPE", 0, "same note", 1, 10);         // a duplicate of KEEP's
        AddNote("DUPE", 0, "same note", 1, 11);         // the same text at another time
        AddNote("DUPE", 2, "smith at dupe", 3, 0);      // goes to KEEP's Smith
        AddNote("DUPE", 1, "brown's note", 4, 0);       // goes to Brown's new number
        // Belongs to ANN and is private. The user running the tests does not see it, so it must be
        // neither copied nor counted.
        AddNote("DUPE", 0, "Ann's private note", 5, 0, "ANN", 1);
        AddValue("DUPE", 0, counts.textField, "D1");
        AddValue("DUPE", 0, 60005, "not a user value");
        // The only task in the setup hangs on Brown, so the task count of a contact shows whether
        // Brown's records arrived there.
        AddTask("DUPE", 1, "call Brown");
        AddDocument("DUPE", 0, "Offer", "offer text");
        AddDocument("KEEP", 0, "Offer", "offer text");  // the same document
    }

    int NotesOf(uint16_t contact) { return CountOf(kNoteDependants, "KEEP", contact); }
    // The note texts of one contact of KEEP.
    std::vector<std::string> NoteTexts(uint16_t contact)
    {
        std::vector<std::string> texts;
        // Static to keep the record off the stack. Each read overwrites it, so the text is copied
        // into the vector before the next one.
        static NoteRecord note;
        uint8_t key[kNoteKeySize] = {};
        // Only the entry part of the key is filled and the rest stays zero, so the
        // greater-or-equal read lands on the contact's first note.
        const EntryKey from = MakeEntryKey("KEEP", contact);
        std::memcpy(key, &from, sizeof from);
        uint32_t length = sizeof note;
        int status = GetRecord(rm::kGetGreaterOrEqual, kNoteFile, &note, &length, key, 0, kNoLock, Main());
        // Notes of one contact lie together in key order, so the first note of another entry or
        // contact ends the walk, as does any status other than 0.
        while (status == 0 && BelongsTo(note.entry, "KEEP", 0) && note.entry.Contact_Number == contact) {
            texts.emplace_back(note.text);
            // The length is passed by address and may come back changed, so it is set to the full
            // record size again before the next read.
            length = sizeof note;
            status = GetRecord(rm::kGetNext, kNoteFile, &note, &length, key, 0, kNoLock, Main());
        }
        // Sorted by text so that the expected lists do not depend on the key order of the notes.
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    // The Contacts list of an entry: the entry first, then the contacts given;
    // marked ones marked, `current` the current row.
    void ListContacts(FakeListWindow& contacts, const char* id, std::initializer_list<uint16_t> numbers,
                      std::initializer_list<uint16_t> marked, uint16_t current)
    {
        // The item list functions work on one shared list. The old one is pushed aside, the
        // window's list is loaded and filled, and the result must be stored back before the pop.
        PushItemList();
        LoadItemListState(&contacts.list);
        for (uint16_t contact : numbers) {
            // AppendEntryRow takes no record as an argument, so the entry has to be in EntryBuffer
            // before the call.
            EntryBuffer = ReadEntry(id, contact);
            ItemNode* row = AppendEntryRow(kRowFull);
            ASSERT_NE(row, nullptr);
            if (std::find(marked.begin(), marked.end(), contact) != marked.end()) row->flags |= kItemMarked;
            if (contact == current) contacts.current = row;
        }
        StoreItemListState(&contacts.list);
        PopItemList();
    }
};

TEST_F(CombineEntriesTest, TwoCompaniesAreRenumberedAndDuplicatesLeftOut)
{
    ListAndMark({"DUPE/0"});
    MakeCurrent("KEEP/0");
    ASSERT_EQ(CombineEntries(&window), 1);

    // KEEP has a contact 1, so Brown takes the number after the highest; DUPE's
    // Smith is KEEP's own contact 1.
    const EntryRecord brown = ReadEntry("KEEP", 2);
    EXPECT_STREQ(brown.Last_Name, "Brown");
    EXPECT_EQ(brown.RecType[1], '1') << "the kept entry's kind becomes the sub-kind";
    EXPECT_FALSE(EntryExists("KEEP", 3)) << "DUPE's Smith is KEEP's Smith";
    EXPECT_TRUE(EntryExists("KEEP", 60001)) << "the alternate address keeps its free number";
    const EntryRecord kept = ReadEntry("KEEP", 0);
    EXPECT_EQ(kept.highestContact, 2);
    // One past the copied alternate address: 60001 + 1 = 60002.
    EXPECT_EQ(kept.contactMark, 60002);

    // KEEP had one note here and DUPE brings three. The one at time 10 is a duplicate and Ann's is
    // hidden, so 1 + 3 - 2 = 2 remain.
    EXPECT_EQ(NoteTexts(0), (std::vector<std::string>{"same note", "same note"}))
        << "the duplicate is left out, the note of another time is copied, the private one is not";
    EXPECT_EQ(NoteTexts(1), (std::vector<std::string>{"smith at dupe", "smith at keep"}));
    EXPECT_EQ(NoteTexts(2), (std::vector<std::string>{"brown's note"}));
    EXPECT_EQ(CountOf(kTaskDependants, "KEEP", 2), 1);
    EXPECT_EQ(CountOf(kFieldValueDependants, "KEEP"), 1) << "field numbers from 60000 are not copied";
    EXPECT_EQ(CountOf(kDocumentDependants, "KEEP"), 1) << "the same document by content CRC";
    EXPECT_TRUE(EntryExists("DUPE", 0)) << "the marked entry stays";
    // Five notes were added under DUPE. Ann's is not among those counted.
    EXPECT_EQ(CountOf(kNoteDependants, "DUPE"), 4) << "the four notes this user sees stay";

    // Combining again copies nothing more.
    const auto before = CountFiles();
    // On the second run Brown must be recognised as KEEP's contact 2. Were she not, she would be
    // added again as contact 3 and the file counts would grow.
    ListAndMark({"DUPE/0"});
    MakeCurrent("KEEP/0");
    ASSERT_EQ(CombineEntries(&window), 1);
    EXPECT_EQ(CountFiles(), before);
}

TEST_F(CombineEntriesTest, AMarkedContactWhoseCompanyIsMarkedIsHandledOnce)
{
    // Brown is reached twice, through the company and through her own mark. A second handling
    // would show as a repeated note or as a contact 3.
    ListAndMark({"DUPE/0", "DUPE/1"});
    MakeCurrent("KEEP/0");
    ASSERT_EQ(CombineEntries(&window), 1);
    EXPECT_EQ(NoteTexts(2), (std::vector<std::string>{"brown's note"}));
    EXPECT_FALSE(EntryExists("KEEP", 3));
}

TEST_F(CombineEntriesTest, WithNothingElseMarkedTheQuestionIsAskedAndNothingHappens)
{
    const auto before = CountFiles();
    // The only marked row is also the target, so no source is left. The answer is still 1, with
    // one question asked and the files unchanged.
    ListAndMark({"KEEP/0"});
    MakeCurrent("KEEP/0");
    EXPECT_EQ(CombineEntries(&window), 1);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(CountFiles(), before);
}

TEST_F(CombineEntriesTest, AMarkedContactComesAloneWithItsRecords)
{
    // Neither the company nor Smith is marked. Brown's number 1 is taken in KEEP, so she becomes
    // contact 2, and the note lists show that nothing of the company came along.
    ListAndMark({"DUPE/1"});
    MakeCurrent("KEEP/0");
    ASSERT_EQ(CombineEntries(&window), 1);
    EXPECT_STREQ(ReadEntry("KEEP", 2).Last_Name, "Brown");
    EXPECT_EQ(NoteTexts(2), (std::vector<std::string>{"brown's note"}));
    EXPECT_EQ(NoteTexts(0), (std::vector<std::string>{"same note"})) << "the company's notes stay";
}

// Regression: contact numbers ran into the alternate addresses' range.
TEST_F(CombineEntriesTest, ContactNumbersThatWouldPass59999StopTheCombine)
{
    AddEntry("KEEP", 59999, '3', "Last", "Acme Ltd");
    EntryRecord kept = ReadEntry("KEEP", 0);
    // The entry record keeps its own highest contact number, so it is raised to match the contact
    // just added. The next number would be 60000, where the alternate addresses begin.
    kept.highestContact = 59999;
    UpdateEntry(kept);
    AddEntry("DUPE", 3, '3', "Green", "Acme Limited");
    ListAndMark({"DUPE/0"});
    MakeCurrent("KEEP/0");
    // DUPE's one task belongs to Brown, who would need a new number, so an unchanged task count
    // shows that her records were not copied either.
    const auto before = CountOf(kTaskDependants, "KEEP");
    EXPECT_EQ(CombineEntries(&window), -1);
    EXPECT_EQ(CountOf(kTaskDependants, "KEEP"), before) << "nothing more is copied";
    DoomedRecords contacts;
    ASSERT_EQ(CollectEntryRecords("KEEP", 1, kLastContactNumber, true, contacts), 0);
    for (const DoomedRecord& d : contacts) EXPECT_LE(d.entryKey.Contact_Number, kLastContactNumber);
    // Questions are recorded among the boxes too, so more boxes than questions means that at least
    // one plain message was shown.
    EXPECT_GT(boxes.size(), static_cast<size_t>(questions)) << "a message says why";
}

TEST_F(CombineEntriesTest, ContactsOfOneEntryAreCombinedIntoTheCurrentContact)
{
    ListAndMark({});
    FakeListWindow contacts;
    ListContacts(contacts, "DUPE", {0, 1, 2}, {1}, 2);
    EXPECT_EQ(CombineSelectedContacts(&contacts), 1);
    // Smith's own note plus the one copied from Brown.
    EXPECT_EQ(CountOf(kNoteDependants, "DUPE", 2), 2);
    EXPECT_EQ(CountOf(kTaskDependants, "DUPE", 2), 1);
    EXPECT_EQ(CountOf(kNoteDependants, "DUPE", 1), 1) << "the marked contact keeps its records";
}

// Regression: both combines ran for a user without the right to change entries
// when they arrived other than by the menu.
TEST_F(CombineEntriesTest, BothCombinesNeedTheRightToChangeEntries)
{
    struct Case {
        const char* name;
        int16_t rights;
        bool combineContacts;
        bool allowed;
    };
    // 0x00FB is 0x00FF without bit 0x0004, and the other rows have that bit alone. Together they
    // show that this one right is needed and that it is enough.
    const Case cases[] = {
        {"entries without the change right", 0x00FB, false, false},
        {"entries with only the change right", 0x0004, false, true},
        {"contacts without the change right", 0x00FB, true, false},
        {"contacts with only the change right", 0x0004, true, true},
    };
    // The files carry over from case to case. The last case still has something to copy, because
    // the second one copied Brown's records into KEEP and not onto DUPE's contact 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserRecordBuffer.user.rights[0] = c.rights;
        const auto before = CountFiles();
        // Boxes and questions are shared by all cases, so they are emptied before each one;
        // otherwise a refused case would also see the earlier messages.
        boxes.clear();
        questions = 0;
        FakeListWindow contacts;
        int answer;
        if (c.combineContacts) {
            ListAndMark({});
            ListContacts(contacts, "DUPE", {0, 1, 2}, {1}, 2);
            answer = CombineSelectedContacts(&contacts);
        } else {
            ListAndMark({"DUPE/0"});
            MakeCurrent("KEEP/0");
            answer = CombineEntries(&window);
        }
        const std::vector<std::string> said = boxes;
        if (c.allowed) {
            EXPECT_EQ(answer, 1);
            EXPECT_NE(CountFiles(), before);
        } else {
            EXPECT_EQ(answer, -1);
            EXPECT_EQ(CountFiles(), before);
            EXPECT_EQ(questions, 0) << "refused before anything is asked";
            EXPECT_EQ(said, std::vector<std::string>{Said(kTextNoChangeRight)}) << "a message says why";
        }
    }
}

// Fault guarded: combining made alternate addresses in the kept entry without the
// right to add alternate addresses.
TEST_F(CombineEntriesTest, AlternateAddressesAreCombinedOnlyWithTheRightToAddThem)
{
    alternateRights = 0x00FF & ~kAlternateRightCreate;
    // The mark must stay put as well. Moving it for an address that was not made would use up a
    // number.
    const uint16_t mark = ReadEntry("KEEP", 0).contactMark;
    ListAndMark({"DUPE/0"});
    MakeCurrent("KEEP/0");
    ASSERT_EQ(CombineEntries(&window), 1);
    EXPECT_FALSE(EntryExists("KEEP", 60001));
    EXPECT_EQ(ReadEntry("KEEP", 0).contactMark, mark);
    EXPECT_STREQ(ReadEntry("KEEP", 2).Last_Name, "Brown") << "the contacts are combined all the same";
    EXPECT_EQ(boxes.back(), Said(kMessageNoAlternateViewRight + 1));
}

// Regression: the notes, tasks and values of a contact the user may not see were
// copied onto the kept entry's contact of the same number, another person.
TEST_F(CombineEntriesTest, WhatHangsOnAContactTheUserMayNotSeeStaysWithTheSource)
{
    // Jones has the same number in KEEP as the hidden contact in DUPE, so anything copied under
    // its old number would land on Jones.
    AddEntry("KEEP", 3, '3', "Jones", "Acme Ltd");
    AddEntry("DUPE", 3, '3', "Hidden", "Acme Limited", "ANN", 1);
    AddEntry("DUPE", 60002, '4', "Hidden address", "", "ANN", 1);
    AddNote("DUPE", 3, "about the hidden one", 6, 0);
    AddTask("DUPE", 3, "call the hidden one");
    AddValue("DUPE", 3, counts.textField, "H3");
    EntryRecord brown = ReadEntry("DUPE", 1);
    // Brown's copy cannot keep pointing at 60002, since that hidden address is not copied; the
    // word is expected to fall back to 0.
    brown.listRowWord = 60002;
    UpdateEntry(brown);
    const int keptNotes = NotesOf(3);

    ListAndMark({"DUPE/0"});
    MakeCurrent("KEEP/0");
    ASSERT_EQ(CombineEntries(&window), 1);
    EXPECT_EQ(NotesOf(3), keptNotes) << "Jones gets nothing of the hidden contact";
    EXPECT_EQ(CountOf(kTaskDependants, "KEEP", 3), 0);
    EXPECT_EQ(CountOf(kFieldValueDependants, "KEEP", 3), 0);
    // Brown is expected at 2, so a copy of the hidden contact under a fresh number would turn up
    // in this range.
    for (uint16_t number = 4; number < 10; ++number) EXPECT_FALSE(EntryExists("KEEP", number)) << number;
    EXPECT_FALSE(EntryExists("KEEP", 60002)) << "the hidden address is not copied";
    EXPECT_EQ(ReadEntry("KEEP", 2).listRowWord, 0) << "Brown's copy uses its entry's address";
    EXPECT_EQ(CountOf(kNoteDependants, "DUPE", 3), 1) << "the source keeps them";
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), Said(kTextSourcesKept, 1)) << "the source kept is said";
}

TEST_F(CombineEntriesTest, AMarkedContactTheUserMayNotSeeIsKeptAndTheRestCombined)
{
    ListAndMark({"DUPE/1", "DUPE/2"});
    MakeCurrent("KEEP/0");
    // Brown became another user's private contact after the list was made.
    EntryRecord brown = ReadEntry("DUPE", 1);
    // The marked row still stands in the list, so the combine has to judge by the stored record,
    // not by what the list showed earlier.
    CopyTextField(brown.owner, sizeof brown.owner, "ANN");
    brown.privateFlag = 1;
    UpdateEntry(brown);
    ASSERT_EQ(CombineEntries(&window), 1);
    EXPECT_FALSE(EntryExists("KEEP", 2)) << "Brown is not copied";
    EXPECT_EQ(NoteTexts(1), (std::vector<std::string>{"smith at dupe", "smith at keep"})) << "Smith is";
    EXPECT_EQ(CountOf(kTaskDependants, "KEEP"), 0);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), Said(kTextSourcesKept, 1)) << "the contact kept is said";
}

// Regression: the Contacts window's combine copied the records of a marked
// contact the user may not see.
TEST_F(CombineEntriesTest, AMarkedContactTheUserMayNotSeeKeepsItsRecords)
{
    AddEntry("DUPE", 3, '3', "Hidden", "Acme Limited", "ANN", 1);
    AddNote("DUPE", 3, "about the hidden one", 6, 0);
    AddTask("DUPE", 3, "call the hidden one");
    ListAndMark({});
    FakeListWindow contacts;
    // Contacts 1 and 3 are marked and 2 is the target. A copied note of the hidden contact would
    // make three notes there instead of two.
    ListContacts(contacts, "DUPE", {0, 1, 2, 3}, {1, 3}, 2);
    EXPECT_EQ(CombineSelectedContacts(&contacts), 1);
    EXPECT_EQ(CountOf(kNoteDependants, "DUPE", 2), 2) << "Brown's note only";
    EXPECT_EQ(CountOf(kTaskDependants, "DUPE", 2), 1) << "Brown's task only";
    EXPECT_EQ(CountOf(kNoteDependants, "DUPE", 3), 1);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), Said(kTextSourcesKept, 1)) << "the contact kept is said";
}

TEST(RecordFingerprintTest, SameTextDateAndTimeMatchAnotherTimeOrContactDoesNot)
{
    static NoteRecord a, b;
    InitNoteRecord(&a);
    // The two texts differ in one byte above the ASCII range (E9 against E8), which the
    // fingerprint must not treat as equal.
    CopyTextField(a.text, sizeof a.text, "text \xE9");
    a.noteDate = StoredDate{1, 2, 2026};
    b = a;
    EXPECT_EQ(RecordFingerprint(kNoteDependants, &a, 1, 0), RecordFingerprint(kNoteDependants, &b, 1, 0));
    EXPECT_NE(RecordFingerprint(kNoteDependants, &a, 1, 0), RecordFingerprint(kNoteDependants, &b, 2, 0));
    b.noteTime.minute = 5;
    EXPECT_NE(RecordFingerprint(kNoteDependants, &a, 1, 0), RecordFingerprint(kNoteDependants, &b, 1, 0));
    // Taken afresh from the first note, so that the text is the only difference and the changed
    // minute no longer counts.
    b = a;
    CopyTextField(b.text, sizeof b.text, "text \xE8");
    EXPECT_NE(RecordFingerprint(kNoteDependants, &a, 1, 0), RecordFingerprint(kNoteDependants, &b, 1, 0));
    // Field values get an empty fingerprint, so equal fingerprints say nothing about whether two
    // of them are duplicates.
    EXPECT_TRUE(RecordFingerprint(kFieldValueDependants, &a, 1, 0).empty());
}

}  // namespace
}  // namespace list_test
