// The "SearchBy(...)" command texts, the exact-entry command and the retrieval of
// contacts and parents over a fixture folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "addressbook/search/entry_retrievals.h"
#include "addressbook/search/search_by_command.h"
#include "addressbook/list/tests/list_folder_fixture.h"
#include "data/record_calls.h"
#include "data/record_context.h"

namespace list_test {
namespace {

// The records read once in SetUp are the yardstick here: the expected sets are collected from them
// and compared with the rows the searches leave in the window.
class RetrievalTest : public ListFolderTest {
 protected:
    void SetUp() override
    {
        ListFolderTest::SetUp();
        if (HasFatalFailure()) return;
        records = ReadEntryRecords();
    }

    // Bounded at 24 because a full identification field has no terminator.
    static std::string Id(const EntryRecord& r) { return std::string(r.key.IDentification, strnlen(r.key.IDentification, 24)); }
    static std::string Row(const EntryRecord& r) { return Id(r) + "/" + std::to_string(r.key.Contact_Number); }

    // For searches built from the window alone. They work on the rows already in its list, so a
    // test fills the list first.
    template <typename Search>
    std::set<std::string> RunBuilder()
    {
        Search search(&window);
        search.Run(0);
        while (search.Step(4) == kStatusRunning) {
        }
        search.Finish(0);
        return AsSet(window.Rows());
    }

    // An empty text sets no condition on the name, which the tests use to get a list of several
    // rows.
    std::set<std::string> RunLastName(const char* text)
    {
        LastNameSearchCriteria criteria;
        std::strncpy(criteria.text, text, sizeof criteria.text - 1);
        LastNameSearch search(&window, criteria);
        search.Run(0);
        while (search.Step(4) == kStatusRunning) {
        }
        search.Finish(0);
        return AsSet(window.Rows());
    }

    // An entry (contact number 0) that has contacts.
    const EntryRecord* ParentWithContacts() const
    {
        // Kind 5 is passed over, and a contact is recognised by kind 3 and the same
        // identification. The result points into `records` and is null when no entry qualifies.
        for (const EntryRecord& r : records)
            if (r.key.Contact_Number == 0 && r.RecType[0] != '5' &&
                std::any_of(records.begin(), records.end(), [&](const EntryRecord& c) {
                    return Id(c) == Id(r) && c.RecType[0] == '3';
                }))
                return &r;
        return nullptr;
    }

