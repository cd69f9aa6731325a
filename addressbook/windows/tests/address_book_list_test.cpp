// The Address Book list window and its command table: the searches the table
// starts, compared with plain filters over the same records; combine modes and
// undo; the history commands; the title with its counts; the argument checks of
// the command layer's search commands.

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "addressbook/windows/address_book_list.h"
#include "addressbook/list/column_setup.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/search/duplicate_entries.h"
#include "addressbook/search/last_change_search.h"
#include "addressbook/search/note_search.h"
#include "addressbook/search/entry_searches.h"
#include "addressbook/search/search_by_command.h"
#include "addressbook/entry/entry_address_page.h"
#include "addressbook/entry/entry_dependants.h"
#include "addressbook/entry/tests/entry_editor_fixture.h"
#include "addressbook/list/tests/list_folder_fixture.h"
#include "core/checked_format.h"
#include "core/collation.h"
#include "core/locale_settings.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "data/record_context.h"
#include "data/saved_lists.h"
#include "framework/framework_seams.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/private/window_system_queue.h"

namespace {

using list_test::ListFolderTest;

// ---- Arguments of the command layer --------------------------------------------------

class TableArguments : public CommandArguments {
 public:
    explicit TableArguments(std::map<int, long> values) : values_(std::move(values)) {}
    // A position that is not in the map answers false and leaves the value untouched. This is how
    // a case leaves out an argument.
    bool ArgumentLong(int position, long* value) const override
    {
        const auto it = values_.find(position);
        if (it == values_.end()) return false;
        *value = it->second;
        return true;
    }

 private:
    std::map<int, long> values_;
};

// One call of the argument check: the arguments by position, and the expected answer. The answer
// is -1 when the arguments are accepted, otherwise the position of the first one that is missing
// or out of range.
struct ArgumentCase {
    const char* what;
    int command;
    std::map<int, long> values;
    int expected;
};

// The position of the mode and the number of flags after it depend on the command. For 10063 with
// {3: 0, 4: 1} the mode at 3 and the flag at 4 pass and 5 is absent, so the answer is 5. For 10184
// the mode is at 4, and the flags 0 and 1 at 5 and 6 pass, but the 5 at position 7 is no flag, so
// the answer is 7.
const ArgumentCase kArgumentCases[] = {
    {"last name, all valid", 10063, {{3, 2}, {4, 1}, {5, 0}}, -1},
    {"last name, mode 3 is out of range", 10063, {{3, 3}, {4, 1}, {5, 0}}, 3},
    {"last name, the second flag missing", 10063, {{3, 0}, {4, 1}}, 5},
    {"position: two flags are enough", 10108, {{3, 1}, {4, 0}, {5, 1}}, -1},
    {"entry id needs a third flag", 10096, {{3, 1}, {4, 1}, {5, 1}}, 6},
    {"entry id, a flag of 2", 10096, {{3, 1}, {4, 2}, {5, 1}, {6, 0}}, 4},
    {"city, all valid", 10101, {{3, 0}, {4, 0}, {5, 0}, {6, 1}}, -1},
    {"all fields: the mode at 6", 33404, {{6, 0}, {7, 0}, {8, 1}, {9, 1}}, -1},
    {"note search without its mode", 10106, {{3, 0}, {7, 0}, {8, 0}, {9, 0}}, 6},
    {"last change: the mode at 4, flags 5 to 7", 10184, {{4, 2}, {5, 0}, {6, 1}, {7, 5}}, 7},
    {"exact entry: a mode and no flags", 10215, {{4, 1}}, -1},
    {"exact entry: a negative mode", 10215, {{4, -1}}, 4},
    {"retrieve contacts: only a mode at 3", 10113, {{3, 0}}, -1},
    {"any other command without its mode", 12345, {}, 3},
};

TEST(ValidateSearchArgumentsTest, AnswersTheFirstMissingOrOutOfRangePosition)
{
    for (const ArgumentCase& c : kArgumentCases)
        EXPECT_EQ(ValidateSearchArguments(c.command, TableArguments(c.values)), c.expected) << c.what;
}

TEST(EntryTypeCodeTest, CodesByKindText)
{
    // The whole text decides, not its first character: "31" gives 3 and "32" gives 4, while "3"
    // and "33" give 0. An empty text and a null pointer give 0 as well.
    const struct {
        const char* text;
        int code;
    } kCases[] = {{"1", 1}, {"2", 2}, {"31", 3}, {"32", 4}, {"4", 5}, {"5", 6}, {"3", 0}, {"33", 0}, {"6", 0}, {"", 0}};
    for (const auto& c : kCases) EXPECT_EQ(EntryTypeCode(c.text), c.code) << '"' << c.text << '"';
    EXPECT_EQ(EntryTypeCode(nullptr), 0);
}

// ---- The command table over a fixture folder ------------------------------------------

const std::map<uint32_t, std::string> kTitleTexts = {
    {210, "Address Book"},   {935, "%d in all: %s"}, {5910, "%d companies"}, {5911, "%d individuals"},
    {5912, "%d contacts"},   {5962, "%d company"},   {5963, "%d individual"}, {5964, "%d contact"},
    {5970, "%d alone: %s"},
};

// Gives each test its own folder, a host window with the list in it, and the entry records read
// straight from the file. The tests work out their expected rows from these records, without the
// search code they check.
class AddressBookListTest : public ListFolderTest {
 protected:
    void SetUp() override
    {
        ListFolderTest::SetUp();
        // A fatal failure in a called function leaves only that function, so it has to be asked
        // for here before going on. The same holds after the strings are written.
        if (HasFatalFailure()) return;
        // The text store is closed while its strings are rewritten and opened again afterwards, so
        // that the title numbers of kTitleTexts can be read.
        CloseTextStore();
        WriteProgramStrings([](ResourceModuleWriter& strings) {
            for (const auto& [number, text] : kTitleTexts) strings.AddString(number, text);
        });
        if (HasFatalFailure()) return;
        ASSERT_EQ(OpenTextStore(), 0);

        ASSERT_EQ(OpenAddressBookFiles(), 0);
        host_ = new QWidget;
        host_->resize(600, 400);
        view_ = HWND(host_);
        // The host stands in the window table while the list is made and used. TearDown clears the
        // slot after deleting the host, so that no handle to a deleted widget stays there.
        SetWindowTableSlot(kKindAddressBook, view_);
        list_ = CreateAddressBookList(view_, 0xF);
        ASSERT_TRUE(list_);
        ASSERT_NE(GetAddressBookList(), nullptr);
        ReadRecords();
    }
    void TearDown() override
    {
        // Comes first, so that a search a test left unfinished is ended while its list and files
        // are still there.
        EndCurrentSearch(1);
        // The dialog functions installed by the tests often hold references to local variables of
        // the test body, which are gone by now, so they must not outlast the test.
        ResetAddressBookSearchDialogs();
        delete host_;  // the list window goes with it and closes the files
        SetWindowTableSlot(kKindAddressBook, HWND());
        ListFolderTest::TearDown();
    }

    // Steps through the entry file from its first record to its last and keeps a copy of each,
    // alternate addresses included.
    void ReadRecords()
    {
        EntryRecord record;
        uint32_t length = sizeof record;
        for (int status = StepFirstRecord(kEntryFile, &record, &length, MainFileTable()); status == 0;
             status = StepNextRecord(kEntryFile, &record, &length, MainFileTable())) {
            records.push_back(record);
            // The length goes in and out of the step calls by pointer, so it is set back to the
            // full buffer size before the next record is read.
            length = sizeof record;
        }
        // counts.entries covers the alternate addresses too, so it is compared with the records as
        // read and not with the rows a list would show.
        ASSERT_EQ(static_cast<int>(records.size()), counts.entries);
    }

    // Names a row by entry id and contact number, as in "ADDCONTACT/1". The id field is cut at 24
    // characters because it need not end in a null character when it is full. Shown builds the
    // same form from the list, so the two sets can be compared.
    static std::string Row(const EntryRecord& r)
    {
        return std::string(r.key.IDentification, strnlen(r.key.IDentification, 24)) + "/" +
               std::to_string(r.key.Contact_Number);
    }

