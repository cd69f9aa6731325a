// The notes the pane lists for the current entry: by date filter, Show All, Show
// History and the user's right to see the private records of others.

#include "addressbook/windows/tests/notes_fixture.h"

namespace notes_test {
namespace {

// One run of the loader: the filter and switches it is restarted with, the user's rights, and the
// exact row texts it must then list. Order counts, since the whole vector is compared.
struct LoaderCase {
    const char* name;
    int filter;
    bool showAll;
    bool showHistory;
    // Either kRightSeesOthersPrivate or 0; with 0 the note "bob private" must drop out of the
    // rows.
    unsigned addressBookRights;
    std::vector<std::string> expected;  // newest first
};

// Neighbouring cases differ in few inputs, so a failure points at one rule. Show History adds
// "history today" to the plain list for today, Show All adds "contact note", and both together add
// both. ThisWeek leaves out "yesterday manual" because the fixture's today is a Monday, the first
// day of its week; ThisMonth brings that note back but still leaves out "last month".
const LoaderCase kLoaderCases[] = {
    {"TodayOwnContactManualOnly", kNotesToday, false, false, kRightSeesOthersPrivate,
     {"today manual", "bob private"}},
    {"PrivateNoteOfAnotherUserNeedsTheRight", kNotesToday, false, false, 0, {"today manual"}},
    {"ShowHistoryAddsAutomaticNotes", kNotesToday, false, true, kRightSeesOthersPrivate,
     {"history today", "today manual", "bob private"}},
    {"ShowAllAddsTheContactsNotes", kNotesToday, true, false, kRightSeesOthersPrivate,
     {"contact note", "today manual", "bob private"}},
    {"ShowAllAndHistory", kNotesToday, true, true, kRightSeesOthersPrivate,
     {"contact note", "history today", "today manual", "bob private"}},
    {"Yesterday", kNotesYesterday, false, false, kRightSeesOthersPrivate, {"yesterday manual"}},
    {"ThisWeekRunsToSunday", kNotesThisWeek, false, false, kRightSeesOthersPrivate,
     {"tomorrow", "today manual", "bob private"}},
    {"ThisMonth", kNotesThisMonth, false, false, kRightSeesOthersPrivate,
     {"tomorrow", "today manual", "bob private", "yesterday manual"}},
    {"AllDates", kNotesAll, false, false, kRightSeesOthersPrivate,
     {"tomorrow", "today manual", "bob private", "yesterday manual", "last month"}},
    {"AllDatesWithoutTheRight", kNotesAll, true, true, 0,
     {"tomorrow", "contact note", "history today", "today manual", "yesterday manual", "last month"}},
};

// NotesTest already brings the gtest base class, so only the parameter interface is added;
// TestWithParam would bring a second one.
class EntryNotesLoaderTest : public NotesTest, public ::testing::WithParamInterface<LoaderCase> {};

TEST_P(EntryNotesLoaderTest, ListsTheNotesOfTheFilter)
{
    const LoaderCase& c = GetParam();
    // Set before the load, because the rights decide which private notes are listed.
    addressBookRights = c.addressBookRights;
    HWND book = MakeBook();
    HWND list = CreateNotesPane(notesHost_);
    ASSERT_TRUE(list);
    EntryNotesLoader loader;
    // Restart hands over the filter and the two switches; the rows are read only by the forced
    // load after it.
    loader.Restart(list, c.filter, c.showAll, c.showHistory);
    LoadAll(loader, list, book, kLoaderForceRestart);
    EXPECT_EQ(RowTexts(list), c.expected);
    EXPECT_STREQ(NotesShownEntryId, "ACME");
    EXPECT_EQ(NotesShownContact, 0);
    loader.Reset();
}

// The case name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Filters, EntryNotesLoaderTest, ::testing::ValuesIn(kLoaderCases),
                         [](const ::testing::TestParamInfo<LoaderCase>& info) { return info.param.name; });

// Only the first load is forced. The later ones pass 0, so the loader itself has to notice that
// the book's current row has changed and replace the rows.
TEST_F(NotesTest, FollowsTheCurrentEntryAndContact)
{
    HWND book = MakeBook();
    HWND list = CreateNotesPane(notesHost_);
    EntryNotesLoader loader;
    loader.Restart(list, kNotesAll, false, false);
    LoadAll(loader, list, book, kLoaderForceRestart);
    // The same five as the AllDates case: without Show All and Show History, the contact's note
    // and the automatic one stay out.
    ASSERT_EQ(RowTexts(list).size(), 5u);

    // A contact's row lists that contact's own notes even with Show All off, so five rows give way
    // to one.
    SelectBookRow(1);  // ACME's contact 1
    LoadAll(loader, list, book, 0);
    EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"contact note"}));
    EXPECT_EQ(NotesShownContact, 1);

    SelectBookRow(2);  // OTHER
    LoadAll(loader, list, book, 0);
    EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"other entry"}));
    EXPECT_STREQ(NotesShownEntryId, "OTHER");
    loader.Reset();
}

