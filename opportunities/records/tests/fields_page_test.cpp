// The user-defined fields page of the record dialog.

#include <string>

#include "data/extended_get.h"
#include "data/field_definitions.h"
#include "framework/framework_seams.h"
#include "opportunities/records/opportunity_dialog.h"
#include "opportunities/records/opportunity_fields_page.h"
#include "opportunities/records/tests/opportunity_fixture.h"
#include "platform/ui/tabbed_dialog.h"

namespace opportunity_test {
namespace {

// Tests the page of user-defined fields in the record dialog: which fields it lists, when it
// scrolls, how a typed value is stored and who may fill it in. The fixture supplies the user's
// rights from its own array, AddField creates definitions and Run opens the dialog on a locked
// opportunity. Inside a step, Page selects the page and Look takes a snapshot of it, which the
// test can check after the dialog has closed.
class FieldsPageTest : public OpportunityTest {
protected:
    void SetUp() override
    {
        OpportunityTest::SetUp();
        // Reads the member at each call, so the dialog sees the array as it is at that moment. The
        // index must be from 0 to 7.
        GetFrameworkSeams().rightsWord = [this](int word) { return rights[word]; };
    }
    int Run(const char* id, std::vector<ScreenDriver::Step> steps)
    {
        OpportunityRecord* record = CurrentOpportunity();
        char key[26] = {};
        CopyTextField(key, 24, id);
        uint32_t length = kOpportunityRecordSize;
        // The read fills the shared buffer the dialog works on and locks the record until
        // UnlockAllRecords below.
        EXPECT_EQ(GetRecord(rm::kGetEqual, kOpportunityFile, record, &length, key, 1, kLockWait, Main()), 0);
        ScreenDriver driver(std::move(steps));
        int32_t command = 0, source = 0;
        const int result = RunOpportunityDialog(HWND(), kOpportunityDialogEdit, &command, &source);
        UnlockAllRecords(kOpportunityFile);
        return result;
    }
    // Selects the page before asking for its window, so the steps act on the page that is showing.
    static HWND Page(HWND sheet)
    {
        _DlgTabbedDlg_SelectPage(sheet, kUserFieldsPage);
        return _DlgTabbedDlg_Page(sheet, kUserFieldsPage);
    }
    uint16_t AddField(const char* name, uint8_t type = kTextValue, uint16_t appliesTo = kOpportunityFields)
    {
        DefinitionRecord definition;
        InitDefinitionRecord(&definition);
        CopyTextField(definition.name, sizeof definition.name, name);
        // The type goes into the high byte. The low byte is 40 for text and 0 for other types.
        definition.valueFormat = static_cast<uint16_t>(type << 8 | (type == kTextValue ? 40 : 0));
        definition.appliesTo = appliesTo;
        definition.word20 = 1;
        EXPECT_EQ(InsertNewFieldDefinition(&definition), 0);
        return definition.fieldNumber;
    }
    // The defaults differ from what a visited page reports: a rangeHigh of -1 shows that Look
    // never ran.
    struct Shown {
        bool scrollShown = false;
        int rangeHigh = -1;
        bool allFields = false;
        std::vector<std::string> labels;
    };
    static Shown Look(HWND page)
    {
        Shown shown;
        shown.scrollShown = IsWindowVisible(GetDlgItem(page, kFieldsScrollBar));
        int low = 0, high = 0;
        // SBM_GETRANGE writes the two limits through the pointers passed as its parameters.
        SendDlgItemMessage(page, kFieldsScrollBar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low),
                           reinterpret_cast<LPARAM>(&high));
        shown.rangeHigh = high;
        shown.allFields = IsDlgButtonChecked(page, kAllFieldsCheck) != 0;
        // Control numbers go up by two from row to row, so row 1 has its label at kFirstFieldLabel
        // + 2. Hidden rows are left out.
        for (int row = 0; row < kOpportunityFieldRows; ++row)
            if (IsWindowVisible(GetDlgItem(page, kFirstFieldLabel + 2 * row)))
                shown.labels.push_back(GetDlgItemText(page, kFirstFieldLabel + 2 * row));
        return shown;
    }

