// The Competitors page of the record dialog and its finder.

#include <string>

#include "data/extended_get.h"
#include "opportunities/records/competitors_page.h"
#include "opportunities/records/opportunity_dialog.h"
#include "opportunities/records/tests/opportunity_fixture.h"
#include "platform/ui/tabbed_dialog.h"

namespace opportunity_test {
namespace {

// Drives the Competitors page inside the real record dialog and then reads the stored links to see
// what was kept. Run puts the opportunity in the shared current record, which the dialog works on,
// and plays the given steps in the order in which screens open: the first handles the dialog,
// later ones the finder. Steps copy what they see into local variables, because the page and its
// controls last only as long as the dialog. Changes to links are written while the dialog is open,
// so they remain even though the steps leave it with Cancel.
constexpr uint16_t kCompetitorKind = 8;

class CompetitorsTest : public OpportunityTest {
protected:
    // Returns the dialog's result. The record must be stored already; it is read with a lock that
    // is held while the dialog runs and released afterwards. The read is checked with EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    int Run(const char* id, std::vector<ScreenDriver::Step> steps)
    {
        OpportunityRecord* record = CurrentOpportunity();
        char key[26] = {};
        CopyTextField(key, 24, id);
        uint32_t length = kOpportunityRecordSize;
        EXPECT_EQ(GetRecord(rm::kGetEqual, kOpportunityFile, record, &length, key, 1, kLockWait, Main()), 0);
        ScreenDriver driver(std::move(steps));
        int32_t command = 0, source = 0;
        const int result = RunOpportunityDialog(HWND(), kOpportunityDialogEdit, &command, &source);
        UnlockAllRecords(kOpportunityFile);
        return result;
    }
    // Selects the page before asking for its window. This also leaves the page that was shown
    // before.
    static HWND Page(HWND sheet)
    {
        _DlgTabbedDlg_SelectPage(sheet, kCompetitorsPage);
        return _DlgTabbedDlg_Page(sheet, kCompetitorsPage);
    }
    // Copies the names in the order of the page's rows. Call it from a step, while the page is
    // open.
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const CompetitorRow& row : CompetitorRows()) names.push_back(row.name);
        return names;
    }
    // The list box answers -1 when no row is selected.
    static int Selection(HWND page) { return static_cast<int>(SendDlgItemMessage(page, kCompetitorList, LB_GETCURSEL)); }
    // Reads the links from the file, so it shows what was saved and not what the page displays.
    // The entries come in the order LinksOf gives, which need not be the page's order by name.
    std::vector<std::string> CompetitorEntries(const char* id)
    {
        std::vector<std::string> entries;
        for (const OpportunityLinkRecord& link : LinksOf(id))
            if (link.linkKind == kCompetitorKind) {
                entries.push_back(RecordText(reinterpret_cast<const char*>(link.unused44), 24));
                // A competitor link must have been given a number, so neither 0 nor -1 may be
                // stored.
                EXPECT_NE(+link.long34, 0);
                EXPECT_NE(+link.long34, -1);
            }
        return entries;
    }
    // The finder's step: find every name and take the row with this name.
    static ScreenDriver::Step Choose(const std::string& name, std::vector<std::string>* listed = nullptr)
    {
        // The step runs after Choose has returned, so it holds its own copy of the name. The
        // vector behind listed is only pointed to and must outlive the dialog.
        return [name, listed](HWND finder) {
            // An empty name finds every entry the finder is willing to offer, which lets listed
            // show what it leaves out.
            SetDlgItemText(finder, kFinderNameField, "");
            ScreenDriver::Click(finder, kFinderFindButton);
            const int count = static_cast<int>(SendDlgItemMessage(finder, kFinderResultList, LB_GETCOUNT));
            for (int row = 0; row < count; ++row) {
                // LB_GETTEXT is not told the size of the buffer, so this has to be longer than any
                // row's text.
                char buffer[400] = {};
                SendDlgItemMessage(finder, kFinderResultList, LB_GETTEXT, static_cast<WPARAM>(row),
                                   reinterpret_cast<LPARAM>(buffer));
                std::string text = buffer;
                // A row holds columns parted by tabs, and only the first is the name. Without a
                // tab, find gives npos and the whole text is kept.
                text = text.substr(0, text.find('\t'));
                if (listed) listed->push_back(text);
                if (text == name) SendDlgItemMessage(finder, kFinderResultList, LB_SETCURSEL, row);
            }
            ScreenDriver::Click(finder, IDOK);
        };
    }
    void AddCompany(const char* id, const char* name, const char* owner = "ANN", int16_t privateFlag = 0)
    {
        static EntryRecord entry;
        // The record is static, so it is reset here to keep values of an earlier company out of
        // the next one.
        InitEntryRecord(&entry);
        entry.key = MakeEntryKey(id, 0);
        entry.RecType[0] = '1';
        CopyTextField(entry.nameKind, sizeof entry.nameKind, "C");
        CopyTextField(entry.Last_Name, sizeof entry.Last_Name, name);
        CopyTextField(entry.city, sizeof entry.city, "Leeds");
        CopyTextField(entry.owner, sizeof entry.owner, owner);
        entry.privateFlag = privateFlag;
        uint32_t length = kEntryRecordSize;
        char key[256] = {};
        ASSERT_EQ(InsertRecord(kEntryFile, &entry, &length, key, 0, Main()), 0);
    }
    // Removes only the entry. Links that name it stay behind, which is how a test gets a
    // competitor without an entry.
    void DeleteEntry(const char* id)
    {
        auto entry = std::make_unique<EntryRecord>();
        EntryKey key = MakeEntryKey(id, 0);
        uint32_t length = kEntryRecordSize;
        ASSERT_EQ(GetRecord(rm::kGetEqual, kEntryFile, entry.get(), &length, &key, 0, kLockWait, Main()), 0);
        ASSERT_EQ(DeleteRecord(kEntryFile, entry.get(), &length, &key, 0, Main()), 0);
        UnlockAllRecords(kEntryFile);
    }
};