// Fault guarded: a pane left with no note to show stored whatever list was
// current (in the program, the Address Book's) into itself, then painted the
// entries as notes and freed them at its next reload.
TEST_F(NotesTest, APaneWithNoNoteToShowIsEmptyAndLeavesTheCurrentListAlone)
{
    HWND book = MakeBook();
    HWND list = CreateNotesPane(notesHost_);
    EntryNotesLoader loader;
    loader.Restart(list, kNotesYesterday, false, false);
    // The pane is filled first, so that finding it empty later shows its old rows were removed.
    LoadAll(loader, list, book, kLoaderForceRestart);
    ASSERT_FALSE(RowTexts(list).empty());

    for (int row : {2, 3}) {  // OTHER, whose only note is not yesterday's; then no row at all
        SCOPED_TRACE(row);
        SelectBookRow(row);
        // Makes the book's list the current one during the load, as it may be in the program. The
        // names are copied out before the pop, while that list is still current.
        PushItemList();
        BindListWindowList(GetFirstChildWindow(book));
        LoadAll(loader, list, book, 0);
        std::vector<std::string> current;
        for (ItemNode* node = GetFirstItem(); node; node = node->next) current.push_back(node->name);
        PopItemList();
        EXPECT_EQ(current, (std::vector<std::string>{"Acme", "Acme contact", "Other"}));
        EXPECT_TRUE(RowTexts(list).empty());
    }
    loader.Reset();
}

// Fault guarded: the loader read one note per record-manager call, so an idle
// step showed a single note, instead of a batch per extended get.
TEST_F(NotesTest, AnEntryWithMoreNotesThanABatchLoadsThemAllNewestFirstAndNothingOfTheEntryBefore)
{
    // Twelve more manual notes of ACME, 19 to 8 November, and an entry that
    // sorts just before ACME, read next when reading backwards.
    std::vector<std::string> older;
    for (int day = 19; day >= 8; --day) older.push_back("november " + std::to_string(day));
    // November days are passed as negative numbers: i = 0 gives -19 for "november 19" and i = 11
    // gives -8 for "november 8", so each text matches its date and the vector is already newest
    // first.
    for (size_t i = 0; i < older.size(); ++i)
        AddNote({"ACME", 0, older[i].c_str(), -(19 - static_cast<int>(i)), 9, 0, "ANN", 0});
    AddNote({"ACLE", 0, "entry before", 14, 9, 0, "ANN", 0});
    AddNote({"ACLE", 0, "entry before, older", -30, 9, 0, "ANN", 0});
    HWND book = MakeBook();
    HWND list = CreateNotesPane(notesHost_);
    ASSERT_TRUE(list);
    EntryNotesLoader loader;
    loader.Restart(list, kNotesAll, false, false);
    // Stepped by hand instead of through LoadAll, so the rows can be counted after one step: 6 of
    // the 17 that the entry has in the end.
    loader.Step(list, book, kLoaderForceRestart);
    // The first idle step shows the newest note and the batch read after it.
    EXPECT_EQ(RowTexts(list).size(), 6u);
    // The bound turns a loader that never finishes into a failed comparison instead of a hanging
    // test.
    for (int guard = 0; guard < 200 && loader.GetStatus() == kLoaderReading; ++guard) loader.LoadBatch(list);
    std::vector<std::string> expected = {"tomorrow", "today manual", "bob private", "yesterday manual", "last month"};
    expected.insert(expected.end(), older.begin(), older.end());
    EXPECT_EQ(RowTexts(list), expected);
    loader.Reset();
}

// Rows need only the start of a note, but a search looks at all of its text.
TEST_F(NotesTest, ANotesSearchFindsTextFarIntoALongNote)
{
    // The word starts at offset 1101, after 1100 letters and a blank, so a search of the row's
    // shortened text would miss it.
    const std::string longText = std::string(1100, 'x') + " needle";
    AddNote({"ACME", 0, longText.c_str(), 12, 9, 0, "ANN", 0});
    SetNoteSearchSource([](NotesWindowSearch* search) {
        search->text = "needle";
        return true;
    });
    HWND book = MakeBook();
    HWND list = CreateNotesPane(notesHost_);
    ASSERT_TRUE(list);
    EntryNotesLoader loader;
    loader.Restart(list, kNotesSearch, false, true);
    LoadAll(loader, list, book, kLoaderForceRestart);
    const auto rows = RowTexts(list);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().substr(0, 3), "xxx");
    loader.Reset();
    // The source outlives the loader, so it is cleared here to keep this search out of later
    // tests.
    SetNoteSearchSource({});
}

