// The sales-process setup dialog and the screens its pages open.

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>

#include "opportunities/records/opportunity_setup_dialog.h"
#include "opportunities/records/opportunity_setup_records.h"
#include "opportunities/records/opportunity_setup_screens.h"
#include "opportunities/records/opportunity_standings.h"
#include "opportunities/records/tests/opportunity_fixture.h"
#include "core/fields/lookup_fields.h"
#include "data/field_definitions.h"
#include "platform/ui/tabbed_dialog.h"
#include "platform/ui/tests/test_support.h"

namespace opportunity_test {
namespace {

// Drives the setup dialog and its modal screens through window messages, then checks what the
// controls show and what the record files hold. The fixture sets the library rights in the user
// record, opens the opportunity files only for tests that call OpenFiles, and ends a dialog that
// is still open before it closes those files. A modal screen blocks the call that opens it, so the
// ScreenDriver with the code for that screen has to exist before the click or Run call. Message
// boxes take their replies from answers and leave their texts in boxes.
constexpr uint16_t kSetupReadRightOnly = 1;

int Count(HWND window, int id, bool combo)
{
    return static_cast<int>(SendDlgItemMessage(window, id, combo ? CB_GETCOUNT : LB_GETCOUNT));
}

bool Enabled(HWND window, int id) { return IsWindowEnabled(GetDlgItem(window, id)); }

// LB_SETCURSEL selects without sending LBN_SELCHANGE, so the page hears nothing yet. The add and
// remove buttons clicked afterwards work on the selected row.
void SetRow(HWND window, int id, int row) { SendDlgItemMessage(window, id, LB_SETCURSEL, static_cast<WPARAM>(row)); }

class SetupDialogTest : public OpportunityTest {
protected:
    void SetUp() override
    {
        OpportunityTest::SetUp();
        // An ASSERT in the base SetUp returns only from that function, so this check stops the
        // rest from running on a half-built fixture.
        if (HasFatalFailure()) return;
        SetLibraryRights(0xF);
    }
    void TearDown() override
    {
        // A test that returns early can leave the dialog open. It ends first, as a cancel, while
        // the files and the fixture are still there.
        if (HWND dialog = OpportunitySetupWindow()) _DlgTabbedDlg_End(dialog, kTabbedEndCancel);
        // Qt carries out deleteLater only when DeferredDelete events are delivered, and no event
        // loop runs here. Sending them now destroys the widgets before the setup's fields are
        // released.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ReleaseOpportunitySetupFields();
        if (filesOpen_) CloseOpportunityFiles();
        OpportunityTest::TearDown();
    }
    static void SetLibraryRights(uint16_t rights)
    {
        // The rights are a 16-bit mask at byte 1096 of the user record. memcpy writes it whatever
        // the alignment or the type declared there.
        std::memcpy(reinterpret_cast<char*>(&UserRecordBuffer.user) + 1096, &rights, sizeof rights);
    }
    void OpenFiles()
    {
        // A failed open returns here with filesOpen_ still false, so TearDown does not close files
        // that were not opened.
        ASSERT_EQ(OpenOpportunityFiles(), 1);
        filesOpen_ = true;
    }
    static HWND Open()
    {
        OpenOpportunitySetup(HWND());
        // Null when the setup was refused; the existing dialog when one was open already.
        return OpportunitySetupWindow();
    }
    static HWND Page(HWND dialog, int pageId)
    {
        _DlgTabbedDlg_SelectPage(dialog, pageId);
        return _DlgTabbedDlg_Page(dialog, pageId);
    }
    static void Command(HWND page, int control, int code)
    {
        // Builds what a control sends its parent: id in the low word and notification code in the
        // high word of wParam, the control's handle in lParam. CB_SETCURSEL does not send
        // CBN_SELCHANGE, so a test that moves a chooser's row follows it with this call.
        SendMessage(page, WM_COMMAND, MAKEWPARAM(control, code), static_cast<LPARAM>(HandleToParam(GetDlgItem(page, control))));
    }
    static int32_t Make(SetupKind kind, const char* name)
    {
        int32_t number = 0;
        EXPECT_EQ(NewSetupRecord(kind, name, &number), 0);
        return number;
    }
    static std::vector<std::string> StepOrder(int32_t strategy)
    {
        std::vector<SetupRow> rows;
        EXPECT_EQ(LoadLinkedRecords(strategy, SetupKind::kStep, &rows), 0);
        std::vector<std::string> names;
        // A step's value is its order in the strategy, so B in second place reads "B=2". One
        // comparison then covers names, numbers and row order.
        for (const SetupRow& row : rows) names.push_back(row.name + "=" + std::to_string(row.value));
        return names;
    }
    static std::vector<int> Weights(int32_t strategy, SetupKind kind)
    {
        std::vector<SetupRow> rows;
        EXPECT_EQ(LoadLinkedRecords(strategy, kind, &rows), 0);
        std::vector<int> weights;
        // For factors and roles the row's value is the weight in the strategy. The row order is
        // kept, so index 0 matches rows[0] of the same load.
        for (const SetupRow& row : rows) weights.push_back(row.value);
        return weights;
    }
    bool filesOpen_ = false;
};

TEST_F(SetupDialogTest, AnEmptyLibraryOffersOnlyNewAndAFreshFolderShowsTheBuiltInFactorsWithTheirStandings)
{
    HWND dialog = Open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(Open(), dialog) << "a second opening does nothing";
    HWND strategies = Page(dialog, kStrategiesPage);
    ASSERT_TRUE(strategies);
    EXPECT_EQ(Count(strategies, 101, true), 0) << "the default strategy is never listed";
    EXPECT_TRUE(Enabled(strategies, 102));
    // These controls need a chosen strategy, and the chooser has no row.
    for (int id : {103, 104, 105, 121, 108}) EXPECT_FALSE(Enabled(strategies, id)) << id;

    HWND factors = Page(dialog, kFactorsPage);
    ASSERT_TRUE(factors);
    ASSERT_EQ(Count(factors, 401, true), 2);
    // Each built-in factor is chosen once, so the page loads the standings of both. A load that
    // added or dropped links would show in the record count after the loop.
    for (int row = 0; row < 2; ++row) {
        SendDlgItemMessage(factors, 401, CB_SETCURSEL, static_cast<WPARAM>(row));
        Command(factors, 401, CBN_SELCHANGE);
        EXPECT_GT(Count(factors, 411, false), 0) << "row " << row;
    }
    // Shown twice, the built-in links are all still there.
    EXPECT_EQ(CountRecords(kStandingLinkFile), 6);
    EXPECT_FALSE(Enabled(factors, 403)) << "a built-in factor is not duplicated";

    ScreenDriver::Click(dialog, IDCANCEL);
    EXPECT_FALSE(OpportunitySetupWindow());
}

TEST_F(SetupDialogTest, NewRecordsComeThroughTheNameScreenAndATakenNameSelectsTheRecordOfThatName)
{
    HWND dialog = Open();
    ASSERT_TRUE(dialog);
    HWND steps = Page(dialog, kStepsPage);
    {
        // The driver is in place before the click, because the click does not return until the
        // name screen has closed. The lambda gets that screen's window.
        ScreenDriver driver({[](HWND name) {
            SetDlgItemText(name, 102, "Qualify");
            ScreenDriver::Click(name, IDOK);
        }});
        ScreenDriver::Click(steps, 202);
    }
    ASSERT_EQ(Count(steps, 201, true), 1);
    EXPECT_EQ(GetDlgItemText(steps, 201), "Qualify");
    EXPECT_TRUE(Enabled(steps, 203)) << "the new step may be duplicated";
    EXPECT_EQ(GetWindowText(_DlgTabbedDlg_Button(dialog, IDCANCEL)), "Close") << "something was saved";
    {
        // One lambda serves both attempts, as the refused blank name leaves the same screen open.
        // "QUALIFY" differs from the stored "Qualify" only by case and still counts as taken, so
        // the chooser keeps its one row.
        ScreenDriver driver({[](HWND name) {
                                 SetDlgItemText(name, 102, "  ");
                                 ScreenDriver::Click(name, IDOK);  // refused: a name is needed
                                 SetDlgItemText(name, 102, "QUALIFY");
                                 ScreenDriver::Click(name, IDOK);
                             }});
        ScreenDriver::Click(steps, 202);
    }
    EXPECT_TRUE(BoxShown("Please type a name"));
    EXPECT_TRUE(BoxShown("exists already"));
    EXPECT_EQ(Count(steps, 201, true), 1);
}

TEST_F(SetupDialogTest, AChangeToAStepAnOpportunityUsesIsRefusedAndTheStoredValuesComeBack)
{
    OpenFiles();
    const int32_t strategy = Make(SetupKind::kStrategy, "Direct");
    const int32_t used = Make(SetupKind::kStep, "Used");
    Make(SetupKind::kStep, "Free");
    // The use is indirect: the opportunity names the strategy and the strategy holds the step.
    // "Free" stays unlinked and gives the chooser a second row to move to.
    ASSERT_EQ(AddStepToStrategy(strategy, used, nullptr), 0);
    AddOpportunity({"OPP", kOpportunityInProgress, 7, "ANN", strategy});
    HWND dialog = Open();
    ASSERT_TRUE(dialog);
    HWND steps = Page(dialog, kStepsPage);
    ASSERT_EQ(GetDlgItemText(steps, 201), "Used");
    SetDlgItemText(steps, 216, "Changed");
    // Leaving the edited record is what triggers the save. The refusal has to undo both the move
    // to row 1 and the typed description.
    SendDlgItemMessage(steps, 201, CB_SETCURSEL, 1);
    Command(steps, 201, CBN_SELCHANGE);
    EXPECT_TRUE(BoxShown("used by an opportunity"));
    EXPECT_EQ(GetDlgItemText(steps, 201), "Used") << "the chooser goes back";
    EXPECT_EQ(GetDlgItemText(steps, 216), "") << "the stored description is shown again";
    ScreenDriver::Click(dialog, IDCANCEL);
}

TEST_F(SetupDialogTest, AStepAddedAfterTheSecondOfFourTakesOrderThreeOnceTheScreenCloses)
{
    OpenFiles();
    const int32_t strategy = Make(SetupKind::kStrategy, "Direct");
    for (const char* name : {"A", "B", "C", "D", "E"}) Make(SetupKind::kStep, name);
    {
        ScreenDriver driver({[](HWND screen) {
            // Row 0 is right each time, because an added step leaves list 105 and the next one
            // moves up: A, B, C, D. E stays behind for the next run.
            for (int i = 0; i < 4; ++i) {
                SetRow(screen, 105, 0);
                ScreenDriver::Click(screen, 106);
            }
            ScreenDriver::Click(screen, IDOK);
        }});
        EXPECT_EQ(RunStrategyStepsScreen(HWND(), strategy), 1);
    }
    EXPECT_EQ(StepOrder(strategy), (std::vector<std::string>{"A=1", "B=2", "C=3", "D=4"}));
    {
        ScreenDriver driver({[](HWND screen) {
            // Row 1 of list 109 is B, and row 0 of list 105 is E, the one step left. The new row
            // goes in below the selected one, so E takes 3 while C and D move on to 4 and 5.
            SetRow(screen, 109, 1);
            SetRow(screen, 105, 0);
            ScreenDriver::Click(screen, 106);
            ScreenDriver::Click(screen, IDCANCEL);  // a change was made: the screen still answers 1
        }});
        EXPECT_EQ(RunStrategyStepsScreen(HWND(), strategy), 1);
    }
    EXPECT_EQ(StepOrder(strategy), (std::vector<std::string>{"A=1", "B=2", "E=3", "C=4", "D=5"}));
    {
        ScreenDriver driver({[](HWND screen) {
            for (int i = 0; i < 5; ++i) {
                // Each removal brings the next step up to row 0, so five clicks empty the
                // strategy's list and return five rows to list 105.
                SetRow(screen, 109, 0);
                ScreenDriver::Click(screen, 107);
            }
            EXPECT_EQ(Count(screen, 105, false), 5);
            EXPECT_TRUE(Enabled(screen, 106));
            ScreenDriver::Click(screen, IDOK);
        }});
        EXPECT_EQ(RunStrategyStepsScreen(HWND(), strategy), 1);
    }
    StrategyView view;
    ASSERT_EQ(LoadStrategyView(strategy, &view), 0);
    EXPECT_TRUE(view.steps.empty());
}

TEST_F(SetupDialogTest, TheWeightsScreenSplitsEvenlyOnRequestAndStaysOpenAboveOneHundred)
{
    OpenFiles();
    const int32_t strategy = Make(SetupKind::kStrategy, "Direct");
    for (const char* name : {"Budget", "Need", "Timing"}) Make(SetupKind::kFactor, name);
    // The reply to the offer of an even split. It has to be in place before the screen runs.
    answers = {IDYES};
    {
        ScreenDriver driver({[](HWND screen) {
            // Adds factors until none is left to add, the built-in ones included.
            while (Count(screen, 103, false) > 0) {
                SetRow(screen, 103, 0);
                ScreenDriver::Click(screen, 104);
            }
            ScreenDriver::Click(screen, IDOK);
        }});
        EXPECT_EQ(RunStrategyFactorsScreen(HWND(), strategy, SetupKind::kFactor), 1);
    }
    // Three factors of the user's and the two built-in ones, 20 each.
    EXPECT_EQ(Weights(strategy, SetupKind::kFactor), (std::vector<int>{20, 20, 20, 20, 20}));
    std::vector<int> weights = Weights(strategy, SetupKind::kFactor);
    int total = 0;
    for (int weight : weights) total += weight;
    EXPECT_EQ(total, 100);

    std::vector<SetupRow> rows;
    ASSERT_EQ(LoadLinkedRecords(strategy, SetupKind::kFactor, &rows), 0);
    // Lifts one of five weights of 20 to 90, so the total becomes 90 + 4 x 20 = 170.
    ASSERT_EQ(SetStrategyFactorRoleWeight(strategy, rows[0].number, 90), 0);
    // Texts from the first run must not satisfy the checks below.
    boxes.clear();
    {
        // The lambdas take the screens in the order they open. The second runs while the first is
        // still inside its click on 106; then the first goes on to its last OK.
        ScreenDriver driver({[this](HWND screen) {
                                 ScreenDriver::Click(screen, IDOK);
                                 EXPECT_TRUE(BoxShown("more than 100"));
                                 EXPECT_TRUE(IsWindowVisible(screen)) << "the screen stays open";
                                 SetRow(screen, 109, 0);
                                 ScreenDriver::Click(screen, 106);  // the weight screen comes next
                                 ScreenDriver::Click(screen, IDOK);
                             },
                             [](HWND weight) {
                                 // 101 is just over the limit and keeps the weight screen open; 0
                                 // is the lowest value accepted. The total is then 0 + 80, so the
                                 // last OK is no longer refused.
                                 SetDlgItemText(weight, 104, "101");
                                 ScreenDriver::Click(weight, IDOK);  // refused
                                 SetDlgItemText(weight, 104, "0");
                                 ScreenDriver::Click(weight, IDOK);
                             }});
        // No turns down the even split, which would replace the 0 just typed with 20.
        answers = {IDNO};
        EXPECT_EQ(RunStrategyFactorsScreen(HWND(), strategy, SetupKind::kFactor), 1);
    }
    weights = Weights(strategy, SetupKind::kFactor);
    EXPECT_EQ(weights[0], 0);
}

TEST_F(SetupDialogTest, ThreeFactorsSplitThirtyThreeThirtyThreeThirtyFour)
{
    OpenFiles();
    const int32_t strategy = Make(SetupKind::kStrategy, "Direct");
    // Linked through the record operation, the strategy holds just these three and not the
    // built-in factors.
    for (const char* name : {"Budget", "Need", "Authority"})
        ASSERT_EQ(AddStrategyFactorRole(strategy, Make(SetupKind::kFactor, name), SetupKind::kFactor), 0);
    answers = {IDYES};
    ScreenDriver driver({[](HWND screen) { ScreenDriver::Click(screen, IDOK); }});
    EXPECT_EQ(RunStrategyFactorsScreen(HWND(), strategy, SetupKind::kFactor), 1);
    // 100 / 3 gives 33 with 1 left over, and the last row takes the rest.
    EXPECT_EQ(Weights(strategy, SetupKind::kFactor), (std::vector<int>{33, 33, 34}));
}

TEST_F(SetupDialogTest, TheStandingScreenRefusesValuesOutsideZeroToOneHundredAndABlankName)
{
    std::string name = "Good";
    int value = 0;
    ScreenDriver driver({[](HWND screen) {
        // The values lie just outside the range on either side. Each refusal leaves the screen
        // open, so the same lambda can type the next value.
        for (const char* typed : {"101", "-1"}) {
            SetDlgItemText(screen, 106, typed);
            ScreenDriver::Click(screen, IDOK);
        }
        SetDlgItemText(screen, 106, "50");
        SetDlgItemText(screen, 104, "   ");
        ScreenDriver::Click(screen, IDOK);
        SetDlgItemText(screen, 104, "Keen");
        ScreenDriver::Click(screen, IDOK);
    }});
    EXPECT_EQ(RunStandingScreen(HWND(), 2496, "Budget", &name, &value, true, true), 1);
    EXPECT_EQ(name, "Keen");
    EXPECT_EQ(value, 50);
    int ranges = 0;
    // The comparison adds 1 for each box with the range text, so a message shown once too often or
    // too seldom is caught.
    for (const std::string& box : boxes) ranges += box.find("between 0 and 100") != std::string::npos;
    EXPECT_EQ(ranges, 2);
    EXPECT_TRUE(BoxShown("Please type a name"));
}

TEST_F(SetupDialogTest, AnActivityWithoutATaskTextKeepsTheSetupOpenUntilItHasOne)
{
    OpenFiles();
    Make(SetupKind::kActivity, "Call");  // a user who may change it gets no default text
    HWND dialog = Open();
    ASSERT_TRUE(dialog);
    HWND activities = Page(dialog, kActivitiesPage);
    ASSERT_EQ(GetDlgItemText(activities, 301), "Call");
    // The activity on the page has no task text yet. Cancel is held back as well, since the record
    // is already in the file and would stay there incomplete.
    ScreenDriver::Click(dialog, IDCANCEL);
    EXPECT_TRUE(OpportunitySetupWindow()) << "Cancel is refused";
    EXPECT_TRUE(BoxShown("needs a task text"));
    SetDlgItemText(activities, 315, "Call the buyer");
    ScreenDriver::Click(dialog, IDOK);
    EXPECT_FALSE(OpportunitySetupWindow());
    StepRecord activity{};
    std::vector<SetupRow> rows;
    // The dialog is gone by now, so the text is read from the file; rows[0] is the one activity
    // made above.
    ASSERT_EQ(ListSetupRecords(SetupKind::kActivity, &rows), 0);
    ASSERT_EQ(ReadSetupRecord(SetupKind::kActivity, rows[0].number, &activity), 0);
    EXPECT_EQ(RecordText(activity.description, sizeof activity.description), "Call the buyer");
}

// The task text offers the task texts' list (the Hotlist task's): its drop-down
// button shows while the text has the focus and opens the list, and the value
// chosen there or typed in the field's combo is the activity's. A text the user
// may not change offers neither.
TEST_F(SetupDialogTest, TheTaskTextOffersTheTaskTextsListThroughItsDropDownButton)
{
    constexpr int kText = 315, kButton = 316, kCode = 318;
    OpenFiles();
    // Gives the task texts' table a value, so that the list has something to choose.
    ASSERT_NE(AddTableValueRecord(60202, "Call the buyer"), 0);
    Make(SetupKind::kActivity, "Call");
    HWND dialog = Open();
    ASSERT_TRUE(dialog);
    HWND activities = Page(dialog, kActivitiesPage);
    // Qt gives a widget the keyboard focus only while its window is active, so this comes before
    // the focus moves.
    ASSERT_TRUE(ShowActive(dialog.widget()));
    const HWND button = GetDlgItem(activities, kButton);
    ASSERT_TRUE(button);
    auto focus = [&](int id) {
        GetDlgItem(activities, id).widget()->setFocus(Qt::TabFocusReason);
        RunQueue();
    };
    EXPECT_FALSE(IsWindowVisible(button));
    struct Step {
        int focus;
        bool shown;
    } steps[] = {{kCode, false}, {kText, true}, {kButton, true}, {kCode, false}};
    // Moves from another field to the text, on to the button and away again. The button has to
    // stay visible while it has the focus itself, or it would vanish when tabbed to.
    for (const Step& step : steps) {
        focus(step.focus);
        EXPECT_EQ(IsWindowVisible(button), step.shown) << "focus on " << step.focus;
    }

    ScreenDriver::Click(activities, kButton);
    RunQueue();
    const HWND popUp = GetLookupPopUpWindow();
    ASSERT_TRUE(IsWindow(popUp));
    EXPECT_EQ(GetWindowText(popUp), "Task Text");
    const HWND list = GetDlgItem(popUp, kLookupPopUpList);
    // The added value is in row 1. This only selects it; the double-click notification sent next
    // takes it into the field.
    SendMessage(list, LB_SETCURSEL, 1);
    SendMessage(popUp, WM_COMMAND, MAKEWPARAM(kLookupPopUpList, LBN_DBLCLK), HandleToParam(list));
    RunQueue();
    EXPECT_EQ(GetDlgItemText(activities, kText), "Call the buyer");

    ASSERT_TRUE(ShowActive(dialog.widget()));
    focus(kText);
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(activities, kLookupComboId).widget());
    ASSERT_NE(combo, nullptr) << "a combo stands in for the text";
    EXPECT_NE(combo->findText(QStringLiteral("Call the buyer")), -1);
    // The focus stays in the combo after this. OK has to fetch the text from there, or the earlier
    // "Call the buyer" would be stored.
    combo->setEditText(QStringLiteral("Send the offer"));
    // Enter gives OK where the focus is.
    ScreenDriver::Click(dialog, IDOK);
    EXPECT_FALSE(OpportunitySetupWindow());
    std::vector<SetupRow> rows;
    ASSERT_EQ(ListSetupRecords(SetupKind::kActivity, &rows), 0);
    StepRecord activity{};
    ASSERT_EQ(ReadSetupRecord(SetupKind::kActivity, rows[0].number, &activity), 0);
    EXPECT_EQ(RecordText(activity.description, sizeof activity.description), "Send the offer");

    // With this bit alone the setup still opens, but the task text cannot be changed, so even the
    // focus on it brings up neither button nor combo.
    SetLibraryRights(kSetupReadRightOnly);
    dialog = Open();
    ASSERT_TRUE(dialog);
    activities = Page(dialog, kActivitiesPage);
    ASSERT_TRUE(ShowActive(dialog.widget()));
    focus(kText);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(activities, kButton)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(activities, kLookupComboId)));
}

TEST_F(SetupDialogTest, WithoutTheReadRightTheSetupDoesNotOpen)
{
    SetLibraryRights(0);
    EXPECT_FALSE(Open());
    EXPECT_TRUE(BoxShown("right"));
}

}  // namespace
}  // namespace opportunity_test