    // The rows of the entries that pass `keep` and the access test.
    template <typename Keep>
    std::set<std::string> Expected(Keep keep) const
    {
        std::set<std::string> rows;
        // Kinds that begin with '4' or '5' are left out before the test's own condition is asked,
        // so the callers need not exclude alternate addresses themselves.
        for (const EntryRecord& r : records)
            if (r.RecType[0] != '4' && r.RecType[0] != '5' && keep(r) &&
                CanAccessRecordOwner(r.privateFlag, r.owner, 0) == 1)
                rows.insert(Row(r));
        return rows;
    }

    // Last names of individuals and contacts from `from` up to what begins with `to`.
    std::set<std::string> NamesBetween(const std::string& from, const std::string& to) const
    {
        // The lower bound compares the whole name, the upper bound only as many characters as `to`
        // has. For A..M the name Miller is kept, because its first letter equals M, while Nolan is
        // past the end.
        return Expected([&](const EntryRecord& r) {
            const std::string name(r.Last_Name, strnlen(r.Last_Name, 40));
            return r.nameKind[0] == 'I' && CollateCompare(name.c_str(), from.c_str()) >= 0 &&
                   CollateCompareN(name.c_str(), to.c_str(), static_cast<int>(to.size())) <= 0;
        });
    }

    // The rows now in the list window, as a set: neither their order nor a row listed twice shows
    // in it. Tests of the order walk the nodes themselves.
    std::set<std::string> Shown()
    {
        std::set<std::string> rows;
        for (ItemNode* n = FirstShown(); n; n = n->next)
            rows.insert(std::string(RowEntryId(n->data).c_str()) + "/" + std::to_string(RowContactNumber(n->data)));
        return rows;
    }
    // Walks back from the head to the node without a predecessor, so the answer is the first row
    // even if the head points further down. It is null when the list is empty.
    ItemNode* FirstShown()
    {
        ItemNode* n = GetAddressBookList()->List().head;
        while (n && n->previous) n = n->previous;
        return n;
    }

    // Runs a command without a conversation and then drives the search it started to its end, so
    // that the caller can look at the finished rows. The answer was taken before the first step: 0
    // tells that the command was handled, not what the search found.
    int Command(int command)
    {
        const int answer = RunAddressBookCommand(view_, HWND(), command, nullptr);
        // The list window repaints from the event loop, between the steps as in the
        // program; a repaint must never change the rows.
        QCoreApplication::processEvents();
        while (StepCurrentSearch(4)) QCoreApplication::processEvents();
        // One more round for the repaints the last step asked for.
        QCoreApplication::processEvents();
        return answer;
    }

    // The last-name dialog answers with this range and combine mode.
    void LastNameDialogGives(const std::string& range, int mode, int answer = 1)
    {
        // The arguments are captured by value because the function is called later, when the
        // command runs, and stays installed until it is replaced or TearDown resets it. An answer
        // of 1 confirms the dialog and 0 cancels it.
        GetAddressBookSearchDialogs().lastName = [range, mode, answer](HWND, LastNameSearchCriteria& criteria) {
            std::strncpy(criteria.text, range.c_str(), sizeof criteria.text - 1);
            criteria.combineMode = mode;
            return answer;
        };
    }

    std::string Title() { return GetWindowText(view_); }

    QWidget* host_ = nullptr;
    HWND view_;
    HWND list_;
    std::vector<EntryRecord> records;
};

TEST_F(AddressBookListTest, ListAllCommandsListTheirKinds)
{
    // Companies and individuals are told by contact number 0. An alternate address cannot slip in,
    // since Expected has already dropped its kind.
    const struct {
        int command;
        std::set<std::string> expected;
    } kCases[] = {
        {kCommandListAll, Expected([](const EntryRecord&) { return true; })},
        {kCommandListCompaniesIndividuals, Expected([](const EntryRecord& r) { return r.key.Contact_Number == 0; })},
        {kCommandListContacts, Expected([](const EntryRecord& r) { return r.RecType[0] == '3'; })},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Command(c.command), 0);
        EXPECT_EQ(Shown(), c.expected) << c.command;
        // Keeps the comparison from passing with two empty sets.
        EXPECT_FALSE(c.expected.empty());
    }
}

TEST_F(AddressBookListTest, TheTitleCountsTheKindsShown)
{
    ASSERT_EQ(Command(kCommandListAll), 0);
    int kinds[3] = {};
    // The first character of the kind picks the counter: '1' companies, '2' individuals, '3'
    // contacts. "31" and "32" therefore both count as contacts.
    for (const EntryRecord& r : records)
        if (r.RecType[0] >= '1' && r.RecType[0] <= '3' && CanAccessRecordOwner(r.privateFlag, r.owner, 0) == 1)
            ++kinds[r.RecType[0] - '1'];
    // The expected text uses the plural forms throughout, so the fixture must show more than one
    // entry of each kind. A count of one would take the singular text, and a count of zero would
    // be left out of the title.
    const std::string parts = FormatText("%d companies", kinds[0]) + ", " + FormatText("%d individuals", kinds[1]) +
                              ", " + FormatText("%d contacts", kinds[2]);
    EXPECT_EQ(Title(), FormatText("%d in all: %s", kinds[0] + kinds[1] + kinds[2], parts.c_str()));

    EXPECT_EQ(Command(kCommandClearList), 0);
    EXPECT_EQ(Title(), "Address Book") << "no rows: the caption alone";
}

// Regression (also): one entry was counted as "1 entries" by the plural text.
TEST_F(AddressBookListTest, OneCompanyAndThreeContactsSkipTheIndividuals)
{
    // 1 + 0 + 3 makes a total of 4, which takes the "in all" text. The company takes its singular
    // text, the zero for individuals is skipped, and the contacts take the plural. A total of 1
    // takes the "alone" text, and a total of 0 leaves the caption without any counts.
    EXPECT_EQ(AddressBookCountsTitle(1, 0, 3), "4 in all: 1 company, 3 contacts");
    EXPECT_EQ(AddressBookCountsTitle(0, 1, 0), "1 alone: 1 individual");
    EXPECT_EQ(AddressBookCountsTitle(0, 0, 0), "Address Book");
}

// Regression: crvfixture's summary counted the alternate addresses as entries, so
// its total was not the one the list's title shows after List All.
TEST_F(AddressBookListTest, TheFixtureSummaryCountsWhatListAllShows)
{
    // Counts the stored records without the access test, as the fixture's own counts do. The
    // comparison with the title further down therefore also needs a user who may see all of these
    // entries.
    int kinds[4] = {};  // companies, individuals, contacts, alternate addresses
    for (const EntryRecord& r : records)
        if (r.RecType[0] >= '1' && r.RecType[0] <= '4') ++kinds[r.RecType[0] - '1'];
    EXPECT_EQ(counts.companies, kinds[0]);
    EXPECT_EQ(counts.individuals, kinds[1]);
    EXPECT_EQ(counts.contacts, kinds[2]);
    EXPECT_EQ(counts.alternates, kinds[3]);
    ASSERT_GT(counts.alternates, 0) << "the fixture must hold alternate addresses to show the fault";

    ASSERT_EQ(Command(kCommandListAll), 0);
    const std::string summary = FixtureSummary(counts);
    // The summary goes on after the first semicolon with the alternate addresses, values and
    // notes, which the title does not have. Only the part before it is compared.
    EXPECT_EQ(summary.substr(0, summary.find(';')), Title());

    // In the first case 10 entries less 2 alternate addresses give the 8 of the total, which is 3
    // + 3 + 2. In the second 2 less 1 leaves one company, so the total takes the "alone" text.
    // With no entries the caption stands in place of the counts, and the zeros after it take the
    // plural.
    const struct {
        FixtureCounts counts;
        const char* summary;
    } cases[] = {
        {{.entries = 10, .companies = 3, .individuals = 3, .contacts = 2, .alternates = 2, .values = 30, .notes = 50},
         "8 in all: 3 companies, 3 individuals, 2 contacts; 2 alternate addresses, 30 values, 50 notes"},
        {{.entries = 2, .companies = 1, .alternates = 1, .values = 1, .notes = 1},
         "1 alone: 1 company; 1 alternate address, 1 value, 1 note"},
        {{}, "Address Book; 0 alternate addresses, 0 values, 0 notes"},
    };
    for (const auto& c : cases) EXPECT_EQ(FixtureSummary(c.counts), c.summary);
}

