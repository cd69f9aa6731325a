// The probability ranges and the won, lost and abandoned reasons: their
// coverage of 0 to 100, the checks before a change, what stays of a built-in
// range and a reason in use, and that only MASTER changes them.

#include "data/extended_get.h"
#include "opportunities/analysis/opportunity_options.h"
#include "opportunities/analysis/opportunity_page.h"
#include "opportunities/records/tests/opportunity_fixture.h"
#include "platform/ui/window_messages.h"
#include "preferences/preference_sheets.h"

namespace opportunity_test {
namespace {

// Builds an option in memory only. Its id and kind stay at their defaults, and
// SaveOpportunityOption files such an option among the probability ranges.
OpportunityOption Range(const char* name, int low, int high)
{
    OpportunityOption option;
    option.name = name;
    option.low = low;
    option.high = high;
    return option;
}

// The kind makes this a reason rather than a range. The bounds are left alone, as reasons are told
// apart by name and kind.
OpportunityOption Reason(const char* name, uint16_t kind)
{
    OpportunityOption option;
    option.name = name;
    option.kind = kind;
    return option;
}

// The check answers 0 for full coverage, 1 for a percent in no range and 2 for a percent in two.
// With 0 to 40 and 30 to 60, the percents 30 to 40 lie twice and 61 to 100 nowhere, and the answer
// is 2: the overlap is reported first.
TEST(ProbabilityCoverageTest, EveryPercentLiesInExactlyOneRange)
{
    struct Case {
        std::vector<OpportunityOption> ranges;
        int expected;
        const char* what;
    } cases[] = {
        {{Range("Low", 0, 49), Range("High", 50, 100)}, 0, "covered"},
        {{Range("Low", 0, 49), Range("High", 51, 100)}, 1, "50 is in none"},
        {{Range("Low", 0, 50), Range("High", 50, 100)}, 2, "50 is in both"},
        {{Range("Low", 0, 40), Range("Mid", 30, 60)}, 2, "an overlap wins over the gap after it"},
        {{}, 1, "no ranges"},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckProbabilityCoverage(c.ranges), c.expected) << c.what;
}

// Logs in as MASTER, since changes to ranges and reasons are refused to other users, and keeps the
// page's files open for the length of a test.
class OpportunityOptionsTest : public OpportunityTest {
protected:
    void SetUp() override
    {
        OpportunityTest::SetUp();
        // A failed ASSERT leaves only the function it stands in, so the base SetUp returns here
        // even after a failure. Without this check the login would run on a half-built folder.
        if (HasFatalFailure()) return;
        LogIn("MASTER");
        if (HasFatalFailure()) return;
        ASSERT_EQ(OpenOpportunityPageFiles(), 1);
    }
    void TearDown() override
    {
        // The page's files were opened last and are closed first, while the folder set up by the
        // base class is still there.
        CloseOpportunityPageFiles();
        OpportunityTest::TearDown();
    }
    // The result points into the vector passed in, so that vector must outlive it; a temporary
    // would leave the pointer dangling. An unknown name gives nullptr.
    const OpportunityOption* Find(const std::vector<OpportunityOption>& options, const std::string& name)
    {
        for (const OpportunityOption& option : options)
            if (option.name == name) return &option;
        return nullptr;
    }
};

TEST_F(OpportunityOptionsTest, ARangeIsCheckedBeforeItIsWrittenAndTheBuiltInOneKeepsItsLowBound)
{
    const std::vector<OpportunityOption> initial = LoadProbabilityRanges();
    ASSERT_EQ(initial.size(), 1u);
    ASSERT_EQ(initial[0].origin, kBuiltInOrigin) << "every folder has its range of 0 to 100";
    OpportunityOption high = Range("Likely", 50, 100);
    // At this moment 50 to 100 overlaps the built-in 0 to 100, and the save still succeeds:
    // coverage is a matter of the whole set and is not a condition for writing one range.
    EXPECT_EQ(SaveOpportunityOption(&high), 0);
    EXPECT_NE(high.id, 0);
    // Changed with another range in the file, so that the name check walks past it.
    OpportunityOption changed = initial[0];
    changed.name = "Unlikely";
    // The low bound of 10 is dropped without an error while the new name and high bound are kept,
    // so 10 to 49 is stored as 0 to 49 and joins 50 to 100 without a gap.
    changed.low = 10;
    changed.high = 49;
    EXPECT_EQ(SaveOpportunityOption(&changed), 0);
    const std::vector<OpportunityOption> ranges = LoadProbabilityRanges();
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].name, "Likely") << "the highest low bound first";
    EXPECT_EQ(ranges[1].low, 0) << "a built-in range keeps its low bound";
    EXPECT_EQ(ranges[1].high, 49);
    EXPECT_EQ(CheckProbabilityCoverage(ranges), 0);

