// Starting sales steps: the schedule the first start lays out, the question
// whether later steps move, the activities' assignments and tasks, and the
// statuses recomputed from the tasks.

#include "data/extended_get.h"
#include "opportunities/analysis/analysis_model.h"
#include "framework/list_host.h"
#include "opportunities/analysis/step_list.h"
#include "opportunities/analysis/step_schedule.h"
#include "opportunities/analysis/step_summary.h"
#include "opportunities/records/opportunity_setup_records.h"
#include "opportunities/records/tests/opportunity_fixture.h"
#include "tasks/task_buffer.h"

namespace opportunity_test {
namespace {

// The steps list's rows as the user reads them: the four cells, tab-separated.
std::vector<std::string> ListLines(HWND summary)
{
    std::vector<std::string> lines;
    // The rows are read back from the list control and not from the files, so the lines show what
    // the summary put on screen. They are copied into strings because the row data is reached
    // through pointers the list holds.
    const int count = static_cast<int>(SendDlgItemMessage(summary, 108, kHostCount));
    for (int row = 0; row < count; ++row) {
        const LRESULT data = SendDlgItemMessage(summary, 108, kHostDataAt, static_cast<WPARAM>(row));
        if (data == -1) continue;
        const auto* step = reinterpret_cast<const StepListRow*>(data);
        std::string line;
        for (int column = 0; column < kStepListColumns; ++column)
            line += (column ? "\t" : "") + StepCellText(*step, column);
        lines.push_back(line);
    }
    return lines;
}


// Gives each test a strategy of five steps, S1 to S5, each two days long and without activities.
// Laid out from today they start on days 0, 2, 4, 6 and 8, and the last one ends on day 9; the
// expected numbers in the tests build on this.
class StepScheduleTest : public OpportunityTest {
protected:
    void SetUp() override
    {
        OpportunityTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function only, so the failure has
        // to be looked for here before its files are used.
        if (HasFatalFailure()) return;
        const uint16_t rights = 0xF;
        // The rights are copied as bytes to an offset in the record, which avoids writing through
        // a pointer of another type.
        std::memcpy(reinterpret_cast<char*>(&UserRecordBuffer.user) + 1096, &rights, sizeof rights);
        ASSERT_EQ(OpenStepSummaryFiles(), 1);
        for (DataFileNumber file : kMore) ASSERT_EQ(OpenDataFile(file, 0, "", 0, Main(), 0), 0);
        today_ = GetTodayDate();
        strategy_ = Make(SetupKind::kStrategy, "Direct");
        std::vector<uint32_t> positions;
        for (const char* name : {"S1", "S2", "S3", "S4", "S5"}) {
            const int32_t step = Make(SetupKind::kStep, name);
            bool saved = false;
            EXPECT_EQ(SaveStep(step, 2 * kSecondsADay, "", &saved), 0);
            uint32_t position = 0;
            EXPECT_EQ(AddStepToStrategy(strategy_, step, &position), 0);
            // The positions are collected in the order the steps are made and saved as the
            // strategy's order, so steps_[i] is also row i of the schedule.
            positions.push_back(position);
            steps_.push_back(step);
        }
        EXPECT_EQ(SaveStrategyStepOrder(positions), 0);
    }
    void TearDown() override
    {
        // Closes in the reverse of SetUp: the additional files, then the summary's, then the base
        // fixture's.
        for (DataFileNumber file : kMore) CloseDataFile(file, Main());
        CloseStepSummaryFiles();
        OpportunityTest::TearDown();
    }
    static int32_t Make(SetupKind kind, const char* name)
    {
        int32_t number = 0;
        EXPECT_EQ(NewSetupRecord(kind, name, &number), 0) << name;
        return number;
    }
    // The opportunity, read and locked as the summary's caller holds it.
    std::unique_ptr<OpportunityRecord> Opportunity(const char* id, uint16_t status = kOpportunityInProgress)
    {
        AddOpportunity({id, status, 7, "ANN", strategy_, 0, "ACME", "Acme Ltd", "", CalendarDate{}});
        auto record = std::make_unique<OpportunityRecord>();
        char key[26] = {};
        CopyTextField(key, 24, id);
        uint32_t length = kOpportunityRecordSize;
        // The record is read back after being added, so the test works on the stored form, and it
        // stays locked when this returns. A test that goes through several opportunities releases
        // the lock between them.
        EXPECT_EQ(GetRecord(rm::kGetEqual, kOpportunityFile, record.get(), &length, key, 1, kLockWait, Main()), 0);
        return record;
    }
    CalendarDate Day(int offset) const
    {
        CalendarDate date = today_;
        AddDaysToCalendarDate(&date, offset);
        return date;
    }
    // Each step's start as days from today, -99 for no record.
    std::vector<int> Starts(const OpportunityRecord& o)
    {
        std::vector<int> starts;
        bool started = false;
        // A start is counted from today, positive when later. Rows come back before any schedule
        // exists too, but without dates, hence the -99.
        for (const StepSummaryRow& row : LoadStepRows(o, &started))
            starts.push_back(IsNoDate(row.start) ? -99 : DaysBetweenDates(row.start, today_));
        return starts;
    }
    // Does what the screen does around a start: finds out whether a schedule exists, gets the
    // proposed date, then starts the step on the given day. Steps count from 0 and days from
    // today. The answer stands for the user's reply about moving later steps, and asked counts how
    // often that question came.
    int Start(OpportunityRecord* o, int step, int day, int answer = IDYES, int* asked = nullptr)
    {
        bool started = false;
        LoadStepRows(*o, &started);
        StepStart start;
        start.scheduleStarted = started;
        // The proposal must be taken before the start, since starting the step changes the
        // schedule it is worked out from.
        EXPECT_TRUE(ProposedStartDate(*o, steps_[static_cast<size_t>(step)], started, &start.proposed));
        start.askShift = [answer, asked] {
            if (asked) ++*asked;
            return answer;
        };
        return StartSalesStepOn(o, steps_[static_cast<size_t>(step)], Day(day), start, nullptr);
    }
    static constexpr DataFileNumber kMore[] = {kFactorRoleFile, kStandingLinkFile, kOpportunityFile};
    CalendarDate today_{};
    int32_t strategy_ = 0;
    std::vector<int32_t> steps_;
};

TEST_F(StepScheduleTest, TheFirstStartOfAMiddleStepLaysOutEveryStepAndPullsTheLaterOnesForward)
{
    auto o = Opportunity("OPP");
    ASSERT_EQ(Start(o.get(), 2, 0), 1);
    // Steps of two days from today on; step 3 then starts today and steps 4 and 5
    // move forward by two days behind it.
    EXPECT_EQ(Starts(*o), (std::vector<int>{0, 2, 0, 4, 6}));
    // Step 5 now starts on day 6 and takes two days, 6 and 7. The first plan had it on days 8 and
    // 9, which is why the original close stays at 9.
    EXPECT_EQ(DaysBetweenDates(OpportunityDate(*o, 2), today_), 7) << "the projected close follows the last step";
    EXPECT_EQ(DaysBetweenDates(OpportunityDate(*o, 1), today_), 9) << "Original Close stays the first plan's";
    bool started = false;
    const std::vector<StepSummaryRow> rows = LoadStepRows(*o, &started);
    EXPECT_TRUE(started);
    EXPECT_EQ(rows[2].status, kStepStarted);
    EXPECT_EQ(rows[3].status, kStepPlanned);
}

TEST_F(StepScheduleTest, AStepStartedLateAsksWhetherTheNotStartedLaterStepsMove)
{
    // Step 3 is planned for day 4 and started on day 6, two days late. Yes moves steps 4 and 5
    // from 6 and 8 to 8 and 10, so the close goes from 9 to 11. No moves step 3 alone, even though
    // step 4 then starts on the same day. Cancel answers 0 and leaves the whole schedule as it
    // was.
    struct Case {
        int answer;
        int result;
        std::vector<int> starts;
        int close;
    } const cases[] = {
        {IDYES, 1, {0, 2, 6, 8, 10}, 11},
        {IDNO, 1, {0, 2, 6, 6, 8}, 9},
        {IDCANCEL, 0, {0, 2, 4, 6, 8}, 9},
    };
    const char* ids[] = {"YES", "NO", "CANCEL"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Each answer gets an opportunity of its own, so no case starts from a schedule that
        // another has already moved.
        auto o = Opportunity(ids[i]);
        ASSERT_EQ(Start(o.get(), 0, 0), 1);
        int asked = 0;
        // Step 2 was laid out for day 2 by the first start, so this is exactly its planned date.
        // The counter is shared with the next start, which must raise it to 1.
        ASSERT_EQ(Start(o.get(), 1, 2, IDYES, &asked), 1);
        EXPECT_EQ(asked, 0) << "on its planned date nothing is asked";
        EXPECT_EQ(Start(o.get(), 2, 6, cases[i].answer, &asked), cases[i].result);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(Starts(*o), cases[i].starts) << ids[i];
        EXPECT_EQ(DaysBetweenDates(OpportunityDate(*o, 2), today_), cases[i].close) << ids[i];
        // The opportunity read in this round is still locked; it is released before the next one
        // is read with a lock.
        UnlockAllRecords(kOpportunityFile);
    }
}

TEST_F(StepScheduleTest, TheLastStepNeverAsksAndNoStepStartsBeforeTheFirst)
{
    auto o = Opportunity("OPP");
    ASSERT_EQ(Start(o.get(), 0, 0), 1);
    int asked = 0;
    // Step 5 was planned for day 8 and starts four days late, but no step follows it that could
    // move.
    EXPECT_EQ(Start(o.get(), 4, 12, IDYES, &asked), 1);
    EXPECT_EQ(asked, 0);
    // The limit is the first step's start, day 0. The day before is refused with a message, and
    // the day itself is still allowed.
    EXPECT_FALSE(ValidateStartDate(*o, Day(-1)));
    EXPECT_TRUE(BoxShown(GetText(kEarlyStartMessage)));
    EXPECT_TRUE(ValidateStartDate(*o, Day(0)));
}

TEST_F(StepScheduleTest, EachActivityGetsOneTaskForItsMemberAboutItsContactOrTheCompany)
{
    const int32_t role = Make(SetupKind::kRole, "Buyer");
    const int32_t call = Make(SetupKind::kActivity, "Call");
    const int32_t visit = Make(SetupKind::kActivity, "Visit");
    // Both activities belong to step 1. Only the call has a role and an alarm, so the two tasks
    // show the fallback to the company and the alarm's calculation separately from a plain
    // activity.
    for (int32_t activity : {call, visit}) {
        ActivityFields fields;
        fields.taskText = activity == call ? "Call the buyer" : "Visit";
        fields.duration = 3600;
        fields.role = activity == call ? role : 0;
        fields.alarmOn = activity == call;
        fields.alarmLead = 60;
        bool saved = false;
        ASSERT_EQ(SaveActivity(activity, fields, &saved), 0);
        ASSERT_EQ(AddActivityToStepLink(steps_[0], activity), 0);
    }
    auto o = Opportunity("OPP");
    // The visit was given a day of its own beforehand.
    {
        // An assignment is tied to its opportunity by linkedId, to the step by long34 and to the
        // activity by long38. All three are set so that the start finds this record for the visit
        // and keeps its date instead of giving it the start's.
        auto assignment = std::make_unique<OpportunityLinkRecord>();
        InitOpportunityLinkRecord(assignment.get());
        CopyTextField(assignment->linkedId, 24, "OPP");
        assignment->long34 = steps_[0];
        assignment->long38 = visit;
        assignment->linkKind = 1;
        CopyTextField(assignment->text, sizeof assignment->text, "Visit");
        assignment->firstDateValue = Day(3);
        char key[64] = {};
        uint32_t length = kOpportunityLinkRecordSize;
        ASSERT_EQ(InsertRecord(kOpportunityLinkFile, assignment.get(), &length, key, 1, Main()), 0);
    }
    // Reads the entry from the file anew at each call, so the second call sees what starting the
    // step has written. The flags are copied out because the record is freed on return.
    auto acmeFlags = [this] {
        auto entry = std::make_unique<EntryRecord>();
        EntryKey key = MakeEntryKey("ACME", 0);
        uint32_t length = kEntryRecordSize;
        EXPECT_EQ(GetRecord(rm::kGetEqual, kEntryFile, entry.get(), &length, &key, 0, kNoLock, Main()), 0);
        return uint32_t{entry->changeFlags};
    };
    EXPECT_EQ(acmeFlags() & kEntryChangeTaskAdded, 0u);
    // The step starts tomorrow, not today, so a task dated by the start (day 1) can be told from
    // the visit's own date (day 3) and from today.
    ASSERT_EQ(Start(o.get(), 0, 1), 1);
    EXPECT_NE(acmeFlags() & kEntryChangeTaskAdded, 0u) << "the entry records that tasks were added";
    std::vector<TaskRecord> tasks;
    TaskRecord task{};
    char key[64] = {};
    uint32_t length = kTaskRecordSize;
    for (int s = GetRecord(rm::kGetFirst, kTaskFile, &task, &length, key, 0, kNoLock, Main()); s == 0;
         s = GetRecord(rm::kGetNext, kTaskFile, &task, &length, key, 0, kNoLock, Main())) {
        // The length is passed by address, so it is set back to the full record size before the
        // next read.
        length = kTaskRecordSize;
        tasks.push_back(task);
    }
    // Two activities must give exactly two tasks: the visit's existing assignment neither
    // suppresses its task nor leads to a second one.
    ASSERT_EQ(tasks.size(), 2u);
    for (const TaskRecord& t : tasks) {
        EXPECT_EQ(RecordText(t.owner, sizeof t.owner), "ANN") << "the leader does the work";
        EXPECT_EQ(RecordText(t.entry.IDentification, 24), "ACME") << "no role contact: the company";
        // The task carries its activity's number in linkLong104, so the check does not depend on
        // the order in which the file returns the tasks.
        if (t.linkLong104 == call) {
            EXPECT_EQ(CompareDates(t.taskDateValue, Day(1)), 0);
            // The unary plus hands the macro a plain value, where it would otherwise bind a
            // reference to a field inside the record.
            EXPECT_EQ(+t.alarmFlag, 1);
            // The lead of 60 minutes counts back from 0:00 on day 1, which gives 23:00 on day 0:
            // the date has to step back along with the hour.
            CalendarDate alarm = Day(0);
            EXPECT_EQ(CompareDates(t.alarmDateValue, alarm), 0) << "an hour before midnight";
            EXPECT_EQ(+t.alarmTimeValue.hour, 23);
        } else {
            EXPECT_EQ(CompareDates(t.taskDateValue, Day(3)), 0) << "a date of its own stays";
        }
    }
}

TEST_F(StepScheduleTest, StatusesFollowTheTasks)
{
    const int32_t call = Make(SetupKind::kActivity, "Call");
    ActivityFields fields;
    fields.taskText = "Call";
    fields.duration = 3600;
    bool saved = false;
    ASSERT_EQ(SaveActivity(call, fields, &saved), 0);
    // Steps 2 and 3 share the activity, but only step 2 is started. That sets a step with an open
    // task beside one that merely has an assignment.
    ASSERT_EQ(AddActivityToStepLink(steps_[1], call), 0);
    ASSERT_EQ(AddActivityToStepLink(steps_[2], call), 0);
    auto o = Opportunity("OPP");
    ASSERT_EQ(Start(o.get(), 0, -1), 1);  // no activities, due today
    ASSERT_EQ(Start(o.get(), 1, -1), 1);  // a day long, one open task: due yesterday
    // Step 3 gets an assignment before it starts.
    {
        auto assignment = std::make_unique<OpportunityLinkRecord>();
        InitOpportunityLinkRecord(assignment.get());
        CopyTextField(assignment->linkedId, 24, "OPP");
        // The assignment names step 3, which has no task yet. This alone raises it from planned to
        // detailed, while step 4, without one, stays planned.
        assignment->long34 = steps_[2];
        assignment->long38 = call;
        assignment->linkKind = 1;
        char key[64] = {};
        uint32_t length = kOpportunityLinkRecordSize;
        ASSERT_EQ(InsertRecord(kOpportunityLinkFile, assignment.get(), &length, key, 1, Main()), 0);
    }
    RefreshStepStatuses(*o, today_);
    bool started = false;
    std::vector<StepSummaryRow> rows = LoadStepRows(*o, &started);
    EXPECT_EQ(rows[0].status, kStepCompleted) << "a started step without activities";
    EXPECT_EQ(rows[1].status, kStepOverdue);
    EXPECT_EQ(rows[2].status, kStepDetailed);
    EXPECT_EQ(rows[3].status, kStepPlanned);
    // Due today, the open task leaves it started.
    RefreshStepStatuses(*o, Day(-1));
    // Seen from yesterday, step 2's due date has not passed, so it goes back from overdue to
    // started. The status is worked out afresh for the date given and does not only move forward.
    rows = LoadStepRows(*o, &started);
    EXPECT_EQ(rows[1].status, kStepStarted);
    // Its task deleted, the step is completed.
    {
        TaskRecord task{};
        char key[64] = {};
        uint32_t length = kTaskRecordSize;
        // Reading the first task is enough: step 1 has no activities and step 3 has not started,
        // so step 2's task is the only one in the file.
        ASSERT_EQ(GetRecord(rm::kGetFirst, kTaskFile, &task, &length, key, 0, kLockWait, Main()), 0);
        ASSERT_EQ(DeleteRecord(kTaskFile, &task, &length, key, 0, Main()), 0);
        UnlockAllRecords(kTaskFile);
    }
    // The date is today again, on which step 2 was overdue before, so the change to completed
    // comes from the deleted task alone.
    RefreshStepStatuses(*o, today_);
    rows = LoadStepRows(*o, &started);
    EXPECT_EQ(rows[1].status, kStepCompleted);
}

TEST_F(StepScheduleTest, OnlyTheLeaderOrMasterStartsStepsOfAnOpenOpportunity)
{
    // Both opportunities have ANN as leader and differ only in their status. The second argument,
    // when true, refuses the start even for the leader of an open one.
    auto open = Opportunity("OPEN");
    auto won = Opportunity("WON", kOpportunityWon);
    EXPECT_TRUE(MayStartSteps(*open, false));
    EXPECT_FALSE(MayStartSteps(*open, true));
    EXPECT_FALSE(MayStartSteps(*won, false));
    // The same open opportunity is tried under other users: BOB is not its leader and is refused,
    // while MASTER is allowed without being the leader.
    CopyTextField(CurrentUserId, sizeof CurrentUserId, "BOB");
    EXPECT_FALSE(MayStartSteps(*open, false));
    CopyTextField(CurrentUserId, sizeof CurrentUserId, "MASTER");
    EXPECT_TRUE(MayStartSteps(*open, false));
}

TEST_F(StepScheduleTest, TheSummaryStartsTheFirstStepAndShowsTheSchedule)
{
    auto o = Opportunity("OPP");
    *CurrentOpportunity() = *o;
    std::vector<std::string> lines;
    // The handlers answer the windows in the order they open. Clicking 110 opens the date window
    // inside the first handler, the second one accepts the proposed date, and only then does the
    // first go on to read the list.
    ScreenDriver driver({[&lines](HWND summary) {
                             SendDlgItemMessage(summary, 108, kHostShowAt, 0);
                             // The list's notification is sent by hand after the row is chosen and
                             // before the button is clicked, so the summary has handled the choice
                             // by then.
                             SendMessage(summary, WM_COMMAND, MAKEWPARAM(108, 1), 0);
                             ScreenDriver::Click(summary, 110);
                             lines = ListLines(summary);
                             EXPECT_FALSE(IsWindowEnabled(GetDlgItem(summary, 110))) << "the started step";
                             ScreenDriver::Click(summary, IDCANCEL);
                         },
                         [](HWND date) { ScreenDriver::Click(date, IDOK); }});
    int32_t command = -1;
    EXPECT_EQ(RunSalesStepSummary(HWND(), &command), 1) << "a change: Cancel answers 1";
    EXPECT_EQ(command, 0);
    // The number of rows must be right before lines[0] is read below.
    ASSERT_EQ(lines.size(), 5u);
    // Started without activities, the step is done at once.
    EXPECT_NE(lines[0].find(GetText(kStepCompleted)), std::string::npos) << lines[0];
    char today[64] = {};
    FormatDate(today_, today, 0);
    EXPECT_NE(lines[0].find(today), std::string::npos) << "dates show once the schedule exists";
    // The summary works on the current opportunity; o is the copy read before the start and does
    // not get the new dates. Starting today puts step 5 on days 8 and 9.
    EXPECT_EQ(DaysBetweenDates(OpportunityDate(*CurrentOpportunity(), 2), today_), 9);
}

TEST_F(StepScheduleTest, AWonOpportunitysSummaryIsReadOnly)
{
    auto o = Opportunity("WON", kOpportunityWon);
    *CurrentOpportunity() = *o;
    std::string title;
    bool startEnabled = true;
    // Only the summary has a handler. Button 110 is clicked although it is disabled, to show that
    // the operation refuses by itself and opens no date window.
    ScreenDriver driver({[&](HWND summary) {
        title = GetWindowText(summary);
        startEnabled = IsWindowEnabled(GetDlgItem(summary, 110));
        ScreenDriver::Click(summary, 110);  // refused in the operation as well
        ScreenDriver::Click(summary, IDCANCEL);
    }});
    int32_t command = 0;
    // The answer is 0 here, against 1 in the test above, because nothing was changed before
    // Cancel.
    EXPECT_EQ(RunSalesStepSummary(HWND(), &command), 0);
    EXPECT_NE(title.find(GetText(3581)), std::string::npos) << title;
    EXPECT_FALSE(startEnabled);
    EXPECT_EQ(driver.Handled(), 1) << "no date was asked";
    bool started = false;
    // The rows are loaded from the files again, so this shows that the refused click has left no
    // schedule behind.
    LoadStepRows(*o, &started);
    EXPECT_FALSE(started);
}

}  // namespace
}  // namespace opportunity_test