TEST_F(AddressBookListTest, CombineModesAndUndoOverLastNameSearches)
{
    // The ranges overlap on purpose. Of the names from A to M the second search keeps those from G
    // on, and the third adds N to P, which lie outside the first range, so each combine mode gives
    // a different list.
    const std::set<std::string> first = NamesBetween("A", "M");
    const std::set<std::string> within = NamesBetween("G", "Z");
    const std::set<std::string> added = NamesBetween("N", "P");
    ASSERT_FALSE(first.empty());

    LastNameDialogGives("A..M", kCombineReplace);
    ASSERT_EQ(Command(kCommandLastNameSearch), 0);
    EXPECT_EQ(Shown(), first);
    EXPECT_EQ(LastSearchCommand, kCommandLastNameSearch);

    LastNameDialogGives("G..Z", kCombineWithin);
    ASSERT_EQ(Command(kCommandLastNameSearch), 0);
    std::set<std::string> both;
    for (const std::string& row : first)
        if (within.count(row)) both.insert(row);
    EXPECT_EQ(Shown(), both) << "mode 1 keeps what both searches find";

    LastNameDialogGives("N..P", kCombineAdd);
    ASSERT_EQ(Command(kCommandLastNameSearch), 0);
    std::set<std::string> more = both;
    more.insert(added.begin(), added.end());
    EXPECT_EQ(Shown(), more) << "mode 0 adds to what is shown";

    // Two undos in a row must go back two searches: the first takes away the added names, the
    // second the narrowing. An undo that merely swapped the last two lists would bring the added
    // names back here.
    ASSERT_EQ(Command(kCommandUndoSearch), 0);
    EXPECT_EQ(Shown(), both);
    ASSERT_EQ(Command(kCommandUndoSearch), 0);
    EXPECT_EQ(Shown(), first);
}

TEST_F(AddressBookListTest, ACancelledDialogStartsNoSearch)
{
    ASSERT_EQ(Command(kCommandListAll), 0);
    const std::set<std::string> before = Shown();
    const int lastCommand = LastSearchCommand;
    LastNameDialogGives("A..B", kCombineReplace, 0);
    // Called directly and not through Command, whose loop would run a wrongly started search to
    // its end and so hide it from the check of CurrentSearch.
    EXPECT_EQ(RunAddressBookCommand(view_, HWND(), kCommandLastNameSearch, nullptr), 0);
    EXPECT_EQ(CurrentSearch, nullptr);
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(LastSearchCommand, lastCommand);
}

TEST_F(AddressBookListTest, CommandsOutsideTheTableAreLeftToTheCaller)
{
    ASSERT_EQ(Command(kCommandListAll), 0);
    // A text that no command would write. If it is still there at the end, the commands left to
    // the caller did not refresh the title either.
    SetWindowText(view_, "kept");
    EXPECT_EQ(RunAddressBookCommand(view_, HWND(), 10010, nullptr), -1);
    // Without its dialog a search command is not in the table either.
    GetAddressBookSearchDialogs().lastName = nullptr;
    EXPECT_EQ(RunAddressBookCommand(view_, HWND(), kCommandLastNameSearch, nullptr), -1);
    EXPECT_FALSE(IsAddressBookTableCommand(kCommandLastNameSearch));
    EXPECT_EQ(Title(), "kept");
}

TEST_F(AddressBookListTest, HistoryCommandsClearTheHistoryAndKeepTheMarkedRows)
{
    LastNameDialogGives("A..M", kCombineReplace);
    ASSERT_EQ(Command(kCommandLastNameSearch), 0);
    LastNameDialogGives("N..Z", kCombineReplace);
    ASSERT_EQ(Command(kCommandLastNameSearch), 0);
    // The second search replaced the list, but the rows of the first are kept for undo. Without
    // them the check after the reset would prove nothing.
    ASSERT_GT(CurrentListState->items.count, 0) << "the first search's rows wait in the pool";

    ASSERT_EQ(Command(kCommandResetHistory), 0);
    EXPECT_EQ(CurrentListState->items.count, 0);
    // The reset must also clear the history each shown row carries, besides emptying the pool.
    for (ItemNode* n = FirstShown(); n; n = n->next) EXPECT_EQ(RowHistory(n->data), 0);

    std::set<std::string> marked;
    int place = 0;
    // Places count from 0, so the second and the fourth row are marked. Rows that are not
    // neighbours show that the ones before, between and after them are removed. A list of fewer
    // than four rows stops at the assertion below.
    for (ItemNode* n = FirstShown(); n; n = n->next, ++place)
        if (place == 1 || place == 3) {
            n->flags |= kItemMarked;
            marked.insert(std::string(RowEntryId(n->data).c_str()) + "/" + std::to_string(RowContactNumber(n->data)));
        }
    ASSERT_EQ(marked.size(), 2u);
    ASSERT_EQ(Command(kCommandKeepMarked), 0);
    EXPECT_EQ(Shown(), marked);
}

TEST_F(AddressBookListTest, FieldSearchCommandsAskTheirOwnDialogAndAreRecorded)
{
    // These commands share one dialog function, which learns from its last argument which of them
    // is asking. The test checks the asking and the recording, not the rows each search finds.
    const int kFieldCommands[] = {10101, 10102, 10103, 10104, 10107, 10108, 10109, 10110, 10111,
                                  10112, 10113, 10114, 10115, 10116, 10121, 10122, 10400};
    for (int command : kFieldCommands) {
        // Starts at 0 for each command, so that the number left by the command before cannot pass
        // for an answer.
        int asked = 0;
        GetAddressBookSearchDialogs().field = [&asked](HWND, FieldSearchCriteria& criteria, int which) {
            asked = which;
            std::strncpy(criteria.text, "A..Z", sizeof criteria.text - 1);
            return 1;
        };
        // Asked after the dialog is installed, because a search command without its dialog does
        // not count as one of the table.
        ASSERT_TRUE(IsAddressBookTableCommand(command)) << command;
        EXPECT_EQ(Command(command), 0) << command;
        EXPECT_EQ(asked, command);
        EXPECT_EQ(LastSearchCommand, command);
    }
}

// A search from the command layer takes its criteria from the command text and
// shows no dialog, whatever the command; a text it refuses changes nothing.
TEST_F(AddressBookListTest, SearchByTextsRunWithoutADialogOrAreRefusedWithTheirCode)
{
    // The dialogs count their calls and answer 1, as if confirmed. One that opens against the rule
    // lets its search go on, and the count at the end of the test gives it away.
    int dialogs = 0;
    GetAddressBookSearchDialogs().lastName = [&](HWND, LastNameSearchCriteria&) { return ++dialogs, 1; };
    GetAddressBookSearchDialogs().field = [&](HWND, FieldSearchCriteria&, int) { return ++dialogs, 1; };
    GetAddressBookSearchDialogs().allFields = [&](HWND, AllFieldsSearchCriteria&, int) { return ++dialogs, 1; };
    // Runs a command with its text and gives back the code left in the conversation.
    // RunAddressBookCommand answers 0 for accepted and refused texts alike, so that answer cannot
    // tell them apart. The result starts at -1 to show when the text was never read.
    const auto run = [&](int command, const std::string& text) {
        SearchConversation conversation{text};
        conversation.result = -1;
        EXPECT_EQ(RunAddressBookCommand(view_, HWND(), command, &conversation), 0);
        while (StepCurrentSearch(4)) QCoreApplication::processEvents();
        return conversation.result;
    };
    // After the range come the combine mode and the flags. The 2 replaces the list, so the rows
    // shown must be exactly those of A..M.
    ASSERT_EQ(run(kCommandLastNameSearch, "SearchBy(LastName,A..M,2,1,1)"), kSearchByRead);
    EXPECT_EQ(Shown(), NamesBetween("A", "M"));
    EXPECT_EQ(LastSearchCommand, kCommandLastNameSearch);
    const std::set<std::string> before = Shown();
    struct Case {
        int command;
        const char* text;
        int result;
    };
    // Each text breaks one rule. The first lacks its closing parenthesis, the second names an
    // unknown keyword, and in the third the 7 stands where a flag belongs. A combine mode of 3 has
    // its own code, whatever its position in the form. A keyword that belongs to another command
    // is the wrong kind, even when the text itself is well formed.
    const Case refused[] = {
        {kCommandLastNameSearch, "SearchBy(LastName,Smith", kSearchByMalformed},
        {kCommandLastNameSearch, "SearchBy(Nickname,Smith)", kSearchByUnknownKeyword},
        {kCommandLastNameSearch, "SearchBy(LastName,Smith,2,7)", kSearchByBadNumber},
        {kCommandLastNameSearch, "SearchBy(LastName,Smith,3)", kSearchByCombineRefused},
        {kCommandSearchCity, "SearchBy(City,Paris,3,1,1,1)", kSearchByCombineRefused},
        {kCommandSearchAllFields, "SearchBy(Categories,Region,North,,1,3)", kSearchByCombineRefused},
        {kCommandFindExactEntry, "SearchBy(ClientIDContNo,0101,0,3)", kSearchByCombineRefused},
        {kCommandLastNameSearch, "SearchBy(City,Paris)", kSearchByWrongKind},
        // The owner search has no keyword of its own: it never opens its dialog.
        {kCommandSearchOwner, "SearchBy(LastName,Smith)", kSearchByWrongKind},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(run(c.command, c.text), c.result);
        // Compared after each text with the rows of the accepted search, so a refusal that clears
        // or changes the list is caught at the text that caused it.
        EXPECT_EQ(Shown(), before);
    }
    EXPECT_EQ(dialogs, 0);
}

