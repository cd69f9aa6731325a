// The all-fields search over a fixture folder, compared with a plain filter over
// every entry and value of the folder written here: the same text test and
// collation, the same access test, and the address and company a contact takes
// from its entry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "addressbook/search/all_fields_search.h"
#include "addressbook/search/search_text.h"
#include "addressbook/list/tests/list_folder_fixture.h"
#include "core/collation.h"
#include "data/field_values.h"
#include "data/record_calls.h"
#include "data/record_context.h"
#include "data/user_file_record.h"
#include "folders/access.h"

namespace list_test {
namespace {

// Reads the value file from first to last record through a context of its own. A file that does
// not open gives an empty vector, not a failure, and the plain filter then treats each field as
// having no value.
std::vector<FieldValueRecord> ReadValueRecords()
{
    std::vector<FieldValueRecord> values;
    RecordContext context;
    if (OpenDataFile(kFieldValueFile, 0, "", 0, context.Table(), 0) != 0) return values;
    FieldValueRecord value{};
    uint32_t length = sizeof value;
    for (int s = StepFirstRecord(kFieldValueFile, &value, &length, context.Table()); s == 0;
         s = StepNextRecord(kFieldValueFile, &value, &length, context.Table())) {
        values.push_back(value);
        // The step call gets the length by address, so it is set back to the full record size
        // before each further read.
        length = sizeof value;
    }
    CloseDataFile(kFieldValueFile, context.Table());
    return values;
}

// One search and the strategy it should choose. A nonzero matchAll joins the criteria with "and",
// zero with "or".
struct Case {
    const char* name;
    int matchAll;
    std::vector<SearchCriterion> criteria;
    int strategy;
    int32_t includeContacts = 1;
};

// Keeps copies of the entry and value records, read once in SetUp, as the data for the plain
// filter. A test that writes to the files must read them again before it calls Expected.
class AllFieldsSearchTest : public ListFolderTest {
 protected:
    void SetUp() override
    {
        ListFolderTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function only, so it has to be
        // checked here before the global user state is changed.
        if (HasFatalFailure()) return;
        std::memcpy(savedUser, CurrentUserId, sizeof savedUser);
        savedRights = UserRecordBuffer.user.rights[0];
        UserRecordBuffer.user.rights[0] = 0;
        // Clearing the whole buffer first leaves nothing of a longer user id behind the three
        // letters.
        std::memset(CurrentUserId, 0, sizeof CurrentUserId);
        std::memcpy(CurrentUserId, "JOE", 3);
        // Private entries of two users, so that the access test hides some.
        MakeEntriesPrivate([](int n) { return n % 4 != 0 ? nullptr : n % 8 == 0 ? "ANN" : "JOE"; });
        if (HasFatalFailure()) return;
        // Read after the entries were made private, so that the copies carry the flags and owners
        // that Expected passes to the access test.
        records = ReadEntryRecords();
        values = ReadValueRecords();
        for (const EntryRecord& r : records) byKey[Row(r)] = r;
    }
    void TearDown() override
    {
        std::memcpy(CurrentUserId, savedUser, sizeof savedUser);
        UserRecordBuffer.user.rights[0] = savedRights;
        ListFolderTest::TearDown();
    }

    // Builds the text form in which rows are compared with the window's: identification, slash,
    // contact number. Number 0 is the entry itself, which is why Meets finds a contact's entry
    // under "/0".
    static std::string Row(const EntryRecord& r)
    {
        return Text(r.key.IDentification, 24) + "/" + std::to_string(r.key.Contact_Number);
    }

    // The field type sits in the high byte of fieldType, and Meets shifts it down by 8 to choose
    // its comparison. Members not set here stay zero.
    SearchCriterion TableValue(int value, int negate = 0) const
    {
        SearchCriterion c{};
        c.kind = kCriterionFieldValue;
        c.fieldNumber = static_cast<int16_t>(counts.tableField);
        c.tableValue = static_cast<int16_t>(value);
        c.fieldType = kFieldTypeTable << 8;
        c.negate = negate;
        return c;
    }
    SearchCriterion TextValue(const char* from, const char* to = "") const
    {
        SearchCriterion c{};
        c.kind = kCriterionFieldValue;
        c.fieldNumber = static_cast<int16_t>(counts.textField);
        c.fieldType = static_cast<int16_t>(kFieldTypeText << 8 | 40);
        std::strcpy(c.fromText, from);
        std::strcpy(c.toText, to);
        return c;
    }
    // Both dates belong to the range: Meets accepts a value equal to either end.
    SearchCriterion DateValue(CalendarDate from, CalendarDate to) const
    {
        SearchCriterion c{};
        c.kind = kCriterionFieldValue;
        c.fieldNumber = static_cast<int16_t>(counts.dateField);
        c.fieldType = kFieldTypeDate << 8;
        c.fromDate = from;
        c.toDate = to;
        return c;
    }
    static SearchCriterion EntryField(int field, const char* from, const char* to = "", int negate = 0)
    {
        SearchCriterion c{};
        c.kind = kCriterionEntryField;
        c.fieldNumber = static_cast<int16_t>(field);
        c.fieldType = kFieldTypeText << 8;
        c.negate = negate;
        std::strcpy(c.fromText, from);
        std::strcpy(c.toText, to);
        return c;
    }

