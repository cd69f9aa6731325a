#pragma once
// Whether a record of the sales-process setup is in use, which decides whether
// the setup may change or delete it: a strategy an opportunity follows, a step
// of such a strategy, a factor or role of such a strategy, an activity some step
// holds. Each reads without locks; the files must be open (files 16, 18, 20, 23).

#include <cstdint>

bool StrategyUsedByOpportunity(int32_t strategy);
bool StepUsedByOpportunity(int32_t step);
bool FactorRoleUsedByOpportunity(int32_t factorOrRole);
bool ActivityInAnyStep(int32_t activity);