// The dead link is removed from the file as the page opens, and the Cancel that follows does not
// bring it back. The links were stored with ZETA first, but the page sorts by name and shows Beta
// plc first. A row is selected from the start, so its comment is filled in and Remove is enabled.
TEST_F(CompetitorsTest, ALinkWhoseEntryIsGoneIsDroppedAndReportedTheOthersAreListedByName)
{
    AddCompany("GAMMA", "Gamma AG");
    AddCompany("ZETA", "Zeta Inc");
    AddOpportunity({"OPP", kOpportunityInProgress, 7, "ANN"});
    AddLink("OPP", kCompetitorKind, 11, "ZETA");
    AddLink("OPP", kCompetitorKind, 12, "GAMMA");
    AddLink("OPP", kCompetitorKind, 13, "BETA");
    DeleteEntry("GAMMA");
    std::vector<std::string> names;
    std::string comment;
    bool removeEnabled = false;
    Run("OPP", {[&](HWND s) {
        HWND page = Page(s);
        names = Names();
        comment = GetDlgItemText(page, kCompetitorComment);
        removeEnabled = IsWindowEnabled(GetDlgItem(page, kRemoveCompetitorButton));
        ScreenDriver::Click(s, IDCANCEL);
    }});
    EXPECT_EQ(names, (std::vector<std::string>{"Beta plc", "Zeta Inc"}));
    EXPECT_EQ(comment, "comment");
    EXPECT_TRUE(removeEnabled);
    EXPECT_TRUE(BoxShown("1 of the 3 competitors"));
    EXPECT_EQ(CompetitorEntries("OPP"), (std::vector<std::string>{"ZETA", "BETA"}));
}

TEST_F(CompetitorsTest, AddingListsAnEntryOnceAndTheFinderNeverOffersTheOpportunitysOwnEntry)
{
    AddCompany("GAMMA", "Gamma AG");
    AddOpportunity({"OPP", kOpportunityInProgress, 7, "ANN"});
    std::vector<std::string> listed;
    std::vector<std::string> names;
    int selected = -1;
    const int result = Run("OPP", {[&](HWND s) {
                                       HWND page = Page(s);
                                       // Each click opens the finder and returns when the finder
                                       // closes, so the three Choose steps answer the three clicks
                                       // in turn.
                                       ScreenDriver::Click(page, kAddCompetitorButton);  // Gamma
                                       ScreenDriver::Click(page, kAddCompetitorButton);  // Beta
                                       ScreenDriver::Click(page, kAddCompetitorButton);  // Gamma again
                                       names = Names();
                                       selected = Selection(page);
                                       ScreenDriver::Click(s, IDCANCEL);
                                   },
                                   Choose("Gamma AG", &listed), Choose("Beta plc"), Choose("Gamma AG")});
    EXPECT_EQ(result, 1);  // a link was written: Cancel closes with the change kept
    EXPECT_EQ(listed, (std::vector<std::string>{"Beta plc", "Gamma AG"}));
    EXPECT_EQ(names, (std::vector<std::string>{"Beta plc", "Gamma AG"}));
    // Choosing Gamma again adds no row but selects the one already there, which is row 1 after
    // Beta plc.
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(BoxShown("listed already"));
    EXPECT_EQ(CompetitorEntries("OPP").size(), 2u);
}

