// Which setup records are in use: by an opportunity's strategy, or by a step.

#include "opportunities/records/opportunity_setup_use.h"
#include "opportunities/records/tests/opportunity_fixture.h"

namespace opportunity_test {
namespace {

class SetupUseTest : public OpportunityTest {
protected:
    // Opens the link files on top of what the base fixture opens, so the base set-up runs first
    // and its tear-down last.
    void SetUp() override
    {
        OpportunityTest::SetUp();
        for (DataFileNumber file : kLinkFiles) ASSERT_EQ(OpenDataFile(file, 0, "", 0, Main(), 0), 0);
    }
    void TearDown() override
    {
        for (DataFileNumber file : kLinkFiles) CloseDataFile(file, Main());
        OpportunityTest::TearDown();
    }
    void Link(DataFileNumber file, uint32_t parent, uint32_t child, uint16_t kind)
    {
        // The braces zero the whole record, so fields not set below are stored as 0.
        SetupLinkRecord link{};
        link.parent = parent;
        link.child = child;
        link.childKind = kind;
        char key[64] = {};
        uint32_t length = kSetupLinkRecordSize;
        ASSERT_EQ(InsertRecord(file, &link, &length, key, 0, Main()), 0);
    }
    static constexpr DataFileNumber kLinkFiles[] = {kStrategyStepLinkFile, kStepActivityLinkFile,
                                                    kStrategyFactorRoleLinkFile};
};

TEST_F(SetupUseTest, AStrategyAnOpportunityFollowsHoldsItsStepsFactorsAndRolesInUse)
{
    AddOpportunity({"OPP", kOpportunityInProgress, 7, "ANN", 500});
    // Step 11 hangs on both strategies and counts as used because one of them, 500, is followed.
    // Step 12 hangs only on 600, which no opportunity follows, and 13 has no link at all.
    Link(kStrategyStepLinkFile, 500, 11, 2);  // used strategy
    Link(kStrategyStepLinkFile, 600, 12, 2);  // unused strategy
    Link(kStrategyStepLinkFile, 600, 11, 2);
    Link(kStrategyFactorRoleLinkFile, 500, 31, 3);
    Link(kStrategyFactorRoleLinkFile, 600, 32, 4);
    // Step 12 is itself unused, but for an activity membership of any step is enough. Numbers 40
    // and 42, on either side of 41, show that a neighbouring key is not taken for a match.
    Link(kStepActivityLinkFile, 12, 41, 1);
    EXPECT_TRUE(StrategyUsedByOpportunity(500));
    EXPECT_FALSE(StrategyUsedByOpportunity(600));
    EXPECT_TRUE(StepUsedByOpportunity(11));
    EXPECT_FALSE(StepUsedByOpportunity(12));
    EXPECT_FALSE(StepUsedByOpportunity(13));
    EXPECT_TRUE(FactorRoleUsedByOpportunity(31));
    EXPECT_FALSE(FactorRoleUsedByOpportunity(32));
    EXPECT_TRUE(ActivityInAnyStep(41));
    EXPECT_FALSE(ActivityInAnyStep(40));
    EXPECT_FALSE(ActivityInAnyStep(42));
}

}  // namespace
}  // namespace opportunity_test