TEST_F(AddressBookListTest, TheCategoriesFormSearchesOneUserDefinedValueByNames)
{
    // Reads the field's own name (sub-number 0) and the name of its value 2 from the folder, so
    // that the command text names what the definitions hold.
    ASSERT_EQ(Open(kDefinitionFile), 0);
    char region[64] = {};
    ASSERT_EQ(ReadDefinitionName(counts.tableField, 2, region), 0);
    char field[64] = {};
    ASSERT_EQ(ReadDefinitionName(counts.tableField, 0, field), 0);
    CloseDataFile(kDefinitionFile, Main());
    std::set<std::string> withValue;
    RecordContext context;
    ASSERT_EQ(OpenDataFile(kFieldValueFile, 0, "", 0, context.Table(), 0), 0);
    FieldValueRecord value{};
    uint32_t length = sizeof value;
    // The length is set back after each step and before the next condition is tested, so a shorter
    // record does not shrink the buffer size for the one that follows.
    for (int s = StepFirstRecord(kFieldValueFile, &value, &length, context.Table()); s == 0;
         s = StepNextRecord(kFieldValueFile, &value, &length, context.Table()), length = sizeof value)
        if (value.fieldNumber == counts.tableField && value.subNumber == 2)
            withValue.insert(std::string(value.entry.IDentification, strnlen(value.entry.IDentification, 24)) + "/" +
                             std::to_string(value.entry.Contact_Number));
    CloseDataFile(kFieldValueFile, context.Table());
    const auto search = [&](int command, const std::string& text) {
        SearchConversation conversation{text};
        EXPECT_EQ(RunAddressBookCommand(view_, HWND(), command, &conversation), 0);
        while (StepCurrentSearch(4)) QCoreApplication::processEvents();
        return conversation.result;
    };
    // The formatted command already ends in a parenthesis. It is cut off so that the value's name
    // and the remaining arguments can follow, and the new text closes itself. The value's name is
    // escaped because it becomes one argument of the list.
    const std::string named = FormatSearchByCommand("Categories", field, {});
    const std::string text = named.substr(0, named.size() - 1) + "," + EscapeSearchByText(region) + ",,1,2,1,1,1)";
    ASSERT_EQ(search(kCommandCategoriesSearch, text), kSearchByRead);
    const std::set<std::string> expected =
        Expected([&](const EntryRecord& r) { return withValue.count(Row(r)) > 0; });
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Shown(), expected);
    // The search was started by the categories command but is recorded as the all-fields search,
    // which both commands run.
    EXPECT_EQ(LastSearchCommand, kCommandSearchAllFields);
    // Negated: every entry the user may see without that value.
    const std::string negated = named.substr(0, named.size() - 1) + "," + EscapeSearchByText(region) + ",,0,2,1,1,1)";
    // Differs from the first text in one argument, 0 in place of 1, and goes through the other
    // command, which reads the same form.
    ASSERT_EQ(search(kCommandSearchAllFields, negated), kSearchByRead);
    EXPECT_EQ(Shown(), Expected([&](const EntryRecord& r) { return withValue.count(Row(r)) == 0; }));
    // A field or a value that does not exist finds nothing.
    for (const char* bad : {"SearchBy(Categories,No Such Field,x)", "SearchBy(Categories,Region,No Such Region)"}) {
        SCOPED_TRACE(bad);
        // A name that is not defined does not make the text malformed. It is accepted like any
        // other, and the missing name shows as an empty list.
        ASSERT_EQ(search(kCommandCategoriesSearch, bad), kSearchByRead);
        EXPECT_TRUE(Shown().empty());
    }
}

