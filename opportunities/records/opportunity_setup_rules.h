#pragma once
// The rules the sales-process setup shares between its pages and with the
// record dialog: how a duration in seconds reads in hours, days, weeks or months
// of four weeks; how an alarm lead in minutes reads in the largest unit that
// divides it; how a step's duration follows its activities; the order of step
// and standing rows; the check of an activity's task text; the even split of
// weights.

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t kSecondsPerHour = 3600;
inline constexpr uint32_t kSecondsPerDay = 86400;
inline constexpr uint32_t kSecondsPerWeek = 604800;
inline constexpr uint32_t kSecondsPerMonth = 2419200;  // four weeks
// A step lasts at least this long once its duration follows its activities.
inline constexpr uint32_t kShortestStep = kSecondsPerDay;

// Texts of the units: hours, days, weeks, months.
inline constexpr int kHoursText = 2514;
inline constexpr int kDaysText = 2516;
inline constexpr int kWeeksText = 2518;
inline constexpr int kMonthsText = 2520;

// Seconds to a number in the largest unit that keeps it small, with that unit's
// text; 0 gives 0 and leaves *unit as it was.
void ConvertDurationToUnit(uint32_t seconds, double* value, std::string* unit);
// The reverse, truncated to whole seconds: a value of 0 gives 0; a unit text that
// is none of the four leaves *seconds as it was.
void UnitDurationToSeconds(double value, const std::string& unit, uint32_t* seconds);
// Whole days, the half day rounding up.
uint32_t SecondsToRoundedDays(uint32_t seconds);
// A duration as the pages store it: the number typed (with `decimals`) in the
// unit, turned into seconds, shown again with two decimals and read back; 0
// stays 0 unless `zeroIsADay`. Two durations that read the same normalise alike.
uint32_t NormaliseDuration(const std::string& typed, const std::string& unit, int decimals, bool zeroIsADay);
uint32_t NormaliseStoredDuration(uint32_t seconds, bool zeroIsADay);

// An alarm lead in minutes as a number and an AlarmLeadUnit: weeks, days or hours
// when they divide it, else minutes (0 included).
void MinutesToLeadUnit(uint32_t minutes, int32_t* number, int32_t* unit);
// The reverse; an unknown unit leaves *minutes as it was.
void LeadUnitToMinutes(int32_t number, int32_t unit, uint32_t* minutes);

// A step's duration, activity time, cost and count as an activity joins or
// leaves it. `durationChanged` tells whether the duration followed (the
// strategies holding the step then follow by the same difference).
struct StepTotals {
    uint32_t duration = kShortestStep;
    uint32_t activityTime = 0;
    double cost = 0;
    uint16_t activityCount = 0;
};
struct StepChange {
    StepTotals after;
    bool durationChanged = false;
};
StepChange AddActivityToStep(const StepTotals& step, uint32_t activityDuration, double activityCost);
StepChange RemoveActivityFromStep(const StepTotals& step, uint32_t activityDuration, double activityCost);

// The order of two rows of a step list (order) or a standings list (value): 1
// when the first is larger, -1 when smaller, 0 when equal or a row is missing.
int CompareStepOrder(const int32_t* first, const int32_t* second);

// An activity's task text: 0 after telling the user why (blank, or 120
// characters and more), else 1.
int ValidateActivityText(const std::string& text);

// The weights of n factors or roles that add up to 100: each 100 / n, the
// remainder spread one each over the last rows.
std::vector<int> EvenWeightSplit(int count);
// The weights screen's check: -1 above 100 (the screen stays open), 0 below 100
// (the caller offers the even split), 1 at exactly 100 or without rows.
int CheckWeightTotal(const std::vector<int>& weights);
// A standing's name and value as the standing screen takes them: 0, or the
// message that refuses them (a value outside 0 to 100, a blank name).
int CheckStanding(const std::string& name, int value);
inline constexpr int kBlankNameMessage = 2708;
inline constexpr int kStandingRangeMessage = 2724;
