// The field-value search: criteria on the opportunity's own user-defined field
// values, and its saved searches with their scope, match mode and status boxes.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "addressbook/search/all_fields_search.h"
#include "addressbook/search/saved_searches.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "opportunities/records/opportunity_field_search.h"
#include "opportunities/records/opportunity_search.h"
#include "opportunities/records/opportunity_search_screens.h"
#include "opportunities/records/tests/opportunity_fixture.h"

namespace opportunity_test {
namespace {

// Tests the search of opportunities by user-defined field values, once through the matching
// function and once through the search screen. The fixture stores two opportunities with values in
// a text field and an amount field, plus a value for a client entry that must not be found, and
// loads the list that the searches narrow. Text and Amount build criteria, and SaveSearch stores
// them together with a header of scope, match mode and status boxes. The screen test loads such a
// search, changes it, saves it under another name and reads the file back.
constexpr int kFieldValuesCommand = 10286;

class FieldSearchTest : public OpportunityTest {
protected:
    void SetUp() override
    {
        OpportunityTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is checked here
        // before records are added to files that may not be open.
        if (HasFatalFailure()) return;
        // The value format carries the type in the high byte and a detail of the type in the low
        // byte: 40 for the text field, 2 for the amount.
        region = AddField("Region", kFieldTypeText << 8 | 40);
        size = AddField("Size", kFieldTypeAmount << 8 | 2);
        AddOpportunity({"A-FLEET"});
        AddOpportunity({"B-OTHER"});
        AddText("A-FLEET", region, "North");
        // B-OTHER gets no size at all, which the case of a negated amount relies on.
        AddAmount("A-FLEET", size, 500);
        AddText("B-OTHER", region, "South");
        // The client entry's own value is not the opportunity's.
        AddText("ACME", region, "East");
        // Loaded last, so that both opportunities are in the list when a test starts.
        LoadOpportunityList(list, kMaskAll, false);
    }
    void TearDown() override
    {
        // Takes away the screen a test may have installed, so it does not carry over to the next
        // test.
        SetOpportunitySearchScreen({});
        OpportunityTest::TearDown();
    }
    // Creates a definition that applies to opportunities and returns its number, which is read
    // from the record after the insert has run.
    static uint16_t AddField(const char* name, uint16_t format)
    {
        DefinitionRecord definition;
        InitDefinitionRecord(&definition);
        CopyTextField(definition.name, sizeof definition.name, name);
        definition.valueFormat = format;
        definition.appliesTo = kOpportunityFields;
        definition.word20 = 1;
        EXPECT_EQ(InsertNewFieldDefinition(&definition), 0);
        return definition.fieldNumber;
    }
    // Completes a value prepared by AddText or AddAmount with its owner and field, then inserts
    // it. The owner is the id with entry number 0.
    void AddValue(FieldValueRecord& value, const char* id, uint16_t field)
    {
        value.entry = MakeEntryKey(id, 0);
        value.fieldNumber = field;
        char key[256] = {};
        uint32_t length = kFieldValueRecordSize;
        ASSERT_EQ(InsertRecord(kFieldValueFile, &value, &length, key, 0, Main()), 0);
    }
    void AddText(const char* id, uint16_t field, const char* text)
    {
        FieldValueRecord value;
        // The kind has to be set before the value: text goes into textValue, an amount into
        // numberValue.
        InitFieldValueRecord(kTextFieldValue, &value);
        CopyTextField(value.textValue, sizeof value.textValue, text);
        AddValue(value, id, field);
    }
    void AddAmount(const char* id, uint16_t field, double amount)
    {
        FieldValueRecord value;
        InitFieldValueRecord(kNumberFieldValue, &value);
        value.numberValue = amount;
        AddValue(value, id, field);
    }
    // A criterion on Region. Its fieldType repeats the format the definition was made with, so the
    // two must be changed together.
    SearchCriterion Text(const char* text, bool negate = false) const
    {
        SearchCriterion c{};
        c.kind = kCriterionFieldValue;
        c.fieldNumber = static_cast<int16_t>(region);
        c.fieldType = kFieldTypeText << 8 | 40;
        c.negate = negate;
        std::strcpy(c.fromText, text);
        return c;
    }
    // A criterion on Size with a range: the stored 500 lies within 400 to 600 but not within 1 to
    // 100.
    SearchCriterion Amount(double from, double to, bool negate = false) const
    {
        SearchCriterion c{};
        c.kind = kCriterionFieldValue;
        c.fieldNumber = static_cast<int16_t>(size);
        c.fieldType = kFieldTypeAmount << 8 | 2;
        c.negate = negate;
        c.fromAmount = from;
        c.toAmount = to;
        return c;
    }
    // Sorted, so that the comparisons do not depend on the order in which the search leaves the
    // rows.
    std::vector<std::string> SortedRows()
    {
        std::vector<std::string> rows = Rows();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Stores a saved opportunity search of the criteria with the header block.
    int SaveSearch(const char* name, const std::vector<SearchCriterion>& criteria, const FieldSearchHeader& header)
    {
        AllFieldsSearchCriteria stored;
        // Each criterion is labelled "Region" whatever its field; the screen shows that label in
        // its row, as in "Region = North".
        for (const SearchCriterion& c : criteria) AppendSearchCriterion(stored.criteria, "Region", c);
        SavedSearchHeaderBlock block;
        block.size = kFieldSearchHeaderSize;
        // The header travels through this callback, which encodes it into the bytes that
        // SaveCriteria supplies. It refers to the caller's header, so it may only be used during
        // this call.
        block.save = [&](uint8_t* bytes) { EncodeFieldSearchHeader(header, bytes); };
        const int number = CreateSavedSearch(kOpportunitySearchKind, name, 0, 0);
        EXPECT_NE(number, 0);
        EXPECT_EQ(SaveCriteria(kOpportunitySearchKind, number, stored, &block), 1);
        // The appended criteria have to be released by hand once they are written.
        FreeSearchCriteria(stored.criteria);
        return number;
    }

    uint16_t region = 0, size = 0;
};

// Runs the search with a match function for each case and compares the rows left in the list.
TEST_F(FieldSearchTest, TheOpportunitysOwnValuesMeetTheCriteriaAllOrAny)
{
    struct Case {
        const char* name;
        std::vector<SearchCriterion> criteria;
        bool matchAll;
        std::vector<std::string> found;
    };
    // In the negated amount case A-FLEET drops out because its 500 is within 400 to 600, while
    // B-OTHER has no size and so meets the negation. With any of two, B-OTHER matches by "South"
    // and A-FLEET by 500.
    const std::vector<Case> cases = {
        {"a text value", {Text("North")}, true, {"A-FLEET"}},
        {"the client entry's value is not the opportunity's", {Text("East")}, true, {}},
        {"negated", {Text("North", true)}, true, {"B-OTHER"}},
        {"no value meets only the negated criterion", {Amount(400, 600, true)}, true, {"B-OTHER"}},
        {"any of two", {Text("South"), Amount(400, 600)}, false, {"A-FLEET", "B-OTHER"}},
        {"all of two", {Text("North"), Amount(1, 100)}, true, {}},
        {"all of two met", {Text("North"), Amount(400, 600)}, true, {"A-FLEET"}},
    };
    for (const Case& c : cases) {
        OpportunitySearchCriteria criteria;
        criteria.kind = kSearchFieldValues;
        criteria.statusBits = 0x3D;
        // The match function shares ownership of a copy of the criteria, so they live as long as
        // the function does.
        auto list_ = std::make_shared<std::vector<SearchCriterion>>(c.criteria);
        const bool matchAll = c.matchAll;
        criteria.fieldValuesMatch = [list_, matchAll](const char* id, uint16_t number) {
            // The id and number come from the search; the criteria and match mode are those of the
            // case.
            return IsEntryMatchingCriteria(MainFileTable(), id, number, *list_, matchAll);
        };
        RunOpportunitySearchWith(list, criteria);
        EXPECT_EQ(SortedRows(), c.found) << c.name;
    }
}

// Goes through the screen twice: first to load, change, save and run a search, then to see what it
// remembers.
TEST_F(FieldSearchTest, ASavedSearchReloadsWithItsScopeMatchModeAndStatusBoxesAndTheScreenSavesThem)
{
    InstallOpportunitySearchScreens();
    ASSERT_TRUE(HasOpportunitySearchScreen(kFieldValuesCommand));
    FieldSearchHeader header;
    header.scope = kScopeAddToList;
    header.matchAny = 0;
    // Only the second and third boxes are on, which the screen must show as the bits for working
    // and won.
    header.statusBoxes = {0, 1, 1, 0, 0};
    // Must be the only saved opportunity search at this point, as the chooser is expected to list
    // exactly one.
    SaveSearch("Northern", {Text("North")}, header);

    std::string row;
    bool addChecked = false, allChecked = false;
    int bitsShown = 0;
    {
        // The steps nest: the first is still running when its Load click opens the chooser and its
        // Save click opens the name prompt, which the second and third steps answer.
        ScreenDriver driver({
            [&](HWND s) {
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(s, kEditValueButton))) << "no row yet";
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(s, kSaveSearchField)));
                ScreenDriver::Click(s, kLoadSearchField);
                char text[256] = {};
                SendDlgItemMessage(s, kFieldCriteriaList, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
                row = text;
                addChecked = IsDlgButtonChecked(s, kFirstFieldSearchScope + kScopeAddToList);
                allChecked = IsDlgButtonChecked(s, kMatchAllButton);
                bitsShown = SearchStatusBoxes(s, kFirstFieldSearchStatusBox);
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(s, kSaveSearchField)));
                // Changed and saved under a name of its own.
                CheckDlgButton(s, kMatchAllButton, 0);
                CheckDlgButton(s, kMatchAnyButton, 1);
                CheckDlgButton(s, kFirstFieldSearchScope + kScopeAddToList, 0);
                CheckDlgButton(s, kFirstFieldSearchScope + kScopeWithinList, 1);
                CheckDlgButton(s, kFirstFieldSearchStatusBox, 1);
                ScreenDriver::Click(s, kSaveSearchField);
                ScreenDriver::Click(s, IDOK);
            },
            [&](HWND chooser) {
                ASSERT_EQ(SendDlgItemMessage(chooser, 102, LB_GETCOUNT), 1);
                ScreenDriver::Click(chooser, IDOK);
            },
            [&](HWND name) {
                SetDlgItemText(name, 103, "Any region");
                ScreenDriver::Click(name, IDOK);
            },
        });
        RunOpportunitySearch(list, kFieldValuesCommand);
        // Three steps handled proves that both the chooser and the name prompt were opened.
        EXPECT_EQ(driver.Handled(), 3);
    }
    EXPECT_EQ(row, "Region = North");
    EXPECT_TRUE(addChecked);
    EXPECT_TRUE(allChecked);
    EXPECT_EQ(bitsShown, kSearchStatusWorking | kSearchStatusWon);
    // Within the list, "North" keeps A-FLEET and drops B-OTHER.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A-FLEET"})) << "searched within the list";

    // The screen's own save holds what it showed.
    const int saved = FindSavedSearchByName(kOpportunitySearchKind, "Any region");
    ASSERT_NE(saved, 0);
    FieldSearchHeader read;
    SavedSearchHeaderBlock block;
    block.size = kFieldSearchHeaderSize;
    // The counterpart of the save callback: it decodes the header bytes that LoadCriteria hands
    // over.
    block.load = [&](const uint8_t* bytes) { read = DecodeFieldSearchHeader(bytes); };
    AllFieldsSearchCriteria loaded;
    ASSERT_EQ(LoadCriteria(kOpportunitySearchKind, saved, loaded, nullptr, &block), 1);
    EXPECT_EQ(loaded.criteria.count, 1);
    FreeSearchCriteria(loaded.criteria);
    EXPECT_EQ(read.scope, kScopeWithinList);
    EXPECT_EQ(read.matchAny, 1);
    // The first box was checked on the screen, and the second and third came from the loaded
    // search.
    EXPECT_EQ(read.statusBoxes, (std::array<int32_t, 5>{1, 1, 1, 0, 0}));
    EXPECT_TRUE(ListSavedSearches(kAddressBookSearchKind).empty()) << "kept apart from the Address Book's";

    // The next search starts with the scope and the match mode chosen last.
    bool within = false, any = false;
    {
        // A new driver is needed for the second run; the block above ended the first. This step
        // only reads the buttons and changes nothing.
        ScreenDriver driver({[&](HWND s) {
            within = IsDlgButtonChecked(s, kFirstFieldSearchScope + kScopeWithinList);
            any = IsDlgButtonChecked(s, kMatchAnyButton);
        }});
        RunOpportunitySearch(list, kFieldValuesCommand);
    }
    EXPECT_TRUE(within);
    EXPECT_TRUE(any);
}

}  // namespace
}  // namespace opportunity_test