// The note and last-change searches by command text: a date is typed as the user
// types it and is today when missing or unreadable; the texts run without a
// dialog, over the folder's notes and one e-mail note written today to a contact.
TEST_F(AddressBookListTest, NoteAndLastChangeSearchByTextsRunWithoutADialog)
{
    // The dates are read in the order of this folder's settings; later tests read
    // their own.
    struct RegionalSettingsOfThisTest {
        // Forgets the settings on the way in, so that they are read afresh for this folder, and
        // again on the way out. The destructor does this even when an assertion leaves the test
        // early.
        RegionalSettingsOfThisTest() { ForgetRegionalSettings(); }
        ~RegionalSettingsOfThisTest() { ForgetRegionalSettings(); }
    } regionalSettings;
    int dialogs = 0;
    GetAddressBookSearchDialogs().notes = [&](HWND, NoteSearchCriteria&, int) { return ++dialogs, 1; };
    GetAddressBookSearchDialogs().lastChange = [&](HWND, LastChangeSearchCriteria&) { return ++dialogs, 1; };
    const std::set<std::string> visible = Expected([](const EntryRecord&) { return true; });
    // Takes the first contact whose company or individual the user may see as well. Some of the
    // searches below report a contact's note under that parent, so both rows must be able to
    // appear.
    const EntryRecord* contact = nullptr;
    for (const EntryRecord& r : records)
        if (!contact && r.RecType[0] == '3' && visible.count(Row(r)) &&
            visible.count(std::string(r.key.IDentification, strnlen(r.key.IDentification, 24)) + "/0"))
            contact = &r;
    ASSERT_TRUE(contact);
    const std::string contactRow = Row(*contact);
    const std::string parentRow = contactRow.substr(0, contactRow.find('/')) + "/0";
    const CalendarDate today = GetTodayDate();
    std::vector<NoteRecord> notes;
    {
        RecordContext context;
        ASSERT_EQ(OpenDataFile(kNoteFile, 0, "", 0, context.Table(), 0), 0);
        static NoteRecord note;
        InitNoteRecord(&note);
        note.entry = contact->key;
        // Type 4 is the e-mail note. Together with type 1, the call, it is one of the two types
        // that count as a change of the entry, so this one note serves both the note searches and
        // the last-change searches.
        note.noteType = 4;
        note.noteDateValue = today;
        note.noteTimeValue = ClockTime{9, 0, 0};
        std::strcpy(note.text, "call back about the invoice");
        uint32_t length = kNoteRecordSize;
        char key[256] = {};
        ASSERT_EQ(InsertRecord(kNoteFile, &note, &length, key, 0, context.Table()), 0);
        // The insert took the length of a stored note record; the reads need the size of the whole
        // buffer. They come after the insert, so the notes collected here include the new one.
        length = sizeof note;
        for (int s = StepFirstRecord(kNoteFile, &note, &length, context.Table()); s == 0;
             s = StepNextRecord(kNoteFile, &note, &length, context.Table()), length = sizeof note)
            notes.push_back(note);
        CloseDataFile(kNoteFile, context.Table());
    }
    // The three numbers switch companies, individuals and contacts on or off. A kind other than
    // these is never included.
    const auto included = [](const EntryRecord& r, int companies, int individuals, int contacts) {
        const char kind = r.RecType[0];
        return kind == '1' ? companies != 0 : kind == '2' ? individuals != 0 : kind == '3' && contacts != 0;
    };
    // Both ends belong to the range, so a search from one day to the same day finds that day.
    const auto inRange = [](CalendarDate date, CalendarDate from, CalendarDate to) {
        return CompareDates(date, from) >= 0 && CompareDates(date, to) <= 0;
    };
    // The plain answers: a note of the range and type (0 any) holding the text,
    // for its entry or, without contacts, for the contact's company or individual;
    // the latest of an entry's own change and its call and e-mail notes (its
    // contacts' too, for a company or individual) in the range.
    const auto noted = [&](const std::string& text, CalendarDate from, CalendarDate to, int type, int companies,
                           int individuals, int contacts) {
        std::set<std::string> owners;
        for (const NoteRecord& n : notes) {
            const std::string value(n.text, strnlen(n.text, sizeof n.text));
            bool holds = text.empty();
            // Compares the text at each position of the note by collation, until one fits. In
            // "call back about the invoice" the word "invoice" is found at offset 20. An empty
            // text fits every note without a comparison.
            for (size_t at = 0; !holds && at < value.size(); ++at)
                holds = CollateCompareN(value.c_str() + at, text.c_str(), static_cast<int>(text.size())) == 0;
            if (!holds || n.noteFlag || !inRange(n.noteDateValue, from, to) || (type && n.noteType != type)) continue;
            // Without contacts a note is credited to contact number 0 of its id, the company or
            // individual. This is why the note of a contact can bring up the row of its parent.
            owners.insert(std::string(n.entry.IDentification, strnlen(n.entry.IDentification, 24)) + "/" +
                          std::to_string(contacts ? n.entry.Contact_Number : 0));
        }
        return Expected([&](const EntryRecord& r) {
            return owners.count(Row(r)) && included(r, companies, individuals, contacts);
        });
    };
    const auto changed = [&](CalendarDate from, CalendarDate to, int companies, int individuals, int contacts) {
        return Expected([&](const EntryRecord& r) {
            // Starts with the entry's own change date and moves forward with each later call or
            // e-mail note. Today's note on the contact thus makes today the latest date of the
            // contact and of its parent, though neither record was changed.
            CalendarDate latest = UnpackStoredDate(r.changeDate);
            for (const NoteRecord& n : notes)
                if ((n.noteType == 1 || n.noteType == 4) &&
                    std::strncmp(n.entry.IDentification, r.key.IDentification, 24) == 0 &&
                    (r.key.Contact_Number == 0 || n.entry.Contact_Number == r.key.Contact_Number) &&
                    CompareDates(n.noteDateValue, latest) > 0)
                    std::memcpy(&latest, &n.noteDateValue, sizeof latest);
            // Only the latest date is tested. An entry changed on 1 January 2015 that has a later
            // call note is no longer found by a search for that day alone.
            return included(r, companies, individuals, contacts) && inRange(latest, from, to);
        });
    };
    // As a user of these settings types it.
    const auto typed = [](CalendarDate date) {
        // Writes the date parts in the order of the settings. For 31 December 2015 order 0 gives
        // 12/31/2015, order 1 gives 31/12/2015 and order 2 gives 2015/12/31. A value outside 0 to
        // 2 is treated as order 0.
        const int order = GetDateFormatInfo(nullptr, nullptr);
        const int parts[3][3] = {{date.month, date.day, date.year},
                                 {date.day, date.month, date.year},
                                 {date.year, date.month, date.day}};
        const int* p = parts[order >= 0 && order <= 2 ? order : 0];
        return std::to_string(p[0]) + "/" + std::to_string(p[1]) + "/" + std::to_string(p[2]);
    };
    const CalendarDate jan1{2015, 1, 1}, dec31{2015, 12, 31};
    const std::string y2015 = typed(jan1) + "," + typed(dec31);
    struct Case {
        int command;
        std::string text;
        int result;
        std::set<std::string> rows;  // what the search shows; ignored when refused
    };
    // The notes form holds the text, the two dates, the note type, the combine mode and the flags
    // for companies, individuals and contacts. In "call back,,,4,2,1,1,1" the empty dates mean
    // today, 4 is the type, 2 replaces the list and contacts are on, so the contact's row comes
    // up. Type 2 finds nothing, as the new note has type 4. The last-change form is the same
    // without text and type.
    const Case cases[] = {
        {kCommandSearchNotes, "SearchBy(Notes,invoice," + y2015 + ",0,2,1,1,1)", kSearchByRead,
         noted("invoice", jan1, dec31, 0, 1, 1, 1)},
        // Today, any type, companies and individuals, a contact's note for its
        // parent, the list replaced.
        {kCommandSearchNotes, "SearchBy(Notes,call back)", kSearchByRead, {parentRow}},
        {kCommandSearchNotes, "SearchBy(Notes,invoice," + y2015 + ",0,2,1,0,0)", kSearchByRead,
         noted("invoice", jan1, dec31, 0, 1, 0, 0)},
        {kCommandSearchNotes, "SearchBy(Notes,call back,,,4,2,1,1,1)", kSearchByRead, {contactRow}},
        {kCommandSearchNotes, "SearchBy(Notes,call back,,,2)", kSearchByRead, {}},
        // Unreadable dates are today's, not every date.
        {kCommandSearchNotes, "SearchBy(Notes,,99/99/99,99/99/99)", kSearchByRead, {parentRow}},
        {kCommandSearchLastChange, "SearchBy(LastChangeDate)", kSearchByRead, {parentRow}},
        {kCommandSearchLastChange, "SearchBy(LastChangeDate,,,2,1,1,1)", kSearchByRead, {parentRow, contactRow}},
        {kCommandSearchLastChange, "SearchBy(LastChangeDate," + typed(jan1) + "," + typed(jan1) + ")", kSearchByRead,
         changed(jan1, jan1, 1, 1, 0)},
        {kCommandSearchLastChange, "SearchBy(LastChangeDate," + y2015 + ",2,0,1,0)", kSearchByRead,
         changed(jan1, dec31, 0, 1, 0)},
        {kCommandSearchNotes, "SearchBy(Notes,call,,,6)", kSearchByBadNumber, {}},
        {kCommandSearchNotes, "SearchBy(Notes,call,,,x)", kSearchByBadNumber, {}},
        {kCommandSearchLastChange, "SearchBy(LastChangeDate,,,2,1,1,2)", kSearchByBadNumber, {}},
        {kCommandSearchNotes, "SearchBy(Notes,call,,,0,3)", kSearchByCombineRefused, {}},
        {kCommandSearchLastChange, "SearchBy(LastChangeDate,,,3)", kSearchByCombineRefused, {}},
        {kCommandSearchLastChange, "SearchBy(Notes,call)", kSearchByWrongKind, {}},
        {kCommandSearchNotes, "SearchBy(LastChangeDate)", kSearchByWrongKind, {}},
        {kCommandLastNameSearch, "SearchBy(Notes,call)", kSearchByWrongKind, {}},
        // The web-shop searches read the notes form too: never their dialog.
        {kCommandSearchWebOrders, "SearchBy(LastChangeDate)", kSearchByWrongKind, {}},
    };
    // Index 0 is the invoice search of 2015 and index 8 the changes of 1 January 2015. Both must
    // expect several rows to be a real test. A case put in before them shifts the indexes.
    EXPECT_GT(cases[0].rows.size(), 1u);
    EXPECT_GT(cases[8].rows.size(), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::set<std::string> before = Shown();
        const int lastBefore = LastSearchCommand;
        SearchConversation conversation{c.text};
        conversation.result = -1;
        EXPECT_EQ(RunAddressBookCommand(view_, HWND(), c.command, &conversation), 0);
        while (StepCurrentSearch(4)) QCoreApplication::processEvents();
        // Fatal, because the branches below choose between changed and unchanged rows by the
        // expected code, and after another result they would only repeat the failure.
        ASSERT_EQ(conversation.result, c.result);
        if (c.result == kSearchByRead) {
            EXPECT_EQ(Shown(), c.rows);
            EXPECT_EQ(LastSearchCommand, c.command);
        } else {
            EXPECT_EQ(Shown(), before);
            EXPECT_EQ(LastSearchCommand, lastBefore);
        }
    }
    EXPECT_EQ(dialogs, 0);
}

