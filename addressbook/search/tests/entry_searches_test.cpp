// The last-name and entry-id searches over a fixture folder, compared with plain
// filters over every record of the folder written here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "addressbook/search/entry_searches.h"
#include "addressbook/list/tests/list_folder_fixture.h"
#include "core/collation.h"
#include "data/record_calls.h"
#include "data/record_context.h"

namespace list_test {
namespace {

// Compares each search with a simple loop over the records read in SetUp. The Expected functions
// build the rows a search should list and the Run functions drive a real search to its end; both
// give sets of "id/contact number", so the order of the rows in the window is not tested.
class EntrySearchTest : public ListFolderTest {
 protected:
    void SetUp() override
    {
        ListFolderTest::SetUp();
        // A fatal failure inside the base SetUp only returns from that function, so it has to be
        // checked here before the folder is read.
        if (HasFatalFailure()) return;
        records = ReadEntryRecords();
        // The expected sets are computed from these records, so a short read would spoil every
        // comparison that follows.
        ASSERT_EQ(static_cast<int>(records.size()), counts.entries);
    }

    // The length is bounded by the 80 bytes of the field, so a name that fills it without a
    // terminator is still read correctly.
    static std::string Name(const EntryRecord& r) { return std::string(r.Last_Name, strnlen(r.Last_Name, 80)); }
    static std::string Row(const EntryRecord& r)
    {
        return std::string(r.key.IDentification, strnlen(r.key.IDentification, 24)) + "/" +
               std::to_string(r.key.Contact_Number);
    }

    // The plain answer: persons whose name is in the range or matches the pattern.
    std::set<std::string> Expected(const std::string& from, const std::string& to, bool individuals,
                                   bool contacts) const
    {
        std::set<std::string> rows;
        for (const EntryRecord& r : records) {
            const bool met = Met(from, to, Name(r));
            const uint16_t contact = r.key.Contact_Number;
            if (!met || r.nameKind[0] != 'I' || r.RecType[0] == '5') continue;
            // Number 0 is the person's own entry and depends on individuals; 1 to 59999 depend on
            // contacts. Higher numbers are dropped whatever is asked for: 60001 is out even with
            // both flags set.
            if (contact == 0 ? !individuals : (contact > 59999 || !contacts)) continue;
            // Exactly 1 counts as access; another result leaves the record out.
            if (CanAccessRecordOwner(r.privateFlag, r.owner, 0) != 1) continue;
            rows.insert(Row(r));
        }
        return rows;
    }

    std::set<std::string> Run(const char* text, int mode, bool individuals = true, bool contacts = true)
    {
        LastNameSearchCriteria criteria;
        // At most size - 1 characters are copied, so a longer text is cut and the last byte of the
        // field is left as the constructor set it.
        std::strncpy(criteria.text, text, sizeof criteria.text - 1);
        criteria.combineMode = mode;
        criteria.includeIndividuals = individuals;
        criteria.includeContacts = contacts;
        LastNameSearch search(&window, criteria);
        search.Run(0);
        // Step does the search in portions and is called until it reports something other than
        // running. Finish has to follow before the rows are read.
        while (search.Step(4) == kStatusRunning) {
        }
        search.Finish(0);
        return AsSet(window.Rows());
    }

    // Decides between three forms in a fixed order: a range when there is an upper bound, an
    // ending when the text starts with a star, otherwise a prefix. Two empty texts compare zero
    // characters, which is how the empty search takes in every name.
    static bool Met(const std::string& from, const std::string& to, const std::string& value)
    {
        // The upper bound is compared only over its own length, so values that begin with it are
        // inside. With "A" to "Me", "Meyer" is cut to "Me" and accepted, while "Mi" is not.
        if (!to.empty())
            return CollateCompare(value.c_str(), from.c_str()) >= 0 &&
                   CollateCompareN(value.c_str(), to.c_str(), static_cast<int>(to.size())) <= 0;
        if (!from.empty() && from[0] == '*') {
            const std::string end = from.substr(1);
            // The size test must come first: for a value shorter than the ending the unsigned
            // subtraction would wrap and substr would throw. A star alone leaves an empty ending,
            // which matches every value.
            return value.size() >= end.size() &&
                   CollateCompare(value.substr(value.size() - end.size()).c_str(), end.c_str()) == 0;
        }
        return CollateCompareN(from.c_str(), value.c_str(), static_cast<int>(from.size())) == 0;
    }

