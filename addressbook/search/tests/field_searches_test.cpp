// The field searches (address fields, company, phones, first name, position,
// owner) over a fixture folder, compared with plain filters over every record of
// the folder written here with the same collation and the same access test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "addressbook/search/field_searches.h"
#include "addressbook/search/search_text.h"
#include "addressbook/list/tests/list_folder_fixture.h"
#include "core/collation.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_context.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "platform/resources/resource_module.h"

namespace list_test {
namespace {


// Prefix, range (values that begin with the upper bound are inside) and "*end".
bool Met(const std::string& from, const std::string& to, const std::string& value)
{
    if (!to.empty())
        return CollateCompare(value.c_str(), from.c_str()) >= 0 &&
               CollateCompareN(value.c_str(), to.c_str(), static_cast<int>(to.size())) <= 0;
    // Reached only without an upper bound; in a range a leading star is compared as an ordinary
    // character.
    if (!from.empty() && from[0] == '*') {
        const std::string end = from.substr(1);
        // The size test comes first because the subtraction is unsigned and would wrap for a value
        // shorter than the ending.
        return value.size() >= end.size() && CollateCompare(value.substr(value.size() - end.size()).c_str(), end.c_str()) == 0;
    }
    return CollateCompareN(from.c_str(), value.c_str(), static_cast<int>(from.size())) == 0;
}

// Drops spaces, brackets and dashes so that numbers can be compared however they were typed: "(02)
// 555-17" gives "0255517".
std::string Digits(const std::string& phone)
{
    std::string digits;
    for (char c : phone)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}

// Prepares a folder in which JOE is the current user, some entries are private to JOE or ANN, and
// some contacts use an alternate address. A contact's listRowWord holds the number of the record
// whose address it uses: 0 for the entry itself, 60001 for the alternate. The Expected functions
// follow that link with plain loops, and the tests compare their rows with those of a real search.
class FieldSearchTest : public ListFolderTest {
 protected:
    void SetUp() override
    {
        ListFolderTest::SetUp();
        if (HasFatalFailure()) return;
        // The owner search compares with the texts of the program's own string
        // module, as it is built for the program.
        std::string error;
        const auto program = ResourceModule::Load(std::string(CRV_PROGRAM_DIR) + "/KVSTR32.res", &error);
        ASSERT_TRUE(program) << error;
        // The store is closed while its strings are rewritten and opened again afterwards, so that
        // GetText gives the new texts.
        CloseTextStore();
        WriteProgramStrings([&](ResourceModuleWriter& strings) {
            for (const int number : {kTextSharedOwner, kTextMixedOwnerRange, kTextDeletedOwner}) {
                const auto text = program->FindString(static_cast<uint32_t>(number));
                ASSERT_TRUE(text) << number;
                strings.AddString(static_cast<uint32_t>(number), std::string(*text));
            }
        });
        // An ASSERT inside the lambda leaves only the lambda, so a missing text has to be noticed
        // here.
        if (HasFatalFailure()) return;
        ASSERT_EQ(OpenTextStore(), 0);
        std::memset(savedUser, 0, sizeof savedUser);
        // The user id is global; TearDown copies these bytes back so that later tests do not run
        // as JOE.
        std::memcpy(savedUser, CurrentUserId, sizeof savedUser);
        CopyUser("JOE");
        records = ReadEntryRecords();
        // Owners and private flags to tell the access rules apart, and contacts that
        // use their entry's alternate address.
        ASSERT_EQ(OpenDataFile(kEntryFile, 0, "", 0, MainFileTable(), 0), 0);
        // Collected in a pass of its own, because a contact may be read before the alternate
        // address of its entry.
        std::set<std::string> withAlternate;
        for (const EntryRecord& r : records)
            if (r.key.Contact_Number == 60001) withAlternate.insert(Id(r));
        int n = 0;
        std::map<std::string, int> contactsSeen;
        // Each record is changed as a copy, so records keeps the old contents until the folder is
        // read again at the end.
        for (EntryRecord r : records) {
            ++n;
            bool changed = false;
            // Counts every record but leaves the alternate addresses unchanged. The 5th, 15th and
            // 25th go to JOE, the 10th and 20th to ANN, which gives the access test private
            // records of the user and of somebody else.
            if (r.RecType[0] != '4' && n % 5 == 0) {
                r.privateFlag = 1;
                CopyOwner(r, n % 10 == 0 ? "ANN" : "JOE");
                changed = true;
            }
            // The counter stands last in the condition, so it moves only for contacts whose entry
            // has an alternate address. The first, third and fifth of them switch to that address,
            // and the others keep theirs.
            if (r.RecType[0] == '3' && withAlternate.count(Id(r)) && contactsSeen[Id(r)]++ % 2 == 0) {
                // 60001 does not fit a signed 16-bit field and is stored as -5535. Code that
                // compares the field has to cast it back to uint16_t first.
                r.listRowWord = static_cast<int16_t>(60001);
                changed = true;
            }
            if (!changed) continue;
            uint32_t length = kEntryFilePartSize;
            EntryRecord old{};
            uint32_t oldLength = sizeof old;
            EntryKey key = r.key;
            // The stored record is fetched by its key right before the update. Its contents in old
            // are not used; the read only has to succeed.
            ASSERT_EQ(GetRecord(rm::kGetEqual, kEntryFile, &old, &oldLength, &key, 0, kNoLock, MainFileTable()), 0);
            ASSERT_EQ(UpdateRecord(kEntryFile, &r, &length, &key, 0, MainFileTable()), 0);
        }
        // Two more contacts of each entry with an alternate address: one uses it.
        for (const EntryRecord& parent : records) {
            // Only the entry itself, number 0, gets the new contacts; without this test its other
            // records would insert the same two keys again.
            if (!withAlternate.count(Id(parent)) || parent.key.Contact_Number != 0) continue;
            // Contact 900 uses the alternate address and 901 the entry's own, so every such entry
            // has at least one contact on each, even if the folder gave it none.
            for (uint16_t number : {900, 901}) {
                EntryRecord contact;
                InitEntryRecord(&contact);
                contact.key = MakeEntryKey(Id(parent).c_str(), number);
                contact.RecType[0] = '3';
                // A contact carries the type of its entry in the second character; the company
                // test relies on it to tell contacts of companies from those of individuals.
                contact.RecType[1] = parent.RecType[0];
                contact.nameKind[0] = 'I';
                std::memcpy(contact.Last_Name, "Alternative", 11);
                CopyOwner(contact, "MASTER");
                contact.listRowWord = static_cast<int16_t>(number == 900 ? 60001 : 0);
                uint32_t length = kEntryFilePartSize;
                char key[256] = {};
                ASSERT_EQ(InsertRecord(kEntryFile, &contact, &length, key, 0, MainFileTable()), 0);
            }
        }
        CloseDataFile(kEntryFile, MainFileTable());
        // Read again so that the expected rows are computed from what the file now holds,
        // including the new contacts.
        records = ReadEntryRecords();
    }
    void TearDown() override
    {
        std::memcpy(CurrentUserId, savedUser, sizeof savedUser);
        ListFolderTest::TearDown();
    }