    // The plain answer: whether the entry meets one criterion.
    bool Meets(const EntryRecord& r, const SearchCriterion& c) const
    {
        // Field values and entry fields take separate paths. The first looks through the value
        // records, the second reads the entry itself, after a contact has been given what it takes
        // from its entry.
        bool met = false;
        if (c.kind == kCriterionFieldValue) {
            // Keeps "no value stored" apart from "a value that does not match", since the two can
            // give different answers at the end.
            bool found = false;
            for (const FieldValueRecord& v : values) {
                if (Text(v.entry.IDentification, 24) != Text(r.key.IDentification, 24) ||
                    v.entry.Contact_Number != r.key.Contact_Number || v.fieldNumber != static_cast<uint16_t>(c.fieldNumber))
                    continue;
                switch (c.fieldType >> 8) {
                case kFieldTypeTable:
                    // This continue leaves the switch and goes on to the next value record. An
                    // entry holding values 2 and 5 meets a criterion for 2, and its record for 5
                    // changes nothing.
                    if (v.subNumber != static_cast<uint16_t>(c.tableValue)) continue;
                    found = true;
                    met = true;
                    break;
                case kFieldTypeText:
                    found = true;
                    met = MatchSearchText(c.fromText, c.toText, Text(v.textValue, 120).c_str()) == 0;
                    break;
                case kFieldTypeDate:
                    found = true;
                    met = CompareDates(c.fromDate, v.dateMemory) <= 0 && CompareDates(v.dateMemory, c.toDate) <= 0;
                    break;
                default: break;
                }
            }
            // An entry without the value meets only a negated criterion. For "not 3", an entry
            // holding just 4 has found still false and passes, while an entry holding 3 has found
            // and met true and fails.
            return found ? (c.negate ? !met : met) : c.negate != 0;
        }
        // A contact has its entry's address and, in a company, the company's name.
        EntryRecord effective = r;
        if (r.key.Contact_Number != 0) {
            const auto parent = byKey.find(Text(r.key.IDentification, 24) + "/0");
            if (parent != byKey.end()) {
                // The 720 bytes start at address1, and city, read below, has to lie within them
                // for a contact to be tested on its entry's city. The copy goes into effective, so
                // the stored record stays as read.
                std::memcpy(effective.address1, parent->second.address1, 720);
                // Only a contact whose second type character is '1' takes the name. A contact
                // whose entry is not in byKey keeps its own fields.
                if (r.RecType[1] == '1') {
                    std::memset(effective.displayName, 0, sizeof effective.displayName);
                    std::memcpy(effective.displayName, parent->second.Last_Name, 80);
                }
            }
        }
        const bool person = r.RecType[0] == '2' || r.RecType[0] == '3';
        std::string value;
        switch (c.fieldNumber) {
        case kFieldCity: value = Text(effective.city, 80); break;
        case kFieldFirstName:
            // Returns before negation is applied, so a company never meets a first or last name
            // criterion, not even "last name is not S".
            if (!person) return false;
            value = Text(effective.First_Name, 80);
            break;
        case kFieldLastName:
            if (!person) return false;
            value = Text(effective.Last_Name, 80);
            break;
        case kFieldCompany:
            // The name has three sources: a company keeps it in Last_Name, a record with second
            // type character '1' has it in displayName, where it was copied above for a contact,
            // and the others use their own Company field.
            value = r.RecType[0] == '1'   ? Text(effective.Last_Name, 80)
                    : r.RecType[1] == '1' ? Text(effective.displayName, 325)
                                          : Text(effective.Company, 80);
            break;
        case kFieldOwner:
            // The owner counts only on a private entry. An entry that is not private therefore
            // fails "owner is JOE" and passes its negation, whatever its owner field holds.
            met = r.privateFlag != 0 && MatchSearchText(c.fromText, c.toText, Text(r.owner, 12).c_str()) == 0;
            return c.negate ? !met : met;
        // A field without a branch here fails the test, so a new case cannot pass on a missing
        // comparison.
        default: ADD_FAILURE() << c.fieldNumber; return false;
        }
        met = MatchSearchText(c.fromText, c.toText, value.c_str()) == 0;
        return c.negate ? !met : met;
    }