    // Entries by their id, of the kinds asked for (companies, individuals, contacts).
    std::set<std::string> ExpectedIds(const std::string& from, const std::string& to, const bool kinds[3]) const
    {
        std::set<std::string> rows;
        for (const EntryRecord& r : records) {
            const char kind = r.RecType[0];
            // The range test protects the index: '1', '2' and '3' become 0, 1 and 2 in kinds, and
            // other record types never reach the array.
            if (kind < '1' || kind > '3' || !kinds[kind - '1']) continue;
            if (!Met(from, to, std::string(r.key.IDentification, strnlen(r.key.IDentification, 24)))) continue;
            if (CanAccessRecordOwner(r.privateFlag, r.owner, 0) != 1) continue;
            rows.insert(Row(r));
        }
        return rows;
    }

    std::set<std::string> RunIds(const std::string& text, int mode, const bool kinds[3])
    {
        EntryIdSearchCriteria criteria;
        std::strncpy(criteria.text, text.c_str(), sizeof criteria.text - 1);
        criteria.combineMode = mode;
        // The order of kinds is fixed here and in ExpectedIds: companies, individuals, contacts.
        criteria.includeCompanies = kinds[0];
        criteria.includeIndividuals = kinds[1];
        criteria.includeContacts = kinds[2];
        EntryIdSearch search(&window, criteria);
        search.Run(0);
        while (search.Step(4) == kStatusRunning) {
        }
        search.Finish(0);
        return AsSet(window.Rows());
    }

    std::string SomeId(int nth) const
    {
        std::vector<std::string> ids;
        for (const EntryRecord& r : records) ids.emplace_back(r.key.IDentification, strnlen(r.key.IDentification, 24));
        std::sort(ids.begin(), ids.end());
        // The modulo wraps a large nth round, so with 25 ids nth 40 picks index 15. The folder
        // must hold at least one record. An id appears once for each record that carries it.
        return ids[static_cast<size_t>(nth) % ids.size()];
    }

    // A person's name from the folder, so that the cases find something.
    std::string SomeName(int nth) const
    {
        std::vector<std::string> names;
        for (const EntryRecord& r : records)
            if (r.nameKind[0] == 'I') names.push_back(Name(r));
        // Sorting makes the choice independent of the order in which the file returns its records.
        std::sort(names.begin(), names.end());
        return names.empty() ? std::string("A") : names[static_cast<size_t>(nth) % names.size()];
    }