TEST_F(AddressBookListTest, AllFieldsCommandsAskTheirDialogAndAreRecordedAs33404)
{
    for (int command : {kCommandSearchAllFields, kCommandCategoriesSearch}) {
        int asked = 0;
        GetAddressBookSearchDialogs().allFields = [&](HWND, AllFieldsSearchCriteria& criteria, int which) {
            asked = which;
            // The braces set the members not named below to zero, so the criterion carries nothing
            // but the city range.
            SearchCriterion city{};
            city.kind = kCriterionEntryField;
            city.fieldNumber = kFieldCity;
            // The shift binds tighter than the or, so the type goes into the bits above the lowest
            // eight and 40 into those eight.
            city.fieldType = kFieldTypeText << 8 | 40;
            std::strcpy(city.fromText, "A");
            std::strcpy(city.toText, "K");
            AppendSearchCriterion(criteria.criteria, "City", city);
            return 1;
        };
        ASSERT_TRUE(IsAddressBookTableCommand(command));
        EXPECT_EQ(Command(command), 0);
        // Both commands pass the number of the all-fields search to the dialog, so the dialog
        // cannot tell that the categories command opened it.
        EXPECT_EQ(asked, kCommandSearchAllFields);
        EXPECT_EQ(LastSearchCommand, kCommandSearchAllFields);
        EXPECT_FALSE(Shown().empty());
    }
    EXPECT_TRUE(IsAddressBookTableCommand(kCommandFindExactEntry));
}

TEST_F(AddressBookListTest, RetrievalsBringTheContactsAndTheirParents)
{
    ASSERT_EQ(Command(kCommandListCompaniesIndividuals), 0);
    EXPECT_EQ(Command(kCommandRetrieveContacts), 0);
    EXPECT_EQ(Shown(), Expected([](const EntryRecord&) { return true; }))
        << "every listed company and individual brings its contacts";

    ASSERT_EQ(Command(kCommandListContacts), 0);
    EXPECT_EQ(Command(kCommandRetrieveParents), 0);
    std::set<std::string> parents;
    // Collects the parent row of each contact the user may see. Several contacts of one company
    // give the same row, which the set holds once.
    for (const EntryRecord& r : records)
        if (r.RecType[0] == '3' && CanAccessRecordOwner(r.privateFlag, r.owner, 0) == 1)
            parents.insert(std::string(r.key.IDentification, strnlen(r.key.IDentification, 24)) + "/0");
    const std::set<std::string> shown = Shown();
    const std::set<std::string> visible = Expected([](const EntryRecord&) { return true; });
    for (const std::string& parent : parents) {
        // A contact may be visible while its parent is not, and such a parent must not be
        // demanded. The loop checks that the visible parents are there; it does not look for rows
        // beyond them.
        if (visible.count(parent)) {
            EXPECT_EQ(shown.count(parent), 1u) << parent;
        }
    }
}

// Fault guarded: a sort by a column ordered the rows still waiting for their
// values (placeholders after a change of the columns, rows a search built
// quickly) by the blanks they wait with. Sorted by the same column, the list
// must come out as it does from rows read in full, the current row kept.
TEST_F(AddressBookListTest, ASortByAColumnFirstReadsTheRowsWaitingForTheirValues)
{
    ASSERT_EQ(Command(kCommandListAll), 0);
    // Finishes the refresh of rows still marked for reading, so that the first round of sorts
    // below works on real values.
    while (StepMarkedEntryRefresh()) {
    }
    ListWindowData* data = GetListWindowData(list_);
    ASSERT_NE(data, nullptr);
    const auto order = [&] {
        std::vector<std::string> ids;
        for (ItemNode* n = FirstShown(); n; n = n->next)
            ids.push_back(std::string(RowEntryId(n->data).c_str()) + "/" + std::to_string(RowContactNumber(n->data)));
        return ids;
    };
    const auto sortBy = [&](int column) {
        SortListWindow(list_, data->header, column);
        QCoreApplication::processEvents();
    };
    // Puts the window's rows back into the waiting state. The rebuild works on the current list
    // state, so the window's list is loaded into it between push and pop. The rebuilt rows reach
    // the window through the store, which must come before the pop brings the former state back.
    const auto waitForValues = [&] {
        ASSERT_TRUE(PushItemList());
        LoadItemListState(&data->list);
        RebuildRowsForColumns(CurrentListState->columns, CurrentListState->columnCount,
                              CurrentListState->allFieldFlags);
        StoreItemListState(&data->list);
        ASSERT_TRUE(PopItemList());
    };
    // Without the preparation a sort uses whatever the rows hold at that moment. Both rounds below
    // depend on this, since they compare the order by values with the order by blanks.
    GetFrameworkSeams().prepareAddressBookSort = nullptr;
    // Each column's order read in full, then over the rows waiting for their
    // values: a column whose two orders differ shows the fault.
    std::map<int, std::vector<std::string>> byValues;
    for (int c = 0; c < CurrentListState->columnCount; ++c) {
        sortBy(c);
        byValues[c] = order();
    }
    waitForValues();
    // Looks for the first column whose order over waiting rows differs from its order over full
    // rows. With any other column the final check would pass even if the rows had never been read.
    int column = -1;
    for (int c = 0; c < CurrentListState->columnCount && column < 0; ++c) {
        sortBy(c);
        if (order() != byValues[c]) column = c;
    }
    ASSERT_GE(column, 0) << "no column of the fixture sorts otherwise than its blanks";

    GetFrameworkSeams().prepareAddressBookSort = &PrepareAddressBookColumnSort;
    ItemNode* current = FirstShown();
    // Three steps from the first row make the fourth one current, away from the top, where a
    // current row that was merely reset would land.
    for (int i = 0; current && i < 3; ++i) current = current->next;
    ASSERT_NE(current, nullptr);
    // Kept as text and not as a node, so that the row can be recognised after the sort whatever
    // has become of its data.
    const std::string currentId = RowEntryId(current->data).c_str();
    data->current = current;
    sortBy(column);
    EXPECT_EQ(order(), byValues[column]);
    ASSERT_NE(data->current, nullptr);
    EXPECT_EQ(std::string(RowEntryId(data->current->data).c_str()), currentId);
    // A right order alone could hide single rows that were skipped, so each row is also asked
    // whether it still waits for its values.
    for (ItemNode* n = FirstShown(); n; n = n->next) EXPECT_EQ(RowStale(n->data), 0) << n->name;
    GetFrameworkSeams().prepareAddressBookSort = nullptr;
}

TEST_F(AddressBookListTest, ResettingTheColumnsBringsBackTheFourDefaults)
{
    // The window and the current list state each hold a column count. Both are set to 2 first, so
    // that the reset has to restore both.
    SetListColumnCount(list_, 2);
    CurrentListState->columnCount = 2;
    ResetAddressBookColumns(list_);
    EXPECT_EQ(GetListColumnCount(list_), 4);
    EXPECT_EQ(CurrentListState->columnCount, 4);
    EXPECT_EQ(CurrentListState->setupNumber, 0) << "the fixture's user has no set-up of its own";
}

TEST_F(AddressBookListTest, TheColumnsComboOffersTheSetUpsTheUserMaySee)
{
    // Covers the combinations that matter: private to another user, shared by another user,
    // private to the current user, and private to another user but in use.
    const struct {
        uint16_t number;
        const char* owner;  // null: the current user
        int16_t privateFlag;
        const char* name;
    } kSetups[] = {{101, "OTHER", 1, "Hidden"}, {102, "OTHER", 0, "Shared"}, {103, nullptr, 1, "Mine"},
                   {104, "OTHER", 1, "In use"}};
    for (const auto& setup : kSetups) {
        auto record = std::make_unique<SavedDefinitionRecord>();
        InitSavedDefinitionRecord(record.get());
        record->kind = kColumnSetupKind;
        record->number = setup.number;
        // The owner is copied without its terminating null and cut at the size of the field, so a
        // user id that fills the field leaves no room for one.
        std::memcpy(record->owner, setup.owner ? setup.owner : CurrentUserId,
                    std::min(sizeof record->owner, std::strlen(setup.owner ? setup.owner : CurrentUserId)));
        record->privateFlag = setup.privateFlag;
        std::strncpy(record->name, setup.name, sizeof record->name - 1);
        uint32_t length = kSavedDefinitionRecordSize;
        char key[8] = {};
        ASSERT_EQ(InsertRecord(11, record.get(), &length, key, 0, MainFileTable()), 0) << setup.name;
    }
    // The argument is the number of the set-up in use, 0 for none. Set-ups outside 101 to 104 are
    // passed over, so others in the folder do not disturb the comparison.
    auto offered = [](int wanted) {
        std::vector<std::string> names;
        for (const ColumnSetupChoice& choice : ReadColumnSetupChoices(wanted))
            if (choice.number >= 101 && choice.number <= 104) names.push_back(choice.name);
        return names;
    };
    // The names come in alphabetical order: "Mine" has number 103 and "Shared" 102, so an order by
    // number would turn them round. "Hidden" is missing, being private to another user.
    EXPECT_EQ(offered(0), (std::vector<std::string>{"Mine", "Shared"}));
    EXPECT_EQ(offered(104), (std::vector<std::string>{"In use", "Mine", "Shared"}))
        << "the set-up in use is offered whoever owns it";
}