    unsigned rights[8] = {0, 0xE, 0xE, 0, 0, 0, 0, 0};
};

// The page has room for eight rows. With nine fields the scroll range ends at 9 - 8 = 1, so one
// line down reaches the last field.
TEST_F(FieldsPageTest, NineFieldsScrollOverARangeOfOneEightDoNotAndAnOpportunityWithoutValuesShowsThemAll)
{
    AddOpportunity({"OPP", kOpportunityInProgress, 7, "ANN"});
    for (const char* name : {"Budget", "Contact", "Decision", "Estimate", "Filed", "Goal", "Horizon", "Index"})
        AddField(name);
    AddField("Entry only", kTextValue, 1);  // an Address Book field: never on this page
    Shown eight;
    Run("OPP", {[&](HWND s) {
        eight = Look(Page(s));
        ScreenDriver::Click(s, IDCANCEL);
    }});
    EXPECT_TRUE(eight.allFields);
    EXPECT_FALSE(eight.scrollShown);
    ASSERT_EQ(eight.labels.size(), 8u);
    EXPECT_EQ(eight.labels.front(), "Budget:");
    AddField("Jurisdiction");
    Shown nine, scrolled;
    Run("OPP", {[&](HWND s) {
        HWND page = Page(s);
        nine = Look(page);
        // The scroll bar's handle goes along as the second parameter, as Windows does for a scroll
        // bar that is a control.
        SendMessage(page, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0),
                    HandleToParam(GetDlgItem(page, kFieldsScrollBar)));
        scrolled = Look(page);
        ScreenDriver::Click(s, IDCANCEL);
    }});
    EXPECT_TRUE(nine.scrollShown);
    EXPECT_EQ(+nine.rangeHigh, 1);
    ASSERT_EQ(scrolled.labels.size(), 8u);
    // After one line down "Budget" has moved off the top and the ninth field fills the last row.
    EXPECT_EQ(scrolled.labels.front(), "Contact:");
    EXPECT_EQ(scrolled.labels.back(), "Jurisdiction:");
}

// The second run shows the page listing just the fields that have a value, with the box for all
// fields off.
TEST_F(FieldsPageTest, AValueTypedIsWrittenForTheOpportunityAndShownAloneNextTime)
{
    AddOpportunity({"OPP", kOpportunityInProgress, 7, "ANN"});
    AddField("Budget");
    AddField("Region");
    EXPECT_EQ(Run("OPP", {[&](HWND s) {
                  HWND page = Page(s);
                  // Both fields are empty and therefore listed: "Budget" is row 0 and "Region" row
                  // 1, hence the offset of 2.
                  SetDlgItemText(page, kFirstFieldValue + 2, "North");  // Region
                  ScreenDriver::Click(s, IDOK);
              }}),
              1);
    Shown next;
    Run("OPP", {[&](HWND s) {
        HWND page = Page(s);
        next = Look(page);
        ScreenDriver::Click(s, IDCANCEL);
    }});
    EXPECT_FALSE(next.allFields);
    EXPECT_EQ(next.labels, (std::vector<std::string>{"Region:"}));
}

TEST_F(FieldsPageTest, ABadNumberKeepsTheDialogOpenAndAClosedOpportunityIsTheLeadersToFill)
{
    AddOpportunity({"OPP", kOpportunityInProgress, 7, "ANN"});
    AddField("Amount", kNumberValue);
    bool stillOpen = false;
    Run("OPP", {[&](HWND s) {
        HWND page = Page(s);
        // Twenty digits, more than a 64-bit integer can hold, so the text is made of digits alone
        // and still has to be refused.
        SetDlgItemText(page, kFirstFieldValue, "99999999999999999999");
        ScreenDriver::Click(s, IDOK);
        // Noted before Cancel, which closes the dialog in any case.
        stillOpen = IsWindowVisible(s);
        ScreenDriver::Click(s, IDCANCEL);
    }});
    EXPECT_TRUE(stillOpen);
    AddOpportunity({"WON", kOpportunityWon, 7, "ANN"});
    // CAROL does not lead this won opportunity, so its value fields must be greyed for her.
    LogIn("CAROL");
    // Starts as true, so the test cannot pass if the step never runs.
    bool enabled = true;
    Run("WON", {[&](HWND s) {
        enabled = IsWindowEnabled(GetDlgItem(Page(s), kFirstFieldValue));
        ScreenDriver::Click(s, IDCANCEL);
    }});
    EXPECT_FALSE(enabled);
}

}  // namespace
}  // namespace opportunity_test
