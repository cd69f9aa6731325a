// The probability-of-close model: the schedule deviation, the timing and roles
// factors' standings and the sum of a strategy's factor points.

#include "data/extended_get.h"
#include "opportunities/analysis/analysis_dialog.h"
#include "opportunities/analysis/analysis_model.h"
#include "opportunities/records/opportunity_setup_records.h"
#include "opportunities/records/opportunity_standings.h"
#include "opportunities/records/tests/opportunity_fixture.h"

namespace opportunity_test {
namespace {

// The deviation is the share of the duration already done minus the share of it elapsed, in whole
// percent. With 15 of 20 days' work done after 10 days it is 75 - 50 = 25. A start today or later
// counts as nothing elapsed, and a duration of 0 gives 100 instead of a division by zero.
TEST(ScheduleDeviationTest, TheDeviationFollowsProgressAgainstElapsedTime)
{
    struct Case {
        // Progress and duration are in seconds while the elapsed time is in whole days, negative
        // when the start still lies ahead.
        uint32_t progress;
        int32_t days;
        uint32_t duration;
        int want;
    } const cases[] = {
        {0, 10, 20 * kSecondsADay, -50},         // started 10 days ago, nothing done
        {0, 0, 20 * kSecondsADay, 0},            // starts today
        {0, -3, 20 * kSecondsADay, 0},           // starts later
        {5 * kSecondsADay, 10, 0, 100},          // a strategy without duration
        {15 * kSecondsADay, 10, 20 * kSecondsADay, 25},  // ahead of schedule
        {kSecondsADay, 10, 30 * kSecondsADay, -30},      // truncated towards zero (-30.0)
        {kSecondsADay, 2, 3 * kSecondsADay, -33},        // -33.3 truncated towards zero
    };
    for (const Case& c : cases) EXPECT_EQ(ScheduleDeviation(c.progress, c.days, c.duration), c.want) << c.progress << " " << c.days;
}

// Numbers the standings from 1 in the order given. The points are the threshold plus 50, so that
// in the cases below a matched standing's points differ from x and cannot be mistaken for the x
// that an unmatched row keeps.
std::vector<TimingStanding> Thresholds(std::initializer_list<int> thresholds)
{
    std::vector<TimingStanding> standings;
    int number = 1;
    for (int t : thresholds)
        standings.push_back({number++, static_cast<int16_t>(t), static_cast<int16_t>(50 + t), "T" + std::to_string(t)});
    return standings;
}

// A negative x is held against the negative thresholds: -30 has passed -15 but not -50, so T-15
// wins. The fallbacks apply only outside the whole range. -10 lies between -50 and 20 and has not
// reached -15, so it gets no standing, whereas -5 under {10, 20} lies below the lowest and gets
// T10.
TEST(PickTimingStandingTest, TheStandingOfTheSameSignThatXReachesFarthestWinsWithFallbacksAtTheEnds)
{
    struct Case {
        std::vector<TimingStanding> standings;
        int x;
        const char* want;  // the standing's name, "" for none
    } const cases[] = {
        {Thresholds({-50, -15, 0, 20}), -30, "T-15"},
        {Thresholds({-50, -15, 0, 20}), 25, "T20"},
        {Thresholds({-50, -15, 0, 20}), -80, "T-50"},
        {Thresholds({-50, -15, 0, 20}), 0, "T0"},
        {Thresholds({10, 20}), -5, "T10"},          // below the lowest: the lowest
        {Thresholds({-50, -15, 20}), -10, ""},      // none, and no fallback
        {Thresholds({-20, 10}), 40, "T10"},         // beyond the highest
    };
    for (const Case& c : cases) {
        const TimingRow row = PickTimingStanding(c.standings, c.x);
        EXPECT_EQ(row.text, c.want) << "x = " << c.x;
        // Callers have to tell a match by this flag. The points cannot serve for it, since an
        // unmatched row carries x there.
        EXPECT_EQ(row.matched, *c.want != '\0') << "x = " << c.x;
        if (!row.matched) EXPECT_EQ(row.points, c.x) << "the row keeps x";
    }
}

// Regression: a matched standing whose value equals x was taken for no match
// and replaced by the lowest or highest standing.
TEST(PickTimingStandingTest, AMatchedStandingWhoseValueEqualsXStaysMatched)
{
    // -20 has passed -15 but not -50, so the second standing wins, and its value is -20 as well.
    // The points then look just like those of an unmatched row, and only the name shows which
    // standing was taken.
    std::vector<TimingStanding> standings = {{1, -50, 0, "Late"}, {2, -15, -20, "Behind"}, {3, 20, 90, "Ahead"}};
    const TimingRow row = PickTimingStanding(standings, -20);
    EXPECT_EQ(row.text, "Behind");
    EXPECT_EQ(row.points, -20);
}

// The model's sum can leave the range of a percentage, as the weights need not add up to 100; the
// clamp is applied to the result and not inside the sum.
TEST(ClampCloseProbabilityTest, OnlyZeroToOneHundredIsStored)
{
    // The first element is spelled out as a std::pair so that the list's type can be deduced; the
    // bare braces after it take that type.
    for (auto [in, out] : {std::pair{-5, 0}, {0, 0}, {55, 55}, {100, 100}, {130, 100}})
        EXPECT_EQ(ClampCloseProbability(in), out);
}

// Runs the model against real data files. SetUp opens them and makes one strategy, the helpers
// hang factors, roles and standings on it and store an opportunity's link records, and the tests
// then call the model and read back what it returned or wrote. Setup changes have to come before
// Opportunity(), because the setup refuses them once an opportunity follows the strategy;
// SetWeight and SetValue write to the files directly for later changes.
class AnalysisModelTest : public OpportunityTest {
protected:
    void SetUp() override
    {
        OpportunityTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be asked
        // for here before the files are used.
        if (HasFatalFailure()) return;
        // The rights are in place before the first setup record is made below. They are copied as
        // two bytes to their offset in the user record.
        std::memcpy(reinterpret_cast<char*>(&UserRecordBuffer.user) + 1096, &kAllRights, sizeof kAllRights);
        // The two opening calls report success differently: 1 here, 0 from OpenDataFile.
        ASSERT_EQ(OpenStrategyLibraryFiles(), 1);
        ASSERT_EQ(OpenDataFile(kActivityFile, 0, "", 0, Main(), 0), 0);
        strategy_ = Make(SetupKind::kStrategy, "Direct");
    }
    void TearDown() override
    {
        // Closes in the reverse order of SetUp, with the base class last because it was set up
        // first.
        CloseDataFile(kActivityFile, Main());
        CloseStrategyLibraryFiles();
        // A global outlives the fixture, so it is put back here lest one test's value reach the
        // next.
        TimingOverdue = false;
        OpportunityTest::TearDown();
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. If the record
    // cannot be made, the test is marked failed and goes on with the number as it stands, 0 unless
    // the call set it.
    static int32_t Make(SetupKind kind, const char* name)
    {
        int32_t number = 0;
        EXPECT_EQ(NewSetupRecord(kind, name, &number), 0) << name;
        return number;
    }
    // A factor or role of the strategy with its weight and standings; the numbers
    // of the standings in the order given.
    std::vector<int32_t> Weighted(int32_t number, SetupKind kind, int weight, std::initializer_list<int> values)
    {
        // The link to the strategy has to exist before it can be given a weight.
        EXPECT_EQ(AddStrategyFactorRole(strategy_, number, kind), 0);
        EXPECT_EQ(SetStrategyFactorRoleWeight(strategy_, number, weight), 0);
        std::vector<int32_t> standings;
        for (int value : values) {
            int32_t standing = 0;
            // The standing is named after its value, S40 for 40, which lets tests recognise it by
            // name in the loaded rows.
            EXPECT_EQ(AddStanding(number, kind == SetupKind::kFactor ? kFactorStandingKind : kRoleStandingKind,
                                  "S" + std::to_string(value), value, &standing),
                      0);
            standings.push_back(standing);
        }
        return standings;
    }
    // Finds a factor by the mark in its record, not by its name. The list rows are used only for
    // their numbers, so each record is read in turn until one carries the mark.
    int32_t BuiltIn(uint16_t mark)
    {
        std::vector<SetupRow> factors;
        ListSetupRecords(SetupKind::kFactor, &factors);
        for (const SetupRow& row : factors) {
            StepRecord record{};
            if (ReadSetupRecord(SetupKind::kFactor, row.number, &record) == 0 && record.subKind == mark) return row.number;
        }
        ADD_FAILURE() << "no built-in factor " << mark;
        return 0;
    }
    // Writes the link record straight to the file, past StoreAnalysisStanding, so that nothing is
    // recomputed on the way. Kind 3 links a factor and 4 a role. The points stay 0 in the tests
    // that use it, which shows that the model works an ordinary factor out from its standing's
    // value and its weight.
    void Hold(const char* id, uint16_t kind, int32_t first, int32_t standing, int16_t points = 0)
    {
        auto link = std::make_unique<OpportunityLinkRecord>();
        InitOpportunityLinkRecord(link.get());
        CopyTextField(link->linkedId, 24, id);
        link->long34 = first;
        link->linkKind = kind;
        OpportunityLinkFields::SetStanding(link.get(), standing);
        OpportunityLinkFields::SetPoints(link.get(), points);
        char key[64] = {};
        uint32_t length = kOpportunityLinkRecordSize;
        ASSERT_EQ(InsertRecord(kOpportunityLinkFile, link.get(), &length, key, 1, Main()), 0);
    }
    OpportunityLinkRecord FactorLink(const char* id, int32_t factor)
    {
        for (const OpportunityLinkRecord& link : LinksOf(id))
            if (link.linkKind == 3 && link.long34 == factor) return link;
        // The failure is recorded and a zeroed record returned, so the caller's comparisons still
        // run.
        ADD_FAILURE() << "no record of factor " << factor;
        return OpportunityLinkRecord{};
    }
    // Stores an opportunity in progress that follows strategy_ and reads it back. The caller gets
    // a copy: a status or strategy changed in it afterwards does not reach the file.
    OpportunityRecord Opportunity(const char* id, CalendarDate close = {2025, 4, 30})
    {
        AddOpportunity({id, kOpportunityInProgress, 7, "ANN", strategy_, 0, "ACME", "Acme Ltd", "", close});
        OpportunityRecord record{};
        char key[26] = {};
        CopyTextField(key, 24, id);
        uint32_t length = kOpportunityRecordSize;
        EXPECT_EQ(GetRecord(rm::kGetEqual, kOpportunityFile, &record, &length, key, 1, kNoLock, Main()), 0);
        return record;
    }
    // Changes behind the setup's back, which refuses them once an opportunity
    // follows the strategy.
    void SetWeight(int32_t child, int16_t weight)
    {
        SetupLinkRecord link{};
        // The link is looked up by the strategy's number followed directly by the child's, so the
        // order of these two members matters.
        struct {
            uint32_t parent, child;
        } __attribute__((packed)) key{static_cast<uint32_t>(strategy_), static_cast<uint32_t>(child)};
        uint32_t length = kSetupLinkRecordSize;
        // Read with a lock that is held across the update and released afterwards, so the record
        // cannot change in between.
        ASSERT_EQ(GetRecord(rm::kGetEqual, kStrategyFactorRoleLinkFile, &link, &length, &key, 3, kLockWait, Main()), 0);
        // For a factor or role link the weight is kept in the field called order.
        link.order = weight;
        ASSERT_EQ(UpdateRecord(kStrategyFactorRoleLinkFile, &link, &length, &key, 3, Main()), 0);
        UnlockAllRecords(kStrategyFactorRoleLinkFile);
    }
    // Changes what a standing is worth in its own record. The opportunity's stored points stay as
    // they were until the factor is computed again, which the timing test relies on.
    void SetValue(int32_t standing, int16_t value)
    {
        StepRecord record{};
        char key[64] = {};
        std::memcpy(key, &standing, sizeof standing);
        uint32_t length = kStepRecordSize;
        ASSERT_EQ(GetRecord(rm::kGetEqual, kStandingFile, &record, &length, key, 1, kLockWait, Main()), 0);
        record.points = value;
        ASSERT_EQ(UpdateRecord(kStandingFile, &record, &length, key, 1, Main()), 0);
        UnlockAllRecords(kStandingFile);
    }
    // SetUp copies from its address, so it has to be an object of exactly two bytes and not a
    // plain literal.
    static constexpr uint16_t kAllRights = 0xF;
    int32_t strategy_ = 0;
};

// Each factor adds weight * value / 100: 60 + 40 = 100 for the first opportunity, 24 + 10 = 34 for
// the second.
TEST_F(AnalysisModelTest, StandingsOfOneHundredUnderWeightsAddingToOneHundredGiveOneHundred)
{
    const int32_t budget = Make(SetupKind::kFactor, "Budget");
    const int32_t need = Make(SetupKind::kFactor, "Need");
    const std::vector<int32_t> budgetStandings = Weighted(budget, SetupKind::kFactor, 60, {100, 40});
    const std::vector<int32_t> needStandings = Weighted(need, SetupKind::kFactor, 40, {100, 25});
    OpportunityRecord opp = Opportunity("OPP");
    Hold("OPP", 3, budget, budgetStandings[0]);
    Hold("OPP", 3, need, needStandings[0]);
    EXPECT_EQ(ComputeCloseProbability(opp), 100);
    int sum = 0;
    SumFactorPoints(opp, &sum);
    EXPECT_EQ(sum, 100);

    OpportunityRecord other = Opportunity("OTHER");
    Hold("OTHER", 3, budget, budgetStandings[1]);
    Hold("OTHER", 3, need, needStandings[1]);
    EXPECT_EQ(ComputeCloseProbability(other), 60 * 40 / 100 + 40 * 25 / 100);

    // A sum past 100 is what the model says; what is stored is 100.
    SetWeight(need, 90);
    // Only the strategy's link was changed, not the opportunity's, so the weight is read at each
    // computation: 60 * 100 / 100 + 90 * 100 / 100 = 150.
    EXPECT_EQ(ComputeCloseProbability(opp), 150);
    EXPECT_EQ(ClampCloseProbability(ComputeCloseProbability(opp)), 100);

    // -1 here means that no strategy is followed. The factor records still exist but are left out,
    // and the stored 35 comes back.
    opp.long98 = -1;
    opp.Opportunity_Probability_Of_Close = 35;
    EXPECT_EQ(ComputeCloseProbability(opp), 35) << "without a strategy the stored value stands";
}

TEST_F(AnalysisModelTest, TheRolesFactorTakesTheStandingAtMostItsSum)
{
    const int32_t roles = BuiltIn(kRolesFactorMark);
    ASSERT_EQ(AddStrategyFactorRole(strategy_, roles, SetupKind::kFactor), 0);
    ASSERT_EQ(SetStrategyFactorRoleWeight(strategy_, roles, 50), 0);
    int32_t s0 = 0, s50 = 0, s75 = 0;
    // The built-in "Not Rated" standing has value 0 already.
    ASSERT_EQ(AddStanding(roles, kFactorStandingKind, "Half", 50, &s50), 0);
    ASSERT_EQ(AddStanding(roles, kFactorStandingKind, "Most", 75, &s75), 0);
    // The highest value not above the sum wins: of 0, 50 and 75, a sum of 55 gets 50. A value
    // equal to the sum qualifies, as the next line shows with 75.
    EXPECT_EQ(PickStandingAtMost(roles, 55), s50);
    EXPECT_EQ(PickStandingAtMost(roles, 75), s75);
    EXPECT_NE(PickStandingAtMost(roles, 10), 0) << "Not Rated (0) qualifies";
    (void)s0;

    const int32_t buyer = Make(SetupKind::kRole, "Buyer");
    const int32_t user = Make(SetupKind::kRole, "User");
    const std::vector<int32_t> buyerStandings = Weighted(buyer, SetupKind::kRole, 70, {50});
    const std::vector<int32_t> userStandings = Weighted(user, SetupKind::kRole, 30, {100});
    OpportunityRecord opp = Opportunity("OPP");
    Hold("OPP", 4, buyer, buyerStandings[0]);
    Hold("OPP", 4, user, userStandings[0]);
    RecomputeRolesFactor(opp);  // 70 * 50 / 100 + 30 * 100 / 100 = 65
    UnlockAllRecords(kOpportunityLinkFile);
    const OpportunityLinkRecord link = FactorLink("OPP", roles);
    EXPECT_EQ(OpportunityLinkFields::Standing(link), s50);
    // The points come from the roles' sum, not from the value of the standing picked: 65 * 50 /
    // 100 is 32 after truncation, where the standing's own 50 would give 25.
    EXPECT_EQ(OpportunityLinkFields::Points(link), 65 * 50 / 100);
    // The stored 32 is used as it is. Working it out from the standing, as for ordinary factors,
    // would give 25 here.
    EXPECT_EQ(ComputeCloseProbability(opp), 65 * 50 / 100) << "the roles factor counts as stored";
}

TEST_F(AnalysisModelTest, WithoutAStandingAtMostTheSumTheRolesFactorHasNone)
{
    const int32_t factor = Make(SetupKind::kFactor, "Scale");
    Weighted(factor, SetupKind::kFactor, 0, {60, 75});
    // Both values lie above 55. Unlike the timing standings, there is no fallback to the lowest,
    // and 0 stands for no standing.
    EXPECT_EQ(PickStandingAtMost(factor, 55), 0);
}

// Ten of twenty days have gone with nothing done, so the deviation is 0 - 50 = -50. That is beyond
// the lowest threshold of -30, whose standing is worth 10, and under a weight of 100 the factor
// gets 10 points.
TEST_F(AnalysisModelTest, TheTimingFactorFollowsTheScheduleFromTheFirstStepsStart)
{
    // One step of 20 days with one activity, started 10 days ago, nothing done.
    const int32_t step = Make(SetupKind::kStep, "Qualify");
    const int32_t call = Make(SetupKind::kActivity, "Call");
    ActivityFields fields;
    fields.taskText = "Call";
    // The step gets its length from its activity, and the strategy from its step, so this is the
    // duration the deviation is measured against.
    fields.duration = 20 * kSecondsADay;
    bool saved = false;
    ASSERT_EQ(SaveActivity(call, fields, &saved), 0);
    ASSERT_EQ(AddActivityToStepLink(step, call), 0);
    uint32_t position = 0;
    ASSERT_EQ(AddStepToStrategy(strategy_, step, &position), 0);
    ASSERT_EQ(SaveStrategyStepOrder({position}), 0);
    const int32_t timing = BuiltIn(kTimingFactorMark);
    ASSERT_EQ(AddStrategyFactorRole(strategy_, timing, SetupKind::kFactor), 0);
    ASSERT_EQ(SetStrategyFactorRoleWeight(strategy_, timing, 100), 0);
    // The built-in timing standings have thresholds 30, 15, 0, -15 and -30; the
    // lowest ("Weak", -30) is worth 10 here.
    std::vector<StandingRow> standings;
    ASSERT_EQ(LoadStandings(timing, kFactorStandingKind, &standings), 0);
    ASSERT_EQ(standings.size(), 5u);
    // The rows come highest first, so the last one is the lowest standing. The edit has to be made
    // before the opportunity exists, as the setup refuses it afterwards.
    ASSERT_EQ(EditStanding(timing, kFactorStandingKind, standings.back().number, standings.back().name, 10), 0);

    OpportunityRecord opp = Opportunity("OPP");
    {
        auto progress = std::make_unique<OpportunityLinkRecord>();
        InitOpportunityLinkRecord(progress.get());
        CopyTextField(progress->linkedId, 24, "OPP");
        progress->long34 = step;
        // Kind 2 is the opportunity's record of a step; its first date is the start from which the
        // elapsed time is counted.
        progress->linkKind = 2;
        OpportunityLinkFields::SetStatus(progress.get(), kStepNotStarted);
        CalendarDate start = GetTodayDate();
        // Counted back from today, so the elapsed share is 50 percent on whatever day the test
        // runs.
        AddDaysToCalendarDate(&start, -10);
        progress->firstDateValue = start;
        char key[64] = {};
        uint32_t length = kOpportunityLinkRecordSize;
        ASSERT_EQ(InsertRecord(kOpportunityLinkFile, progress.get(), &length, key, 1, Main()), 0);
    }
    CalendarDate start{};
    ASSERT_TRUE(GetStrategyStartDate("OPP", 0, &start));
    UpdateTimingFactor(opp);
    OpportunityLinkRecord link = FactorLink("OPP", timing);
    EXPECT_EQ(OpportunityLinkFields::Deviation(link), -50);
    EXPECT_EQ(OpportunityLinkFields::Points(link), 10) << "the lowest standing's value, weight 100";
    int threshold = 0;
    ASSERT_TRUE(GetTimingLateThreshold(strategy_, &threshold));
    // Of the five thresholds, -15 is the nearest one below zero; it is not the lowest.
    EXPECT_EQ(threshold, -15);
    EXPECT_FALSE(IsStepPlanFinished("OPP", 0)) << "a step has not started";

    // Without a projected close date the old points stay.
    SetValue(standings.back().number, 20);
    OpportunityRecord undated = opp;
    SetOpportunityDate(&undated, 2, CalendarDate{});
    UpdateTimingFactor(undated);
    EXPECT_EQ(OpportunityLinkFields::Points(FactorLink("OPP", timing)), 10);
    // A global, set back right after the call so that the last update can write.
    AnalysisReadOnly = true;
    UpdateTimingFactor(opp);
    AnalysisReadOnly = false;
    EXPECT_EQ(OpportunityLinkFields::Points(FactorLink("OPP", timing)), 10) << "read-only writes nothing";
    // The same call with a close date and write access stores 20, so it was those two conditions
    // that held the earlier updates back.
    UpdateTimingFactor(opp);
    EXPECT_EQ(OpportunityLinkFields::Points(FactorLink("OPP", timing)), 20);
}

TEST_F(AnalysisModelTest, TheStepPlanIsFinishedOnlyOnceStepsExistAndAllStarted)
{
    // Having no steps does not count as finished, although no step is then waiting to start.
    EXPECT_FALSE(IsStepPlanFinished("OPP", 0)) << "no step records at all";
    auto progress = std::make_unique<OpportunityLinkRecord>();
    InitOpportunityLinkRecord(progress.get());
    CopyTextField(progress->linkedId, 24, "OPP");
    // No step with this number was made in the setup; the answer rests on the opportunity's own
    // step record and its status.
    progress->long34 = 77;
    progress->linkKind = 2;
    OpportunityLinkFields::SetStatus(progress.get(), 3338);
    char key[64] = {};
    uint32_t length = kOpportunityLinkRecordSize;
    ASSERT_EQ(InsertRecord(kOpportunityLinkFile, progress.get(), &length, key, 1, Main()), 0);
    EXPECT_TRUE(IsStepPlanFinished("OPP", 0));
}


// Budget has 30 * 40 / 100 = 12 points, not above half of 30, and warns; Need has 18 and does not.
// Fit was not rated for this opportunity, so it shows 0 of 40 and warns too.
TEST_F(AnalysisModelTest, AFactorShowsItsPointsOfItsWeightAndWarnsAtHalfOrLess)
{
    const int32_t budget = Make(SetupKind::kFactor, "Budget");
    const int32_t need = Make(SetupKind::kFactor, "Need");
    const int32_t fit = Make(SetupKind::kFactor, "Fit");
    const std::vector<int32_t> budgetStandings = Weighted(budget, SetupKind::kFactor, 30, {40});
    const std::vector<int32_t> needStandings = Weighted(need, SetupKind::kFactor, 30, {60});
    Weighted(fit, SetupKind::kFactor, 40, {50});
    const OpportunityRecord opp = Opportunity("OPP");
    Hold("OPP", 3, budget, budgetStandings[0]);
    Hold("OPP", 3, need, needStandings[0]);
    const std::vector<AnalysisFactorRow> rows = LoadAnalysisFactors(opp);
    ASSERT_EQ(rows.size(), 3u);
    // Fit was made last but weighs most and comes first; Budget and Need both weigh 30 and are
    // ordered by name.
    struct Case {
        const char* name;
        const char* points;
        bool warns;
    } cases[] = {{"Fit", "0\\40", true}, {"Budget", "12\\30", true}, {"Need", "18\\30", false}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].name, cases[i].name) << "heaviest first, then by name";
        EXPECT_EQ(AnalysisPointsText(rows[i].points, rows[i].weight), cases[i].points) << cases[i].name;
        EXPECT_EQ(FactorRowWarns(rows[i]), cases[i].warns) << cases[i].name;
    }
    EXPECT_EQ(rows[1].standingText, "S40");
}

// Storing a role's standing also recomputes the roles factor, so the test does not call
// RecomputeRolesFactor itself. The role passes through two weights: its own of 100, then the
// factor's of 50.
TEST_F(AnalysisModelTest, ARolesNewStandingMovesTheRolesFactorAndTheProbability)
{
    const int32_t roles = BuiltIn(kRolesFactorMark);
    ASSERT_EQ(AddStrategyFactorRole(strategy_, roles, SetupKind::kFactor), 0);
    ASSERT_EQ(SetStrategyFactorRoleWeight(strategy_, roles, 50), 0);
    int32_t half = 0;
    ASSERT_EQ(AddStanding(roles, kFactorStandingKind, "Half", 50, &half), 0);
    const int32_t buyer = Make(SetupKind::kRole, "Buyer");
    const std::vector<int32_t> buyerStandings = Weighted(buyer, SetupKind::kRole, 100, {80, 20});
    OpportunityRecord opp = Opportunity("OPP");
    *CurrentOpportunity() = opp;
    AnalysisReadOnly = false;
    ASSERT_EQ(StoreAnalysisStanding(opp, kRoleLinkKind, buyer, buyerStandings[1], "cautious"), 1);
    // The rows are dropped here. In both halves of the test the factors are loaded before the
    // roles, whose points are scaled by the roles factor's weight.
    LoadAnalysisFactors(opp);
    std::vector<AnalysisRoleRow> roleRows = LoadAnalysisRoles(opp);
    ASSERT_EQ(roleRows.size(), 1u);
    EXPECT_EQ(roleRows[0].standingName, "S20");
    EXPECT_EQ(roleRows[0].points, 20 * 50 / 100) << "scaled by the roles factor's weight";
    // The most the role can bring is its weight of 100 under the factor's 50, 100 * 50 / 100 = 50.
    EXPECT_EQ(roleRows[0].maxPoints, 50);
    EXPECT_EQ(AnalysisComment(opp, kRoleLinkKind, buyer), "cautious");
    EXPECT_EQ(RefreshAnalysisProbability(&opp), 20 * 50 / 100) << "the roles' 20 under the factor's weight of 50";

    ASSERT_EQ(StoreAnalysisStanding(opp, kRoleLinkKind, buyer, buyerStandings[0], "keen"), 1);
    const std::vector<AnalysisFactorRow> factorRows = LoadAnalysisFactors(opp);
    ASSERT_EQ(factorRows.size(), 1u);
    // The sum of 80 lies above Half's 50, the highest standing there is, so Half is taken while
    // the points still follow the sum: 80 * 50 / 100 = 40.
    EXPECT_EQ(factorRows[0].standingText, "Half");
    EXPECT_EQ(factorRows[0].points, 80 * 50 / 100);
    EXPECT_EQ(RefreshAnalysisProbability(&opp), 40);
    // The unary plus turns the field into a plain value, because EXPECT_EQ takes its arguments by
    // reference.
    EXPECT_EQ(+opp.Opportunity_Probability_Of_Close, 40) << "stored with the opportunity";
    EXPECT_EQ(LoadAnalysisRoles(opp)[0].points, 80 * 50 / 100);
}

// Each condition is tried while the other two would allow the change, so every 0 has a single
// cause.
TEST_F(AnalysisModelTest, AStandingIsStoredOnlyWithTheChangeRightOnAnOpenOpportunity)
{
    const int32_t budget = Make(SetupKind::kFactor, "Budget");
    const std::vector<int32_t> standings = Weighted(budget, SetupKind::kFactor, 30, {40});
    OpportunityRecord opp = Opportunity("OPP");
    AnalysisReadOnly = true;
    EXPECT_EQ(StoreAnalysisStanding(opp, kFactorLinkKind, budget, standings[0], ""), 0) << "read-only";
    AnalysisReadOnly = false;
    SetRights(0xFF & ~kMayChangeOpportunities);
    EXPECT_EQ(StoreAnalysisStanding(opp, kFactorLinkKind, budget, standings[0], ""), 0) << "no change right";
    SetRights(0xFF);
    // The status is changed only in this copy, so the refusal depends on the record passed in, not
    // on the one in the file.
    opp.Opportunity_Status = kOpportunityWon;
    EXPECT_EQ(StoreAnalysisStanding(opp, kFactorLinkKind, budget, standings[0], ""), 0) << "won";
    EXPECT_TRUE(LinksOf("OPP").empty());
}

TEST_F(AnalysisModelTest, TheAnalysisOfAStrategyWithoutFactorsOrRolesOffersNothingToChoose)
{
    *CurrentOpportunity() = Opportunity("OPP");
    std::vector<bool> enabled;
    // The handler runs while the screen is open and has to close it, or RunOpportunityAnalysis
    // would not return.
    ScreenDriver driver({[&enabled](HWND screen) {
        for (int id : {108, 114, 117, 120}) enabled.push_back(IsWindowEnabled(GetDlgItem(screen, id)));
        ScreenDriver::Click(screen, IDCANCEL);
    }});
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int32_t command = -1;
    EXPECT_EQ(RunOpportunityAnalysis(HWND(), &command), 0);
    EXPECT_EQ(command, 0);
    // Comparing the whole list also fails if the handler did not run, since it would then be
    // empty.
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, false}));
}

