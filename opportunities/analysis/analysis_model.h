#pragma once
// The probability-of-close model of an opportunity that follows a sales
// strategy: the strategy weighs factors and roles, each with standings; the
// opportunity keeps the standing it holds for each (its kind-3 and kind-4 links
// of file 26). Two factors are computed rather than chosen: the timing factor
// (built-in mark 1) from how far the sales steps run ahead of or behind their
// schedule, and the roles factor (mark 2) from the standings of the roles. The
// records it reads are those of the setup (data/sales_process_records.h).

#include <cstdint>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "data/opportunity_records.h"

// Program-wide values the analysis screens share.
extern bool TimingOverdue;      // an activity or a started step is past its date
extern int RolesFactorWeight;   // the weight of the roles factor, 100 until known
extern bool AnalysisReadOnly;   // the opportunity shown may not be changed

inline constexpr uint16_t kTimingFactorMark = 1;
inline constexpr uint16_t kRolesFactorMark = 2;
// Step statuses of a kind-2 record that mean "not started".
inline constexpr uint16_t kStepNotStarted = 3337;
inline constexpr uint16_t kStepNotStartedAssigned = 3341;
inline constexpr int kTimingOverdueText = 3339;

// The file sets: 1 when every file opened, else 0 with those it opened closed.
int OpenStrategyLibraryFiles();
void CloseStrategyLibraryFiles();
int OpenAnalysisFiles();
void CloseAnalysisFiles();

// The probability of close of the opportunity: the stored one when it follows no
// strategy; else the timing factor is brought up to date and the points of the
// strategy's factors summed (the roles factor counts as stored). Unclamped.
int ComputeCloseProbability(const OpportunityRecord& opportunity);
// The value a record, the automation setter and the bar can hold: 0 to 100.
int ClampCloseProbability(int probability);
void SumFactorPoints(const OpportunityRecord& opportunity, int* sum);
void UpdateTimingFactor(const OpportunityRecord& opportunity);
void RecomputeRolesFactor(const OpportunityRecord& opportunity);

// The strategy's first factor (kind 3) or role (kind 4) with this built-in mark:
// its number and the strategy link's weight; false when there is none.
bool FindStrategyFactorOfType(int32_t strategy, uint16_t kind, uint16_t mark, int32_t* number, int* weight);

// The schedule deviation in percent: positive ahead of schedule, negative
// behind. `progress` the seconds of work done, `elapsedDays` since the
// strategy's start, `strategyDuration` its steps' seconds.
int ScheduleDeviation(uint32_t progress, int32_t elapsedDays, uint32_t strategyDuration);

// One timing standing as the pick sees it.
struct TimingStanding {
    int32_t number = 0;
    int16_t threshold = 0;
    int16_t value = 0;
    std::string name;
};
// The timing row: points start as the deviation; a standing that matches gives
// its value, name and number.
struct TimingRow {
    int32_t points = 0;
    int32_t standing = 0;
    std::string text;
    bool matched = false;
};
// Picks the standing for deviation x: the one of the same sign whose threshold
// x reaches and which lies farthest from 0; without one, the lowest standing
// when x lies at or below it, the highest when x lies at or above it.
TimingRow PickTimingStanding(const std::vector<TimingStanding>& standings, int x);
// The standing of the factor with the highest value from 0 to `value`, a later
// one winning a tie; 0 when none qualifies.
int32_t PickStandingAtMost(int32_t factor, int value);
// The largest threshold below 0 among the timing factor's standings; false
// when the strategy has no timing factor or no such standing (callers use -15).
bool GetTimingLateThreshold(int32_t strategy, int* threshold);
// The start date of the strategy's first step for the opportunity.
bool GetStrategyStartDate(const char* id, uint16_t contact, CalendarDate* date);
// Every step started and no activity task open.
bool IsStepPlanFinished(const char* id, uint16_t contact);

// Fills the opportunity records' seams for the analysis (at the program's start).
void InstallOpportunityAnalysis();