    std::vector<EntryRecord> records;
};

TEST(SearchByCommandTest, CallerTextIsEscapedAndReadBack)
{
    struct Case { const char* text; };
    // These texts contain the characters the command itself uses: comma, parentheses and
    // backslash. The empty text must still count as an argument.
    const Case cases[] = {{"Smith"}, {"Smith, Jones"}, {"O'Neil (Sales)"}, {"a\\b"}, {",,)("}, {""}, {"A..C"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string command = FormatSearchByCommand("LastName", c.text, {1, 0, 1});
        std::vector<std::string> arguments;
        ASSERT_TRUE(SplitSearchByCommand(command, arguments)) << command;
        // A comma or parenthesis in the name never shifts the numbers after it.
        ASSERT_EQ(arguments.size(), 5u);
        EXPECT_EQ(arguments[1], c.text);
        EXPECT_EQ(arguments[2], "1");
        EXPECT_EQ(arguments[4], "1");
    }
}

TEST(SearchByCommandTest, MalformedTextsAreRefused)
{
    // In turn: no closing parenthesis, another command word, a bare parenthesis in the text, a
    // backslash with nothing after it, text behind the end, and nothing at all.
    const char* const bad[] = {"SearchBy(LastName,Smith", "Search(LastName,Smith)", "SearchBy(LastName,a(b)",
                               "SearchBy(LastName,Smith\\", "SearchBy(LastName,Smith) tail", ""};
    for (const char* text : bad) {
        std::vector<std::string> arguments;
        EXPECT_FALSE(SplitSearchByCommand(text, arguments)) << text;
        SearchByRequest request;
        EXPECT_EQ(ReadSearchByCommand(text, request), kSearchByMalformed) << text;
    }
}

TEST_F(RetrievalTest, SearchByCommandsFillTheKindsCriteriaWithTheirDefaults)
{
    // -1 marks a flag this kind is not checked for. For results other than kSearchByRead only the
    // result and the command are compared.
    struct Case {
        std::string command;
        int result, searchCommand;
        std::string text;
        int mode, companies, individuals, contacts;
    };
    // The numbers after the text depend on the keyword: City takes mode, companies, individuals
    // and contacts, LastName has no companies number. Left out, they take the defaults of the
    // kind, so "SearchBy(LastName,Smith)" reads as mode 2 with individuals and contacts. The
    // second case shows that keywords ignore case and that "Sm\,ith" is read as "Sm,ith".
    const Case cases[] = {
        {"SearchBy(LastName,Smith)", kSearchByRead, kCommandSearchLastName, "Smith", 2, -1, 1, 1},
        {"searchby(lastname,Sm\\,ith,0,1,0)", kSearchByRead, kCommandSearchLastName, "Sm,ith", 0, -1, 1, 0},
        {"SearchBy(ClientID,1501..1502,1)", kSearchByRead, kCommandSearchEntryId, "1501..1502", 1, 1, 1, 1},
        {"SearchBy(City,Ber\\(lin\\),2,0,1,1)", kSearchByRead, kCommandSearchCity, "Ber(lin)", 2, 0, 1, 1},
        {"SearchBy(Phone3,4567)", kSearchByRead, kCommandSearchPhone3, "4567", 2, 1, 1, 0},
        {"SearchBy(FirstName,Ann,1,0,1)", kSearchByRead, kCommandSearchFirstName, "Ann", 1, 0, 0, 1},
        // Combine mode 3 is the program's own (finding duplicates): refused from outside.
        {"SearchBy(FirstName,Ann,3,0,1)", kSearchByCombineRefused, kCommandSearchFirstName, "Ann", 3, 0, 0, 1},
        {"SearchBy(ClientIDContNo,0101,2,3)", kSearchByCombineRefused, kCommandFindExactEntry, "", 0, 0, 0, 0},
        {"SearchBy(Categories,Region,North,,1,3)", kSearchByCombineRefused, kCommandCategoriesSearch, "", 0, 0, 0, 0},
        {"SearchBy(Position,Sales)", kSearchByRead, kCommandSearchPosition, "Sales", 2, 0, 1, 0},
        {"SearchBy(Nowhere,Smith)", kSearchByUnknownKeyword, 0, "", 0, 0, 0, 0},
        {"SearchBy(LastName,Smith,7)", kSearchByBadNumber, kCommandSearchLastName, "Smith", 0, 0, 0, 0},
        {"SearchBy(City,Paris,x)", kSearchByBadNumber, kCommandSearchCity, "Paris", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        SearchByRequest request;
        ASSERT_EQ(ReadSearchByCommand(c.command, request), c.result);
        // The command is set even when a number is refused; only an unknown keyword leaves it 0.
        EXPECT_EQ(request.command, c.searchCommand);
        if (c.result != kSearchByRead) continue;
        // Last names and entry ids have criteria of their own; the other kinds read in this table
        // share `field`.
        if (c.searchCommand == kCommandSearchLastName) {
            EXPECT_EQ(std::string(request.lastName.text), c.text);
            EXPECT_EQ(request.lastName.combineMode, c.mode);
            EXPECT_EQ(request.lastName.includeIndividuals, c.individuals);
            EXPECT_EQ(request.lastName.includeContacts, c.contacts);
        } else if (c.searchCommand == kCommandSearchEntryId) {
            EXPECT_EQ(std::string(request.entryId.text), c.text);
            EXPECT_EQ(request.entryId.combineMode, c.mode);
            EXPECT_EQ(request.entryId.includeCompanies, c.companies);
        } else {
            EXPECT_EQ(std::string(request.field.text), c.text);
            EXPECT_EQ(request.field.combineMode, c.mode);
            EXPECT_EQ(request.field.includeCompanies, c.companies);
            EXPECT_EQ(request.field.includeIndividuals, c.individuals);
            EXPECT_EQ(request.field.includeContacts, c.contacts);
        }
    }
    // Texts are cut to what the kinds keep.
    SearchByRequest request;
    ASSERT_EQ(ReadSearchByCommand(FormatSearchByCommand("City", std::string(200, 'x'), {}), request), kSearchByRead);
    EXPECT_EQ(std::strlen(request.field.text), 79u);
    // The first number is the contact and the second the combine mode, so a 3 in first place is a
    // valid contact and not the refused mode.
    ASSERT_EQ(ReadSearchByCommand(FormatSearchByCommand("ClientIDContNo", std::string(60, '1'), {3, 2}), request),
              kSearchByRead);
    EXPECT_EQ(strnlen(request.exact.id, sizeof request.exact.id), sizeof request.exact.id - 1);
    EXPECT_EQ(request.exact.contactNumber, 3);
    ASSERT_EQ(ReadSearchByCommand(FormatSearchByCommand("Notes", std::string(60, 'x'), {}), request), kSearchByRead);
    EXPECT_EQ(strnlen(request.notes.text, sizeof request.notes.text), 39u);
}

TEST_F(RetrievalTest, ExactEntryJoinsTheListByTheCombineMode)
{
    const EntryRecord* parent = ParentWithContacts();
    ASSERT_TRUE(parent);
    const std::string id = Id(*parent);
    ExactEntryCriteria criteria;
    // No terminator is copied, so the bytes behind the identification must already be zero.
    std::memcpy(criteria.id, id.data(), id.size());
    // The fixture's entry must have a contact with the number 1, both here and in the next test;
    // ParentWithContacts only makes sure that there is some contact.
    criteria.contactNumber = 1;
    criteria.combineMode = kCombineReplace;
    EXPECT_EQ(FindEntryByIdAndContact(&window, criteria), 1);
    EXPECT_EQ(AsSet(window.Rows()), std::set<std::string>{id + "/1"});
    criteria.contactNumber = 0;
    criteria.combineMode = kCombineAdd;
    EXPECT_EQ(FindEntryByIdAndContact(&window, criteria), 1);
    EXPECT_EQ(AsSet(window.Rows()), (std::set<std::string>{id + "/0", id + "/1"}));
    // Adding also moves the current row to the entry just found, contact 0, and not to the row
    // that was there before.
    ASSERT_TRUE(window.current);
    EXPECT_EQ(std::string(RowEntryId(window.current->data).c_str()), id);
    EXPECT_EQ(RowContactNumber(window.current->data), 0);
    // A contact number that does not exist finds nothing.
    criteria.contactNumber = 59000;
    EXPECT_EQ(FindEntryByIdAndContact(&window, criteria), 0);
    // A search without a result leaves the two rows as they were.
    EXPECT_EQ(AsSet(window.Rows()).size(), 2u);
    // Within the list: only the row asked for stays.
    criteria.contactNumber = 1;
    criteria.combineMode = kCombineWithin;
    EXPECT_EQ(FindEntryByIdAndContact(&window, criteria), 1);
    EXPECT_EQ(AsSet(window.Rows()), std::set<std::string>{id + "/1"});
}

TEST_F(RetrievalTest, RetrieveContactsAndParents)
{
    const EntryRecord* parent = ParentWithContacts();
    ASSERT_TRUE(parent);
    const std::string id = Id(*parent);
    std::set<std::string> family;
    // The entry itself, number 0, belongs to the family. Numbers above 59999 are left out of the
    // retrieval and so of the expected set.
    for (const EntryRecord& r : records)
        if (Id(r) == id && r.key.Contact_Number <= 59999) family.insert(Row(r));

    ExactEntryCriteria criteria;
    std::memcpy(criteria.id, id.data(), id.size());
    // Replace leaves the entry as the only row, so whatever else appears afterwards was added by
    // the retrieval.
    criteria.combineMode = kCombineReplace;
    ASSERT_EQ(FindEntryByIdAndContact(&window, criteria), 1);
    EXPECT_EQ(RunBuilder<RetrieveContactsSearch>(), family);

    // From one contact back to its entry.
    criteria.contactNumber = 1;
    ASSERT_EQ(FindEntryByIdAndContact(&window, criteria), 1);
    // The contact stays in the list and its entry joins it; the other contacts do not.
    EXPECT_EQ(RunBuilder<RetrieveParentsSearch>(), (std::set<std::string>{id + "/0", id + "/1"}));

    // With rows marked, only those are worked on: the contacts of the marked entry.
    const auto persons = RunLastName("");
    // More than two rows are needed, so that some stay unmarked and the retrieval could wrongly
    // work on them.
    ASSERT_GT(persons.size(), 2u);
    window.Mark({0});
    const std::string marked = window.Rows()[0];
    const auto before = AsSet(window.Rows());
    const auto after = RunBuilder<RetrieveContactsSearch>();
    std::set<std::string> expected = before;
    // A row ending in "/0" is an entry, and cutting those two characters gives its identification:
    // "0101/0" becomes "0101". If the marked row is a contact, nothing is added and the list must
    // stay as it was.
    if (marked.size() > 2 && marked.substr(marked.size() - 2) == "/0")
        for (const EntryRecord& r : records)
            if (Id(r) == marked.substr(0, marked.size() - 2) && r.key.Contact_Number <= 59999) expected.insert(Row(r));
    EXPECT_EQ(after, expected);
}

TEST_F(RetrievalTest, RetrievingFromAnEmptyListFindsNothing)
{
    // The list is never filled in this test, so the retrievals must come to an end with no row to
    // start from.
    EXPECT_TRUE(RunBuilder<RetrieveContactsSearch>().empty());
    EXPECT_TRUE(RunBuilder<RetrieveParentsSearch>().empty());
}

}  // namespace
}  // namespace list_test