    void CopyUser(const char* user)
    {
        // Cleared first so that nothing of a longer user id remains behind a shorter one. The name
        // must fit the array.
        std::memset(CurrentUserId, 0, sizeof CurrentUserId);
        std::memcpy(CurrentUserId, user, std::strlen(user));
    }
    static void CopyOwner(EntryRecord& r, const char* owner)
    {
        // Without clearing, "ANN" written over "MASTER" would leave "ANNTER".
        std::memset(r.owner, 0, sizeof r.owner);
        std::memcpy(r.owner, owner, std::strlen(owner));
    }

    static std::string Id(const EntryRecord& r) { return Text(r.key.IDentification, 24); }
    static std::string Row(const EntryRecord& r) { return Id(r) + "/" + std::to_string(r.key.Contact_Number); }
    static bool Visible(const EntryRecord& r) { return CanAccessRecordOwner(r.privateFlag, r.owner, 0) == 1; }
    static bool Included(const FieldSearchCriteria& c, const EntryRecord& r)
    {
        const char kind = r.RecType[0];
        // Alternate addresses and records of type '5' fall through to the last test and give
        // false, so they are never listed as rows.
        return kind == '1' ? c.includeCompanies : kind == '2' ? c.includeIndividuals : kind == '3' && c.includeContacts;
    }

    std::set<std::string> Run(int command, const std::string& text, int mode, int companies = 1, int individuals = 1,
                              int contacts = 0)
    {
        FieldSearchCriteria criteria;
        std::strncpy(criteria.text, text.c_str(), sizeof criteria.text - 1);
        criteria.combineMode = mode;
        criteria.includeCompanies = companies;
        criteria.includeIndividuals = individuals;
        criteria.includeContacts = contacts;
        auto search = MakeFieldSearch(&window, command, criteria);
        EXPECT_TRUE(search);
        // An unknown command would give no search object; the failure is recorded above and the
        // empty set avoids using a null pointer.
        if (!search) return {};
        search->Run(0);
        // The search works in portions; Finish comes only after Step has stopped reporting that it
        // is running.
        while (search->Step(4) == kStatusRunning) {
        }
        search->Finish(0);
        return AsSet(window.Rows());
    }

    // The entry that owns a matching address and the records that use that address.
    std::set<std::string> ExpectedAddress(size_t offset, const std::string& from, const std::string& to,
                                          const FieldSearchCriteria& c) const
    {
        // The outer loop finds records with an address of their own that matches: companies,
        // individuals and alternates. The inner loop lists the records of the same id that use it.
        // A contact with 60001 in listRowWord is listed when the city of record 60001 matches, not
        // when only the entry's city does.
        std::set<std::string> rows;
        for (const EntryRecord& owner : records) {
            const char kind = owner.RecType[0];
            if (kind == '3' || kind == '5') continue;
            // The field is read by its byte offset in the record, so the offset must be that of a
            // character array. Only the first 40 bytes are tested.
            if (!Met(from, to, Text(reinterpret_cast<const char*>(&owner) + offset, 40))) continue;
            for (const EntryRecord& r : records) {
                // Numbers above 59999 belong to alternate addresses, which lead to rows but are
                // not rows themselves.
                if (Id(r) != Id(owner) || r.key.Contact_Number > 59999) continue;
                if (r.key.Contact_Number != 0 && !c.includeContacts) continue;
                // The cast turns a stored -5535 back into 60001. The entry itself has 0 in both
                // places and so is found by its own address.
                if (static_cast<uint16_t>(r.listRowWord) != owner.key.Contact_Number) continue;
                if (Included(c, r) && Visible(r)) rows.insert(Row(r));
            }
        }
        return rows;
    }