    // One case for each refusal: a name of blanks, a low bound of 60 above a high bound of 40, and
    // a name that differs from the stored "Likely" only in case.
    struct Case {
        OpportunityOption option;
        int expected;
    } cases[] = {
        {Range("   ", 0, 10), kBlankNameText},
        {Range("Odd", 60, 40), kBoundsReversedText},
        {Range("likely", 0, 10), kDuplicateRangeText},
    };
    for (Case& c : cases) EXPECT_EQ(SaveOpportunityOption(&c.option), c.expected) << c.option.name;
    // The rows come with the highest low bound first, so index 1 is the built-in range, which
    // cannot be deleted.
    EXPECT_EQ(DeleteOpportunityOption(ranges[1].id), kBuiltInText);
    EXPECT_EQ(DeleteOpportunityOption(high.id), 0);
    // One range left also proves that none of the three refused options was written.
    EXPECT_EQ(LoadProbabilityRanges().size(), 1u);
}

TEST_F(OpportunityOptionsTest, AReasonInUseStaysAndKeepsItsKind)
{
    OpportunityOption price = Reason("Price", kLostReasonKind);
    OpportunityOption service = Reason("Service", kWonReasonKind);
    ASSERT_EQ(SaveOpportunityOption(&price), 0);
    ASSERT_EQ(SaveOpportunityOption(&service), 0);
    // Names are compared without regard to case, but within one kind: "PRICE" clashes with the
    // lost reason "Price", while a won reason may carry that name too.
    OpportunityOption samePrice = Reason("PRICE", kLostReasonKind);
    EXPECT_EQ(SaveOpportunityOption(&samePrice), kDuplicateReasonText);
    OpportunityOption wonPrice = Reason("Price", kWonReasonKind);
    EXPECT_EQ(SaveOpportunityOption(&wonPrice), 0) << "the same name under another kind";

    AddOpportunity({"OPP", kOpportunityLost, 7, "ANN", 0, 0, "ACME", "Acme Ltd", "", CalendarDate{}});
    auto record = std::make_unique<OpportunityRecord>();
    char key[26] = {};
    CopyTextField(key, 24, "OPP");
    uint32_t length = kOpportunityRecordSize;
    // The reason is put on the opportunity by a direct read and update of its record. The read
    // takes the lock that the update relies on, and UnlockAllRecords releases it afterwards.
    ASSERT_EQ(GetRecord(rm::kGetEqual, kOpportunityFile, record.get(), &length, key, 1, kLockWait, Main()), 0);
    record->Opportunity_Reason_Identification = price.id;
    ASSERT_EQ(UpdateRecord(kOpportunityFile, record.get(), &length, key, 1, Main()), 0);
    UnlockAllRecords(kOpportunityFile);

    EXPECT_TRUE(IsReasonInUse(price.id));
    EXPECT_FALSE(IsReasonInUse(service.id));
    EXPECT_EQ(DeleteOpportunityOption(price.id), kReasonInUseText);
    // The save reports success although one half of the change is ignored: the new name is stored,
    // but the kind stays lost because an opportunity refers to this reason.
    price.kind = kAbandonedReasonKind;
    price.name = "Price too high";
    EXPECT_EQ(SaveOpportunityOption(&price), 0);
    const std::vector<OpportunityOption> reasons = LoadOpportunityReasons();
    const OpportunityOption* stored = Find(reasons, "Price too high");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->kind, kLostReasonKind) << "a reason in use keeps its kind";
    EXPECT_EQ(reasons.front().kind, kLostReasonKind) << "lost before won";
    EXPECT_EQ(DeleteOpportunityOption(service.id), 0);
}

TEST_F(OpportunityOptionsTest, OnlyMasterChangesRangesAndReasons)
{
    OpportunityOption reason = Reason("Price", kLostReasonKind);
    // Saved while MASTER is still logged in, so that ANN has an existing reason to rename and
    // delete. The counts and the name at the end show that her three attempts left the files as
    // they were.
    ASSERT_EQ(SaveOpportunityOption(&reason), 0);
    LogIn("ANN");
    OpportunityOption added = Range("Likely", 50, 100);
    EXPECT_EQ(SaveOpportunityOption(&added), kOnlyMasterText);
    reason.name = "Cost";
    EXPECT_EQ(SaveOpportunityOption(&reason), kOnlyMasterText);
    EXPECT_EQ(DeleteOpportunityOption(reason.id), kOnlyMasterText);
    EXPECT_EQ(LoadProbabilityRanges().size(), 1u);
    ASSERT_EQ(LoadOpportunityReasons().size(), 1u);
    EXPECT_EQ(LoadOpportunityReasons()[0].name, "Price");
}


