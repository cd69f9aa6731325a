/*
 * Tests how ids for new entries and opportunities are made and how a new entry is filled in before
 * it is stored. The first two groups call FormatNewEntryId and FindFreeNewId directly and need no
 * data file. The others work on records: SetUp opens the users file and writes a switch and two
 * counters into its SYSTEM record, the code under test counts them up, and the tests read them
 * back through Settings. Expected ids come from IdWithCounter, which shares the date and the
 * database number with them. SetUp leaves the entry counter at 5, so the first id made carries 6.
 */
#include <cctype>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "addressbook/entry/new_entry_keys.h"
#include "addressbook/entry/tests/entry_operations_fixture.h"
#include "data/id_counter.h"

namespace list_test {
namespace {

// The expected id is the date as yymmdd, the counter in five digits, the database number in ten,
// and the letter: 261214, 00007, 0000004711 and C give 6 + 5 + 10 + 1 = 22 characters.
struct IdFormatCase {
    CalendarDate day;
    uint16_t counter;
    uint32_t database;
    char letter;
    const char* expected;
};

class IdFormatTest : public ::testing::TestWithParam<IdFormatCase> {};

TEST_P(IdFormatTest, TwentyTwoCharactersOfDateCounterDatabaseAndLetter)
{
    const IdFormatCase& c = GetParam();
    char id[24];
    FormatNewEntryId(id, c.day, c.counter, c.database, c.letter);
    EXPECT_STREQ(id, c.expected);
    EXPECT_EQ(std::strlen(id), static_cast<size_t>(kNewEntryIdLength));
}

// The later cases take the limits: the year 2000 gives 00, the counter 65535 fills its five digits
// and the database number 4294967295 its ten, so the largest values still fit their columns.
INSTANTIATE_TEST_SUITE_P(
    Formats, IdFormatTest,
    ::testing::Values(IdFormatCase{{2026, 12, 14}, 7, 4711, 'C', "261214000070000004711C"},
                      IdFormatCase{{2000, 1, 2}, 65535, 0, 'C', "000102655350000000000C"},
                      IdFormatCase{{1999, 10, 31}, 0, 4294967295u, 'O', "991031000004294967295O"}));

TEST(FreeIdSearchTest, CountsPastUsedIdsAndWrapsAtSixteenBits)
{
    const CalendarDate day{2026, 12, 14};
    uint16_t counter = 65534;
    char id[24];
    int asked = 0;
    // 65535 is in use: the counter goes on to 0.
    ASSERT_EQ(FindFreeNewId(&counter, day, 1, 'C', [&](const char* candidate) {
                  // The callback answers whether a candidate is in use. Characters 6 to 10 of the
                  // id are the counter, so only 65535 is refused. The search counts up before it
                  // asks: 65534 leads to 65535, then to 0, which makes two questions.
                  ++asked;
                  return std::string(candidate).substr(6, 5) == "65535";
              }, id),
              0);
    EXPECT_EQ(counter, 0);
    EXPECT_STREQ(id, "261214000000000000001C");
    EXPECT_EQ(asked, 2);
}

// Regression: a day whose ids were all in use searched for ever.
TEST(FreeIdSearchTest, EveryIdInUseFailsAfterOneRoundAndKeepsTheCounter)
{
    // A full round tries 42 to 65535 and then 0 to 41, which is 65536 candidates. After that the
    // search gives up, leaves the counter at 41 and empties the id, so a caller cannot use the old
    // text by mistake.
    uint16_t counter = 41;
    char id[24] = "x";
    int asked = 0;
    EXPECT_EQ(FindFreeNewId(&counter, {2026, 12, 14}, 1, 'C', [&](const char*) {
                  ++asked;
                  return true;
              }, id),
              kNewIdsUsedUp);
    EXPECT_EQ(asked, 65536);
    EXPECT_EQ(counter, 41);
    EXPECT_STREQ(id, "");
}

class NewEntryKeysTest : public EntryOperationsTest {
 protected:
    void SetUp() override
    {
        EntryOperationsTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before going on.
        if (HasFatalFailure()) return;
        ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
        SetSettings(1, 5);
    }
    void TearDown() override
    {
        CloseDataFile(kUsersFile, Main());
        EntryOperationsTest::TearDown();
    }
    // Reads the SYSTEM record with a lock, changes three fields and writes the whole record back,
    // so the other fields keep their values. A call without the third argument also sets the
    // opportunity counter to 0.
    void SetSettings(int16_t generated, int16_t counter, int16_t opportunityCounter = 0)
    {
        UserFileRecord settings;
        ASSERT_EQ(GetUserFileRecord(kUsersFile, "SYSTEM", kSystemRecordKind, kLockWait, &settings), 0);
        settings.system.word46 = generated;
        settings.system.folderWord52 = counter;
        settings.system.folderWord62 = opportunityCounter;
        uint32_t length = kUserFileRecordSize;
        uint8_t key[64] = {};
        ASSERT_EQ(UpdateRecord(kUsersFile, &settings, &length, key, 0, Main()), 0);
        UnlockCurrentRecord(kUsersFile);
    }
    // Reads the record anew, so the tests see what was written to the file. It uses EXPECT because
    // the ASSERT macros need a function that returns void.
    SystemRecord Settings()
    {
        UserFileRecord settings;
        EXPECT_EQ(GetUserFileRecord(kUsersFile, "SYSTEM", kSystemRecordKind, kNoLock, &settings), 0);
        return settings.system;
    }
    std::string IdWithCounter(int counter)
    {
        char id[24];
        FormatNewEntryId(id, {2026, 12, 14}, static_cast<uint16_t>(counter),
                         static_cast<uint32_t>(GetDatabaseNumber(kEntryFile)), 'C');
        return id;
    }
};

TEST_F(NewEntryKeysTest, TheCounterOfTheSettingsRecordIsCountedUpAndWrittenBack)
{
    char id[24];
    ASSERT_EQ(MakeNewEntryId(id, 0), 0);
    EXPECT_EQ(std::string(id), IdWithCounter(6));
    EXPECT_EQ(Settings().folderWord52, 6);
    ASSERT_EQ(MakeNewEntryId(id, 0), 0);
    EXPECT_EQ(std::string(id), IdWithCounter(7)) << "the same day's ids differ only in the counter";
    EXPECT_EQ(Settings().folderWord52, 7);
}

TEST_F(NewEntryKeysTest, AnIdAlreadyGivenToAnEntryIsSkipped)
{
    // The counter stands at 5, so 6 would be next, but an entry already has that id. The number
    // stored afterwards is 7, the one used, so the next search does not start at 6 again.
    AddEntry(IdWithCounter(6).c_str(), 0, '1', "Restored Ltd");
    char id[24];
    ASSERT_EQ(MakeNewEntryId(id, 0), 0);
    EXPECT_EQ(std::string(id), IdWithCounter(7));
    EXPECT_EQ(Settings().folderWord52, 7);
}

TEST_F(NewEntryKeysTest, WithTheSwitchOffOnlyAForcedIdIsMade)
{
    // With the switch at 0 a plain request fails, empties the id and leaves the counter at 9. The
    // second argument 1 forces an id all the same, and the counter goes to 10.
    SetSettings(0, 9);
    char id[24] = "x";
    EXPECT_EQ(MakeNewEntryId(id, 0), kNewIdNotGenerated);
    EXPECT_STREQ(id, "");
    EXPECT_EQ(Settings().folderWord52, 9);
    EXPECT_EQ(MakeNewEntryId(id, 1), 0);
    EXPECT_EQ(std::string(id), IdWithCounter(10));
}

TEST_F(NewEntryKeysTest, OpportunityIdsUseTheirOwnCounterAndLetter)
{
    // The two counters start apart, at 30 and 5, so a mix-up would show. MakeOpportunityKey
    // answers 1 for success, where MakeNewEntryId answers 0.
    SetSettings(1, 5, 30);
    ASSERT_EQ(Open(kOpportunityFile), 0);
    ASSERT_EQ(MakeOpportunityKey(), 1);
    std::string expected = IdWithCounter(31);
    expected.back() = 'O';
    EXPECT_EQ(std::string(CurrentOpportunity()->Opportunity_Identification), expected);
    EXPECT_EQ(Settings().folderWord62, 31);
    EXPECT_EQ(Settings().folderWord52, 5);
    CloseDataFile(kOpportunityFile, Main());
}

TEST_F(NewEntryKeysTest, OnlyTheAdministratorsDefaultEntryIsTheReservedOne)
{
    // The default entry's id depends on CurrentUserId, so the user is set before each call. The
    // lower-case copy shows that the reserved id is recognised whatever its case.
    CopyTextField(CurrentUserId, sizeof CurrentUserId, "SMITH");
    const std::string own = GetDefaultEntryId();
    CopyTextField(CurrentUserId, sizeof CurrentUserId, "MASTER");
    const std::string master = GetDefaultEntryId();
    std::string lower = master;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const struct {
        std::string id;
        bool reserved;
    } kCases[] = {
        {master, true}, {lower, true}, {own, false}, {IdWithCounter(7), false}, {"", false},
    };
    for (const auto& c : kCases) EXPECT_EQ(IsReservedMasterClientId(c.id.c_str()), c.reserved) << c.id;
}

TEST_F(NewEntryKeysTest, PrepareNewEntryPresetsFromTheDefaultEntry)
{
    CopyTextField(CurrentUserId, sizeof CurrentUserId, "MASTER");
    const std::string defaultId = GetDefaultEntryId();
    AddEntry(defaultId.c_str(), 0, '5', "Template", "Template Co");
    EntryRecord stored = ReadEntry(defaultId.c_str(), 0);
    // Each value differs from what a new entry should get: 0x0301 must become 0x01, 0x0200 must
    // become 0x00, and the highest contact 12 must go back to 0 because the new entry has no
    // contacts yet.
    stored.splitOffContact = 0x0301;
    stored.contactOption = 0x0200;
    stored.highestContact = 12;
    UpdateEntry(stored);
    EntryBuffer.RecType[0] = '2';
    EntryBuffer.RecType[1] = '\0';
    int found = 0;
    char gotDefault[24] = {};
    EntryKey key{};
    ASSERT_EQ(PrepareNewEntry(&found, gotDefault, &key, 0), 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(std::string(gotDefault), defaultId);
    EXPECT_EQ(std::string(key.IDentification), IdWithCounter(6));
    EXPECT_EQ(std::string(EntryBuffer.key.IDentification), IdWithCounter(6));
    EXPECT_EQ(EntryBuffer.RecType[0], '2') << "the caller's kind stays";
    EXPECT_STREQ(EntryBuffer.Last_Name, "");
    EXPECT_STREQ(EntryBuffer.city, "Boston");
    EXPECT_STREQ(EntryBuffer.Company, "Template Co");
    EXPECT_EQ(EntryBuffer.highestContact, 0);
    EXPECT_EQ(EntryBuffer.splitOffContact, 0x01) << "only the low byte is kept";
    EXPECT_EQ(EntryBuffer.contactOption, 0x00);
    EXPECT_STREQ(EntryBuffer.nameKind, "I");
}

TEST_F(NewEntryKeysTest, WithoutADefaultEntryBothOptionsStartAtOne)
{
    CopyTextField(CurrentUserId, sizeof CurrentUserId, "ANN");
    // Starts at 1 so that the 0 expected below must have been written by the call. The null
    // pointer shows that a caller may do without the default entry's id.
    int found = 1;
    EntryKey key{};
    ASSERT_EQ(PrepareNewEntry(&found, nullptr, &key, 0), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(EntryBuffer.splitOffContact, 1);
    EXPECT_EQ(EntryBuffer.contactOption, 1);
    EXPECT_STREQ(EntryBuffer.owner, "ANN");
    EXPECT_STREQ(EntryBuffer.city, "");
}

TEST_F(NewEntryKeysTest, DefaultValuesAndNotesAreCopiedToTheNewEntry)
{
    const std::string defaultId = GetDefaultEntryId();
    AddEntry(defaultId.c_str(), 0, '5', "Template");
    AddValue(defaultId.c_str(), 0, counts.textField, "A0001");
    AddNote(defaultId.c_str(), 0, "Welcome call", 2);
    AddNote(defaultId.c_str(), 0, "Send the catalogue", 3);
    // Each copy function answers its own bit when it copied something and 0 when there was nothing
    // to copy, as for NOBODY below. No entry NEW1 is added here, so the copying does not depend on
    // one.
    EXPECT_EQ(CopyDefaultFieldValues("NEW1", defaultId.c_str(), 0, '1'), kCopiedFieldValuesBit);
    EXPECT_EQ(CopyDefaultNotes("NEW1", defaultId.c_str(), 0, 0), kCopiedNotesBit);
    EXPECT_EQ(CountOf(kFieldValueDependants, "NEW1"), 1);
    EXPECT_EQ(CountOf(kNoteDependants, "NEW1"), 2);
    EXPECT_EQ(CountOf(kNoteDependants, defaultId.c_str()), 2) << "the Default Entry keeps its notes";
    EXPECT_EQ(CopyDefaultNotes("NEW2", "NOBODY", 0, 0), 0u);
}

TEST_F(NewEntryKeysTest, AddNamedEntryInsertsTheEntryAndShowsItsRow)
{
    EntryBuffer.RecType[0] = '1';
    EntryBuffer.RecType[1] = '\0';
    ASSERT_EQ(AddNamedEntry(&window, "MASTER", "Named Company", ""), 0);
    const std::string id = IdWithCounter(6);
    const EntryRecord added = ReadEntry(id.c_str(), 0);
    EXPECT_STREQ(added.Last_Name, "Named Company");
    EXPECT_STREQ(added.nameKind, "C");
    EXPECT_EQ(added.RecType[0], '1');
    ASSERT_NE(window.current, nullptr);
    EXPECT_EQ(std::string(RowEntryId(window.current->data).c_str()), id);

    // The switch is off now, yet the call succeeds because the caller gives the id itself. The
    // name kind follows the record kind: 1 gives C, 2 gives I.
    SetSettings(0, 20);
    EntryBuffer.RecType[0] = '2';
    ASSERT_EQ(AddNamedEntry(&window, "MASTER", "Given", "GIVEN-ID"), 0);
    EXPECT_STREQ(ReadEntry("GIVEN-ID", 0).nameKind, "I");
}

}  // namespace
}  // namespace list_test
