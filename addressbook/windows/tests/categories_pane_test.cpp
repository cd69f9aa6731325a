// The Categories pane: its rows, their order and grouping, the view filter, and
// the loader that follows the current Address Book entry.

#include "categories_fixture.h"

#include "core/date_time.h"
#include "data/record_calls.h"

#include <algorithm>
#include <cstring>

namespace categories_test {
namespace {

// Expected dates are made with the program's own formatter, so the tests do not depend on how a
// date is written.
std::string DateText(int year, int month, int day)
{
    char text[64] = {};
    FormatDateText(text, year, month, day, 0);
    return text;
}

// Adds a birthday to ENTRY1, so the entry has at least one value of each of the four field types.
class PaneTest : public CategoriesTest {
protected:
    void SetUp() override
    {
        CategoriesTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Open(kFieldValueFile), 0);
        InsertDate("ENTRY1", birthday, {1990, 3, 14});
        CloseDataFile(kFieldValueFile, Main());
    }
    std::vector<std::string> AllOfEntry1()
    {
        // Six rows, sorted by field name and then by value, as the pane must show them whatever
        // order they were stored in.
        return {"Amount=12.50", "Birthday=" + DateText(1990, 3, 14), "Code=Zed", "Region=East", "Region=North",
                "Region=South"};
    }
};

TEST_F(PaneTest, RowsAreOrderedByFieldNameThenValue)
{
    PaneView& view = MakeView();
    LoadAll(view);
    EXPECT_EQ(Shown(view), AllOfEntry1());
    EXPECT_EQ(Title(view), "Values of ENTRY1");
    // The synchronous reload lists the same rows in the same order.
    const int status = ReloadFieldValuesPane(view.pane, book_, 0xFFFF);
    // The reload reads on until the records run out, so reaching the end of the file is as good a
    // result as 0.
    EXPECT_TRUE(status == rm::kStatusEndOfFile || status == 0) << status;
    EXPECT_EQ(Shown(view), AllOfEntry1());
}

TEST_F(PaneTest, TheFilterShowsOneTypeAndKeepsTheOthersHidden)
{
    const struct {
        int filter;
        std::vector<std::string> shown;
    } kCases[] = {
        {kFilterAll, AllOfEntry1()},
        {kFilterTable, {"Region=East", "Region=North", "Region=South"}},
        {kFilterDate, {"Birthday=" + DateText(1990, 3, 14)}},
        {kFilterNumeric, {"Amount=12.50"}},
        {kFilterAlphanumeric, {"Code=Zed"}},
    };
    PaneView& view = MakeView();
    for (const auto& c : kCases) {
        // The filter has to be set before the load, because the loader sorts each row into the
        // shown or the hidden list as it reads.
        view.Loader()->Restart(view.pane, c.filter);
        LoadAll(view);
        EXPECT_EQ(Shown(view), c.shown) << "filter " << c.filter;
        // No row may get lost between the two lists: the table filter, for example, shows three
        // and hides three.
        EXPECT_EQ(Shown(view).size() + Hidden(view).size(), AllOfEntry1().size()) << "filter " << c.filter;
        // Showing the hidden rows again gives every row once, in order.
        ListWindowData* window = GetListWindowData(view.pane);
        // Moves the hidden rows back and leaves the second list empty, so the next filter starts
        // from a full pane.
        ShowHiddenRows(&window->list, &window->secondList);
        EXPECT_EQ(Shown(view), AllOfEntry1()) << "filter " << c.filter;
        EXPECT_TRUE(Hidden(view).empty());
    }
}

TEST_F(PaneTest, ShowingHiddenRowsDropsARowThatIsAlsoShown)
{
    PaneView& view = MakeView();
    view.Loader()->Restart(view.pane, kFilterNumeric);
    LoadAll(view);
    ListWindowData* window = GetListWindowData(view.pane);
    // A Code row added while the filter hid the stored one.
    PushItemList();
    LoadItemListState(&window->secondList);
    FieldValueRow hiddenCode{};
    for (ItemNode* n = GetFirstItem(); n; n = n->next)
        if (std::string(static_cast<FieldValueRow*>(n->data)->fieldName) == "Code")
            hiddenCode = *static_cast<FieldValueRow*>(n->data);
    PopItemList();
    ASSERT_STREQ(hiddenCode.fieldName, "Code");
    FieldValueRow* added = AllocateFieldValueRow();
    *added = hiddenCode;
    // Marks the copy as a row newly added to the pane. The shown list then holds Amount and Code,
    // and the hidden one Birthday, Code and three Regions: seven rows that must come out as six.
    added->fresh = 1;
    PushItemList();
    LoadItemListState(&window->list);
    AppendItem("ENTRY1", added);
    // Appending changed the current list, so it is written back before Pop.
    StoreItemListState(&window->list);
    PopItemList();
    ShowHiddenRows(&window->list, &window->secondList);
    EXPECT_EQ(Shown(view), AllOfEntry1());
}

TEST_F(PaneTest, AValueWithoutDefinitionIsAnEmptyTableRowAndLocksAreNoValues)
{
    ASSERT_EQ(Open(kFieldValueFile), 0);
    // Nothing defines field 77, so its row has neither a name nor a value to show, although the
    // record holds a text.
    InsertText("ENTRY1", 77, "orphan");
    FieldValueRecord lock = Value("ENTRY1", kEntryLockFieldNumber, kNoFieldValue);
    // An entry's lock is a record in the same file under a field number of its own. The loader
    // must pass over it.
    Insert(lock);
    CloseDataFile(kFieldValueFile, Main());
    PaneView& view = MakeView();
    LoadAll(view);
    std::vector<std::string> expected = AllOfEntry1();
    // An empty name sorts before "Amount", so the bare "=" comes first.
    expected.insert(expected.begin(), "=");
    EXPECT_EQ(Shown(view), expected);
    PushItemList();
    LoadListWindowList(view.pane);
    EXPECT_EQ(static_cast<FieldValueRow*>(GetFirstItem()->data)->type, kRowTableValue);
    PopItemList();
}

TEST_F(PaneTest, TheLoaderFollowsTheCurrentEntry)
{
    PaneView& view = MakeView();
    LoadAll(view);
    ASSERT_EQ(Shown(view).size(), AllOfEntry1().size());
    SelectEntry(1);
    LoadAll(view);
    EXPECT_EQ(Shown(view), std::vector<std::string>{"Code=Abc"});
    EXPECT_EQ(Title(view), "Values of ENTRY2");
    // The load also sets the global that tells which entry the pane is showing.
    EXPECT_STREQ(FieldValuesPaneEntry.id, "ENTRY2");
    // No current entry: an empty pane that says so.
    SelectEntry(-1);
    LoadAll(view);
    EXPECT_TRUE(Shown(view).empty());
    EXPECT_EQ(Title(view), "No entry");
    EXPECT_EQ(FieldValuesPaneEntry.contact, kNoPaneContact);
}

TEST_F(PaneTest, ManyValuesComeInBatchesWithTheirPositionsAndStopAtTheNextEntry)
{
    ASSERT_EQ(Open(kDefinitionFile), 0);
    ASSERT_EQ(Open(kFieldValueFile), 0);
    std::vector<std::string> expected = AllOfEntry1();
    for (int i = 0; i < 11; ++i) {
        // The names run from "Zone 10" to "Zone 20", all with two digits, so their text order is
        // also their number order.
        const std::string name = "Zone " + std::to_string(10 + i);
        InsertTable("ENTRY1", region, AddTableValueRecord(region, name.c_str()));
        expected.push_back("Region=" + name);
    }
    // A contact of the entry has values of its own.
    FieldValueRecord contactValue = Value("ENTRY1", code, kTextFieldValue);
    // The entry id is the same and only the contact number differs, so the loader has to compare
    // more than the id to know where to stop.
    contactValue.entry.Contact_Number = 1;
    std::snprintf(contactValue.textValue, sizeof contactValue.textValue, "%s", "Contact's");
    Insert(contactValue);
    CloseDataFile(kFieldValueFile, Main());
    CloseDataFile(kDefinitionFile, Main());
    // Amount, Birthday and Code keep the first three places; only the Region rows behind them are
    // sorted.
    std::sort(expected.begin() + 3, expected.end());
    PaneView& view = MakeView();
    LoadAll(view);
    EXPECT_EQ(Shown(view), expected);
    // Each row knows its record: reading it back by position gives its value.
    ASSERT_EQ(Open(kFieldValueFile), 0);
    PushItemList();
    LoadListWindowList(view.pane);
    for (ItemNode* n = GetFirstItem(); n; n = n->next) {
        const auto* row = static_cast<const FieldValueRow*>(n->data);
        FieldValueRecord record;
        // A read by position expects the position in the first bytes of the record buffer, which
        // the call then overwrites with the record.
        std::memcpy(&record, &row->position, sizeof row->position);
        // Set anew for each row, because the call takes the buffer size here and may change it to
        // the length it read.
        uint32_t length = sizeof record;
        char key[256] = {};
        ASSERT_EQ(GetRecordDirect(kFieldValueFile, &record, &length, key, 0, kNoLock, Main()), 0) << RowText(n);
        EXPECT_EQ(record.fieldNumber, row->fieldNumber) << RowText(n);
        // The Region rows share one field number, so only the sub number shows that a row leads to
        // its own record.
        EXPECT_EQ(record.subNumber, row->sequence) << RowText(n);
    }
    PopItemList();
    CloseDataFile(kFieldValueFile, Main());
}

TEST_F(PaneTest, ATableFieldsNameIsGroupedOverItsValues)
{
    PaneView& view = MakeView();
    LoadAll(view);
    std::vector<int> grouped;
    PushItemList();
    LoadListWindowList(view.pane);
    for (ItemNode* n = GetFirstItem(); n; n = n->next)
        grouped.push_back(FieldValueRowGrouping(reinterpret_cast<std::intptr_t>(n), nullptr, 0));
    PopItemList();
    // Amount, Birthday, Code, then the three Region values.
    EXPECT_EQ(grouped, (std::vector<int>{0, 0, 0, 0, 1, 1}));
}

}  // namespace
}  // namespace categories_test