// ---- Typing in the list ----------------------------------------------------------------

// Typing letters into the Address Book list moved to no row: the list took each key
// itself and the character that searches never came.
TEST_F(AddressBookListTest, TypingMovesToTheFirstRowThatBeginsWithTheLetters)
{
    Command(kCommandListAll);
    host_->show();
    host_->activateWindow();
    QApplication::setActiveWindow(host_);
    SetFocus(list_);
    ASSERT_EQ(GetFocus(), list_);
    // The city of each row comes from the stored records, so the expected row does not depend on
    // the text the list has drawn.
    std::map<std::string, std::string> cityOf;
    for (const EntryRecord& r : records) cityOf[Row(r)] = std::string(r.city, strnlen(r.city, sizeof r.city));
    const struct {
        const char* name;
        int column;
    } kSorts[] = {{"by name", 0}, {"by city", 1}};
    for (const auto& sort : kSorts) {
        SCOPED_TRACE(sort.name);
        // The sort commands follow one another by column: 10127 sorts by column 0, the name, and
        // 10128 by column 1, the city.
        SendMessage(list_, WM_COMMAND, static_cast<WPARAM>(10127 + sort.column), 0);
        ASSERT_EQ(GetListWindowData(list_)->list.sortColumn, sort.column);
        const auto textOf = [&](ItemNode* row) {
            return sort.column == 0 ? std::string(row->name)
                                    : cityOf[std::string(RowEntryId(row->data).c_str()) + "/" +
                                             std::to_string(RowContactNumber(row->data))];
        };
        // Two letters that begin a row past the first few, and the first row they begin.
        std::vector<ItemNode*> rows;
        for (ItemNode* n = FirstShown(); n; n = n->next) rows.push_back(n);
        std::string typed;
        // Starts halfway down, so that the letters come from a row away from the top. Both
        // characters must be letters, because each key code is worked out below from the distance
        // to 'a'.
        for (size_t i = rows.size() / 2; i < rows.size() && typed.empty(); ++i) {
            const std::string text = textOf(rows[i]);
            if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) &&
                std::isalpha(static_cast<unsigned char>(text[1])))
                typed = text.substr(0, 2);
        }
        ASSERT_FALSE(typed.empty());
        ItemNode* expected = nullptr;
        // Looks from the top for the first row whose first two characters match by collation. This
        // may lie above the row the letters were taken from.
        for (ItemNode* n : rows)
            if (!expected && CollateCompareN(textOf(n).c_str(), typed.c_str(), 2) == 0) expected = n;
        SendMessage(list_, WM_LIST_SCROLL_LINE, SB_TOP, 0);
        for (char ch : typed) {
            // An 'M' is typed as 'm': 'm' - 'a' is 12, and Qt::Key_A + 12 is the M key. As the
            // lower-case letter is sent, the list has to find names that begin with a capital.
            const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (lower - 'a'), Qt::NoModifier, QString(QChar(lower)));
            QCoreApplication::sendEvent(list_.widget(), &press);
        }
        ASSERT_NE(GetListWindowData(list_)->current, nullptr);
        // The texts are compared and not the nodes, so two rows with the same name or city count
        // as the same answer.
        EXPECT_EQ(textOf(GetListWindowData(list_)->current), textOf(expected)) << "typed " << typed;
    }
}

// ---- Input while a search fills the list ----------------------------------------------

// A list long enough that List All moves its rows into the window in several
// batches after the first.
class LongListTest : public AddressBookListTest {
 protected:
    int EntryCount() const override { return 600; }
    // Names a node in the form Shown uses. It serves to recognise a row after the final sort has
    // moved it.
    static std::string RowKey(const ItemNode* row)
    {
        return std::string(RowEntryId(row->data).c_str()) + "/" + std::to_string(RowContactNumber(row->data));
    }
};

// A key the window system queues while List All fills the list is handled
// between two steps of the search, before its next batch: the step that sees it
// waiting reads one record, the key moves the current row, the search goes on to
// the end and keeps the row the user chose after its final sort.
TEST_F(LongListTest, AKeyPressedWhileListAllFillsIsHandledBeforeTheNextBatch)
{
    host_->show();
    QApplication::setActiveWindow(host_);
    SetFocus(list_);
    ASSERT_EQ(GetFocus(), list_);
    // Static, so that the function installed below can count in it without capturing anything. It
    // is set to 0 again because a static keeps its value when the test is run twice in one
    // process.
    static int waitingSeen = 0;
    waitingSeen = 0;
    SetInputWaitingTest([] {
        const bool waiting = IsInputWaiting();
        waitingSeen += waiting ? 1 : 0;
        return waiting;
    });
    ListWindowData* data = GetListWindowData(list_);
    const auto shown = [&] { return data->list.count; };

    // What is noted when the key is queued and when it arrives. The counts start at -1, so two
    // that were never set would be equal; the test therefore also asserts that the key was queued
    // and that the search was running when it was handled.
    struct Key {
        bool queued = false;
        int shownAtQueue = -1;      // rows in the window when the pass that queued it ended
        std::string below;          // the row below the current one then
        int shownWhenHandled = -1;
        bool searchRanWhenHandled = false;
        int waitingSeenBefore = 0;
    } key;
    // Sees the Down key before the list does and returns false, so that the key goes on to the
    // list. The row count noted there is therefore the one from before the list acted on the key.
    class KeyWatch : public QObject {
     public:
        explicit KeyWatch(std::function<void()> seen) : seen_(std::move(seen)) {}

     protected:
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Down) seen_();
            return false;
        }

     private:
        std::function<void()> seen_;
    } watch([&] {
        key.shownWhenHandled = shown();
        key.searchRanWhenHandled = CurrentSearch != nullptr;
    });
    list_.widget()->installEventFilter(&watch);

    std::vector<int> batches;  // rows shown after each pass that changed them
    // Takes the place of the idle handler, so the search advances one step each time the event
    // loop has nothing else to do. The returned value asks for another call as long as the search
    // has more to read.
    IdleHandler previous = SetIdleHandler([&](long) {
        // Queued before the step, as a key pressed while the search works: the
        // step sees it waiting.
        const bool queueNow = !key.queued && shown() > 0 && CurrentSearch;
        if (queueNow) {
            key.queued = true;
            if (data->current && data->current->next) key.below = RowKey(data->current->next);
            key.waitingSeenBefore = waitingSeen;
            // Asynchronous delivery leaves the key in the window system's queue instead of
            // handling it at once. It is thus still waiting when the step below looks for input.
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                host_->windowHandle(), QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        }
        const bool more = StepCurrentSearch(4) != 0;
        if (batches.empty() || batches.back() != shown()) batches.push_back(shown());
        // Taken after the step, so rows that this pass itself brought are included. Rows added
        // between here and the handling of the key would make the two counts differ.
        if (queueNow) key.shownAtQueue = shown();
        return more;
    });
    // Called directly, because Command would run the steps in its own loop and the idle handler
    // would have none left to do.
    ASSERT_EQ(RunAddressBookCommand(view_, HWND(), kCommandListAll, nullptr), 0);
    // The limit on the rounds turns a search that never ends into a failed assertion instead of a
    // test that hangs.
    for (int rounds = 0; CurrentSearch && rounds < 100000; ++rounds) QCoreApplication::processEvents();
    // The handlers are taken back before the first assertion that can leave the test, because the
    // idle handler and the key watch refer to local variables.
    SetIdleHandler(previous);
    SetInputWaitingTest(nullptr);
    list_.widget()->removeEventFilter(&watch);
    ASSERT_EQ(CurrentSearch, nullptr) << "the search ran to its end";

    ASSERT_TRUE(key.queued);
    EXPECT_GT(waitingSeen, key.waitingSeenBefore) << "the step after the key saw it waiting";
    EXPECT_TRUE(key.searchRanWhenHandled);
    EXPECT_EQ(key.shownWhenHandled, key.shownAtQueue) << "no batch came between the key and its handling";
    ASSERT_GE(batches.size(), 3u);
    EXPECT_GT(batches.back(), key.shownWhenHandled) << "the list went on filling after the key";
    EXPECT_EQ(batches.back(), Listed());
    ASSERT_FALSE(key.below.empty());
    ASSERT_NE(data->current, nullptr);
    EXPECT_EQ(RowKey(data->current), key.below) << "the key moved to the next row and the final sort kept it current";
}