// The page in the Preferences sheet: a change is written at once, so Cancel
// becomes Close, and leaving through it asks about the coverage as OK does.
class OpportunityPageTest : public OpportunityOptionsTest {
protected:
    void SetUp() override
    {
        OpportunityOptionsTest::SetUp();
        if (HasFatalFailure()) return;
        InstallOpportunityPreferencePage();
    }
    void TearDown() override
    {
        // Takes back the registration made in SetUp, so that the page is not still registered when
        // the next test installs it.
        UnregisterPreferencePage(PrefPage::kOpportunity);
        OpportunityOptionsTest::TearDown();
    }
    // The sheet open on the Opportunity page.
    std::unique_ptr<CPrefSheet> OpenSheet()
    {
        auto sheet = std::make_unique<CPrefSheet>(nullptr, 0);
        // The sheet must exist before a page can be made active, and the page's window is there
        // once it is active. EXPECT is used because ASSERT cannot stand in a function that returns
        // a value.
        EXPECT_TRUE(sheet->Create());
        EXPECT_TRUE(sheet->SetActivePage(sheet->FindPage(PrefPage::kOpportunity)));
        EXPECT_TRUE(OpportunityPageWindow());
        return sheet;
    }
    // Adds a range of 60 to 100 through screen 328: it overlaps the folder's 0 to 100.
    void AddOverlappingRange()
    {
        // The driver is in place before the click, since it has to fill in and close the screen
        // that the click opens.
        ScreenDriver driver({[](HWND range) {
            SetDlgItemText(range, 101, "Likely");
            SetDlgItemText(range, 103, "60");
            SetDlgItemText(range, 105, "100");
            ScreenDriver::Click(range, IDOK);
        }});
        // On the page 105 is the button that adds a range; on the screen it opens, the same number
        // is the field of the high bound.
        ScreenDriver::Click(OpportunityPageWindow(), 105);
        ASSERT_EQ(driver.Handled(), 1);
        ASSERT_EQ(LoadProbabilityRanges().size(), 2u);
    }
    static void PressCancel(CPrefSheet& sheet)
    {
        SendCommand(HWND(&sheet), IDCANCEL, BN_CLICKED, GetDlgItem(HWND(&sheet), IDCANCEL));
    }
    // Looks for the overlap message by its first 24 characters, so a box with some other text does
    // not count.
    bool CoverageAsked() const { return BoxShown(std::string(GetText(kCoverageOverlapText)).substr(0, 24)); }
};

TEST_F(OpportunityPageTest, CancelAfterAChangeReadsCloseAndAsksAboutTheCoverage)
{
    std::unique_ptr<CPrefSheet> sheet = OpenSheet();
    const std::string cancel = GetDlgItemText(HWND(sheet.get()), IDCANCEL);
    AddOverlappingRange();
    EXPECT_EQ(GetDlgItemText(HWND(sheet.get()), IDCANCEL), GetText(900)) << "was " << cancel;

    // The answer is queued before Cancel is pressed, because the question comes up while the
    // command is being handled.
    answers = {IDYES};
    PressCancel(*sheet);
    EXPECT_TRUE(CoverageAsked());
    EXPECT_FALSE(sheet->isEnded()) << "Yes keeps the user on the page";
    EXPECT_TRUE(OpportunityPageWindow());

    // Emptied so that the question seen in the first round cannot pass for one asked in the
    // second.
    boxes.clear();
    answers = {IDNO};
    PressCancel(*sheet);
    EXPECT_TRUE(CoverageAsked());
    EXPECT_TRUE(sheet->isEnded());
    EXPECT_EQ(sheet->result(), IDCANCEL);
    EXPECT_EQ(LoadProbabilityRanges().size(), 2u) << "the change was written and stays";
}

TEST_F(OpportunityPageTest, CancelWithoutAChangeOrByAnotherUserAsksNothing)
{
    // The ranges overlap already; only a change on the page makes Cancel ask.
    OpportunityOption likely;
    likely.name = "Likely";
    likely.low = 60;
    likely.high = 100;
    // Saved directly and not through the page, so the page has no change of its own to ask about.
    // It must happen before the loop logs in ANN, who may not save ranges.
    ASSERT_EQ(SaveOpportunityOption(&likely), 0);
    for (const char* user : {"MASTER", "ANN"}) {
        LogIn(user);
        boxes.clear();
        std::unique_ptr<CPrefSheet> sheet = OpenSheet();
        PressCancel(*sheet);
        EXPECT_FALSE(CoverageAsked()) << user;
        EXPECT_TRUE(sheet->isEnded()) << user;
    }
}

}  // namespace
}  // namespace opportunity_test