    // Applies the kind, access and criteria tests to each entry. When among is given, only rows in
    // that set can stay, which models a search within the list.
    std::set<std::string> Expected(const Case& c, const std::set<std::string>* among = nullptr) const
    {
        std::set<std::string> rows;
        for (const EntryRecord& r : records) {
            const char kind = r.RecType[0];
            if (kind != '1' && kind != '2' && (kind != '3' || !c.includeContacts)) continue;
            if (CanAccessRecordOwner(r.privateFlag, r.owner, 0) != 1) continue;
            if (among && !among->count(Row(r))) continue;
            const auto meets = [&](const SearchCriterion& x) { return Meets(r, x); };
            // With no criteria, all_of is true and any_of is false, so an empty list with matchAll
            // set would select each accessible row here. The test of the empty list compares with
            // the earlier rows instead.
            if (c.matchAll ? std::all_of(c.criteria.begin(), c.criteria.end(), meets)
                           : std::any_of(c.criteria.begin(), c.criteria.end(), meets))
                rows.insert(Row(r));
        }
        return rows;
    }

    // Runs the search to its end; the strategy it chose.
    int Run(const Case& c, int mode)
    {
        AllFieldsSearchCriteria criteria;
        criteria.matchAll = c.matchAll;
        criteria.combineMode = mode;
        criteria.includeContacts = c.includeContacts;
        int sequence = 0;
        // The criterion is taken by value because its sequence number is set here, counting from
        // 0, while the case stays const.
        for (SearchCriterion x : c.criteria) {
            x.sequence = sequence++;
            EXPECT_NE(AppendSearchCriterion(criteria.criteria, "", x), nullptr);
        }
        AllFieldsSearch search(&window, kCommandSearchAllFields, criteria);
        // Constructing the search empties the caller's list, so the criteria cannot be used for a
        // second run; each call builds them anew.
        EXPECT_EQ(criteria.criteria.count, 0);
        search.Run(0);
        while (search.Step(4) == kStatusRunning) {
        }
        search.Finish(0);
        return search.strategy;
    }