    std::vector<EntryRecord> records;
};

TEST_F(EntrySearchTest, FindsWhatAPlainFilterFinds)
{
    const std::string a = SomeName(3), b = SomeName(17);
    // min and max put the bounds in ascending byte order whichever name comes first. The upper one
    // keeps three letters, so names beginning with those letters still belong to the range.
    const std::string low = std::min(a, b).substr(0, 2), high = std::max(a, b).substr(0, 3);
    // Takes the last two characters, or the whole name when it has two or fewer: "Smith" gives
    // "*th" and "Li" gives "*Li".
    const std::string tail = "*" + a.substr(a.size() > 2 ? a.size() - 2 : 0);
    struct Case { std::string from, to; bool individuals, contacts, findsSome; };
    const Case cases[] = {
        {a.substr(0, 1), "", true, true, true},
        {a.substr(0, 2), "", true, false, false},
        {a.substr(0, 2), "", false, true, false},
        {a.substr(0, 2), "", false, false, false},
        {low, high, true, true, true},
        {"A", "M", true, true, false},
        {tail, "", true, true, true},  // a leading wildcard: read in physical order
        {"zzzz", "", true, true, false},
        {"", "", true, true, true},
    };
    for (const Case& c : cases) {
        const std::string text = c.to.empty() ? c.from : c.from + ".." + c.to;
        SCOPED_TRACE(text + (c.individuals ? " +individuals" : "") + (c.contacts ? " +contacts" : ""));
        const auto expected = Expected(c.from, c.to, c.individuals, c.contacts);
        EXPECT_EQ(Run(text.c_str(), kCombineReplace, c.individuals, c.contacts), expected);
        // Two empty sets would compare equal, so the cases marked findsSome must also prove that
        // there was something to find.
        if (c.findsSome) {
            EXPECT_FALSE(expected.empty());
        }
    }
}

// Each search leaves one step to undo: replace, add, then within. The two undo calls therefore
// give back first the joined list and then the list of the first search.
TEST_F(EntrySearchTest, CombineModesAddNarrowAndUndo)
{
    const std::string a = SomeName(2).substr(0, 1), b = SomeName(30).substr(0, 1);
    const auto first = Expected(a, "", true, true);
    const auto second = Expected(b, "", true, true);
    // The later modes work on the list this search leaves, so the test stops here if it is wrong.
    ASSERT_EQ(Run(a.c_str(), kCombineReplace), first);
    std::set<std::string> both = first;
    both.insert(second.begin(), second.end());
    EXPECT_EQ(Run(b.c_str(), kCombineAdd), both);
    // Within the list: the persons of the list whose names begin with the first
    // two letters.
    const std::string narrower = SomeName(2).substr(0, 2);
    // The expected rows are the intersection of the narrower search with the joined list, since a
    // search within may not bring in rows that were not shown.
    std::set<std::string> within;
    for (const std::string& row : Expected(narrower, "", true, true))
        if (both.count(row)) within.insert(row);
    EXPECT_EQ(Run(narrower.c_str(), kCombineWithin), within);
    EXPECT_EQ(LastCombineMode, kCombineWithin);
    UndoLastSearch(window);
    EXPECT_EQ(AsSet(window.Rows()), both);
    UndoLastSearch(window);
    EXPECT_EQ(AsSet(window.Rows()), first);
}

TEST_F(EntrySearchTest, EntryIdSearchFindsWhatAPlainFilterFinds)
{
    // Picked from the sorted ids, so a comes before b as long as the folder has more than 40
    // records; the range case needs that order.
    const std::string a = SomeId(5), b = SomeId(40);
    const bool all[3] = {true, true, true}, companies[3] = {true, false, false},
               persons[3] = {false, true, true};
    struct Case { std::string from, to; const bool* kinds; };
    const Case cases[] = {
        {a, "", all},
        {a.substr(0, a.size() - 1), "", companies},
        {a.substr(0, a.size() - 1), "", persons},
        {a, b, all},
        {"*" + a.substr(a.size() - 1), "", all},  // read in physical order
        {"", "", all},
    };
    for (const Case& c : cases) {
        const std::string text = c.to.empty() ? c.from : c.from + ".." + c.to;
        SCOPED_TRACE(text);
        const auto expected = ExpectedIds(c.from, c.to, c.kinds);
        EXPECT_EQ(RunIds(text, kCombineReplace, c.kinds), expected);
    }
    // Only the range over all kinds must find something; the cases limited to some kinds may
    // rightly be empty.
    EXPECT_FALSE(ExpectedIds(a, b, all).empty());
}

// Within the list the candidates are the rows shown, taken from the pool.
TEST_F(EntrySearchTest, EntryIdSearchWithinTheListKeepsOnlyShownRows)
{
    const bool all[3] = {true, true, true};
    const std::string name = SomeName(4).substr(0, 1);
    const auto shown = Run(name.c_str(), kCombineReplace);
    ASSERT_FALSE(shown.empty());
    // Cuts the row at the slash to get the id back: "ABC/2" gives "ABC".
    const std::string id = shown.begin()->substr(0, shown.begin()->find('/'));
    std::set<std::string> expected;
    // Leaving off the last character widens the search to neighbouring ids, so that rows not shown
    // can match and have to be kept out by the mode.
    for (const std::string& row : ExpectedIds(id.substr(0, id.size() - 1), "", all))
        if (shown.count(row)) expected.insert(row);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(RunIds(id.substr(0, id.size() - 1), kCombineWithin, all), expected);
    UndoLastSearch(window);
    EXPECT_EQ(AsSet(window.Rows()), shown);
}

}  // namespace
}  // namespace list_test