// Both ends belong to the range: for a single day, start and end are equal.
struct RangeCase {
    const char* name;
    int filter;
    CalendarDate today;
    CalendarDate start;
    CalendarDate end;
};

// Weeks run from Monday to Sunday. 1 January 2027 is a Friday, so its week starts four days
// earlier, on 28 December 2026, and ends two days later, on 3 January. All dates is a range too,
// with bounds below and above every real date.
const RangeCase kRangeCases[] = {
    {"TodayIsOneDay", kNotesToday, {2026, 12, 14}, {2026, 12, 14}, {2026, 12, 14}},
    {"YesterdayBorrowsFromTheYear", kNotesYesterday, {2027, 1, 1}, {2026, 12, 31}, {2026, 12, 31}},
    {"WeekOfAMonday", kNotesThisWeek, {2026, 12, 14}, {2026, 12, 14}, {2026, 12, 20}},
    {"SundayEndsItsWeek", kNotesThisWeek, {2026, 12, 20}, {2026, 12, 14}, {2026, 12, 20}},
    {"WeekAcrossTheYear", kNotesThisWeek, {2027, 1, 1}, {2026, 12, 28}, {2027, 1, 3}},
    {"LeapFebruary", kNotesThisMonth, {2028, 2, 10}, {2028, 2, 1}, {2028, 2, 29}},
    {"AllDates", kNotesAll, {2026, 12, 14}, {0, 0, 0}, {9999, 12, 31}},
};

class NoteDateRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(NoteDateRangeTest, CoversTheFilter)
{
    const RangeCase& c = GetParam();
    // Today is passed in, so the results don't depend on the day the test runs.
    const NoteDateRange range = NoteDateRangeOf(c.filter, c.today);
    EXPECT_EQ(CompareDates(range.start, c.start), 0);
    EXPECT_EQ(CompareDates(range.end, c.end), 0);
}

INSTANTIATE_TEST_SUITE_P(Filters, NoteDateRangeTest, ::testing::ValuesIn(kRangeCases),
                         [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

struct RowTextCase {
    const char* name;
    std::string text;
    std::string row;
};

// The mark "..." already appears when the text is exactly kNoteRowTextLength long, not only when
// something was cut off.
TEST(NoteRowTest, KeepsTheStartOfTheTextWithoutTabs)
{
    const RowTextCase cases[] = {
        {"TabsBecomeBlanks", "a\tb", "a b"},
        {"ExactlyTheRowLengthIsMarked", std::string(kNoteRowTextLength, 'x'), std::string(kNoteRowTextLength, 'x') + "..."},
        {"LongerIsCut", std::string(kNoteRowTextLength + 5, 'y'), std::string(kNoteRowTextLength, 'y') + "..."},
    };
    for (const RowTextCase& c : cases) {
        static NoteRecord note;
        // Clears the previous case's text and supplies the terminating zero, which the memcpy
        // below doesn't copy.
        std::memset(&note, 0, sizeof note);
        std::memcpy(note.text, c.text.data(), c.text.size());
        NoteRow* row = MakeNoteRow(note, 7);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->text, c.row) << c.name;
        FreeMemory(row);
    }
}

// Both rows come from one record and differ only in the number given to MakeNoteRow, so that
// number alone decides. A positive result puts the first argument after the second: 1 goes after
// 2. The swapped call checks that the comparison is consistent, as sorting needs.
TEST(NoteRowTest, SameMomentPutsTheLaterInsertionFirst)
{
    static NoteRecord note;
    std::memset(&note, 0, sizeof note);
    note.noteDateValue = {2026, 12, 14};
    note.noteTimeValue = {9, 0, 0};
    NoteRow* first = MakeNoteRow(note, 1);
    NoteRow* second = MakeNoteRow(note, 2);
    ResetItemList();
    ItemNode* a = AppendItem("A", first);
    ItemNode* b = AppendItem("A", second);
    EXPECT_GT(CompareNoteRows(a, b), 0);
    EXPECT_LT(CompareNoteRows(b, a), 0);
    FreeItemList();
}

}  // namespace
}  // namespace notes_test
