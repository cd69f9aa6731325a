#pragma once
// The record operations of the sales-process setup, apart from its windows so
// that the pages, the screens and the tests share them: listing, showing,
// saving, new, duplicate, rename and delete of strategies, steps, activities,
// factors and roles; the links of a strategy's steps, factors and roles and of a
// step's activities with the stored totals they carry; the numbering of a
// strategy's steps. Each operation checks the sales library rights and the
// in-use tests itself, whatever window called it, and answers 0 or the number of
// the message that refuses it (shown by the caller), -1 when a record could not
// be read or written. Every write reads its record again with a lock first and
// releases the lock after it; totals are adjusted by differences. The setup's
// files (16 to 25) must be open.

#include <cstdint>
#include <string>
#include <vector>

// What a setup record is; the values are the kinds the records and links keep.
enum class SetupKind : uint16_t { kStrategy = 0, kActivity = 1, kStep = 2, kFactor = 3, kRole = 4 };

// Messages the operations answer with (beside those of opportunity_standings.h).
inline constexpr int kNameTakenMessage = 3552;
inline constexpr int kStrategyInUseMessage = 3329;
inline constexpr int kRecordInUseMessage = 3276;   // kind words: the record's, the holder's
inline constexpr int kStepOfUsedStrategyMessage = 3556;
inline constexpr int kActivityInStepMessage = 2675;
inline constexpr int kBuiltInFactorMessage = 2667;
inline constexpr int kRoleOfActivityMessage = 4005;
// Kind words.
inline constexpr int kStrategyWord = 3277, kStepWord = 3278, kActivityWord = 3279, kFactorWord = 3280,
                     kRoleWord = 3281;
int KindWord(SetupKind kind);

struct SetupRow {
    std::string name;
    int32_t number = 0;
    int32_t value = 0;      // a step's order, a factor's or role's weight
    uint32_t position = 0;  // the link's record position
};

// The records of a kind in chooser order (strategies by number without the
// default one, the others by kind). 0, or the status of the walk.
int ListSetupRecords(SetupKind kind, std::vector<SetupRow>* rows);

// Reads a step, activity, factor or role without a lock: the status.
struct StepRecord;
int ReadSetupRecord(SetupKind kind, int32_t number, StepRecord* record);

// What the Strategies page shows: the steps in order with their links'
// positions, the names of the factors and roles, and the totals summed from the
// steps (not the stored ones).
struct StrategyView {
    std::string name, description;
    std::vector<SetupRow> steps, factors, roles;
    uint32_t duration = 0;
    double cost = 0;
};
int LoadStrategyView(int32_t strategy, StrategyView* view);

// The children a parent links to: a strategy's steps (orders), factors or roles
// (weights), a step's activities. Rows whose record cannot be read are left out.
int LoadLinkedRecords(int32_t parent, SetupKind kind, std::vector<SetupRow>* rows);

// Saves of the pages. *saved tells whether anything was written.
int SaveStrategyDescription(int32_t strategy, const std::string& description, bool* saved);
// `duration` as the page normalised it (0 becomes a day).
int SaveStep(int32_t step, uint32_t duration, const std::string& description, bool* saved);
struct ActivityFields {
    std::string taskText, code;
    uint32_t duration = 0;  // normalised
    int32_t role = 0;
    double cost = 0;
    int16_t icon = 0;
    bool alarmOn = false;
    uint32_t alarmLead = 0;  // minutes
};
int SaveActivity(int32_t activity, const ActivityFields& fields, bool* saved);
int SaveFactorRoleDescription(int32_t number, const std::string& description, bool* saved);

// New, Duplicate (with the outgoing links; a factor's or role's standings as
// new standings) and Rename. A name already listed for the kind is refused with
// kNameTakenMessage (New and Duplicate ignore letter case, Rename does not).
int NewSetupRecord(SetupKind kind, const std::string& name, int32_t* number);
int DuplicateSetupRecord(SetupKind kind, int32_t source, const std::string& name, int32_t* number);
int RenameSetupRecord(SetupKind kind, int32_t number, const std::string& name);

// Deletes with their links. Deleting a step takes its totals out of the
// strategies that held it. A walk that fails on anything but "not found" or
// "end of file" stops the deletion (-1).
int DeleteSetupRecord(SetupKind kind, int32_t number);
// The weight of the factor's or role's first strategy link (lowest strategy
// number): the delete asks another question when it is not 0.
int FirstStrategyWeight(int32_t number);

// A step's activities: the step's totals and those of every strategy that holds
// it follow.
int AddActivityToStepLink(int32_t step, int32_t activity);
int RemoveActivityFromStepLink(int32_t step, int32_t activity);

// A strategy's steps (screen 303): the link is inserted with order 0 and the
// strategy's totals follow; *position receives the new link's position.
int AddStepToStrategy(int32_t strategy, int32_t step, uint32_t* position);
int RemoveStepFromStrategy(int32_t strategy, int32_t step);
// The links at the positions get the orders 1 to n in the list's order.
int SaveStrategyStepOrder(const std::vector<uint32_t>& positions);
// Whether an activity of the step needs a role the strategy lacks.
bool StepNeedsMissingRole(int32_t step, int32_t strategy);
// Numbers 1 to n the steps of every strategy whose first step link is still
// unnumbered; the number of strategies renumbered.
int RenumberStrategySteps();

// A strategy's factors or roles with their weights (screen 304).
int AddStrategyFactorRole(int32_t strategy, int32_t number, SetupKind kind);
int RemoveStrategyFactorRole(int32_t strategy, int32_t number);
int SetStrategyFactorRoleWeight(int32_t strategy, int32_t number, int weight);
// The even split over the rows in the order given: each 100 / n, the last
// (100 mod n) one more.
int SplitWeightsEvenly(int32_t strategy, const std::vector<int32_t>& numbers);
