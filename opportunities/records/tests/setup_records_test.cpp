// The setup's record operations: saves with their in-use refusals, deletes with
// their links, the totals a step's activities and a strategy's steps carry, the
// order of a strategy's steps, new, duplicate and rename.

#include "opportunities/records/opportunity_setup_records.h"
#include "opportunities/records/opportunity_setup_rules.h"
#include "opportunities/records/opportunity_setup_use.h"
#include "opportunities/records/opportunity_standings.h"
#include "opportunities/records/tests/opportunity_fixture.h"

namespace opportunity_test {
namespace {

// Runs the setup's record operations straight on the data files, with no dialog. The helpers
// create records through those operations and read them back by number, so a check sees what was
// stored and not only what a call returned. Totals and StepOrder turn a strategy's stored state
// into short texts that one comparison can cover. Some tests lower the rights or put a strategy to
// use part way through; the records and links they need are made before that, because such changes
// are refused afterwards.
constexpr uint32_t kHour = kSecondsPerHour, kDay = kSecondsPerDay;

class SetupRecordsTest : public OpportunityTest {
protected:
    void SetUp() override
    {
        OpportunityTest::SetUp();
        // A fatal failure in the base SetUp does not stop this function by itself, and no file
        // should be opened on a half-built fixture.
        if (HasFatalFailure()) return;
        for (DataFileNumber file : kFiles) ASSERT_EQ(OpenDataFile(file, 0, "", 0, Main(), 0), 0);
        SetLibraryRights(0xF);
    }
    void TearDown() override
    {
        // The files close before the base TearDown, the reverse of SetUp, where the base part came
        // first.
        for (DataFileNumber file : kFiles) CloseDataFile(file, Main());
        OpportunityTest::TearDown();
    }
    static void SetLibraryRights(uint16_t rights)
    {
        // Overwrites the 16-bit rights mask at byte 1096 of the user record, so a test can change
        // the rights between two calls.
        std::memcpy(reinterpret_cast<char*>(&UserRecordBuffer.user) + 1096, &rights, sizeof rights);
    }
    static int32_t Make(SetupKind kind, const char* name)
    {
        int32_t number = 0;
        EXPECT_EQ(NewSetupRecord(kind, name, &number), 0) << name;
        // A call that reports success but gives 0 or -1 as the number counts as a failure too.
        EXPECT_NE(number, 0);
        EXPECT_NE(number, -1);
        return number;
    }
    static int32_t Activity(const char* name, uint32_t duration, double cost, int32_t role = 0)
    {
        // Creation takes only a name, so a second operation stores the other fields. The task text
        // comes from the name, "Call" giving "Do Call", which later checks rely on. Role 0 means
        // that the activity names no role.
        const int32_t number = Make(SetupKind::kActivity, name);
        ActivityFields fields;
        fields.taskText = std::string("Do ") + name;
        fields.duration = duration;
        fields.cost = cost;
        fields.role = role;
        bool saved = false;
        EXPECT_EQ(SaveActivity(number, fields, &saved), 0);
        return number;
    }
    StepRecord Step(int32_t number)
    {
        StepRecord record{};
        char key[64] = {};
        // The key is the number's four bytes at the start of a zeroed buffer, looked up through
        // key 1 without a lock. length goes in as the size of the record.
        std::memcpy(key, &number, sizeof number);
        uint32_t length = kStepRecordSize;
        EXPECT_EQ(GetRecord(rm::kGetEqual, kStepFile, &record, &length, key, 1, kNoLock, Main()), 0);
        return record;
    }
    StepRecord ActivityRecordOf(int32_t number)
    {
        StepRecord record{};
        char key[64] = {};
        std::memcpy(key, &number, sizeof number);
        uint32_t length = kStepRecordSize;
        // Activities use the StepRecord layout too; only the file differs from Step.
        EXPECT_EQ(GetRecord(rm::kGetEqual, kActivityFile, &record, &length, key, 1, kNoLock, Main()), 0);
        return record;
    }
    StrategyRecord Strategy(int32_t number)
    {
        StrategyRecord record{};
        char key[64] = {};
        std::memcpy(key, &number, sizeof number);
        uint32_t length = kStrategyRecordSize;
        EXPECT_EQ(GetRecord(rm::kGetEqual, kStrategyFile, &record, &length, key, 1, kNoLock, Main()), 0);
        return record;
    }
    // The stored totals as one text: steps, activities, activity time, duration, cost.
    std::string Totals(int32_t strategy)
    {
        const StrategyRecord r = Strategy(strategy);
        // "1/2/115200/115200/600" reads as one step, two activities, 32 hours of activity time, 32
        // hours of duration and a cost of 600. The cast drops any fraction of the cost, so the
        // tests use whole amounts.
        return std::to_string(r.stepCount) + "/" + std::to_string(r.activityCount) + "/" +
               std::to_string(r.activityTime) + "/" + std::to_string(r.duration) + "/" +
               std::to_string(static_cast<int>(r.cost));
    }
    static std::vector<std::string> StepOrder(int32_t strategy)
    {
        std::vector<SetupRow> rows;
        EXPECT_EQ(LoadLinkedRecords(strategy, SetupKind::kStep, &rows), 0);
        std::vector<std::string> names;
        for (const SetupRow& row : rows) names.push_back(row.name + "=" + std::to_string(row.value));
        return names;
    }
    // An opportunity in progress on the strategy puts it in use, and with it the steps,
    // activities, factors and roles linked to it.
    void UseStrategy(int32_t strategy) { AddOpportunity({"OPP", kOpportunityInProgress, 7, "ANN", strategy}); }
    // SetUp and TearDown both walk this list, so a file added here is opened and closed without
    // further changes.
    static constexpr DataFileNumber kFiles[] = {kStepFile, kStrategyStepLinkFile, kStrategyFile,
                                                kStepActivityLinkFile, kActivityFile, kFactorRoleFile,
                                                kStrategyFactorRoleLinkFile, kStandingFile, kStandingLinkFile};
};

TEST_F(SetupRecordsTest, AStepsDurationFollowsItsActivitiesAndTheStrategiesFollowTheStep)
{
    const int32_t strategy = Make(SetupKind::kStrategy, "Direct");
    const int32_t step = Make(SetupKind::kStep, "Qualify");
    // The braces make a plain uint32_t copy of the record's member, so EXPECT_EQ does not bind a
    // reference to the field itself.
    EXPECT_EQ(uint32_t{Step(step).duration}, kDay) << "a new step lasts a day";
    ASSERT_EQ(AddStepToStrategy(strategy, step, nullptr), 0);
    EXPECT_EQ(Totals(strategy), "1/0/0/86400/0");

    ASSERT_EQ(AddActivityToStepLink(step, Activity("Call", 2 * kHour, 100)), 0);
    EXPECT_EQ(uint32_t{Step(step).duration}, kDay) << "a first activity of two hours leaves the day";
    const int32_t visit = Activity("Visit", 30 * kHour, 500);
    ASSERT_EQ(AddActivityToStepLink(step, visit), 0);
    // 2 + 30 hours make 32 hours, or 115200 seconds. The strategy's activity time and duration now
    // agree, and its cost is 100 + 500.
    EXPECT_EQ(uint32_t{Step(step).duration}, 32 * kHour) << "a second one below a day of activities sums them";
    EXPECT_EQ(+Step(step).activityCount, 2);
    EXPECT_EQ(Totals(strategy), "1/2/115200/115200/600");

    // Two hours of activities are left, 7200 seconds, and the step falls back to a day instead of
    // following them down. That is why activity time and duration differ in the totals.
    ASSERT_EQ(RemoveActivityFromStepLink(step, visit), 0);
    EXPECT_EQ(uint32_t{Step(step).duration}, kDay);
    EXPECT_EQ(Totals(strategy), "1/1/7200/86400/100");

    bool saved = false;
    // Three days are 259200 seconds, so the strategy's duration grows by 172800. The activity time
    // stays at 7200, because a typed duration does not touch the activities.
    ASSERT_EQ(SaveStep(step, 3 * kDay, "Find the buyer", &saved), 0);
    EXPECT_TRUE(saved);
    EXPECT_EQ(Totals(strategy), "1/1/7200/259200/100") << "a typed duration moves the totals by its difference";
    ASSERT_EQ(SaveStep(step, 0, "Find the buyer", &saved), 0);
    EXPECT_EQ(uint32_t{Step(step).duration}, kDay) << "0 is stored as a day";
    // The step already has this duration and description, so the call succeeds and saved reports
    // that there was nothing to write.
    ASSERT_EQ(SaveStep(step, kDay, "Find the buyer", &saved), 0);
    EXPECT_FALSE(saved) << "nothing changed";

    StrategyView view;
    // The view has to agree with the totals stored in the strategy's record.
    ASSERT_EQ(LoadStrategyView(strategy, &view), 0);
    EXPECT_EQ(view.duration, kDay);
    EXPECT_EQ(static_cast<int>(view.cost), 100);
}

TEST_F(SetupRecordsTest, AStrategysStepsAreNumberedOneToNInListOrder)
{
    const int32_t strategy = Make(SetupKind::kStrategy, "Direct");
    std::vector<uint32_t> positions;
    for (const char* name : {"A", "B", "C", "D"}) {
        uint32_t position = 0;
        // Adding a step gives back the position of its link. The order is a separate save:
        // SaveStrategyStepOrder numbers the links from 1 in the order of the vector.
        ASSERT_EQ(AddStepToStrategy(strategy, Make(SetupKind::kStep, name), &position), 0);
        positions.push_back(position);
    }
    ASSERT_EQ(SaveStrategyStepOrder(positions), 0);
    EXPECT_EQ(StepOrder(strategy), (std::vector<std::string>{"A=1", "B=2", "C=3", "D=4"}));
    // Added after the second row; the screen saves the list's order when it closes.
    uint32_t position = 0;
    ASSERT_EQ(AddStepToStrategy(strategy, Make(SetupKind::kStep, "E"), &position), 0);
    // Index 2 is the place after A and B. E was added last but takes 3, and C and D become 4 and
    // 5.
    positions.insert(positions.begin() + 2, position);
    ASSERT_EQ(SaveStrategyStepOrder(positions), 0);
    EXPECT_EQ(StepOrder(strategy), (std::vector<std::string>{"A=1", "B=2", "E=3", "C=4", "D=5"}));
    // Five new steps of a day each: 5 x 86400 = 432000. Their order has no effect on the totals.
    EXPECT_EQ(Totals(strategy), "5/0/0/432000/0");
}

TEST_F(SetupRecordsTest, RemovingTheOnlyStepReturnsTheTotalsToZero)
{
    const int32_t strategy = Make(SetupKind::kStrategy, "Direct");
    const int32_t step = Make(SetupKind::kStep, "Qualify");
    // A first activity longer than a day raises the step to its own 30 hours, 108000 seconds. It
    // is linked before the step joins the strategy, so adding the step has to bring the activity's
    // time and cost along.
    ASSERT_EQ(AddActivityToStepLink(step, Activity("Call", 30 * kHour, 250)), 0);
    ASSERT_EQ(AddStepToStrategy(strategy, step, nullptr), 0);
    EXPECT_EQ(Totals(strategy), "1/1/108000/108000/250");
    ASSERT_EQ(RemoveStepFromStrategy(strategy, step), 0);
    EXPECT_EQ(Totals(strategy), "0/0/0/0/0");
    EXPECT_TRUE(StepOrder(strategy).empty());
}

TEST_F(SetupRecordsTest, OnlyUnnumberedStrategiesAreNumberedAtTheFirstOpening)
{
    const int32_t unnumbered = Make(SetupKind::kStrategy, "Old");
    const int32_t numbered = Make(SetupKind::kStrategy, "New");
    // No order is saved after these links, which leaves this strategy unnumbered.
    for (const char* name : {"A", "B", "C"}) ASSERT_EQ(AddStepToStrategy(unnumbered, Make(SetupKind::kStep, name), nullptr), 0);
    std::vector<uint32_t> positions(2);
    // X is added first but goes to index 1, so the saved order is Y, X, the reverse of the adding
    // order. A renumbering that wrongly touched this strategy would be seen.
    ASSERT_EQ(AddStepToStrategy(numbered, Make(SetupKind::kStep, "X"), &positions[1]), 0);
    ASSERT_EQ(AddStepToStrategy(numbered, Make(SetupKind::kStep, "Y"), &positions[0]), 0);
    ASSERT_EQ(SaveStrategyStepOrder(positions), 0);
    // The result counts the strategies that were numbered. The second call returns 0, because by
    // then both have their numbers.
    EXPECT_EQ(RenumberStrategySteps(), 1);
    EXPECT_EQ(StepOrder(unnumbered), (std::vector<std::string>{"A=1", "B=2", "C=3"}));
    EXPECT_EQ(StepOrder(numbered), (std::vector<std::string>{"Y=1", "X=2"}));
    EXPECT_EQ(RenumberStrategySteps(), 0);
}

// Regression: a deleted step's totals stayed in the strategies that held it.
TEST_F(SetupRecordsTest, DeletingAStepTakesItOutOfItsStrategiesAndTheirTotals)
{
    const int32_t first = Make(SetupKind::kStrategy, "First");
    const int32_t second = Make(SetupKind::kStrategy, "Second");
    const int32_t step = Make(SetupKind::kStep, "Qualify");
    const int32_t other = Make(SetupKind::kStep, "Close");
    const int32_t call = Activity("Call", 30 * kHour, 250);
    // The step lasts 30 hours through this activity. With the one-day step added below, the first
    // strategy stands at 2/1/108000/194400/250 before the delete.
    ASSERT_EQ(AddActivityToStepLink(step, call), 0);
    for (int32_t strategy : {first, second}) ASSERT_EQ(AddStepToStrategy(strategy, step, nullptr), 0);
    ASSERT_EQ(AddStepToStrategy(first, other, nullptr), 0);
    ASSERT_EQ(DeleteSetupRecord(SetupKind::kStep, step), 0);
    // The other step's day is what remains of the first strategy. Of three strategy links one is
    // left, and the deleted step's link to its activity is gone as well.
    EXPECT_EQ(Totals(first), "1/0/0/86400/0");
    EXPECT_EQ(Totals(second), "0/0/0/0/0");
    EXPECT_EQ(CountRecords(kStrategyStepLinkFile), 1);
    EXPECT_EQ(CountRecords(kStepActivityLinkFile), 0);
    EXPECT_EQ(DeleteSetupRecord(SetupKind::kActivity, call), 0) << "no step holds it any more";
}

TEST_F(SetupRecordsTest, RecordsInUseRefuseTheirChangesAndDeletes)
{
    const int32_t strategy = Make(SetupKind::kStrategy, "Direct");
    const int32_t step = Make(SetupKind::kStep, "Qualify");
    const int32_t role = Make(SetupKind::kRole, "Buyer");
    const int32_t factor = Make(SetupKind::kFactor, "Budget");
    const int32_t call = Activity("Call", kHour, 0, role);
    ASSERT_EQ(AddActivityToStepLink(step, call), 0);
    ASSERT_EQ(AddStepToStrategy(strategy, step, nullptr), 0);
    ASSERT_EQ(AddStrategyFactorRole(strategy, factor, SetupKind::kFactor), 0);
    ASSERT_EQ(AddStrategyFactorRole(strategy, role, SetupKind::kRole), 0);
    // Comes after the links, since adding or removing them is refused once the strategy is in use.
    UseStrategy(strategy);

    bool saved = false;
    ActivityFields fields;
    // The text differs from the stored "Do Call", so the save is a real change and cannot pass as
    // nothing to do.
    fields.taskText = "Call again";
    fields.duration = kHour;
    fields.role = role;
    struct Case {
        const char* what;
        int got, want;
    };
    // The initialisers run the operations from top to bottom before the first check. A refusal
    // that still changed something would therefore disturb the later entries or the stored values
    // checked below.
    const Case cases[] = {
        {"step save", SaveStep(step, 2 * kDay, "", &saved), kInUseMessage},
        {"activity save", SaveActivity(call, fields, &saved), kActivityInStepMessage},
        {"factor description", SaveFactorRoleDescription(factor, "Money", &saved), kInUseMessage},
        {"strategy delete", DeleteSetupRecord(SetupKind::kStrategy, strategy), kStrategyInUseMessage},
        {"step delete", DeleteSetupRecord(SetupKind::kStep, step), kRecordInUseMessage},
        {"activity delete", DeleteSetupRecord(SetupKind::kActivity, call), kRecordInUseMessage},
        {"factor delete", DeleteSetupRecord(SetupKind::kFactor, factor), kRecordInUseMessage},
        {"activity to step", RemoveActivityFromStepLink(step, call), kStepOfUsedStrategyMessage},
        {"step to strategy", RemoveStepFromStrategy(strategy, step), kStrategyInUseMessage},
        {"weight", SetStrategyFactorRoleWeight(strategy, factor, 50), kStrategyInUseMessage},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // The save calls share this flag, so it stays false only if none of them reported a write.
    EXPECT_FALSE(saved);
    EXPECT_EQ(uint32_t{Step(step).duration}, kDay);
    EXPECT_EQ(RecordText(ActivityRecordOf(call).description, 254), "Do Call");
    // A role an activity names stays while the activity does.
    ASSERT_EQ(RemoveStrategyFactorRole(strategy, role), kStrategyInUseMessage);
}

TEST_F(SetupRecordsTest, BuiltInFactorsAndRolesOfActivitiesCannotBeDeleted)
{
    std::vector<SetupRow> factors;
    // Nothing was made yet, so the list holds just what a new folder comes with.
    ASSERT_EQ(ListSetupRecords(SetupKind::kFactor, &factors), 0);
    ASSERT_EQ(factors.size(), 2u) << "the built-in timing and roles factors";
    for (const SetupRow& factor : factors)
        EXPECT_EQ(DeleteSetupRecord(SetupKind::kFactor, factor.number), kBuiltInFactorMessage) << factor.name;
    const int32_t role = Make(SetupKind::kRole, "Buyer");
    const int32_t call = Activity("Call", kHour, 0, role);
    // No strategy holds the role; the activity that names it is enough to keep it. Once that
    // activity is deleted the same call succeeds.
    EXPECT_EQ(DeleteSetupRecord(SetupKind::kRole, role), kRoleOfActivityMessage);
    ASSERT_EQ(DeleteSetupRecord(SetupKind::kActivity, call), 0);
    int32_t standing = 0;
    ASSERT_EQ(AddStanding(role, kRoleStandingKind, "Keen", 80, &standing), 0);
    // Other standings exist already, so the check compares with a count taken just before the
    // delete instead of a fixed number.
    const int before = CountRecords(kStandingFile);
    ASSERT_EQ(DeleteSetupRecord(SetupKind::kRole, role), 0);
    EXPECT_EQ(CountRecords(kStandingFile), before - 1) << "its standings go with it";
}

TEST_F(SetupRecordsTest, AnActivityWithinAMinuteOfItsShownDurationIsRewrittenSilently)
{
    // Stored 40 seconds above 89856, the value that the shown duration turns back into.
    const int32_t call = Activity("Call", 89856 + 40, 0);
    ActivityFields fields;
    fields.taskText = "Do Call";
    // Typed as 25 hours, the text gives 89856 seconds, which is 1.04 days, and not 25 x 3600 =
    // 90000. A stored duration can therefore differ from its own shown text without any edit.
    fields.duration = NormaliseDuration("25", GetText(kHoursText) ? GetText(kHoursText) : "Hours", 0, false);
    ASSERT_EQ(fields.duration, 89856u);
    ASSERT_EQ(ActivityInAnyStep(call), false);
    SetLibraryRights(1);  // the rewrite is no change of the user's
    // Starts as true, so the check proves that the call itself sets it to false.
    bool saved = true;
    EXPECT_EQ(SaveActivity(call, fields, &saved), 0);
    EXPECT_FALSE(saved);
    // The file now has the normalised value although saved is false and the user lacks the right
    // to change records.
    EXPECT_EQ(uint32_t{ActivityRecordOf(call).activityDuration}, 89856u);
    // A new code is an edit by the user, unlike the 40 seconds, so now the right is needed.
    fields.code = "TEL";
    EXPECT_EQ(SaveActivity(call, fields, &saved), kNoSetupRightMessage);
}

TEST_F(SetupRecordsTest, NamesAreUniquePerKindAndRightsAreCheckedInTheOperation)
{
    const int32_t direct = Make(SetupKind::kStrategy, "Direct");
    int32_t number = 0;
    // A new name is compared without regard to case, so "DIRECT" collides with "Direct".
    EXPECT_EQ(NewSetupRecord(SetupKind::kStrategy, "DIRECT", &number), kNameTakenMessage);
    EXPECT_EQ(NewSetupRecord(SetupKind::kStep, "Direct", &number), 0) << "another kind";
    EXPECT_EQ(NewSetupRecord(SetupKind::kStrategy, "  ", &number), kBlankNameMessage);
    // The record's own unchanged name counts as taken. Only an exact match is refused here, which
    // lets the next call change the case alone.
    EXPECT_EQ(RenameSetupRecord(SetupKind::kStrategy, direct, "Direct"), kNameTakenMessage);
    EXPECT_EQ(RenameSetupRecord(SetupKind::kStrategy, direct, "DIRECT"), 0) << "rename minds letter case";
    EXPECT_EQ(Strategy(direct).name, std::string("DIRECT"));

    // Each operation checks the rights itself, so the refusals do not depend on a dialog having
    // disabled its buttons.
    SetLibraryRights(1);
    EXPECT_EQ(NewSetupRecord(SetupKind::kStrategy, "Other", &number), kNoSetupRightMessage);
    EXPECT_EQ(DuplicateSetupRecord(SetupKind::kStrategy, direct, "Other", &number), kNoSetupRightMessage);
    EXPECT_EQ(RenameSetupRecord(SetupKind::kStrategy, direct, "Other"), kNoSetupRightMessage);
    EXPECT_EQ(DeleteSetupRecord(SetupKind::kStrategy, direct), kNoSetupRightMessage);
    EXPECT_EQ(AddStepToStrategy(direct, number, nullptr), kNoSetupRightMessage);
    SetLibraryRights(2);  // may add but not change: a new activity gets its default task text
    const int32_t call = Make(SetupKind::kActivity, "Call");
    EXPECT_FALSE(RecordText(ActivityRecordOf(call).description, 254).empty());
}

TEST_F(SetupRecordsTest, ADuplicateTakesTheOutgoingLinksAndCopiesOfTheStandings)
{
    const int32_t strategy = Make(SetupKind::kStrategy, "Direct");
    const int32_t step = Make(SetupKind::kStep, "Qualify");
    const int32_t factor = Make(SetupKind::kFactor, "Budget");
    ASSERT_EQ(AddActivityToStepLink(step, Activity("Call", kHour, 10)), 0);
    ASSERT_EQ(AddStepToStrategy(strategy, step, nullptr), 0);
    ASSERT_EQ(AddStrategyFactorRole(strategy, factor, SetupKind::kFactor), 0);
    // With a single factor the even split gives it the whole 100, a weight that the copy can be
    // recognised by.
    ASSERT_EQ(SplitWeightsEvenly(strategy, {factor}), 0);
    ASSERT_EQ(AddStanding(factor, kFactorStandingKind, "Approved", 90, nullptr), 0);

    int32_t copy = 0;
    ASSERT_EQ(DuplicateSetupRecord(SetupKind::kStrategy, strategy, "Direct 2", &copy), 0);
    StrategyView view;
    ASSERT_EQ(LoadStrategyView(copy, &view), 0);
    ASSERT_EQ(view.steps.size(), 1u);
    // The copy links to the same step record, not to a duplicate of it.
    EXPECT_EQ(view.steps[0].number, step);
    std::vector<SetupRow> factors;
    ASSERT_EQ(LoadLinkedRecords(copy, SetupKind::kFactor, &factors), 0);
    ASSERT_EQ(factors.size(), 1u);
    EXPECT_EQ(factors[0].value, 100) << "the weight comes along";
    EXPECT_EQ(Totals(copy), Totals(strategy));

    // Copying a step takes its links to activities along, but not the strategies that hold it.
    ASSERT_EQ(DuplicateSetupRecord(SetupKind::kStep, step, "Qualify 2", &copy), 0);
    std::vector<SetupRow> activities;
    ASSERT_EQ(LoadLinkedRecords(copy, SetupKind::kActivity, &activities), 0);
    EXPECT_EQ(activities.size(), 1u);

    ASSERT_EQ(DuplicateSetupRecord(SetupKind::kFactor, factor, "Budget 2", &copy), 0);
    std::vector<StandingRow> standings;
    ASSERT_EQ(LoadStandings(copy, kFactorStandingKind, &standings), 0);
    ASSERT_EQ(standings.size(), 1u);
    EXPECT_EQ(standings[0].value, 90);
    // Deleting the copied factor takes its standings with it. The source's standing survives only
    // because the duplicate was given records of its own.
    ASSERT_EQ(DeleteSetupRecord(SetupKind::kFactor, copy), 0);
    ASSERT_EQ(LoadStandings(factor, kFactorStandingKind, &standings), 0);
    EXPECT_EQ(standings.size(), 1u) << "the source keeps its own standing";
}

TEST_F(SetupRecordsTest, AnEvenSplitAddsUpToOneHundred)
{
    const int32_t strategy = Make(SetupKind::kStrategy, "Direct");
    std::vector<int32_t> roles;
    for (const char* name : {"R1", "R2", "R3", "R4", "R5", "R6", "R7"}) {
        roles.push_back(Make(SetupKind::kRole, name));
        ASSERT_EQ(AddStrategyFactorRole(strategy, roles.back(), SetupKind::kRole), 0);
    }
    ASSERT_EQ(SplitWeightsEvenly(strategy, roles), 0);
    std::vector<SetupRow> rows;
    ASSERT_EQ(LoadLinkedRecords(strategy, SetupKind::kRole, &rows), 0);
    std::vector<int> weights;
    for (const SetupRow& row : rows) weights.push_back(row.value);
    // 100 / 7 gives 14 with 2 left over. The last two rows get one more each: 5 x 14 + 2 x 15 =
    // 100.
    EXPECT_EQ(weights, (std::vector<int>{14, 14, 14, 14, 14, 15, 15}));
    EXPECT_EQ(CheckWeightTotal(weights), 1);
}

}  // namespace
}  // namespace opportunity_test
