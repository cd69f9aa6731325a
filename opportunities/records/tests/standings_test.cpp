// The standings of factors and roles: listing, the built-in protections, the
// in-use refusals.

#include "data/extended_get.h"
#include "opportunities/records/opportunity_setup_rules.h"
#include "opportunities/records/opportunity_standings.h"
#include "opportunities/records/tests/opportunity_fixture.h"

namespace opportunity_test {
namespace {

class StandingsTest : public OpportunityTest {
protected:
    void SetUp() override
    {
        OpportunityTest::SetUp();
        for (DataFileNumber file : kFiles) ASSERT_EQ(OpenDataFile(file, 0, "", 0, Main(), 0), 0);
        // Every test starts with all four right bits set; the refusal test lowers them itself.
        SetSalesLibraryRights(0xF);
    }
    static void SetSalesLibraryRights(uint16_t rights)
    {
        // The rights are two bytes at offset 1096 of the global user record. Copying them bytewise
        // needs no alignment, and the value holds until the next call.
        std::memcpy(reinterpret_cast<char*>(&UserRecordBuffer.user) + 1096, &rights, sizeof rights);
    }
    void TearDown() override
    {
        for (DataFileNumber file : kFiles) CloseDataFile(file, Main());
        OpportunityTest::TearDown();
    }
    // Finds a factor's number by walking the file from its first record until the name matches, so
    // the tests need not fix the numbers of the built-in factors. An unknown name records a
    // failure and gives 0, and the test runs on.
    int32_t Factor(const char* name)
    {
        StepRecord record;
        char key[64] = {};
        uint32_t length = kStepRecordSize;
        for (int s = GetRecord(rm::kGetFirst, kFactorRoleFile, &record, &length, key, 0, kNoLock, Main()); s == 0;
             s = GetRecord(rm::kGetNext, kFactorRoleFile, &record, &length, key, 0, kNoLock, Main())) {
            // The length goes in by pointer and may come back changed, so it is set to the full
            // record size before the next read.
            length = kStepRecordSize;
            if (std::string(record.name) == name) return static_cast<int32_t>(record.number);
        }
        ADD_FAILURE() << name;
        return 0;
    }
    // Gives each standing as "name=value" in the order LoadStandings returns them, so one
    // comparison covers names, values and order.
    static std::vector<std::string> Names(int32_t owner, uint16_t kind = kFactorStandingKind)
    {
        std::vector<StandingRow> rows;
        EXPECT_EQ(LoadStandings(owner, kind, &rows), 0);
        std::vector<std::string> names;
        for (const StandingRow& row : rows) names.push_back(row.name + "=" + std::to_string(row.value));
        return names;
    }
    static constexpr DataFileNumber kFiles[] = {kFactorRoleFile, kStandingFile, kStandingLinkFile,
                                                kStrategyFactorRoleLinkFile};
};

TEST_F(StandingsTest, AFreshFolderListsTheBuiltInFactorsStandingsAndKeepsTheirLinks)
{
    const int32_t position = Factor("Competitive Position");
    // The timing factor's standings carry schedule thresholds; their values start at 0.
    const std::vector<std::string> want = {"Strong=0", "Favourable=0", "Neutral=0", "Unfavourable=0", "Weak=0"};
    EXPECT_EQ(Names(position), want);
    // Loading also deletes links whose standing is gone, so a second load shows that the first one
    // spared the good links.
    EXPECT_EQ(Names(position), want) << "the links are still there once shown";
    EXPECT_EQ(Names(Factor("Relationship")), (std::vector<std::string>{"Not Rated=0"}));
}

TEST_F(StandingsTest, ALinkWhoseStandingIsGoneIsDeletedOthersAreKept)
{
    const int32_t relationship = Factor("Relationship");
    int32_t good = 0, lost = 0;
    ASSERT_EQ(AddStanding(relationship, kFactorStandingKind, "Good", 80, &good), 0);
    ASSERT_EQ(AddStanding(relationship, kFactorStandingKind, "Lost", 10, &lost), 0);
    EXPECT_NE(good, 0);
    EXPECT_NE(good, -1);
    EXPECT_EQ(Names(relationship), (std::vector<std::string>{"Good=80", "Lost=10", "Not Rated=0"}));
    {
        StepRecord record;
        char key[64] = {};
        // Key 1 of the standing file is searched by number, given as its raw bytes at the start of
        // the key buffer.
        std::memcpy(key, &lost, sizeof lost);
        uint32_t length = kStepRecordSize;
        ASSERT_EQ(GetRecord(rm::kGetEqual, kStandingFile, &record, &length, key, 1, kLockWait, Main()), 0);
        // Only the standing is deleted, not its link, which leaves the link of "Lost" pointing at
        // nothing.
        ASSERT_EQ(DeleteRecord(kStandingFile, &record, &length, key, 1, Main()), 0);
        UnlockAllRecords(kStandingFile);
    }
    // This load must come before the count, because loading is what removes the dead link. The 7
    // left are five of Competitive Position, one of Relationship and that of "Good"; with the link
    // of "Lost" there would be 8.
    EXPECT_EQ(Names(relationship), (std::vector<std::string>{"Good=80", "Not Rated=0"}));
    EXPECT_EQ(CountRecords(kStandingLinkFile), 7) << "six built-in links and Good's";
}

TEST_F(StandingsTest, BuiltInStandingsKeepTheirNameOrValueAndAreNeverDeleted)
{
    const int32_t position = Factor("Competitive Position");
    const int32_t relationship = Factor("Relationship");
    std::vector<StandingRow> rows;
    ASSERT_EQ(LoadStandings(position, kFactorStandingKind, &rows), 0);
    // The number is taken now because the next load refills the same vector.
    const int32_t s1 = rows[0].number;  // name fixed
    ASSERT_EQ(LoadStandings(relationship, kFactorStandingKind, &rows), 0);
    const int32_t notRated = rows[0].number;  // value fixed
    // An edit of a built-in standing reports success but drops the fixed half: here the value 40
    // is stored and "Renamed" is not. For the other standing the new name is stored and 55 is not.
    EXPECT_EQ(EditStanding(position, kFactorStandingKind, s1, "Renamed", 40), 0);
    EXPECT_EQ(EditStanding(relationship, kFactorStandingKind, notRated, "Unknown", 55), 0);
    EXPECT_EQ(Names(position).front(), "Strong=40");
    EXPECT_EQ(Names(relationship), (std::vector<std::string>{"Unknown=0"}));
    EXPECT_EQ(DeleteStanding(position, kFactorStandingKind, s1), kBuiltInStandingMessage);
    EXPECT_EQ(DeleteStanding(relationship, kFactorStandingKind, notRated), kBuiltInStandingMessage);
    // The built-in timing factor takes no standing of the user's.
    EXPECT_EQ(AddStanding(position, kFactorStandingKind, "Extra", 5, nullptr), kBuiltInStandingMessage);
    // The screen's refusals.
    EXPECT_EQ(AddStanding(relationship, kFactorStandingKind, "Good", 101, nullptr), kStandingRangeMessage);
    EXPECT_EQ(AddStanding(relationship, kFactorStandingKind, "Good", -1, nullptr), kStandingRangeMessage);
    EXPECT_EQ(AddStanding(relationship, kFactorStandingKind, " ", 50, nullptr), kBlankNameMessage);
    int32_t mine = 0;
    // Relationship, though built in, does accept the user's own standings, and those can be
    // deleted again.
    ASSERT_EQ(AddStanding(relationship, kFactorStandingKind, "Mine", 50, &mine), 0);
    EXPECT_EQ(DeleteStanding(relationship, kFactorStandingKind, mine), 0);
    EXPECT_EQ(Names(relationship), (std::vector<std::string>{"Unknown=0"}));
}

TEST_F(StandingsTest, AFactorAnOpportunitysStrategyHoldsOrAMissingRightRefusesEveryChange)
{
    const int32_t relationship = Factor("Relationship");
    int32_t mine = 0;
    // Added while the rights are still full, so that the edits and deletions below have a standing
    // to be refused on.
    ASSERT_EQ(AddStanding(relationship, kFactorStandingKind, "Mine", 50, &mine), 0);
    // Only the lowest right bit stays, which is not enough for adding, editing or deleting.
    SetSalesLibraryRights(1);
    EXPECT_EQ(AddStanding(relationship, kFactorStandingKind, "More", 50, nullptr), kNoSetupRightMessage);
    EXPECT_EQ(EditStanding(relationship, kFactorStandingKind, mine, "Other", 50), kNoSetupRightMessage);
    EXPECT_EQ(DeleteStanding(relationship, kFactorStandingKind, mine), kNoSetupRightMessage);
    // Full rights again, so the refusals that follow can come only from the factor being in use.
    SetSalesLibraryRights(0xF);
    AddOpportunity({"OPP", kOpportunityInProgress, 7, "ANN", 500});
    SetupLinkRecord link{};
    // The opportunity follows strategy 500, and this link puts the factor into that strategy;
    // together they make it in use.
    link.parent = 500;
    link.child = static_cast<uint32_t>(relationship);
    link.childKind = 3;
    char key[64] = {};
    uint32_t length = kSetupLinkRecordSize;
    ASSERT_EQ(InsertRecord(kStrategyFactorRoleLinkFile, &link, &length, key, 0, Main()), 0);
    EXPECT_EQ(AddStanding(relationship, kFactorStandingKind, "More", 50, nullptr), kInUseMessage);
    EXPECT_EQ(EditStanding(relationship, kFactorStandingKind, mine, "Other", 50), kInUseMessage);
    EXPECT_EQ(DeleteStanding(relationship, kFactorStandingKind, mine), kInUseMessage);
    // "Mine" keeps its name and value and "More" is absent, so the six refused calls changed
    // nothing.
    EXPECT_EQ(Names(relationship), (std::vector<std::string>{"Mine=50", "Not Rated=0"}));
}

}  // namespace
}  // namespace opportunity_test