// ---- Adding through the list --------------------------------------------------------------

class AddressBookAddTest : public AddressBookListTest {
 protected:
    // Adds what the entry editor needs to the list fixture: its texts, its dialog templates and
    // the user's rights. The title texts are written once more together with the editor's, as the
    // tests still list entries.
    void SetUp() override
    {
        AddressBookListTest::SetUp();
        if (HasFatalFailure()) return;
        CloseTextStore();
        WriteProgramStrings([](ResourceModuleWriter& strings) {
            for (const auto& [number, text] : kTitleTexts) strings.AddString(number, text);
            for (const auto& [number, text] : list_test::kEditorTexts) strings.AddString(number, text);
        });
        if (HasFatalFailure()) return;
        ASSERT_EQ(OpenTextStore(), 0);
        std::string error;
        dialogs_ = ResourceModule::Load(std::string(CRV_PROGRAM_DIR) + "/KVRES32.res", &error);
        ASSERT_TRUE(dialogs_) << error;
        // The former module is kept, so that TearDown can put it back before dialogs_ is destroyed
        // with the fixture.
        previousDialogs_ = SetDialogResourceModule(dialogs_.get());
        // Sets all sixteen bits for every window, so that no missing right stops an entry from
        // being added.
        GetFrameworkSeams().rightsWord = [](int) { return 0xFFFFu; };
    }
    void TearDown() override
    {
        ResetFrameworkSeams();
        SetDialogResourceModule(previousDialogs_);
        AddressBookListTest::TearDown();
    }

    // Adds an entry of the kind as the new-entry commands do, typing the names into
    // the editor and confirming it.
    void Add(int kind, const char* id, const char* lastName, const char* company)
    {
        // The timer must be set before the event is fired, because the call below returns only
        // when the editor has closed. The timer goes off inside the editor's own loop and does the
        // typing there.
        QTimer::singleShot(0, [=] {
            const HWND page = EntryEditorPageWindow(kAddressPage);
            SetDlgItemText(page, kEntryIdControl, id);
            SetDlgItemText(page, 109, lastName);
            SetDlgItemText(page, 116, company);
            SendMessage(CurrentEntryEditor(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            // If the confirmation was refused, the editor is still open and would wait for ever,
            // so it is cancelled. The test then fails on the missing entry and does not hang.
            if (auto* d = dynamic_cast<DialogWindow*>(CurrentEntryEditor().widget()); d && !d->isEnded())
                SendMessage(CurrentEntryEditor(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        FireListWindowEvent(kListEventNew, list_, 0xFFFF, kind, nullptr);
    }

    std::unique_ptr<ResourceModule> dialogs_;
    const ResourceModule* previousDialogs_ = nullptr;
};

// A contact for a new company was stored as an entry of its own (contact number 0),
// so Companies and Individuals listed it.
TEST_F(AddressBookAddTest, ACompanysNewContactIsNeverAnEntryOfItsOwn)
{
    // Three additions have to give four records. The contact of a new company brings its company
    // along: "ADDCONTACT/0" has kind "1" and "ADDCONTACT/1" has kind "31".
    Add(kRequestCompany, "ADDCOMPANY", "", "Added Company Ltd");
    Add(kRequestCompanyContact, "ADDCONTACT", "Addison", "Contact Company Ltd");
    Add(kRequestIndividual, "ADDPERSON", "Addams", "");
    EXPECT_TRUE(boxes_.empty());

    std::map<std::string, std::string> kinds;  // row -> kind text
    // The ids typed above begin with "ADD", which sets the new records apart from those of the
    // fixture.
    for (const EntryRecord& r : list_test::ReadEntryRecords())
        if (std::strncmp(r.key.IDentification, "ADD", 3) == 0) kinds[Row(r)] = std::string(r.RecType, strnlen(r.RecType, 2));
    EXPECT_EQ(kinds, (std::map<std::string, std::string>{{"ADDCOMPANY/0", "1"},
                                                          {"ADDCONTACT/0", "1"},
                                                          {"ADDCONTACT/1", "31"},
                                                          {"ADDPERSON/0", "2"}}));
    EntryRecord company{}, contact{};
    ASSERT_EQ(ReadEntryRecord("ADDCONTACT", 0, &company, kNoLock), 0);
    ASSERT_EQ(ReadEntryRecord("ADDCONTACT", 1, &contact, kNoLock), 0);
    // A company keeps its name in the last-name field. Its highest contact number is 1, the number
    // its first contact was given.
    EXPECT_STREQ(company.Last_Name, "Contact Company Ltd");
    EXPECT_EQ(company.highestContact, 1);
    EXPECT_STREQ(contact.Last_Name, "Addison");

    const auto added = [this] {
        std::set<std::string> rows;
        for (const std::string& row : Shown())
            if (row.compare(0, 3, "ADD") == 0) rows.insert(row);
        return rows;
    };
    // The new contact must appear in the list of contacts alone, and its company in the list of
    // companies and individuals alone.
    Command(kCommandListCompaniesIndividuals);
    EXPECT_EQ(added(), (std::set<std::string>{"ADDCOMPANY/0", "ADDCONTACT/0", "ADDPERSON/0"}));
    Command(kCommandListContacts);
    EXPECT_EQ(added(), (std::set<std::string>{"ADDCONTACT/1"}));
}

}  // namespace

TEST_F(AddressBookListTest, DateSearchCommandsAskTheirDialogsAndRunFromTheTable)
{
    struct Case {
        int command;
        int selector;  // of the notes dialog; -1 for the others
    };
    const Case cases[] = {{10106, kPlainNoteSearch}, {10416, kWebOrderSearch}, {10417, kWebInquirySearch},
                          {10184, -1}, {10303, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Starts at -2, a value no dialog leaves, because -1 already means that one of the dialogs
        // without a selector was asked.
        int asked = -2;
        // All three dialogs are installed for each command. The notes dialog leaves its selector
        // and the other two leave -1, so a command that opens the notes dialog by mistake is
        // noticed.
        GetAddressBookSearchDialogs().notes = [&asked](HWND, NoteSearchCriteria& criteria, int selector) {
            asked = selector;
            criteria.allDates = 1;
            return 1;
        };
        GetAddressBookSearchDialogs().lastChange = [&asked](HWND, LastChangeSearchCriteria& criteria) {
            asked = -1;
            // The range is wide enough for every entry of the fixture, so this search leaves a
            // full list for the document search that follows.
            criteria.from = {2000, 1, 1};
            criteria.to = {2099, 12, 31};
            return 1;
        };
        GetAddressBookSearchDialogs().documents = [&asked](HWND, DocumentSearchCriteria& criteria) {
            asked = -1;
            criteria.allDates = 1;
            return 1;
        };
        ASSERT_TRUE(IsAddressBookTableCommand(c.command));
        EXPECT_EQ(Command(c.command), 0);
        EXPECT_EQ(asked, c.selector);
        EXPECT_EQ(LastSearchCommand, c.command);
    }
    // Every entry was changed in the range of the last change search before the
    // document search; the fixture's entries own no documents.
    EXPECT_TRUE(Shown().empty());
    ASSERT_EQ(Command(kCommandListAll), 0);
    ASSERT_FALSE(Shown().empty());
    ASSERT_TRUE(IsAddressBookTableCommand(kCommandFindDuplicates));
    EXPECT_EQ(Command(kCommandFindDuplicates), 0);
    // The rows the duplicate search leaves are not compared. What counts is that undo brings back
    // the complete list from before it.
    EXPECT_EQ(Command(kCommandUndoSearch), 0);
    EXPECT_EQ(Shown(), Expected([](const EntryRecord&) { return true; }));
}
