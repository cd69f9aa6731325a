// A step's items: who does them, how the filters keep them, marking them done
// (and who may), the follow-up task and the step's comment; and the screen of a
// step that has not started.

#include "core/fields/lookup_fields.h"
#include "data/extended_get.h"
#include "data/field_definitions.h"
#include "framework/list_host.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tests/test_support.h"
#include "opportunities/analysis/role_contacts.h"
#include "opportunities/analysis/step_details.h"
#include "opportunities/analysis/step_item.h"
#include "opportunities/analysis/step_schedule.h"
#include "opportunities/records/opportunity_setup_records.h"
#include "opportunities/records/tests/opportunity_fixture.h"
#include "platform/registry/registry.h"
#include "tasks/entry_task_list.h"
#include "tasks/task_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

namespace opportunity_test {
namespace {

// Gives each test a strategy with one step, "Qualify", and two activities on it, "Call" and
// "Visit". Opportunities are added by the tests themselves, as they differ in team and in whether
// the step has started.
class StepDetailsTest : public OpportunityTest {
protected:
    void SetUp() override
    {
        OpportunityTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(OpenStepSummaryFiles(), 1);
        // These files are opened in addition to those of the step summary, and TearDown closes
        // them first, in the reverse of this order.
        for (DataFileNumber file : kMore) ASSERT_EQ(OpenDataFile(file, 0, "", 0, Main(), 0), 0);
        strategy_ = Make(SetupKind::kStrategy, "Direct");
        step_ = Make(SetupKind::kStep, "Qualify");
        bool saved = false;
        // The step is planned to last two days, written in seconds; an activity below lasts 3600
        // seconds, one hour.
        EXPECT_EQ(SaveStep(step_, 2 * kSecondsADay, "Find the need", &saved), 0);
        uint32_t position = 0;
        // Adding the step yields its position record, and that number, not the step's own, is what
        // the order is saved with.
        EXPECT_EQ(AddStepToStrategy(strategy_, step_, &position), 0);
        EXPECT_EQ(SaveStrategyStepOrder({position}), 0);
        for (const char* name : {"Call", "Visit"}) {
            const int32_t activity = Make(SetupKind::kActivity, name);
            ActivityFields fields;
            fields.taskText = name;
            fields.duration = 3600;
            EXPECT_EQ(SaveActivity(activity, fields, &saved), 0);
            EXPECT_EQ(AddActivityToStepLink(step_, activity), 0);
            // Kept in the order made: activities_[0] is the call and activities_[1] the visit
            // throughout the tests.
            activities_.push_back(activity);
        }
    }
    void TearDown() override
    {
        for (DataFileNumber file : kMore) CloseDataFile(file, Main());
        CloseStepSummaryFiles();
        OpportunityTest::TearDown();
    }
    // The expectation does not stop the test: after a failure the number is still returned, as 0
    // if nothing was assigned.
    static int32_t Make(SetupKind kind, const char* name)
    {
        int32_t number = 0;
        EXPECT_EQ(NewSetupRecord(kind, name, &number), 0) << name;
        return number;
    }
    // Adds an opportunity led by ANN on the fixture's strategy and reads it back as the caller's
    // own copy. Later changes in the file do not reach that copy unless the called function
    // updates it.
    std::unique_ptr<OpportunityRecord> Opportunity(const char* id, uint16_t team = 7)
    {
        AddOpportunity({id, kOpportunityInProgress, team, "ANN", strategy_, 0, "ACME", "Acme Ltd", "", CalendarDate{}});
        auto record = std::make_unique<OpportunityRecord>();
        char key[26] = {};
        CopyTextField(key, 24, id);
        uint32_t length = kOpportunityRecordSize;
        EXPECT_EQ(GetRecord(rm::kGetEqual, kOpportunityFile, record.get(), &length, key, 1, kLockWait, Main()), 0);
        return record;
    }
    // Starts the step today and gives it its tasks. The callback answers Yes should the start ask
    // about a shift, so no box waits for a user.
    void StartStep(OpportunityRecord* o)
    {
        StepStart start;
        start.proposed = GetTodayDate();
        start.askShift = [] { return IDYES; };
        ASSERT_EQ(StartSalesStepOn(o, step_, GetTodayDate(), start, nullptr), 1);
    }
    // The pointer leads into the caller's vector and is invalid once that vector is filled again.
    // A missing item is recorded as a failure and gives nullptr.
    StepItem* Find(std::vector<StepItem>& items, int32_t activity)
    {
        for (StepItem& item : items)
            if (item.activity == activity) return &item;
        ADD_FAILURE() << "no item of activity " << activity;
        return nullptr;
    }
    static constexpr DataFileNumber kMore[] = {kFactorRoleFile, kStandingLinkFile, kOpportunityFile};
    int32_t strategy_ = 0, step_ = 0;
    std::vector<int32_t> activities_;
};

TEST_F(StepDetailsTest, ItemsAreTheLeadersWithoutATeamAndFollowTheFilters)
{
    auto o = Opportunity("OPP", kNoTeamMember);
    // An empty date is passed for a step that has not started; the tests of started steps pass
    // today.
    std::vector<StepItem> items = CollectStepItems(*o, step_, CalendarDate{});
    ASSERT_EQ(items.size(), 2u);
    for (const StepItem& item : items) {
        EXPECT_EQ(item.assignedName, "ANN") << "without a team every item is the leader's";
        EXPECT_EQ(item.member, kNoTeamMember);
        EXPECT_FALSE(item.hasTask) << "the step has not started";
    }
    // The list now has three rows: a done activity, an open activity and an open other task.
    // Without other tasks and done items only the open activity is left; leaving out just one of
    // the two groups leaves two rows.
    items[0].done = true;
    items.push_back(StepItem{});
    items.back().kind = 1;
    struct Case {
        StepItemFilter filter;
        // A member of -1 keeps the rows of any member, as the first case with its three rows
        // shows. Member 2 has none of them, so nothing remains.
        size_t shown;
    } cases[] = {{{true, true, -1}, 3}, {{true, false, -1}, 2}, {{false, true, -1}, 2}, {{false, false, -1}, 1},
                 {{true, true, 2}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(FilterStepItems(items, c.filter).size(), c.shown)
            << c.filter.otherTasks << c.filter.doneItems << c.filter.member;

    // Cleared, the done filter is there the next time.
    SaveStepItemFilter({true, false, -1}, "CAROL");
    std::string member;
    // The member's name comes back through the pointer, beside the filter itself.
    const StepItemFilter kept = LoadStepItemFilter(&member);
    EXPECT_TRUE(kept.otherTasks);
    EXPECT_FALSE(kept.doneItems);
    EXPECT_EQ(member, "CAROL");
}

TEST_F(StepDetailsTest, MarkingTheTaskDoneIsTheOwnersOrTheStepManagersAndADeletedTaskCountsAsDone)
{
    auto o = Opportunity("OPP");
    // Starting the step is what creates the tasks; before that the items exist but hasTask is
    // false.
    StartStep(o.get());
    std::vector<StepItem> items = CollectStepItems(*o, step_, GetTodayDate());
    ASSERT_EQ(items.size(), 2u);
    StepItem* call = Find(items, activities_[0]);
    ASSERT_TRUE(call && call->hasTask);
    EXPECT_EQ(call->assignedName, "ANN") << "the leader's member of team 7";

    // CAROL neither owns the task nor manages the step.
    LogIn("CAROL");
    // The last argument says whether the screen is read-only. It is false here, so the refusal
    // comes from who CAROL is.
    EXPECT_FALSE(MayEditStepItem(*o, *call, false));
    EXPECT_EQ(ToggleStepItemDone(o.get(), step_, call, false), -1);
    EXPECT_FALSE(call->done);
    // Reads the items anew to prove that the refusal holds in the file too and not just in memory.
    // The assignment replaces the vector's contents, so call is stale from here until it is looked
    // up again below.
    EXPECT_FALSE(Find(items = CollectStepItems(*o, step_, GetTodayDate()), activities_[0])->done) << "nothing written";

    LogIn("ANN");
    call = Find(items, activities_[0]);
    // Read-only wins over ownership: ANN may mark this item, as the next call shows, but not on a
    // read-only screen.
    EXPECT_FALSE(MayEditStepItem(*o, *call, true)) << "read-only";
    EXPECT_EQ(ToggleStepItemDone(o.get(), step_, call, false), 0);
    items = CollectStepItems(*o, step_, GetTodayDate());
    EXPECT_TRUE(Find(items, activities_[0])->done);
    EXPECT_FALSE(Find(items, activities_[1])->done);

    // The visit's task goes behind the step's back: it counts as done.
    {
        TaskRecord task{};
        char key[64] = {};
        uint32_t length = kTaskRecordSize;
        // Walks the task file from its first record along key 0 until the visit's task turns up; a
        // status other than 0 ends the walk.
        for (int s = GetRecord(rm::kGetFirst, kTaskFile, &task, &length, key, 0, kLockWait, Main()); s == 0;
             s = GetRecord(rm::kGetNext, kTaskFile, &task, &length, key, 0, kLockWait, Main())) {
            // The length goes in and out through a pointer, so it is put back to the full record
            // size before the delete or the next read uses it.
            length = kTaskRecordSize;
            // This field of the task holds the number of the activity the task was made for.
            if (task.linkLong104 == activities_[1]) {
                ASSERT_EQ(DeleteRecord(kTaskFile, &task, &length, key, 0, Main()), 0);
                break;
            }
        }
        // The reads took locks, which are given back before the items are collected again.
        UnlockAllRecords(kTaskFile);
    }
    items = CollectStepItems(*o, step_, GetTodayDate());
    StepItem* visit = Find(items, activities_[1]);
    EXPECT_TRUE(visit->done);
    // The item still says it has a task although the record is gone, which sets it apart from an
    // activity that was never given one.
    EXPECT_TRUE(visit->hasTask);
    // Turned back to open in memory only, so that the toggle tries to mark it done, looks for the
    // task and has to report that it is gone.
    visit->done = false;
    EXPECT_EQ(ToggleStepItemDone(o.get(), step_, visit, false), kTaskGoneText);
}

TEST_F(StepDetailsTest, AnActivityWithoutTaskIsMarkedOnItsAssignmentAndAFollowUpTaskJoinsTheStep)
{
    auto o = Opportunity("OPP");
    std::vector<StepItem> items = CollectStepItems(*o, step_, CalendarDate{});
    StepItem* call = Find(items, activities_[0]);
    ASSERT_TRUE(call);
    // With no task to carry the mark, it goes to the activity's assignment, which is why it
    // survives the new read below.
    EXPECT_EQ(ToggleStepItemDone(o.get(), step_, call, false), 0);
    items = CollectStepItems(*o, step_, CalendarDate{});
    EXPECT_TRUE(Find(items, activities_[0])->done);
    bool started = false;
    const std::vector<StepSummaryRow> rows = LoadStepRows(*o, &started);
    ASSERT_EQ(rows.size(), 1u);
    // Marking an item of a step not yet started creates the step's record with the status
    // "detailed", one of the two states met here before a start; a changed value gives "planned"
    // instead.
    EXPECT_EQ(rows[0].status, kStepDetailed) << "the step got its record";

    StepItem followUp;
    // The follow-up is made from the call just marked and belongs to the step, not to an activity.
    // Its kind is 1 and its number must be a real one, so 0 and -1 are ruled out.
    ASSERT_EQ(AddFollowUpTask(*o, step_, *Find(items, activities_[0]), &followUp), 1);
    EXPECT_EQ(followUp.kind, 1);
    EXPECT_NE(followUp.activity, 0);
    EXPECT_NE(followUp.activity, -1);
    items = CollectStepItems(*o, step_, CalendarDate{});
    // Two activities and the follow-up make three; the other task is listed ahead of the
    // activities.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, 1) << "the other task comes from the task file";
    EXPECT_EQ(items[0].assignedName, "ANN");
}

TEST_F(StepDetailsTest, TheCommentIsWrittenOnlyWhenItChanged)
{
    auto o = Opportunity("OPP");
    // The answer 1 means that nothing went wrong, not that something was written: an empty comment
    // on a step without a record leaves the opportunity without links.
    EXPECT_EQ(SaveStepComment(*o, step_, ""), 1) << "nothing to write";
    EXPECT_TRUE(LinksOf("OPP").empty());
    EXPECT_EQ(SaveStepComment(*o, step_, "Budget known"), 1);
    OpportunityLinkRecord progress{};
    // Activity 0 with link kind 2 addresses the step's own record; an activity's number with kind
    // 1 addresses its assignment.
    ASSERT_EQ(ReadStepLink(*o, step_, 0, 2, &progress, kNoLock), 0);
    EXPECT_EQ(RecordText(progress.text, sizeof progress.text), "Budget known");
    EXPECT_EQ(OpportunityLinkFields::Status(progress), kStepDetailed);
}

TEST_F(StepDetailsTest, ANotStartedStepOffersNoCommentAndNoActionMenu)
{
    auto o = Opportunity("OPP");
    *CurrentOpportunity() = *o;
    // Both start as true, so the false expected at the end must have been read from the screen.
    bool comment = true, actions = true;
    std::string name;
    // The callback runs while the screen is open and has to close it, or RunStepDetailsDialog
    // would not return.
    ScreenDriver driver({[&](HWND screen) {
        comment = IsWindowEnabled(GetDlgItem(screen, 113));
        actions = IsWindowEnabled(GetDlgItem(screen, 120));
        name = GetWindowText(GetDlgItem(screen, 102));
        ScreenDriver::Click(screen, IDCANCEL);
    }});
    // Starts at -1 so that the 0 expected below proves the screen set it.
    int32_t command = -1;
    EXPECT_EQ(RunStepDetailsDialog(HWND(), step_, false, &command), 0);
    EXPECT_EQ(command, 0);
    EXPECT_FALSE(comment);
    EXPECT_FALSE(actions);
    EXPECT_EQ(name, "Qualify");
}

TEST_F(StepDetailsTest, ADoubleClickOnTheDoneColumnMarksTheItemAndAFollowUpDeclinedAddsNothing)
{
    auto o = Opportunity("OPP");
    StartStep(o.get());
    *CurrentOpportunity() = *o;
    std::string cancel;
    ScreenDriver driver({[&](HWND screen) {
                             // Makes the first row current before the list's notification 14, the
                             // double click on the done column, is sent: the mark goes to the
                             // current row.
                             SendDlgItemMessage(screen, 115, kHostShowAt, 0);
                             SendMessage(screen, WM_COMMAND, MAKEWPARAM(115, 14), 0);
                             // Read after the mark, when the change is already written and Cancel
                             // has taken the caption of text 900.
                             cancel = GetWindowText(GetDlgItem(screen, IDCANCEL));
                             ScreenDriver::Click(screen, IDCANCEL);
                         },
                         [](HWND followUp) { ScreenDriver::Click(followUp, 101); }});  // No
    int32_t command = 0;
    // The screen was left through Cancel and still returns 1, because the mark had been written by
    // then.
    EXPECT_EQ(RunStepDetailsDialog(HWND(), step_, false, &command), 1) << "a change";
    EXPECT_EQ(cancel, GetText(900));
    EXPECT_EQ(driver.Handled(), 2) << "the follow-up was offered";
    const std::vector<StepItem> items = CollectStepItems(*o, step_, GetTodayDate());
    EXPECT_EQ(items.size(), 2u) << "no follow-up task";
    // Exactly one item is done: the double click reached one row and the declined follow-up did
    // not undo it.
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const StepItem& i) { return i.done; }), 1);
}

TEST_F(StepDetailsTest, AnActionChosenOnTheMenuEndsTheScreenWithItsCommand)
{
    auto o = Opportunity("OPP");
    StartStep(o.get());
    *CurrentOpportunity() = *o;
    // Answers the popup menu with a command in place of a user's choice. The sink is global, so
    // the previous one is put back once the screen has closed.
    const PopupMenuAnswerSink previous = SetPopupMenuAnswerSink([](QMenu*) { return UINT{33311}; });
    // One click is enough: the chosen command closes the screen, so no Cancel follows.
    ScreenDriver driver({[](HWND screen) { ScreenDriver::Click(screen, 120); }});
    int32_t command = 0;
    RunStepDetailsDialog(HWND(), step_, false, &command);
    SetPopupMenuAnswerSink(previous);
    EXPECT_EQ(command, 33311) << "the envelope is printed after the screens close";
}

TEST_F(StepDetailsTest, RoleContactsAreOfferedOnceAndTheOpenTasksFollowAReplacedOrRemovedContact)
{
    // A second contact beside contact 1, Ada, who belongs to the folder's company already; so two
    // are offered at first.
    InsertTestEntry("ACME", 2, "Bert Acme");
    const int32_t role = Make(SetupKind::kRole, "Buyer");
    auto o = Opportunity("OPP");
    *CurrentOpportunity() = *o;
    std::vector<RoleContact> offered = ListCompanyContacts(*o, role);
    ASSERT_EQ(offered.size(), 2u);
    int32_t stamp = 0;
    // The stamp identifies the contact's place in the role; comments, replacement and removal are
    // addressed by it and not by the contact's number.
    ASSERT_EQ(AddRoleContact(*o, role, "ACME", 1, &stamp), 0);
    EXPECT_NE(stamp, 0);
    EXPECT_NE(stamp, -1);
    offered = ListCompanyContacts(*o, role);
    ASSERT_EQ(offered.size(), 1u) << "a contact of the role is not offered again";
    EXPECT_EQ(offered[0].contact, 2);
    EXPECT_EQ(SaveRoleContactComment(*o, role, stamp, "decides"), 1);

    // The call is carried by the role contact.
    {
        // The assignment is written by hand and before the step starts, so that the task made at
        // the start is addressed to the role contact.
        auto assignment = std::make_unique<OpportunityLinkRecord>();
        InitOpportunityLinkRecord(assignment.get());
        CopyTextField(assignment->linkedId, 24, "OPP");
        assignment->long34 = step_;
        assignment->long38 = activities_[0];
        assignment->linkKind = 1;
        OpportunityLinkFields::SetRole(assignment.get(), role);
        OpportunityLinkFields::SetStanding(assignment.get(), stamp);  // the contact stamp shares the offset
        char key[64] = {};
        uint32_t length = kOpportunityLinkRecordSize;
        ASSERT_EQ(InsertRecord(kOpportunityLinkFile, assignment.get(), &length, key, 1, Main()), 0);
    }
    StartStep(o.get());
    // Collects the items anew at each call and returns the call's contact text, so it shows what
    // the task file holds after each change below.
    auto taskEntry = [&] {
        for (const StepItem& item : CollectStepItems(*o, step_, GetTodayDate()))
            if (item.activity == activities_[0]) return item.contact;
        return std::string();
    };
    EXPECT_NE(taskEntry().find("Ada"), std::string::npos) << taskEntry();

    // Contact 2 takes over the place of contact 1: the stamp and the comment stay, and the open
    // task moves from Ada to Bert.
    ASSERT_EQ(ReplaceRoleContact(*o, role, stamp, "ACME", 2), 0);
    std::vector<RoleContact> rows = LoadRoleContacts(*o, role);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stamp, stamp);
    EXPECT_EQ(rows[0].comment, "decides") << "the comment stays with the replacement";
    EXPECT_EQ(rows[0].contact, 2);
    EXPECT_NE(taskEntry().find("Bert"), std::string::npos) << taskEntry();