    // Records tested on their own field.
    template <typename Test>
    std::set<std::string> ExpectedOwn(const FieldSearchCriteria& c, Test test) const
    {
        std::set<std::string> rows;
        for (const EntryRecord& r : records) {
            const char kind = r.RecType[0];
            if (kind == '4' || kind == '5' || !Included(c, r)) continue;
            // Access is not checked here, so a test that needs it must call Visible itself; the
            // search for shared records goes without.
            if (test(r)) rows.insert(Row(r));
        }
        return rows;
    }

    std::string Some(size_t offset, size_t size, int nth) const
    {
        std::vector<std::string> values;
        for (const EntryRecord& r : records) {
            std::string v = Text(reinterpret_cast<const char*>(&r) + offset, size);
            // Contacts and alternate addresses are left out, as are records the user may not see,
            // so that a search for the chosen value has a visible entry to find.
            if (!v.empty() && r.RecType[0] != '3' && r.RecType[0] != '4' && Visible(r)) values.push_back(v);
        }
        std::sort(values.begin(), values.end());
        // nth wraps round when there are fewer values, and "A" stands in when no record has the
        // field filled.
        return values.empty() ? std::string("A") : values[static_cast<size_t>(nth) % values.size()];
    }

    std::vector<EntryRecord> records;
    char savedUser[sizeof CurrentUserId];
};

TEST_F(FieldSearchTest, AddressFieldsFindTheAddressOwnerAndTheContactsUsingIt)
{
    struct Field { int command; size_t offset; };
    const Field fields[] = {
        {kCommandSearchCity, offsetof(EntryRecord, city)},
        {kCommandSearchState, offsetof(EntryRecord, state)},
        {kCommandSearchPostalCode, offsetof(EntryRecord, postalCode)},
        {kCommandSearchAddress1, offsetof(EntryRecord, address1)},
        {kCommandSearchCountry, offsetof(EntryRecord, country)},
    };
    for (const Field& f : fields) {
        const std::string a = Some(f.offset, 40, 7), b = Some(f.offset, 40, 29);
        // The bounds are put in ascending byte order, and the upper one keeps two characters, so
        // values that begin with it stay in the range.
        const std::string low = std::min(a, b).substr(0, 1), high = std::max(a, b).substr(0, 2);
        // Uses the last two characters of the value, or all of it when it is that short.
        const std::string tail = "*" + a.substr(a.size() > 2 ? a.size() - 2 : 0);
        struct Case { std::string from, to; int companies, individuals, contacts; };
        const Case cases[] = {
            {a.substr(0, 2), "", 1, 1, 0}, {a.substr(0, 2), "", 1, 1, 1}, {a.substr(0, 3), "", 0, 1, 1},
            {low, high, 1, 1, 1},          {tail, "", 1, 1, 1},           {"", "", 1, 0, 0},
            {"\x7F\x7F", "", 1, 1, 1},
        };
        for (const Case& c : cases) {
            const std::string text = c.to.empty() ? c.from : c.from + ".." + c.to;
            SCOPED_TRACE(std::to_string(f.command) + " " + text + " " + std::to_string(c.companies) +
                         std::to_string(c.individuals) + std::to_string(c.contacts));
            // Carries only the three flags to the plain filter; Run builds its own criteria from
            // the same case.
            FieldSearchCriteria criteria;
            criteria.includeCompanies = c.companies;
            criteria.includeIndividuals = c.individuals;
            criteria.includeContacts = c.contacts;
            EXPECT_EQ(Run(f.command, text, kCombineReplace, c.companies, c.individuals, c.contacts),
                      ExpectedAddress(f.offset, c.from, c.to, criteria));
        }
    }
}

TEST_F(FieldSearchTest, ContactsReachedThroughAnAlternateAddressAreListed)
{
    // Some contacts use an alternate address: the city search on that address lists them.
    int usingAlternate = 0;
    for (const EntryRecord& r : records) usingAlternate += r.RecType[0] == '3' && r.listRowWord != 0;
    // Without such contacts the loop below would pass and prove nothing about alternate addresses.
    ASSERT_GT(usingAlternate, 0);
    for (const EntryRecord& alternate : records) {
        if (alternate.RecType[0] != '4') continue;
        const std::string city = Text(alternate.city, 40);
        FieldSearchCriteria criteria;
        // Companies and individuals keep the defaults of the criteria, while Run is given 1 for
        // both; the comparison relies on those defaults being on.
        criteria.includeContacts = 1;
        const auto expected = ExpectedAddress(offsetof(EntryRecord, city), city, "", criteria);
        EXPECT_EQ(Run(kCommandSearchCity, city, kCombineReplace, 1, 1, 1), expected) << city;
    }
}

TEST_F(FieldSearchTest, APatternScanListsTheContactsOfEachMatchWhereverTheFileHoldsThem)
{
    // Two companies with an alternate address, one written after its contacts, one
    // before them: a contact uses its address, one the alternate's, one is another
    // user's private one.
    auto record = [](const std::string& id, char kind, uint16_t number, const char* city, uint16_t uses,
                     const char* owner) {
        EntryRecord r;
        InitEntryRecord(&r);
        r.key = MakeEntryKey(id.c_str(), number);
        r.RecType[0] = kind;
        // The contacts here all belong to companies, so their second type character is '1'.
        r.RecType[1] = kind == '3' ? '1' : '\0';
        r.nameKind[0] = kind == '3' ? 'I' : 'C';
        std::memcpy(r.Last_Name, id.c_str(), id.size());
        std::memcpy(r.city, city, std::strlen(city));
        r.listRowWord = static_cast<int16_t>(uses);
        CopyOwner(r, owner);
        // ANN's records are private and the current user is JOE, which is why contact 3 appears in
        // none of the expected sets.
        r.privateFlag = static_cast<int16_t>(std::strcmp(owner, "ANN") == 0);
        return r;
    };
    const std::string first = "ZZCONTACTSFIRST", after = "ZZCONTACTSAFTER";
    auto contacts = [&](const std::string& id) {
        return std::vector<EntryRecord>{record(id, '3', 1, "", 0, "MASTER"), record(id, '3', 2, "", 60001, "MASTER"),
                                        record(id, '3', 3, "", 0, "ANN")};
    };
    // The order of this vector is the order of the inserts: for the first id the contacts go in
    // before their entry, for the second the entry goes in before its contacts and the alternate
    // comes last.
    std::vector<EntryRecord> written = contacts(first);
    written.push_back(record(first, '1', 0, "Qwzton", 0, "MASTER"));
    written.push_back(record(first, '4', 60001, "Qwzville", 0, "MASTER"));
    written.push_back(record(after, '1', 0, "Qwyton", 0, "MASTER"));
    for (const EntryRecord& r : contacts(after)) written.push_back(r);
    written.push_back(record(after, '4', 60001, "Qwyville", 0, "MASTER"));
    // A city longer than the 40 characters a search tests: "ton" ends those.
    const std::string longCity = std::string(37, 'Q') + "tonvale";
    written.push_back(record("ZZLONGCITY", '1', 0, longCity.c_str(), 0, "MASTER"));
    ASSERT_EQ(OpenDataFile(kEntryFile, 0, "", 0, MainFileTable(), 0), 0);
    for (EntryRecord r : written) {
        uint32_t length = kEntryFilePartSize;
        char key[256] = {};
        ASSERT_EQ(InsertRecord(kEntryFile, &r, &length, key, 0, MainFileTable()), 0);
    }
    CloseDataFile(kEntryFile, MainFileTable());
    records = ReadEntryRecords();

    struct Case { std::string pattern; std::set<std::string> ours; };
    // Written by hand, so that a mistake shared by the search and the plain filter would still
    // show. "*ton" also finds the long city, whose first 40 characters are 37 letters and "ton";
    // "*tonvale" finds nothing, as its end lies beyond them.
    const Case cases[] = {
        {"*wzton", {first + "/0", first + "/1"}},
        {"*wzville", {first + "/2"}},
        {"*wyton", {after + "/0", after + "/1"}},
        {"*wyville", {after + "/2"}},
        {"*ton", {first + "/0", first + "/1", after + "/0", after + "/1", "ZZLONGCITY/0"}},
        {"*tonvale", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        FieldSearchCriteria criteria;
        criteria.includeContacts = 1;
        const std::set<std::string> rows = Run(kCommandSearchCity, c.pattern, kCombineReplace, 1, 1, 1);
        EXPECT_EQ(rows, ExpectedAddress(offsetof(EntryRecord, city), c.pattern, "", criteria));
        // The folder may have cities of its own with these endings, so only rows whose id begins
        // with "ZZ" are held against the handwritten sets.
        std::set<std::string> ours;
        for (const std::string& row : rows)
            if (row.rfind("ZZ", 0) == 0) ours.insert(row);
        EXPECT_EQ(ours, c.ours);
    }
}

TEST_F(FieldSearchTest, ColumnsChangedDuringTheScanLeaveTheSearchedFieldTested)
{
    // The list's columns are extracted anew while the search runs; none of them
    // shows the first address line.
    const std::string a = Some(offsetof(EntryRecord, address1), 40, 7);
    const std::string tail = "*" + a.substr(a.size() > 2 ? a.size() - 2 : 0);
    // The prefix and the ending are both tried, as the change of columns must not disturb either
    // way of matching.
    for (const std::string& text : {a.substr(0, 2), tail}) {
        SCOPED_TRACE(text);
        FieldSearchCriteria criteria;
        std::strncpy(criteria.text, text.c_str(), sizeof criteria.text - 1);
        criteria.combineMode = kCombineReplace;
        criteria.includeContacts = 1;
        // Built and driven here rather than through Run, because the change of columns has to fall
        // between the start of the search and its first step.
        auto search = MakeFieldSearch(&window, kCommandSearchAddress1, criteria);
        ASSERT_TRUE(search);
        search->Run(0);
        search->ColumnsChanged();
        while (search->Step(4) == kStatusRunning) {
        }
        search->Finish(0);
        const auto expected = ExpectedAddress(offsetof(EntryRecord, address1), text, "", criteria);
        // Guards against a pass in which both sides are empty.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(AsSet(window.Rows()), expected);
    }
}

TEST_F(FieldSearchTest, CompanySearchListsIndividualsByTheirCompanyAndCompaniesByName)
{
    const std::string name = Some(offsetof(EntryRecord, Company), 40, 11);
    struct Case { std::string text; int companies, individuals, contacts; };
    const Case cases[] = {
        {name.substr(0, 2), 1, 1, 0}, {name.substr(0, 2), 1, 1, 1}, {name.substr(0, 2), 0, 1, 0},
        {name.substr(0, 2), 1, 0, 1}, {"*" + name.substr(name.size() - 3), 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " " + std::to_string(c.companies) + std::to_string(c.individuals) + std::to_string(c.contacts));
        const bool wildcard = c.text[0] == '*';
        std::set<std::string> expected;
        for (const EntryRecord& owner : records) {
            const char kind = owner.RecType[0];
            if (kind == '3' || kind == '5') continue;
            // A company is tested by its own name, other records by their company field. With a
            // wildcard the name is used only when companies or contacts are asked for.
            const std::string tested = Text(kind == '1' && (wildcard ? (c.companies || c.contacts) : true)
                                                ? owner.Last_Name : owner.Company, 40);
            if (!Met(c.text, "", tested)) continue;
            // Without a wildcard only individuals come by their company field; and
            // companies by name only when companies or contacts are asked for.
            if (!wildcard && kind != '2' && !(kind == '1' && (c.companies || c.contacts))) continue;
            for (const EntryRecord& r : records) {
                if (Id(r) != Id(owner) || r.key.Contact_Number > 59999) continue;
                if (r.key.Contact_Number != 0 && !c.contacts) continue;
                const bool companyOrItsContact = r.RecType[0] == '1' || (r.RecType[0] == '3' && r.RecType[1] == '1');
                // A match on a company lists all its contacts, whichever address they use: a
                // contact of type "31" with 60001 in listRowWord is still listed. A contact of an
                // individual is listed only if it uses the address of the matching record.
                if (static_cast<uint16_t>(r.listRowWord) != owner.key.Contact_Number && !companyOrItsContact) continue;
                // The three flags are applied to the row, not to the record that matched, so a
                // matching company can bring in its contacts while it stays out itself.
                const bool included = r.RecType[0] == '1' ? c.companies : r.RecType[0] == '2' ? c.individuals : c.contacts;
                if (included && Visible(r)) expected.insert(Row(r));
            }
        }
        EXPECT_EQ(Run(kCommandSearchCompany, c.text, kCombineReplace, c.companies, c.individuals, c.contacts), expected);
        // Only asked of prefix cases that include companies; the others may be empty and are held
        // to equality alone.
        if (!wildcard && c.companies) EXPECT_FALSE(expected.empty());
    }
}

TEST_F(FieldSearchTest, PhonesNamesAndPositionFindWhatAPlainFilterFinds)
{
    const std::string phone = Digits(Some(offsetof(EntryRecord, phones[0].number), 22, 13));
    const std::string phone2 = Digits(Some(offsetof(EntryRecord, phones[1].number), 22, 5));
    // Taken from the digits alone, so the text holds no punctuation even when the number was typed
    // with some.
    const std::string last4 = phone.substr(phone.size() - 4);
    const std::string first = Some(offsetof(EntryRecord, First_Name), 40, 9);
    struct Case { int command; std::string text; int companies, individuals, contacts; };
    const Case cases[] = {
        {kCommandSearchPhone1, last4, 1, 1, 1},
        {kCommandSearchPhone1, phone.substr(phone.size() - 1), 1, 1, 0},
        {kCommandSearchPhone2, phone2.substr(phone2.size() - 3), 1, 1, 1},
        {kCommandSearchAnyPhone, last4, 1, 1, 1},
        {kCommandSearchPhone1, "*" + last4.substr(1), 1, 1, 1},
        {kCommandSearchFirstName, first.substr(0, 2), 1, 1, 1},
        {kCommandSearchFirstName, "*" + first.substr(first.size() - 2), 0, 1, 0},
        {kCommandSearchPosition, "Man", 1, 1, 1},
        {kCommandSearchPosition, "Sales", 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " " + c.text);
        FieldSearchCriteria criteria;
        // Searches by first name and position are expected to list no companies even when the case
        // asks for them: Run still passes c.companies, and the search has to leave them out.
        criteria.includeCompanies = c.command == kCommandSearchFirstName || c.command == kCommandSearchPosition ? 0 : c.companies;
        criteria.includeIndividuals = c.individuals;
        criteria.includeContacts = c.contacts;
        const auto expected = ExpectedOwn(criteria, [&](const EntryRecord& r) {
            if (!Visible(r)) return false;
            const bool star = c.text[0] == '*';
            // Without a star only the digits count: "555-17 34" is found by "1734". With a star
            // the number is compared as typed, so "*734" does not find it, because of the space.
            auto phoneMet = [&](const EntryPhone& p) {
                if (star) return Met(c.text, "", Text(p.number, 22));
                std::string digits = Digits(Text(p.number, 22));
                // The size test keeps the unsigned subtraction from wrapping for numbers shorter
                // than the text.
                return digits.size() >= c.text.size() && digits.substr(digits.size() - c.text.size()) == c.text;
            };
            switch (c.command) {
                case kCommandSearchPhone1: return phoneMet(r.phones[0]);
                case kCommandSearchPhone2: return phoneMet(r.phones[1]);
                case kCommandSearchAnyPhone:
                    // One matching number among all phones of the record is enough, and the record
                    // is still listed only once.
                    return std::any_of(std::begin(r.phones), std::end(r.phones), phoneMet);
                case kCommandSearchFirstName: return Met(c.text, "", Text(r.First_Name, 40));
                default: return Met(c.text, "", Text(r.Position, 40));
            }
        });
        EXPECT_EQ(Run(c.command, c.text, kCombineReplace, c.companies, c.individuals, c.contacts), expected);
        // The first-name search with a wildcard includes individuals only and may find none, so it
        // is checked for equality but not for a result.
        if (c.command != kCommandSearchFirstName || c.text[0] != '*') EXPECT_FALSE(expected.empty());
    }
}

TEST_F(FieldSearchTest, PhoneRangeComparesTheEndsOfTheNumbersAsTyped)
{
    // "*" goes before each bound, so the range looks at the numbers' ends.
    const std::string phone = Some(offsetof(EntryRecord, phones[0].number), 22, 3);
    // Taken from the number as typed, so it may contain a space or a dash.
    const std::string end = phone.substr(phone.size() - 2);
    // Both bounds are the same text, which narrows the range to numbers that end in exactly these
    // two characters.
    const auto rows = Run(kCommandSearchPhone1, end + ".." + end, kCombineReplace, 1, 1, 1);
    std::set<std::string> expected;
    for (const EntryRecord& r : records) {
        const std::string typed = Text(r.phones[0].number, 22);
        // Alternate addresses and type '5' are left out by comparing the type character. Numbers
        // under two characters are skipped before substr, where the unsigned subtraction would
        // wrap.
        if (r.RecType[0] >= '4' || !Visible(r) || typed.size() < 2) continue;
        if (typed.substr(typed.size() - 2) == end) expected.insert(Row(r));
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(rows, expected);
}

TEST_F(FieldSearchTest, OwnerSearchByUserNamesListsPrivateEntriesOfThoseUsers)
{
    struct Case { std::string text; bool sharedOnly; };
    const Case cases[] = {{"JOE", false}, {"J", false}, {"ANN..JOE", false}, {"Public", true}, {"public", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FieldSearchCriteria criteria;
        criteria.includeContacts = 1;
        const auto expected = ExpectedOwn(criteria, [&](const EntryRecord& r) {
            // For the shared label the private flag alone decides: neither the owner's name nor
            // the access test plays a part.
            if (c.sharedOnly) return r.privateFlag == 0;
            const size_t dots = c.text.find("..");
            // Without dots the position is npos, so from takes the whole text and to stays empty,
            // which makes Met a prefix test. "ANN..JOE" splits into "ANN" and "JOE".
            const std::string from = c.text.substr(0, dots), to = dots == std::string::npos ? "" : c.text.substr(dots + 2);
            // The access test still applies inside the range, so entries of a user in the range
            // are listed only if JOE may see them.
            return r.privateFlag != 0 && Met(from, to, Text(r.owner, 12)) && Visible(r);
        });
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(Run(kCommandSearchOwner, c.text, kCombineReplace, 1, 1, 1), expected);
    }
}

TEST_F(FieldSearchTest, SecondSearchWithinTheResultsAndUndo)
{
    const std::string city = Some(offsetof(EntryRecord, city), 40, 4).substr(0, 1);
    const auto byCity = Run(kCommandSearchCity, city, kCombineReplace, 1, 1, 1);
    ASSERT_FALSE(byCity.empty());
    std::set<std::string> within;
    // A row must be in the city list and also meet the second search. Types '2' and '3' mirror the
    // flags of the call below, which leaves companies out.
    for (const EntryRecord& r : records)
        if (byCity.count(Row(r)) && (r.RecType[0] == '2' || r.RecType[0] == '3') && Visible(r) &&
            Text(r.Position, 40).empty() == false && Met("Man", "", Text(r.Position, 40)))
            within.insert(Row(r));
    EXPECT_EQ(Run(kCommandSearchPosition, "Man", kCombineWithin, 0, 1, 1), within);
    EXPECT_EQ(LastCombineMode, kCombineWithin);
    // Takes back only the search within and leaves the city list, on which the adding below
    // builds.
    UndoLastSearch(window);
    EXPECT_EQ(AsSet(window.Rows()), byCity);
    // Adding: the rows of both searches.
    const std::string first = Some(offsetof(EntryRecord, First_Name), 40, 3).substr(0, 1);
    FieldSearchCriteria criteria;
    criteria.includeCompanies = 0;
    criteria.includeContacts = 1;
    // Starts from the city rows and inserts the first-name rows; a record found by both counts
    // once.
    std::set<std::string> both = byCity;
    for (const std::string& row : ExpectedOwn(criteria, [&](const EntryRecord& r) {
             return Visible(r) && Met(first, "", Text(r.First_Name, 40));
         }))
        both.insert(row);
    EXPECT_EQ(Run(kCommandSearchFirstName, first, kCombineAdd, 0, 1, 1), both);
    // Undoing an added search must keep the rows that were there before, including those both
    // searches found.
    UndoLastSearch(window);
    EXPECT_EQ(AsSet(window.Rows()), byCity);
}

TEST(PrefixStarTest, TheStarNeverWritesPastTheBuffer)
{
    struct Case { const char* text; int size; const char* expected; };
    const Case cases[] = {
        {"123", 22, "*123"},
        {"123456789012345678901", 22, "*12345678901234567890"},  // 21 characters: the last is cut
        {"", 22, "*"},
        {"12", 3, "*1"},
    };
    for (const Case& c : cases) {
        char buffer[32];
        // The filler makes every byte written beyond the allowed size visible. It goes in before
        // the text, because strcpy then overwrites only the text and its terminator.
        std::memset(buffer, 'Z', sizeof buffer);
        std::strcpy(buffer, c.text);
        // The size counts the star and the terminator: with 3, "12" becomes "*1" and its last
        // character is lost.
        PrefixStar(buffer, c.size);
        EXPECT_STREQ(buffer, c.expected) << c.text;
        // Starts at the first byte behind the allowed size. In each case that is beyond the text
        // and terminator copied in, so the filler must be intact up to the end of the buffer.
        for (int i = c.size; i < static_cast<int>(sizeof buffer) && i > static_cast<int>(std::strlen(c.text)); ++i)
            EXPECT_EQ(buffer[i], 'Z') << c.text << " at " << i;
    }
}

}  // namespace
}  // namespace list_test

namespace list_test {
namespace {

// Entries owned by groups: JOE belongs to Sales and Techs, not to Suppor; the
// group Gone was deleted.
class OwnerGroupSearchTest : public FieldSearchTest {
 protected:
    void SetUp() override
    {
        FieldSearchTest::SetUp();
        if (HasFatalFailure()) return;
        savedSecurity = SecurityOn;
        savedRights = UserRecordBuffer.user.rights[0];
        FileTable& table = MainFileTable();
        ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, table, 0), 0);
        UserFileRecord record;
        // Each pair is a group and its one member. The description, such as "The Sales", is what
        // the searches type in brackets; the key returned by AddGroupRecord is what goes into the
        // owner field.
        for (const auto& [name, member] : std::vector<std::pair<std::string, std::string>>{
                 {"Sales", "JOE"}, {"Suppor", "ANN"}, {"Techs", "JOE"}}) {
            char key[12] = {};
            ASSERT_EQ(AddGroupRecord(kUsersFile, &record, ("The " + name).c_str(), name.c_str(), key), 0);
            ASSERT_EQ(AddGroupMember(kUsersFile, &record, key, member.c_str()), 0);
            groupKeys[name] = std::string(key, strnlen(key, sizeof key));
        }
        char gone[12] = {};
        // Only the key of this group is made, no record is written, so entries owned by it refer
        // to a group that the users file does not have.
        MakeGroupKeyName("Gone", gone);
        groupKeys["Gone"] = std::string(gone, strnlen(gone, sizeof gone));
        // Loads JOE's groups while the users file is still open; the members must have been added
        // before.
        LoadGroupTable(kCurrentGroupTable, kUsersFile, "JOE");
        CloseDataFile(kUsersFile, table);
        SecurityOn = 1;

        ASSERT_EQ(OpenDataFile(kEntryFile, 0, "", 0, table, 0), 0);
        const char* const owners[] = {"Sales", "Suppor", "Techs", "Gone"};
        int n = 0;
        for (EntryRecord r : records) {
            // The count moves only for records that are not alternate addresses, and every third
            // of them is taken: those reached with n at 0, 3, 6 and 9.
            if (r.RecType[0] == '4' || n++ % 3 != 0) continue;
            r.privateFlag = 1;
            // n has already been raised, so it is 1, 4, 7 and 10 here; dividing by 3 gives 0, 1, 2
            // and 3, which hands the entries to Sales, Suppor, Techs and Gone in turn.
            const std::string& key = groupKeys[owners[(n / 3) % 4]];
            std::memset(r.owner, 0, sizeof r.owner);
            // A key that fills the field is stored without a terminator, and a longer one is cut
            // to its size.
            std::memcpy(r.owner, key.data(), std::min(key.size(), sizeof r.owner));
            uint32_t length = kEntryFilePartSize;
            EntryKey entryKey = r.key;
            EntryRecord old{};
            uint32_t oldLength = sizeof old;
            ASSERT_EQ(GetRecord(rm::kGetEqual, kEntryFile, &old, &oldLength, &entryKey, 0, kNoLock, table), 0);
            ASSERT_EQ(UpdateRecord(kEntryFile, &r, &length, &entryKey, 0, table), 0);
        }
        CloseDataFile(kEntryFile, table);
        // The base class read the records before the groups became owners, so they have to be read
        // once more.
        records = ReadEntryRecords();
    }
    void TearDown() override
    {
        ClearGroupTable(kCurrentGroupTable);
        // Security and the rights are global; they go back to the saved values before the base
        // class takes down the folder.
        SecurityOn = savedSecurity;
        UserRecordBuffer.user.rights[0] = savedRights;
        FieldSearchTest::TearDown();
    }

    std::set<std::string> OwnedBy(const std::set<std::string>& groups, bool othersRight) const
    {
        std::set<std::string> rows;
        for (const EntryRecord& r : records) {
            if (r.RecType[0] == '4' || r.RecType[0] == '5') continue;
            const std::string owner = Text(r.owner, 12);
            bool owned = false;
            // The key is compared with the owner field, not the group's name. A name that SetUp
            // did not enter makes at() throw.
            for (const std::string& g : groups) owned |= groupKeys.at(g) == owner;
            // Access is asked as for a private record, with the right passed in, so a group named
            // by a case still adds no rows if the user may not see them.
            if (owned && CanAccessRecordOwner(1, r.owner, othersRight) == 1) rows.insert(Row(r));
        }
        return rows;
    }

    // From the short group name used in the tests to the key stored in the owner field of its
    // entries.
    std::map<std::string, std::string> groupKeys;
    int savedSecurity = 0;
    int16_t savedRights = 0;
};

TEST_F(OwnerGroupSearchTest, GroupRangesListTheEntriesOfTheSelectedGroupsTheUserMaySee)
{
    struct Case { std::string text; bool othersRight; std::set<std::string> groups; };
    const Case cases[] = {
        {"[The Sales]", false, {"Sales"}},
        // Not one of JOE's groups and no right to see others: nothing.
        {"[The Suppor]", false, {}},
        {"[The Suppor]", true, {"Suppor"}},
        // Suppor lies in the range, but JOE may not see its private entries.
        {"[The Sales]..[The Techs]", false, {"Sales", "Techs"}},
        {"[The Sales]..[The Techs]", true, {"Sales", "Suppor", "Techs"}},
        // A group text that names none of the user's groups exactly finds nothing
        // without the right; with it, the groups whose names begin with it.
        {"[The T]", false, {}},
        {"[The T]", true, {"Techs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + (c.othersRight ? " +others" : ""));
        // The search takes the right from this global record, while OwnedBy gets the same value as
        // an argument; the two have to agree.
        UserRecordBuffer.user.rights[0] = c.othersRight ? kRightSeesOthersPrivate : 0;
        const auto expected = OwnedBy(c.groups, c.othersRight);
        if (!c.groups.empty()) EXPECT_FALSE(expected.empty());
        EXPECT_EQ(Run(kCommandSearchOwner, c.text, kCombineReplace, 1, 1, 1), expected);
        // The user's own groups are as before the search.
        char description[48] = {};
        // JOE is not in Suppor, so it must not be found even after a search that selected it by
        // the right to see others. Sales must still be found at 0.
        EXPECT_EQ(FindMemberGroupByDescription("The Suppor", description), -1);
        EXPECT_EQ(FindMemberGroupByDescription("The Sales", description), 0);
    }
}

// Regression: with the right to see others' records, the owner text for deleted
// groups found nothing and the public label found the deleted groups' entries.
TEST_F(OwnerGroupSearchTest, DeletedAndPublicOwnerTextsWithAndWithoutTheRight)
{
    std::set<std::string> isPublic;
    // Shared records are taken by their flag alone, without the access test, because the label is
    // expected to find them with and without the right.
    for (const EntryRecord& r : records)
        if (r.RecType[0] != '4' && r.RecType[0] != '5' && r.privateFlag == 0) isPublic.insert(Row(r));
    // Both texts come from the string module that the base SetUp filled, so the test types what
    // the program itself would show.
    const std::string deleted = GetText(kTextDeletedOwner);
    const std::string shared = GetText(kTextSharedOwner);
    struct Case { std::string text; bool othersRight; std::set<std::string> expected; };
    const Case cases[] = {
        {deleted, true, OwnedBy({"Gone"}, true)},
        // Without the right the text is a user name, and no user is called that.
        {deleted, false, {}},
        {shared, true, isPublic},
        {shared, false, isPublic},
    };
    // Two of the sets compared below must hold rows, or finding nothing would pass for a right
    // answer.
    EXPECT_FALSE(OwnedBy({"Gone"}, true).empty());
    EXPECT_FALSE(isPublic.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + (c.othersRight ? " +others" : ""));
        UserRecordBuffer.user.rights[0] = c.othersRight ? kRightSeesOthersPrivate : 0;
        EXPECT_EQ(Run(kCommandSearchOwner, c.text, kCombineReplace, 1, 1, 1), c.expected);
    }
}

TEST_F(OwnerGroupSearchTest, RangeFromAGroupToAUserIsRefusedAndLeavesTheList)
{
    const auto before = Run(kCommandSearchOwner, "[The Sales]", kCombineReplace, 1, 1, 1);
    // The list has to hold rows, since an empty one could not show whether the refused searches
    // left it alone.
    ASSERT_FALSE(before.empty());
    // The mode is replace, so an accepted search would have put its own rows in place of these.
    // Getting the same rows back shows that the mixed range was refused, in this order and in the
    // reverse one below.
    EXPECT_EQ(Run(kCommandSearchOwner, "[The Sales]..JOE", kCombineReplace, 1, 1, 1), before);
    EXPECT_EQ(Run(kCommandSearchOwner, "ANN..[The Techs]", kCombineReplace, 1, 1, 1), before);
}

}  // namespace
}  // namespace list_test
