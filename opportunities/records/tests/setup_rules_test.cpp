// The shared rules of the sales-process setup: durations, leads, a step's
// totals as activities join and leave it, row order, task texts, weights.

#include <string>

#include "opportunities/records/opportunity_setup_rules.h"
#include "opportunities/records/tests/opportunity_fixture.h"
#include "tasks/alarm_lead.h"

namespace opportunity_test {
namespace {

class SetupRulesTest : public OpportunityTest {
protected:
    // Lets the tests name a unit by its text number, so they hold whatever wording the text table
    // gives it.
    static std::string Unit(int text) { return GetText(text); }
};

// A unit takes over at exactly one of itself: 86399 seconds still read in hours, 86400 as 1 day. A
// month is 28 days here, so 2419199 seconds read as just under 4 weeks and 2419200 as 1 month.
TEST_F(SetupRulesTest, DurationsReadInTheLargestUnitThatKeepsThemSmall)
{
    struct Case {
        uint32_t seconds;
        double value;
        int unit;  // 0: the unit text stays untouched
    };
    const Case cases[] = {
        {3600, 1.0, kHoursText},           {86399, 86399.0 / 3600, kHoursText},
        {86400, 1.0, kDaysText},           {604800, 1.0, kWeeksText},
        {2419199, 2419199.0 / 604800, kWeeksText}, {2419200, 1.0, kMonthsText},
        {0, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // These starting values show what gets written: for 0 seconds the value becomes 0 while
        // the unit keeps its old text.
        double value = -1;
        std::string unit = "untouched";
        ConvertDurationToUnit(c.seconds, &value, &unit);
        EXPECT_DOUBLE_EQ(value, c.value);
        EXPECT_EQ(unit, c.unit ? Unit(c.unit) : "untouched");
        if (c.unit) {
            uint32_t back = 7;
            UnitDurationToSeconds(value, unit, &back);
            // The value is a fraction held in a double, so the way back may miss by a second.
            EXPECT_NEAR(back, c.seconds, 1);
        }
    }
    uint32_t seconds = 7;
    // An unknown unit leaves the caller's seconds at 7, but a value of 0 gives 0 seconds even
    // then.
    UnitDurationToSeconds(2, "fortnights", &seconds);
    EXPECT_EQ(seconds, 7u);
    UnitDurationToSeconds(0, "fortnights", &seconds);
    EXPECT_EQ(seconds, 0u);
    // 129600 seconds are exactly a day and a half, and the half rounds up.
    EXPECT_EQ(SecondsToRoundedDays(129599), 1u);
    EXPECT_EQ(SecondsToRoundedDays(129600), 2u);
}

// 25 hours are 90000 seconds, or 1.0417 days. Kept to two decimals that is 1.04 days, and 1.04 *
// 86400 gives the 89856 seconds expected.
TEST_F(SetupRulesTest, ADurationIsStoredAsItReadsAgainWithTwoDecimals)
{
    // 25 hours read back as 1.04 days.
    EXPECT_EQ(NormaliseDuration("25", Unit(kHoursText), 0, false), 89856u);
    EXPECT_EQ(NormaliseStoredDuration(89856, false), 89856u);
    // Within a minute of the normalised value: the same once normalised.
    EXPECT_EQ(NormaliseStoredDuration(89856 + 59, false), 89856u);
    // A step of 0 lasts a day; an activity of 0 takes none.
    EXPECT_EQ(NormaliseDuration("0", Unit(kDaysText), 2, true), 86400u);
    EXPECT_EQ(NormaliseDuration("0", Unit(kHoursText), 0, false), 0u);
}

TEST_F(SetupRulesTest, AlarmLeadsReadInTheLargestUnitThatDividesThem)
{
    struct Case {
        uint32_t minutes;
        int32_t number, unit;
    };
    // 2880 minutes are also 48 hours, but the larger unit wins; 90 is no whole number of hours and
    // stays in minutes. 0 would divide by any unit and reads in minutes.
    const Case cases[] = {{20160, 2, kLeadWeeks}, {2880, 2, kLeadDays}, {120, 2, kLeadHours},
                          {90, 90, kLeadMinutes}, {0, 0, kLeadMinutes}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        int32_t number = -1, unit = -1;
        MinutesToLeadUnit(c.minutes, &number, &unit);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(unit, c.unit);
        uint32_t back = 12345;
        LeadUnitToMinutes(number, unit, &back);
        EXPECT_EQ(back, c.minutes);
    }
    uint32_t minutes = 5;
    // A unit number the function does not know leaves the caller's minutes as they were.
    LeadUnitToMinutes(3, 9, &minutes);
    EXPECT_EQ(minutes, 5u);
}

TEST_F(SetupRulesTest, AStepsDurationFollowsItsActivitiesUntilTheUserSetsItApart)
{
    const uint32_t hour = 3600;
    StepTotals fresh;  // a new step: one day, no activity
    const StepChange first = AddActivityToStep(fresh, 2 * hour, 50);
    // Two hours leave the step at its floor of one day, yet the change is flagged. The unary plus
    // hands EXPECT_EQ a copy of the value instead of a reference to the field.
    EXPECT_EQ(+first.after.duration, 86400u);
    EXPECT_TRUE(first.durationChanged);
    EXPECT_EQ(+first.after.activityTime, 2 * hour);
    EXPECT_EQ(+first.after.activityCount, 1);
    EXPECT_EQ(+first.after.cost, 50);
    const StepChange second = AddActivityToStep(first.after, 30 * hour, 25);
    // 2 + 30 hours exceed the one-day floor, so from here the duration is the activity time
    // itself.
    EXPECT_EQ(+second.after.duration, 32 * hour);
    EXPECT_EQ(+second.after.cost, 75);
    // Following: the duration equals the activity time and grows with it.
    const StepChange third = AddActivityToStep(second.after, 4 * hour, 0);
    EXPECT_EQ(+third.after.duration, 36 * hour);
    // Set apart by the user: it stays.
    StepTotals set = third.after;
    // Ten days no longer equal the 36 hours of activity, and that difference is what marks the
    // duration as the user's own.
    set.duration = 10 * 86400;
    const StepChange kept = AddActivityToStep(set, hour, 0);
    EXPECT_EQ(+kept.after.duration, 10u * 86400);
    EXPECT_FALSE(kept.durationChanged);
    // Removing follows only a following duration, never below a day.
    const StepChange removed = RemoveActivityFromStep(third.after, 30 * hour, 25);
    // 36 - 30 leaves 6 hours of activity, which the floor lifts to a day.
    EXPECT_EQ(+removed.after.duration, 86400u);
    EXPECT_EQ(+removed.after.activityTime, 6 * hour);
    EXPECT_EQ(+removed.after.activityCount, 2);
    EXPECT_FALSE(RemoveActivityFromStep(set, hour, 0).durationChanged);
}

TEST_F(SetupRulesTest, RowsCompareByOrderAndAMissingRowComparesEqual)
{
    const int32_t one = 1, two = 2;
    EXPECT_EQ(CompareStepOrder(&two, &one), 1);
    EXPECT_EQ(CompareStepOrder(&one, &two), -1);
    EXPECT_EQ(CompareStepOrder(&one, &one), 0);
    EXPECT_EQ(CompareStepOrder(nullptr, &one), 0);
}

TEST_F(SetupRulesTest, ATaskTextIsRefusedBlankOrFromOneHundredAndTwentyCharacters)
{
    EXPECT_EQ(ValidateActivityText(std::string(119, 'a')), 1);
    // Checked before the refusals below, since each of those three adds a box.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ValidateActivityText(std::string(120, 'a')), 0);
    EXPECT_EQ(ValidateActivityText("   "), 0);
    EXPECT_EQ(ValidateActivityText(""), 0);
    EXPECT_EQ(boxes.size(), 3u);
    EXPECT_TRUE(BoxShown("-1"));
}

TEST_F(SetupRulesTest, WeightsSplitEvenlyToOneHundredAndTheTotalDecidesTheScreen)
{
    // 100 / 3 is 33 with 1 left over, and 100 / 7 is 14 with 2 left over; the last entries take
    // one extra each, so the sum stays 100.
    EXPECT_EQ(EvenWeightSplit(3), (std::vector<int>{33, 33, 34}));
    EXPECT_EQ(EvenWeightSplit(7), (std::vector<int>{14, 14, 14, 14, 14, 15, 15}));
    EXPECT_TRUE(EvenWeightSplit(0).empty());
    // -1 means above 100, 0 below it and 1 exactly 100; an empty list also passes.
    EXPECT_EQ(CheckWeightTotal({60, 41}), -1);
    EXPECT_EQ(CheckWeightTotal({60, 30}), 0);
    EXPECT_EQ(CheckWeightTotal({60, 40}), 1);
    EXPECT_EQ(CheckWeightTotal({}), 1);
    EXPECT_EQ(CheckStanding("Good", 101), kStandingRangeMessage);
    EXPECT_EQ(CheckStanding("Good", -1), kStandingRangeMessage);
    EXPECT_EQ(CheckStanding("  ", 50), kBlankNameMessage);
    EXPECT_EQ(CheckStanding("Good", 100), 0);
    EXPECT_EQ(CheckStanding("Good", 0), 0);
}

}  // namespace
}  // namespace opportunity_test