    // Without a role contact the open task does not lose its addressee; it falls back to the
    // company.
    ASSERT_EQ(RemoveRoleContact(*o, role, stamp), 0);
    EXPECT_TRUE(LoadRoleContacts(*o, role).empty());
    EXPECT_NE(taskEntry().find("Acme Ltd"), std::string::npos) << "the company's: " << taskEntry();

    // The same user as before but logged in without the right to change, so the refusal comes from
    // the right and not from the name.
    LogIn("ANN", 0);
    EXPECT_EQ(AddRoleContact(*o, role, "ACME", 1, &stamp), -1) << "no change right";
}

// Fault guarded: Insert in the chooser's company field opened no lookup list, and
// the role contacts list neither took nor kept the column widths the user set.
TEST_F(StepDetailsTest, TheChoosersCompanyFieldOffersItsLookupListAndTheContactsListKeepsItsWidths)
{
    const int32_t role = Make(SetupKind::kRole, "Buyer");
    // The role is made part of the strategy first, as the opportunity takes its roles from there.
    ASSERT_EQ(AddStrategyFactorRole(strategy_, role, SetupKind::kRole), 0);
    auto o = Opportunity("OPP");
    *CurrentOpportunity() = *o;
    // Static because the two functions below capture nothing and could not reach a local variable.
    // It outlives the test, so it is emptied first.
    static std::vector<std::string> widths;
    widths.clear();
    const EntryTaskColumnStore previous = GetEntryTaskColumnStore();
    SetEntryTaskColumnStore({[](HWND, int text, int) {
                                 widths.push_back("save " + std::to_string(text));
                                 return 1;
                             },
                             [](HWND, int text, int, int) {
                                 widths.push_back("load " + std::to_string(text));
                                 return 1;
                             }});
    // Checked first, so that unreadable definitions show up here and not as a lookup list that
    // fails to open.
    ASSERT_GE(DefinitionExists(14), 0) << "the company lookup's definitions can be read";
    bool lookupOpened = false;
    ScreenDriver driver({[](HWND contacts) {
                             // The click returns after the chooser has closed. The second callback
                             // therefore runs inside the first one, and OK is pressed when both
                             // are back on the contacts screen.
                             ScreenDriver::Click(contacts, 107);  // Add: the chooser runs inside
                             ScreenDriver::Click(contacts, IDOK);
                         },
                         [&](HWND chooser) {
                             QWidget* company = GetDlgItem(chooser, 107).widget();
                             ASSERT_NE(company, nullptr);
                             // Keys reach the field that has the focus of the active window.
                             ASSERT_TRUE(ShowActive(chooser.widget()));
                             company->setFocus();
                             RunQueue();
                             // Focus may rest on a widget inside the field, so the key goes to
                             // whatever has it; the field itself is the fallback when no widget
                             // has the focus.
                             QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : company;
                             QKeyEvent press(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
                             QApplication::sendEvent(focused, &press);
                             QKeyEvent release(QEvent::KeyRelease, Qt::Key_Insert, Qt::NoModifier);
                             QApplication::sendEvent(focused, &release);
                             QCoreApplication::processEvents();
                             const HWND popUp = GetLookupPopUpWindow();
                             lookupOpened = IsWindow(popUp);
                             // The close is posted and then processed, so the list is gone before
                             // the chooser beneath it is cancelled.
                             if (lookupOpened) PostMessage(popUp, WM_CLOSE);
                             QCoreApplication::processEvents();
                             ScreenDriver::Click(chooser, IDCANCEL);
                         }});
    int32_t command = 0;
    RunRoleContactsDialog(HWND(), role, &command);
    SetEntryTaskColumnStore(previous);
    EXPECT_EQ(driver.Handled(), 2);
    EXPECT_TRUE(lookupOpened);
    // Taken when the screen opens; kept whenever the comment is saved (a new
    // current row, the chooser, OK).
    ASSERT_GE(widths.size(), 2u);
    EXPECT_EQ(widths.front(), "load 3756");
    // After the single load, further entries must be saves under the same list number 3756. A
    // second load would put back stored widths over those the user had set.
    for (size_t i = 1; i < widths.size(); ++i) EXPECT_EQ(widths[i], "save 3756") << i;
}

TEST_F(StepDetailsTest, AnItemIsStoredOnlyWhenItChangedAndItsValueMovesTheStepAndTheCost)
{
    auto o = Opportunity("OPP");
    const int32_t call = activities_[0];
    StepItemValues values;
    // An item without any record still loads, with values taken from the activity, and the save
    // compares against these. Handing them back unchanged therefore gives 0.
    ASSERT_TRUE(LoadStepItemValues(*o, step_, call, false, &values));
    EXPECT_EQ(SaveStepItem(o.get(), step_, call, false, false, values), 0) << "no change: nothing written";
    EXPECT_TRUE(LinksOf("OPP").empty());

    // The step has no record yet: a change makes it (3337) and the assignment
    // (3676), but no task.
    values.value += 250;
    // The save answers 1 for written, 0 for nothing changed and -1 for refused.
    ASSERT_EQ(SaveStepItem(o.get(), step_, call, false, false, values), 1);
    OpportunityLinkRecord progress{}, assignment{};
    ASSERT_EQ(ReadStepLink(*o, step_, 0, 2, &progress, kNoLock), 0);
    EXPECT_EQ(OpportunityLinkFields::Status(progress), kStepPlanned);
    // The value is carried in three places: the assignment, the step's total and the opportunity's
    // cost. The difference of 250 is added to the latter two, which started at 0.
    EXPECT_DOUBLE_EQ(OpportunityLinkFields::Value(progress), 250);
    ASSERT_EQ(ReadStepLink(*o, step_, call, 1, &assignment, kNoLock), 0);
    EXPECT_EQ(OpportunityLinkFields::Status(assignment), 3676);
    EXPECT_DOUBLE_EQ(double{o->Opportunity_Cost}, 250);
    TaskRecord task{};
    char key[64] = {};
    uint32_t length = kTaskRecordSize;
    // Any status but 0 on the first read means there is no task in the file.
    EXPECT_NE(GetRecord(rm::kGetFirst, kTaskFile, &task, &length, key, 0, kNoLock, Main()), 0) << "no task";

    // Only the value changes: the step and the cost move by the difference.
    values.value -= 100;
    // The value goes from 250 to 150, so the step and the cost must each fall by 100. Adding the
    // new value instead of the difference would give 400.
    ASSERT_EQ(SaveStepItem(o.get(), step_, call, false, false, values), 1);
    ASSERT_EQ(ReadStepLink(*o, step_, 0, 2, &progress, kNoLock), 0);
    EXPECT_DOUBLE_EQ(OpportunityLinkFields::Value(progress), 150);
    EXPECT_DOUBLE_EQ(double{o->Opportunity_Cost}, 150);

    // A member change is the leader's or MASTER's.
    LogIn("CAROL");
    // Only the member differs in this copy, so CAROL's refusal is about the member and not about
    // the value.
    StepItemValues other = values;
    other.member = 2;
    EXPECT_EQ(SaveStepItem(o.get(), step_, call, false, false, other), -1);
    LogIn("ANN");
    EXPECT_EQ(SaveStepItem(o.get(), step_, call, false, false, other), 1);
    // The stored member is now 2, so values does hold a change. The -1 therefore comes from the
    // read-only argument and not from an unchanged item, which would give 0.
    EXPECT_EQ(SaveStepItem(o.get(), step_, call, false, true, values), -1) << "read-only";
}

TEST_F(StepDetailsTest, AStartedActivitysTaskFollowsItsItem)
{
    auto o = Opportunity("OPP");
    StartStep(o.get());
    const int32_t call = activities_[0];
    StepItemValues values;
    ASSERT_TRUE(LoadStepItemValues(*o, step_, call, false, &values));
    // The step has started, so text and done mark have to reach the task as well; the items
    // collected afterwards are read back to show it.
    values.text = "Call the buyer back";
    values.done = true;
    ASSERT_EQ(SaveStepItem(o.get(), step_, call, false, false, values), 1);
    const std::vector<StepItem> items = CollectStepItems(*o, step_, GetTodayDate());
    const auto found = std::find_if(items.begin(), items.end(), [&](const StepItem& i) { return i.activity == call; });
    ASSERT_NE(found, items.end());
    EXPECT_EQ(found->text, "Call the buyer back");
    EXPECT_TRUE(found->done);
    EXPECT_NE(found->contact.find("Acme Ltd"), std::string::npos) << "no role contact: the company";
}

TEST_F(StepDetailsTest, ACompanySearchOffersTheFoundCompaniesContactsNotYetInTheRole)
{
    InsertTestEntry("BETA", 1, "Bea Beta");
    InsertTestEntry("BETA", 2, "Ben Beta");
    const int32_t role = Make(SetupKind::kRole, "Buyer");
    auto o = Opportunity("OPP");
    // Turns the rows into text such as "BETA/1", so that one comparison covers the contacts, their
    // order and their number.
    auto ids = [](const std::vector<RoleContact>& rows) {
        std::vector<std::string> out;
        for (const RoleContact& r : rows) out.push_back(r.entryId + "/" + std::to_string(r.contact));
        return out;
    };
    EXPECT_EQ(ids(ListContactsByCompany(*o, role, "Beta", nullptr)), (std::vector<std::string>{"BETA/1", "BETA/2"}));
    EXPECT_EQ(ids(ListContactsByCompany(*o, role, "acme", nullptr)), (std::vector<std::string>{"ACME/1"}))
        << "the company itself and people named like it are not offered";
    // An empty search text finds nothing instead of listing all contacts.
    EXPECT_TRUE(ListContactsByCompany(*o, role, "", nullptr).empty());
    // The callback gets the number of rows found so far, and true ends the search. It does so at
    // the first row, which is kept.
    EXPECT_EQ(ListContactsByCompany(*o, role, "Beta", [](int found) { return found >= 1; }).size(), 1u);
    int32_t stamp = 0;
    ASSERT_EQ(AddRoleContact(*o, role, "BETA", 1, &stamp), 0);
    EXPECT_EQ(ids(ListContactsByCompany(*o, role, "Beta", nullptr)), (std::vector<std::string>{"BETA/2"}));
}

TEST_F(StepDetailsTest, ANameSearchCancelledAfterFortyRowsKeepsThoseForty)
{
    // 45 people, five more than the 40 at which the search is cancelled. Counting from 100 gives
    // names of equal length, "Miller 100" to "Miller 144".
    for (int n = 0; n < 45; ++n) {
        auto person = std::make_unique<EntryRecord>();
        InitEntryRecord(person.get());
        person->key = MakeEntryKey(("PERSON" + std::to_string(n)).c_str(), 0);
        person->RecType[0] = '2';
        CopyTextField(person->nameKind, sizeof person->nameKind, "I");
        CopyTextField(person->Last_Name, sizeof person->Last_Name, ("Miller " + std::to_string(100 + n)).c_str());
        CopyTextField(person->owner, sizeof person->owner, "ANN");
        uint32_t length = kEntryRecordSize;
        char key[256] = {};
        ASSERT_EQ(InsertRecord(kEntryFile, person.get(), &length, key, 0, Main()), 0);
    }
    const int32_t role = Make(SetupKind::kRole, "Buyer");
    auto o = Opportunity("OPP");
    int asked = 0;
    const std::vector<RoleContact> all = ListContactsByName(*o, role, "Miller", nullptr);
    // Called once for each row found: 39 times it lets the search go on, and at the 40th row it
    // stops it. Hence 40 calls and 40 rows, while the search without a callback finds all 45.
    const std::vector<RoleContact> some = ListContactsByName(*o, role, "Miller", [&asked](int found) {
        ++asked;
        return found >= 40;
    });
    EXPECT_EQ(all.size(), 45u) << "companies are not offered";
    EXPECT_EQ(some.size(), 40u);
    EXPECT_EQ(asked, 40);
    EXPECT_TRUE(ListContactsByName(*o, role, "", nullptr).empty());
}

TEST_F(StepDetailsTest, TheItemScreenWritesNothingOnOkWithoutAChangeAndStoresATypedValue)
{
    auto o = Opportunity("OPP");
    *CurrentOpportunity() = *o;
    // OK without an edit must return 0 and leave no link record, just as SaveStepItem does for
    // unchanged values.
    ScreenDriver unchanged({[](HWND screen) { ScreenDriver::Click(screen, IDOK); }});
    EXPECT_EQ(RunStepItemDialog(HWND(), step_, activities_[0], false, false), 0);
    EXPECT_TRUE(LinksOf("OPP").empty());
    ScreenDriver typed({[](HWND screen) {
        SetDlgItemText(screen, 119, "75");
        ScreenDriver::Click(screen, IDOK);
    }});
    EXPECT_EQ(RunStepItemDialog(HWND(), step_, activities_[0], false, false), 1);
    StepItemValues values;
    // The screen works on the current opportunity, so the new cost is there. The local copy o was
    // taken before and still has the old one.
    ASSERT_TRUE(LoadStepItemValues(*CurrentOpportunity(), step_, activities_[0], false, &values));
    EXPECT_DOUBLE_EQ(values.value, 75);
    EXPECT_DOUBLE_EQ(double{CurrentOpportunity()->Opportunity_Cost}, 75);
}

// Fault guarded: an other task's text field took 253 characters, and the task kept
// only its first 119 without a word.
TEST_F(StepDetailsTest, TheTextFieldTakesNoMoreThanItsRecordKeeps)
{
    auto o = Opportunity("OPP");
    *CurrentOpportunity() = *o;
    LRESULT limit = 0;
    const auto readLimit = [&](HWND screen) {
        limit = SendDlgItemMessage(screen, 114, EM_GETLIMITTEXT, 0, 0);
        ScreenDriver::Click(screen, IDCANCEL);
    };
    // The same callback is given twice, one for each of the two screens opened below, and limit
    // holds what the latest screen reported.
    ScreenDriver read({readLimit, readLimit});
    EXPECT_EQ(RunStepItemDialog(HWND(), step_, activities_[0], false, false), 0);
    EXPECT_EQ(limit, 253) << "an assignment's text";
    TaskRecord task{};
    EXPECT_EQ(RunNewStepTaskDialog(HWND(), step_, &task), 0);
    // One byte of the record's field is kept for the closing zero, so the screen may take one
    // character less than its size.
    EXPECT_EQ(limit, static_cast<LRESULT>(sizeof task.text - 1)) << "an other task's text";
}


// The item's text offers the task texts' list, as the task screen's does: its
// button 115 shows while the text has the focus and opens the list, and the text
// chosen there, or typed in the combo standing in for the text, is the item's,
// an activity's as an other task's.
TEST_F(StepDetailsTest, TheItemsTextOffersTheTaskTextsListThroughItsButton)
{
    auto o = Opportunity("OPP");
    *CurrentOpportunity() = *o;
    // Puts a text into the list of task texts, so there is something to choose after the button
    // opens it.
    ASSERT_NE(AddTableValueRecord(60202, "Call the buyer"), 0);
    for (bool otherTask : {false, true}) {
        bool shownElsewhere = true, shownInText = false;
        std::string caption;
        ScreenDriver driver({[&](HWND screen) {
            // A window that is not active gives its fields no focus, and the button depends on the
            // focus.
            ASSERT_TRUE(ShowActive(screen.widget())) << otherTask;
            const HWND button = GetDlgItem(screen, 115);
            // Focus goes to another field first, to see the button hidden, and then into the text,
            // where it must appear.
            GetDlgItem(screen, 117).widget()->setFocus(Qt::TabFocusReason);
            RunQueue();
            shownElsewhere = IsWindowVisible(button);
            GetDlgItem(screen, 114).widget()->setFocus(Qt::TabFocusReason);
            RunQueue();
            shownInText = IsWindowVisible(button);
            ScreenDriver::Click(screen, 115);
            RunQueue();
            const HWND popUp = GetLookupPopUpWindow();
            ASSERT_TRUE(IsWindow(popUp)) << otherTask;
            caption = GetWindowText(popUp);
            const HWND list = GetDlgItem(popUp, kLookupPopUpList);
            // Rows count from 0, so this picks the second one. Setting the selection sends no
            // notification, so the double click is sent to the list's window by hand.
            SendMessage(list, LB_SETCURSEL, 1);
            SendMessage(popUp, WM_COMMAND, MAKEWPARAM(kLookupPopUpList, LBN_DBLCLK), HandleToParam(list));
            RunQueue();
            // Closing the list may leave the screen inactive, so it is activated again before the
            // text gets the focus back.
            ASSERT_TRUE(ShowActive(screen.widget())) << otherTask;
            GetDlgItem(screen, 114).widget()->setFocus(Qt::TabFocusReason);
            RunQueue();
            auto* combo = qobject_cast<QComboBox*>(GetDlgItem(screen, kLookupComboId).widget());
            ASSERT_NE(combo, nullptr) << "a combo stands in for the text";
            EXPECT_EQ(combo->currentText(), QStringLiteral("Call the buyer")) << otherTask;
            // Typed over the chosen text, so the stored value proves that the combo's edited text
            // is taken and not just the list's choice.
            combo->setEditText(QStringLiteral("Call the buyer today"));
            // Enter gives OK where the focus is.
            ScreenDriver::Click(screen, IDOK);
        }});
        TaskRecord task{};
        if (otherTask) {
            // The new task screen hands the text back in the caller's record, whereas the item
            // screen writes it to the item, which has to be loaded to see it.
            EXPECT_EQ(RunNewStepTaskDialog(HWND(), step_, &task), 1);
            EXPECT_STREQ(task.text, "Call the buyer today");
        } else {
            EXPECT_EQ(RunStepItemDialog(HWND(), step_, activities_[0], false, false), 1);
            StepItemValues values;
            ASSERT_TRUE(LoadStepItemValues(*CurrentOpportunity(), step_, activities_[0], false, &values));
            EXPECT_EQ(values.text, "Call the buyer today");
        }
        EXPECT_FALSE(shownElsewhere) << otherTask;
        EXPECT_TRUE(shownInText) << otherTask;
        EXPECT_EQ(caption, "Task Text") << otherTask;
    }
}

// Fault guarded: a date the screen cannot read was answered with the message of
// a reversed range; an item of a step not started offered a date field.
TEST_F(StepDetailsTest, AnItemWithoutADateWaitsForItsStepAndAnUnreadableDateIsRefused)
{
    auto o = Opportunity("OPP");
    *CurrentOpportunity() = *o;
    // Hides the fixture's list of the same name: the sink set here collects the boxes itself and
    // answers each with 1.
    std::vector<std::string> boxes;
    const MessageBoxAnswerSink previous = SetMessageBoxAnswerSink([&](const MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return 1;
    });
    std::string noDate;
    bool dateEnabled = true, freeTimeEnabled = true;
    ScreenDriver driver({[&](HWND screen) {
        // A step not started: its item has no date to edit or choose yet.
        noDate = GetDlgItemText(screen, 105);
        dateEnabled = IsWindowEnabled(GetDlgItem(screen, 105));
        freeTimeEnabled = IsWindowEnabled(GetDlgItem(screen, 131));
        // The field is disabled for a step not started, so it is enabled by force to get an
        // unreadable date into it.
        EnableWindow(GetDlgItem(screen, 105), true);
        SetDlgItemText(screen, 105, "45/45/2026");
        // The refused date keeps the screen open, so Cancel is needed to end it, and the result is
        // 0.
        ScreenDriver::Click(screen, IDOK);
        ScreenDriver::Click(screen, IDCANCEL);
    }});
    EXPECT_EQ(RunStepItemDialog(HWND(), step_, activities_[0], false, false), 0);
    SetMessageBoxAnswerSink(previous);
    EXPECT_EQ(noDate, GetText(3337));
    EXPECT_FALSE(dateEnabled);
    EXPECT_FALSE(freeTimeEnabled);
    ASSERT_FALSE(boxes.empty());
    // The first box is the one that counts: the date must be refused for being unreadable before
    // its range is looked at.
    EXPECT_EQ(boxes[0], GetText(32995));
}

// A follow-up task the user asked for is shown on the item screen first: what
// OK leaves there is written; Cancel there writes nothing.
TEST_F(StepDetailsTest, AFollowUpTaskIsShownOnTheItemScreenAndWrittenAsEditedOrNotAtAll)
{
    auto o = Opportunity("OPP");
    StartStep(o.get());
    *CurrentOpportunity() = *o;
    struct Case {
        bool ok;
        size_t items;
    };
    // Cancel comes first because it must leave the two activities as they are; the round with OK
    // then adds the third item.
    for (const Case& c : {Case{false, 2u}, Case{true, 3u}}) {
        SCOPED_TRACE(c.ok ? "OK" : "Cancel");
        std::string title, about;
        bool valueEnabled = true;
        // The question and the item screen open while the double click is being handled, so the
        // second and third callbacks run inside the first, which cancels the details screen last.
        ScreenDriver driver({[&](HWND screen) {
                                 SendDlgItemMessage(screen, 115, kHostShowAt, 0);
                                 SendMessage(screen, WM_COMMAND, MAKEWPARAM(115, 14), 0);
                                 ScreenDriver::Click(screen, IDCANCEL);
                             },
                             [](HWND followUp) { ScreenDriver::Click(followUp, IDOK); },  // Yes
                             [&](HWND item) {
                                 title = GetWindowText(item);
                                 valueEnabled = IsWindowEnabled(GetDlgItem(item, 119));
                                 about = GetWindowText(GetDlgItem(item, 125));
                                 SetDlgItemText(item, 114, "Send the offer");
                                 SetDlgItemText(item, 117, "OFR");
                                 ScreenDriver::Click(item, c.ok ? IDOK : IDCANCEL);
                             }});
        int32_t command = 0;
        RunStepDetailsDialog(HWND(), step_, false, &command);
        EXPECT_EQ(driver.Handled(), 3);
        EXPECT_EQ(title, GetText(3847));
        EXPECT_FALSE(valueEnabled) << "an other task has no value";
        EXPECT_EQ(about, "Acme Ltd") << "the task is about the company";
        const std::vector<StepItem> items = CollectStepItems(*o, step_, GetTodayDate());
        EXPECT_EQ(items.size(), c.items);
        if (!c.ok) {
            // Mark the item open again for the OK case.
            std::vector<StepItem> again = CollectStepItems(*o, step_, GetTodayDate());
            for (StepItem& i : again)
                if (i.done) EXPECT_EQ(ToggleStepItemDone(o.get(), step_, &i, false), 0);
            continue;
        }
        const auto other = std::find_if(items.begin(), items.end(), [](const StepItem& i) { return i.kind == 1; });
        ASSERT_NE(other, items.end());
        EXPECT_EQ(other->text, "Send the offer");
        StepItemValues values;
        // The true argument says that the number belongs to an other task and not to an activity
        // of the step.
        ASSERT_TRUE(LoadStepItemValues(*o, step_, other->activity, true, &values));
        EXPECT_EQ(values.code, "OFR");
        EXPECT_EQ(values.entryId, "ACME");
        // The alarm's lead is read back from the task, so that a later save keeps it.
        values.alarm = true;
        values.lead = 30;
        values.time.hour = 11;
        // Alarm, lead and hour differ from what was loaded, so this is a change and gives 1.
        // Saving the reloaded values then gives 0, which shows that they come back from the task
        // as they were stored.
        EXPECT_EQ(SaveStepItem(CurrentOpportunity(), step_, other->activity, true, false, values), 1);
        StepItemValues again;
        ASSERT_TRUE(LoadStepItemValues(*o, step_, other->activity, true, &again));
        EXPECT_EQ(again.lead, 30u);
        EXPECT_EQ(SaveStepItem(CurrentOpportunity(), step_, other->activity, true, false, again), 0) << "nothing changed";
    }
}

// The free-time button asks the calendar's chooser on the week of the member the
// screen shows (the leader here) and puts the chosen slot into the date and time.
TEST_F(StepDetailsTest, TheItemScreensFreeTimeButtonTakesTheSlotChosenOnTheMembersWeek)
{
    auto o = Opportunity("OPP");
    // Only an item of a started step has a date to choose.
    StartStep(o.get());
    *CurrentOpportunity() = *o;
    const TaskCalendarSeams before = GetTaskCalendarSeams();
    // Static for the same reason as any variable used by a function without captures; it is
    // emptied because it keeps its value between runs.
    static std::string askedFor;
    askedFor.clear();
    // Starts from the present functions and replaces a single one, so the rest of the calendar
    // works as before.
    TaskCalendarSeams seams = before;
    seams.chooseTaskTime = [](HWND, CalendarDate* date, ClockTime* time, const char* user) {
        askedFor = user;
        *date = CalendarDate{2025, 3, 14};
        time->hour = 15;
        time->minute = 30;
        // A result of 1 means a slot was chosen, and the screen then takes over the date and time
        // set through the pointers.
        return 1;
    };
    SetTaskCalendarSeams(seams);
    std::string date, time;
    ScreenDriver driver({[&](HWND screen) {
        ScreenDriver::Click(screen, 131);
        date = GetDlgItemText(screen, 105);
        time = GetDlgItemText(screen, 107);
        ScreenDriver::Click(screen, IDOK);
    }});
    EXPECT_EQ(RunStepItemDialog(HWND(), step_, activities_[0], false, false), 1);
    SetTaskCalendarSeams(before);
    EXPECT_EQ(askedFor, "ANN");
    // Just checked for being filled, so the test does not depend on how a date is written; the day
    // is compared on the stored values below.
    EXPECT_FALSE(date.empty());
    EXPECT_EQ(time, "15:30");
    StepItemValues values;
    // The slot must be stored by OK and not merely shown, so the item is loaded again from the
    // files.
    ASSERT_TRUE(LoadStepItemValues(*CurrentOpportunity(), step_, activities_[0], false, &values));
    EXPECT_EQ(int{values.date.day}, 14);
    EXPECT_EQ(int{values.time.hour}, 15);
    EXPECT_EQ(int{values.time.minute}, 30);
}

}  // namespace
}  // namespace opportunity_test