    std::vector<EntryRecord> records;
    std::vector<FieldValueRecord> values;
    std::map<std::string, EntryRecord> byKey;
    char savedUser[sizeof CurrentUserId] = {};
    int16_t savedRights = 0;
};


// Runs each case on emptied lists and compares both the rows and the chosen strategy with the
// table.
TEST_F(AllFieldsSearchTest, FindsWhatThePlainFilterFindsByEveryStrategy)
{
    // The five region values are numbered from 2 in the order the fixture made them.
    const CalendarDate early{2016, 1, 1}, late{2021, 12, 31};
    // The expected strategies follow the order of the criteria. With matchAll, a leading negated
    // table value is passed over for a later plain one, giving 0, but a leading entry field or
    // "*7" pattern gives 2 even when a table value follows. Without matchAll, field values alone
    // give 1, and an entry field among them gives 2.
    const std::vector<Case> cases = {
        {"a table value and a text range", 1, {TableValue(2), TextValue("A1", "A3")}, 0},
        {"a table value, then a negated one", 1, {TableValue(3, 1), TableValue(4)}, 0},
        {"a text prefix and the city of the entry a contact belongs to", 1,
         {TextValue("A1", "A3"), EntryField(kFieldCity, "B", "M")}, 0},
        {"a date range and a company name", 1, {DateValue(early, late), EntryField(kFieldCompany, "*Ltd")}, 0},
        {"any of two table values", 0, {TableValue(2), TableValue(5)}, 1},
        {"any of a table value or a date range", 0, {TableValue(6), DateValue(early, late)}, 1},
        {"any of a value or a first name: every entry is read", 0, {TableValue(2), EntryField(kFieldFirstName, "J")}, 2},
        {"only negated criteria", 1, {TableValue(2, 1), TableValue(4, 1)}, 2},
        {"a text pattern first: no key orders it", 1, {TextValue("*7"), TableValue(3)}, 2},
        {"an entry field first", 1, {EntryField(kFieldLastName, "A", "M"), TableValue(2)}, 2},
        {"a city first: a contact has its entry's city", 1, {EntryField(kFieldCity, "B", "M"), TableValue(3)}, 2},
        {"any of a city or a region", 0, {EntryField(kFieldCity, "B", "D"), TableValue(4)}, 2},
        {"a negated last name alone", 1, {EntryField(kFieldLastName, "S", "", 1)}, 2},
        {"without contacts", 1, {TableValue(2)}, 0, 0},
        {"a user as owner: that user's private entries", 1, {EntryField(kFieldOwner, "JOE")}, 2},
        {"not owned by that user", 1, {TableValue(2), EntryField(kFieldOwner, "JOE", "", 1)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeSavedItemList(&window.list);
        FreeSavedItemList(&CurrentListState->items);
        const int strategy = Run(c, kCombineReplace);
        const std::set<std::string> expected = Expected(c);
        EXPECT_EQ(AsSet(window.Rows()), expected);
        // The set comparison cannot see a row listed twice, so the number of rows is compared as
        // well.
        EXPECT_EQ(window.Rows().size(), expected.size()) << "an entry listed twice";
        EXPECT_EQ(strategy, c.strategy);
        EXPECT_FALSE(expected.empty()) << "a case that finds nothing";
    }
    EXPECT_EQ(LastMatchAll, 1);
}

// A scan tests a contact on the company or individual it just read when that is
// the contact's own: a contact written later, after other entries, is still
// tested on its own entry's city and company name.
TEST_F(AllFieldsSearchTest, AContactAfterOtherEntriesIsTestedOnItsOwnEntry)
{
    // Finds the last company or individual in file order, the one a scan has read most recently
    // when it comes to a contact added at the end.
    const EntryRecord* last = nullptr;
    for (const EntryRecord& r : records)
        if (r.RecType[0] == '1' || r.RecType[0] == '2') last = &r;
    ASSERT_NE(last, nullptr);
    const EntryRecord* company = nullptr;
    // The company must differ from that last entry in city and name, or a test on the wrong entry
    // would give the same answer. It must not be private, because the contact copies its flag and
    // would otherwise be subject to the owner test.
    for (const EntryRecord& r : records)
        if (r.RecType[0] == '1' && !r.privateFlag && Text(r.city, 80) != Text(last->city, 80) &&
            Text(r.Last_Name, 80) != Text(last->Last_Name, 80)) {
            company = &r;
            break;
        }
    ASSERT_NE(company, nullptr);
    // Copying the company gives the contact the same identification, which ties it to that entry.
    EntryRecord contact = *company;
    contact.key.Contact_Number = 77;
    contact.RecType[0] = '3';
    contact.RecType[1] = '1';
    contact.listRowWord = 0;
    // The contact's own address and company are made useless for the match, so only values taken
    // from its entry can find it.
    std::memset(contact.address1, 0, 720);
    std::strcpy(contact.city, "Nowhere");
    std::memset(contact.Company, 0, sizeof contact.Company);
    ASSERT_EQ(OpenDataFile(kEntryFile, 0, "", 0, MainFileTable(), 0), 0);
    uint32_t length = kEntryFilePartSize;
    EntryKey key = contact.key;
    ASSERT_EQ(InsertRecord(kEntryFile, &contact, &length, &key, 0, MainFileTable()), 0);
    CloseDataFile(kEntryFile, MainFileTable());
    // Copied out now because company points into records, and the assignment below makes that
    // pointer invalid.
    const std::string companyName = Text(company->Last_Name, 80), city = Text(company->city, 80);
    records = ReadEntryRecords();
    ASSERT_EQ(Row(records.back()), Row(contact)) << "the contact is the file's last record";
    for (const EntryRecord& r : records) byKey[Row(r)] = r;

    const std::vector<Case> cases = {
        {"its entry's city", 1, {EntryField(kFieldCity, city.c_str(), city.c_str())}, 2},
        {"its company's name", 1, {EntryField(kFieldCompany, companyName.c_str(), companyName.c_str())}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeSavedItemList(&window.list);
        FreeSavedItemList(&CurrentListState->items);
        EXPECT_EQ(Run(c, kCombineReplace), c.strategy);
        const std::set<std::string> expected = Expected(c);
        // Checks the plain filter too: without this, both sides could miss the contact and still
        // agree.
        EXPECT_TRUE(expected.count(Row(contact)));
        EXPECT_EQ(AsSet(window.Rows()), expected);
    }
}

TEST_F(AllFieldsSearchTest, SearchWithinTheListKeepsOnlyListedEntries)
{
    const Case first{"city", 1, {EntryField(kFieldCity, "A", "L")}, 2};
    Run(first, kCombineReplace);
    const std::set<std::string> listed = AsSet(window.Rows());
    ASSERT_FALSE(listed.empty());
    // The list is not emptied between the two runs, since the second search works on the rows the
    // first one left.
    const Case within{"a region within", 1, {TableValue(3)}, 0};
    Run(within, kCombineWithin);
    EXPECT_EQ(AsSet(window.Rows()), Expected(within, &listed));
}

TEST_F(AllFieldsSearchTest, EmptyCriteriaListFindsNothingAndLeavesTheList)
{
    Run({"city", 1, {EntryField(kFieldCity, "")}, 2}, kCombineReplace);
    const std::vector<std::string> before = window.Rows();
    ASSERT_FALSE(before.empty());
    Run({"nothing", 1, {}, 2}, kCombineReplace);
    // Compares vectors, not sets, so the order of the rows must be unchanged too, even though the
    // mode is replace.
    EXPECT_EQ(window.Rows(), before);
}

}  // namespace
}  // namespace list_test