TEST_F(CompetitorsTest, TheCompetitorItWasLostToStaysOthersGoWithoutAQuestion)
{
    AddCompany("GAMMA", "Gamma AG");
    OpportunityShape shape{"OPP", kOpportunityLost, 7, "ANN"};
    AddOpportunity(shape);
    {
        // The entry it was lost to is set on a copy of the stored record. The record is then read
        // again with a lock into a second buffer, so the update writes the changed copy.
        auto record = std::make_unique<OpportunityRecord>(Stored("OPP"));
        CopyTextField(record->Competitor_Lost_Identification, 24, "GAMMA");
        char key[26] = {};
        CopyTextField(key, 24, "OPP");
        uint32_t length = kOpportunityRecordSize;
        auto locked = std::make_unique<OpportunityRecord>();
        ASSERT_EQ(GetRecord(rm::kGetEqual, kOpportunityFile, locked.get(), &length, key, 1, kLockWait, Main()), 0);
        ASSERT_EQ(UpdateRecord(kOpportunityFile, record.get(), &length, key, 1, Main()), 0);
        UnlockAllRecords(kOpportunityFile);
    }
    AddLink("OPP", kCompetitorKind, 11, "BETA");
    AddLink("OPP", kCompetitorKind, 12, "GAMMA");
    // The starting values differ from the expected ones, so a step that never ran would fail the
    // checks. -2 is used because -1 already means no selection.
    int firstSelection = -1, afterRemove = -2;
    bool removeEnabled = true;
    Run("OPP", {[&](HWND s) {
        HWND page = Page(s);
        firstSelection = Selection(page);  // the lost-to row
        ScreenDriver::Click(page, kRemoveCompetitorButton);
        // LB_SETCURSEL sends no selection message to the page, so Remove has to work on the row
        // the list box reports at the click. Row 0 is Beta plc; once it is gone, Gamma AG moves up
        // from row 1 to row 0.
        SendDlgItemMessage(page, kCompetitorList, LB_SETCURSEL, 0);
        ScreenDriver::Click(page, kRemoveCompetitorButton);
        afterRemove = Selection(page);
        removeEnabled = IsWindowEnabled(GetDlgItem(page, kRemoveCompetitorButton));
        ScreenDriver::Click(s, IDCANCEL);
    }});
    EXPECT_EQ(firstSelection, 1);
    EXPECT_TRUE(BoxShown("cannot be removed"));
    EXPECT_EQ(afterRemove, 0);
    // Remove stays enabled on the competitor it was lost to. The refusal comes as a box when the
    // button is pressed.
    EXPECT_TRUE(removeEnabled);
    EXPECT_EQ(CompetitorEntries("OPP"), (std::vector<std::string>{"GAMMA"}));
}

TEST_F(CompetitorsTest, RemovingTheLastRowLeavesNoSelectionAndSavesTheCommentOnLeaving)
{
    AddOpportunity({"OPP", kOpportunityInProgress, 7, "ANN"});
    AddLink("OPP", kCompetitorKind, 11, "BETA");
    Run("OPP", {[&](HWND s) {
        HWND page = Page(s);
        SetDlgItemText(page, kCompetitorComment, "cheaper but slower");
        // Leaving the page is what saves the comment. The Cancel after it no longer discards the
        // text.
        _DlgTabbedDlg_SelectPage(s, kGeneralPage);
        ScreenDriver::Click(s, IDCANCEL);
    }});
    ASSERT_EQ(LinksOf("OPP").size(), 1u);
    EXPECT_STREQ(LinksOf("OPP")[0].text, "cheaper but slower");
    int selection = 0;
    bool removeEnabled = true, addEnabled = false;
    Run("OPP", {[&](HWND s) {
        HWND page = Page(s);
        ScreenDriver::Click(page, kRemoveCompetitorButton);
        selection = Selection(page);
        removeEnabled = IsWindowEnabled(GetDlgItem(page, kRemoveCompetitorButton));
        addEnabled = IsWindowEnabled(GetDlgItem(page, kAddCompetitorButton));
        ScreenDriver::Click(s, IDCANCEL);
    }});
    EXPECT_EQ(selection, -1);
    EXPECT_FALSE(removeEnabled);
    EXPECT_TRUE(addEnabled);
    EXPECT_TRUE(CompetitorEntries("OPP").empty());
}

// CAROL does not lead this won opportunity, so Add is disabled for her and her removal changes
// nothing. MASTER makes the same call on the same record and the link goes.
TEST_F(CompetitorsTest, AClosedOpportunityIsTheLeadersOrMastersToChangeWhateverTheButtons)
{
    AddOpportunity({"OPP", kOpportunityWon, 7, "ANN"});
    AddLink("OPP", kCompetitorKind, 11, "BETA");
    LogIn("CAROL");
    bool addEnabled = true;
    Run("OPP", {[&](HWND s) {
        HWND page = Page(s);
        addEnabled = IsWindowEnabled(GetDlgItem(page, kAddCompetitorButton));
        // Enables the button by force and calls the command directly, so the disabled button
        // cannot be what protects the link. RemoveCompetitor has to check the right itself.
        EnableWindow(GetDlgItem(page, kRemoveCompetitorButton), true);
        RemoveCompetitor(page);
        ScreenDriver::Click(s, IDCANCEL);
    }});
    EXPECT_FALSE(addEnabled);
    EXPECT_EQ(CompetitorEntries("OPP").size(), 1u);
    LogIn("MASTER");
    Run("OPP", {[&](HWND s) {
        RemoveCompetitor(Page(s));
        ScreenDriver::Click(s, IDCANCEL);
    }});
    EXPECT_TRUE(CompetitorEntries("OPP").empty());
}

}  // namespace
}  // namespace opportunity_test
