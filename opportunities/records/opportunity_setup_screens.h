#pragma once
// The modal screens the sales-process setup opens: a strategy's steps (303), a
// strategy's factors or roles with their weights (304), a name (305), a weight
// (307) and a standing (308). The first two change the links themselves through
// opportunity_setup_records.h; the others only hand back what was typed.

#include <cstdint>
#include <string>

#include "opportunities/records/opportunity_setup_records.h"
#include "platform/ui/window_handle.h"

inline constexpr int kStrategyStepsScreen = 303;
inline constexpr int kStrategyFactorsScreen = 304;
inline constexpr int kSetupNameScreen = 305;
inline constexpr int kWeightScreen = 307;
inline constexpr int kStandingScreen = 308;

// 1 when accepted or when anything was changed, else 0. The step orders are
// saved 1 to n in the list's order when the screen closes.
int RunStrategyStepsScreen(HWND parent, int32_t strategy);
// The same for the factors (kFactor) or roles (kRole); OK, Cancel and Close
// first check the weights (CheckWeightTotal): above 100 keeps the screen open,
// below 100 offers the even split.
int RunStrategyFactorsScreen(HWND parent, int32_t strategy, SetupKind kind);
// Modes of the name screen.
inline constexpr int kNameForNew = 0, kNameForDuplicate = 1, kNameForRename = 2;
// 1 with a name that is not blank in *name.
int RunSetupNameScreen(HWND parent, int captionText, int labelText, std::string* name, int mode);
int RunWeightScreen(HWND parent, int labelText, const std::string& name, int* weight);
// 1 with a name that is not blank and a value of 0 to 100.
int RunStandingScreen(HWND parent, int labelText, const std::string& owner, std::string* name, int* value,
                      bool nameEditable, bool valueEditable);

// Shows why an operation of opportunity_setup_records.h refused, with the kind
// words its message takes; nothing for 0 or -1 (the record layer reported those).
void ShowSetupRefusal(int message, SetupKind kind, SetupKind holder = SetupKind::kStrategy);
