/*
 * Answers whether sales-process setup records are in use, by lookups that take no lock and write
 * nothing. AnyParentOf walks the links that lead to a child and puts each parent to a test. For
 * steps, factors and roles that test is StrategyUsedByOpportunity, while for an activity one link
 * is enough.
 */
#include "opportunities/records/opportunity_setup_use.h"

#include <memory>

#include "data/opportunity_records.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace {

#pragma pack(push, 1)
struct ChildParentKey {  // key 5 of the link files
    uint32_t child;
    uint32_t parent;
};
#pragma pack(pop)

FileTable& Table() { return MainFileTable(); }

// Whether a link of `file` leads to `child` from a parent that passes `test`.
template <typename Test>
bool AnyParentOf(DataFileNumber file, int32_t child, Test test)
{
    SetupLinkRecord link{};
    // Parent 0 sorts lowest, so the first read lands on the child's first link: child 12 starts at
    // (12, 0) and the walk ends at child 13.
    ChildParentKey key{static_cast<uint32_t>(child), 0};
    uint32_t length = sizeof link;
    for (int read = GetRecord(rm::kGetGreaterOrEqual, file, &link, &length, &key, 5, kNoLock, Table());
         read == 0 && link.child == static_cast<uint32_t>(child);
         read = GetRecord(rm::kGetNext, file, &link, &length, &key, 5, kNoLock, Table())) {
        // The reads take the length by address, so it is set back to the full size before the next
        // one.
        length = sizeof link;
        if (test(static_cast<int32_t>(link.parent))) return true;
    }
    return false;
}

}  // namespace

bool StrategyUsedByOpportunity(int32_t strategy)
{
    auto record = std::make_unique<OpportunityRecord>();
    int32_t key = strategy;
    uint32_t length = sizeof *record;
    return GetRecord(rm::kGetEqual, kOpportunityFile, record.get(), &length, &key, 3, kNoLock, Table()) == 0;
}

bool StepUsedByOpportunity(int32_t step)
{
    return AnyParentOf(kStrategyStepLinkFile, step, StrategyUsedByOpportunity);
}

bool FactorRoleUsedByOpportunity(int32_t factorOrRole)
{
    return AnyParentOf(kStrategyFactorRoleLinkFile, factorOrRole, StrategyUsedByOpportunity);
}

bool ActivityInAnyStep(int32_t activity)
{
    return AnyParentOf(kStepActivityLinkFile, activity, [](int32_t) { return true; });
}
