#include "opportunities/records/opportunity_setup_rules.h"

#include <algorithm>

#include "core/error_report.h"
#include "core/event_sounds.h"
#include "core/fields/number_text.h"
#include "core/text_store.h"
#include "tasks/alarm_lead.h"

namespace {

constexpr int kBlankTaskTextMessage = 3292;
constexpr int kLongTaskTextMessage = 3293;
constexpr size_t kTaskTextLimit = 120;

std::string UnitText(int number, const char* fallback)
{
    const char* text = GetText(number);
    return text && *text ? text : fallback;
}

struct Unit {
    int text;
    const char* fallback;
    uint32_t seconds;
};
constexpr Unit kUnits[] = {{kHoursText, "Hours", kSecondsPerHour},
                           {kDaysText, "Days", kSecondsPerDay},
                           {kWeeksText, "Weeks", kSecondsPerWeek},
                           {kMonthsText, "Months", kSecondsPerMonth}};

bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

void ConvertDurationToUnit(uint32_t seconds, double* value, std::string* unit)
{
    *value = 0;
    if (seconds == 0) return;
    const Unit* chosen = &kUnits[3];
    if (seconds < kSecondsPerDay) chosen = &kUnits[0];
    else if (seconds < kSecondsPerWeek) chosen = &kUnits[1];
    else if (seconds < kSecondsPerMonth) chosen = &kUnits[2];
    *value = static_cast<double>(seconds) / chosen->seconds;
    *unit = UnitText(chosen->text, chosen->fallback);
}

void UnitDurationToSeconds(double value, const std::string& unit, uint32_t* seconds)
{
    if (value == 0) {
        *seconds = 0;
        return;
    }
    for (const Unit& u : kUnits)
        if (unit == UnitText(u.text, u.fallback)) {
            const double total = value * u.seconds;
            *seconds = total <= 0 ? 0 : total >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(total);
            return;
        }
}

uint32_t SecondsToRoundedDays(uint32_t seconds)
{
    return seconds / kSecondsPerDay + (seconds % kSecondsPerDay >= kSecondsPerDay / 2 ? 1 : 0);
}

uint32_t NormaliseDuration(const std::string& typed, const std::string& unit, int decimals, bool zeroIsADay)
{
    double number = 0;
    if (!typed.empty()) ParseNumberText(typed, &number, decimals);
    uint32_t seconds = 0;
    UnitDurationToSeconds(number, unit, &seconds);
    double value = 0;
    std::string shownUnit = unit;
    ConvertDurationToUnit(seconds, &value, &shownUnit);
    // What the user would see again, two decimals, is what is stored.
    double shown = 0;
    ParseNumberText(FormatNumberText(value, 2, 0), &shown, 2);
    uint32_t normalised = 0;
    UnitDurationToSeconds(shown, shownUnit, &normalised);
    if (normalised == 0 && zeroIsADay) normalised = kShortestStep;
    return normalised;
}

uint32_t NormaliseStoredDuration(uint32_t seconds, bool zeroIsADay)
{
    double value = 0;
    std::string unit;
    ConvertDurationToUnit(seconds, &value, &unit);
    if (seconds == 0) return zeroIsADay ? kShortestStep : 0;
    return NormaliseDuration(FormatNumberText(value, 2, 0), unit, 2, zeroIsADay);
}

void MinutesToLeadUnit(uint32_t minutes, int32_t* number, int32_t* unit)
{
    *unit = kLeadMinutes;
    *number = static_cast<int32_t>(minutes);
    if (minutes == 0) return;
    for (int32_t candidate : {kLeadWeeks, kLeadDays, kLeadHours}) {
        const uint32_t per = static_cast<uint32_t>(MinutesPerLeadUnit(candidate));
        if (minutes % per == 0) {
            *unit = candidate;
            *number = static_cast<int32_t>(minutes / per);
            return;
        }
    }
}

void LeadUnitToMinutes(int32_t number, int32_t unit, uint32_t* minutes)
{
    if (unit < kLeadMinutes || unit > kLeadWeeks) return;
    *minutes = static_cast<uint32_t>(number) * static_cast<uint32_t>(MinutesPerLeadUnit(unit));
}

StepChange AddActivityToStep(const StepTotals& step, uint32_t activityDuration, double activityCost)
{
    StepChange change;
    change.after = step;
    StepTotals& after = change.after;
    if (step.activityCount == 0) {
        after.duration = std::max(activityDuration, kShortestStep);
        change.durationChanged = true;
    } else if (step.activityTime < kShortestStep) {
        after.duration = std::max(step.activityTime + activityDuration, kShortestStep);
        change.durationChanged = true;
    } else if (step.duration == step.activityTime) {
        // A duration the user set apart from the activities stays as it is.
        after.duration = step.duration + activityDuration;
        change.durationChanged = true;
    }
    after.cost += activityCost;
    after.activityTime += activityDuration;
    ++after.activityCount;
    return change;
}

StepChange RemoveActivityFromStep(const StepTotals& step, uint32_t activityDuration, double activityCost)
{
    StepChange change;
    change.after = step;
    StepTotals& after = change.after;
    if (step.duration == step.activityTime) {
        const uint32_t left = step.activityTime > activityDuration ? step.activityTime - activityDuration : 0;
        after.duration = std::max(left, kShortestStep);
        change.durationChanged = true;
    }
    after.cost -= activityCost;
    after.activityTime = step.activityTime > activityDuration ? step.activityTime - activityDuration : 0;
    if (after.activityCount > 0) --after.activityCount;
    return change;
}

int CompareStepOrder(const int32_t* first, const int32_t* second)
{
    if (!first || !second) return 0;
    return *first > *second ? 1 : *first < *second ? -1 : 0;
}

int ValidateActivityText(const std::string& text)
{
    if (IsBlank(text)) {
        PlayEventSound(0);  // the plain beep
        ShowInfoMessage(kBlankTaskTextMessage);
        return 0;
    }
    if (text.size() >= kTaskTextLimit) {
        PlayEventSound(0);  // the plain beep
        ShowInfoMessage(kLongTaskTextMessage, static_cast<int>(text.size()) - 121);
        return 0;
    }
    return 1;
}

std::vector<int> EvenWeightSplit(int count)
{
    if (count <= 0) return {};
    std::vector<int> weights(static_cast<size_t>(count), 100 / count);
    for (int i = 0; i < 100 % count; ++i) ++weights[static_cast<size_t>(count - 1 - i)];
    return weights;
}

int CheckWeightTotal(const std::vector<int>& weights)
{
    if (weights.empty()) return 1;
    int total = 0;
    for (int weight : weights) total += weight;
    return total > 100 ? -1 : total < 100 ? 0 : 1;
}

int CheckStanding(const std::string& name, int value)
{
    if (value < 0 || value > 100) return kStandingRangeMessage;
    if (IsBlank(name)) return kBlankNameMessage;
    return 0;
}