TEST_F(AnalysisModelTest, TheAnalysisRatesAFactorThroughTheStandingScreenAndAWonOneIsOnlyShown)
{
    const int32_t budget = Make(SetupKind::kFactor, "Budget");
    const std::vector<int32_t> standings = Weighted(budget, SetupKind::kFactor, 100, {60, 30});
    *CurrentOpportunity() = Opportunity("OPP");
    std::string cancelCaption;
    // One handler for each screen, in the order they open. The click on 117 opens the standing
    // screen inside the first handler, so the second one runs to its end before the caption is
    // read.
    ScreenDriver driver({[&cancelCaption](HWND screen) {
                             SendDlgItemMessage(screen, 108, LB_SETCURSEL, 0);
                             ScreenDriver::Click(screen, 117);  // the standing screen comes and goes
                             cancelCaption = GetWindowText(GetDlgItem(screen, IDCANCEL));
                             ScreenDriver::Click(screen, IDCANCEL);
                         },
                         [](HWND standing) {
                             // Row 1 is the second standing, worth 30, which under a weight of 100
                             // gives the probability of 30 expected below.
                             SendDlgItemMessage(standing, 107, LB_SETCURSEL, 1);
                             SetDlgItemText(standing, 109, "tight");
                             ScreenDriver::Click(standing, IDOK);
                         }});
    int32_t command = 0;
    // The screen was left by Cancel, but a standing had already been stored, so the result is 1.
    // The button's caption has changed to text 900 for the same reason.
    EXPECT_EQ(RunOpportunityAnalysis(HWND(), &command), 1) << "something was stored";
    EXPECT_EQ(+CurrentOpportunity()->Opportunity_Probability_Of_Close, 30);
    EXPECT_EQ(AnalysisComment(*CurrentOpportunity(), kFactorLinkKind, budget), "tight");
    EXPECT_EQ(cancelCaption, GetText(900));

    OpportunityRecord won = Opportunity("WON");
    won.Opportunity_Status = kOpportunityWon;
    *CurrentOpportunity() = won;
    std::string title;
    // Starts as true, so the false expected below shows that the standing screen did open and had
    // its OK button disabled.
    bool okEnabled = true;
    ScreenDriver shown({[&](HWND screen) {
                            title = GetWindowText(screen);
                            SendDlgItemMessage(screen, 108, LB_SETCURSEL, 0);
                            ScreenDriver::Click(screen, 117);
                            ScreenDriver::Click(screen, IDCANCEL);
                        },
                        [&okEnabled](HWND standing) {
                            okEnabled = IsWindowEnabled(GetDlgItem(standing, IDOK));
                            ScreenDriver::Click(standing, IDCANCEL);
                        }});
    EXPECT_EQ(RunOpportunityAnalysis(HWND(), &command), 0);
    EXPECT_NE(title.find(GetText(3581)), std::string::npos) << title;
    EXPECT_FALSE(okEnabled);
    EXPECT_TRUE(LinksOf("WON").empty());
}

}  // namespace
}  // namespace opportunity_test
