// The opportunity object's library members: rights tested before any file is
// touched, records of each kind read, added, changed, copied and deleted by the
// kind table's rules, and the locks an object takes given back by Unlock.

#include "opportunities/records/opportunity_automation.h"

#include "data/sales_process_records.h"
#include "opportunities/records/tests/opportunity_fixture.h"

namespace opportunity_test {
namespace {

constexpr int kAllRights = 0xF;

class OpportunityAutomationTest : public OpportunityTest {
protected:
    static void SetLibraryRights(uint16_t rights)
    {
        std::memcpy(reinterpret_cast<char*>(&UserRecordBuffer.user) + 1096, &rights, sizeof rights);
    }
    static LibraryRecordValues Named(const char* name, std::vector<double> numbers = {})
    {
        LibraryRecordValues v;
        v.name = name;
        v.description = std::string("About ") + name;
        v.numbers = std::move(numbers);
        return v;
    }
};

TEST_F(OpportunityAutomationTest, EveryRefusalComesBeforeAnyFileIsTouched)
{
    SetLibraryRights(0);
    OpportunityAutomation object;
    LibraryRecordValues v;
    int32_t id = 5;
    EXPECT_EQ(object.ReadFirst(LibraryRecordKind::kStrategy, false, &v), kLibraryReadRefused);
    EXPECT_EQ(object.Read(LibraryRecordKind::kStep, 1, &v), kLibraryReadRefused);
    EXPECT_EQ(object.Add(LibraryRecordKind::kStep, Named("Call"), &id), kLibraryAddRefused);
    EXPECT_EQ(object.Modify(LibraryRecordKind::kStep, 1, Named("Call")), kLibraryModifyRefused);
    EXPECT_EQ(object.Delete(LibraryRecordKind::kStep, 1), kLibraryDeleteRefused);
    EXPECT_EQ(object.Duplicate(LibraryRecordKind::kStep, &id, "Copy"), kLibraryAddRefused);
    EXPECT_EQ(object.IsInUse(LibraryRecordKind::kStep, 1), kLibraryReadRefused);
    EXPECT_EQ(object.NameNotUnique(LibraryRecordKind::kStep, "Call"), 0) << "a name check without the right finds nothing";
    EXPECT_EQ(id, 5) << "no output written";

    // With the right but the library closed, the record manager answers.
    SetLibraryRights(kAllRights);
    OpportunityAutomation opened;
    EXPECT_GT(opened.ReadFirst(LibraryRecordKind::kStep, false, &v), 0);
}

TEST_F(OpportunityAutomationTest, RecordsFollowTheKindTable)
{
    SetLibraryRights(kAllRights);
    OpportunityAutomation object;
    ASSERT_EQ(object.OpenStratLibFiles(), 1);
    LibraryRecordValues v;
    EXPECT_EQ(object.ReadFirst(LibraryRecordKind::kStrategy, false, &v), rm::kStatusEndOfFile)
        << "only the library's lock record";

    // A step lasts a day at least; its totals are the links' to keep.
    int32_t shortStep = 0, longStep = 0;
    ASSERT_EQ(object.Add(LibraryRecordKind::kStep, Named("Call", {5, 7, 3600, 9.5}), &shortStep), 0);
    ASSERT_EQ(object.Add(LibraryRecordKind::kStep, Named("Visit", {0, 0, 172800, 0}), &longStep), 0);
    ASSERT_EQ(object.Read(LibraryRecordKind::kStep, shortStep, &v), 0);
    EXPECT_EQ(v.numbers, (std::vector<double>{0, 0, 86400, 0}));
    EXPECT_EQ(*v.description, "About Call");
    ASSERT_EQ(object.Read(LibraryRecordKind::kStep, longStep, &v), 0);
    EXPECT_EQ(v.numbers[2], 172800);
    LibraryRecordValues keep;
    keep.numbers = {-1, -1, -1, -1};
    ASSERT_EQ(object.Modify(LibraryRecordKind::kStep, longStep, keep), 0);
    ASSERT_EQ(object.Read(LibraryRecordKind::kStep, longStep, &v), 0);
    EXPECT_EQ(v.numbers[2], 172800) << "-1 keeps the duration";
    EXPECT_EQ(*v.name, "Visit") << "no name given keeps the name";

    // Strategies: a blank name is refused; a modify of id 0 changes the one read last.
    int32_t strategy = 0, other = 0;
    EXPECT_EQ(object.Add(LibraryRecordKind::kStrategy, Named("   "), &strategy), kLibraryNameMissing);
    ASSERT_EQ(object.Add(LibraryRecordKind::kStrategy, Named("Direct"), &strategy), 0);
    ASSERT_EQ(object.Add(LibraryRecordKind::kStrategy, Named("Partner"), &other), 0);
    ASSERT_EQ(object.ReadFirst(LibraryRecordKind::kStrategy, false, &v), 0);
    EXPECT_EQ(v.id, strategy);
    ASSERT_EQ(object.ReadNext(LibraryRecordKind::kStrategy, false, &v), 0);
    LibraryRecordValues renamed;
    renamed.name = "Partner sales";
    renamed.numbers = {-1, -1, -1, -1, -1};
    ASSERT_EQ(object.Modify(LibraryRecordKind::kStrategy, 0, renamed), 0);
    ASSERT_EQ(object.Read(LibraryRecordKind::kStrategy, other, &v), 0);
    EXPECT_EQ(*v.name, "Partner sales");
    EXPECT_EQ(object.NameNotUnique(LibraryRecordKind::kStrategy, "partner SALES"), other);
    int32_t copy = strategy;
    EXPECT_EQ(object.Duplicate(LibraryRecordKind::kStrategy, &copy, "DIRECT"), kLibraryNameTaken)
        << "a name differing only in case";
    ASSERT_EQ(object.Duplicate(LibraryRecordKind::kStrategy, &copy, "Direct again"), 0);
    EXPECT_NE(copy, strategy);

    // Factors: the built-in ones are neither deleted nor copied; the walk ends at
    // the last factor although roles follow in the same file.
    int32_t role = 0;
    ASSERT_EQ(object.Add(LibraryRecordKind::kRole, Named("Buyer"), &role), 0);
    std::vector<int32_t> factors;
    int32_t builtIn = 0;
    for (int status = object.ReadFirst(LibraryRecordKind::kFactor, false, &v); status == 0;
         status = object.ReadNext(LibraryRecordKind::kFactor, false, &v)) {
        factors.push_back(v.id);
        if (v.numbers[0] != 0) builtIn = v.id;
    }
    EXPECT_EQ(object.ReadNext(LibraryRecordKind::kFactor, false, &v), rm::kStatusEndOfFile);
    ASSERT_NE(builtIn, 0) << "a new folder's built-in factors";
    EXPECT_EQ(object.Delete(LibraryRecordKind::kFactor, builtIn), 0);
    EXPECT_EQ(object.Read(LibraryRecordKind::kFactor, builtIn, &v), 0) << "still there";
    int32_t factorCopy = builtIn;
    EXPECT_EQ(object.Duplicate(LibraryRecordKind::kFactor, &factorCopy, "Timing 2"), kBuiltInFactorCopy);

    // Deleting a step.
    EXPECT_EQ(object.IsInUse(LibraryRecordKind::kStep, shortStep), 0);
    ASSERT_EQ(object.Delete(LibraryRecordKind::kStep, shortStep), 0);
    EXPECT_EQ(object.Read(LibraryRecordKind::kStep, shortStep, &v), rm::kStatusKeyNotFound);
    EXPECT_EQ(object.CloseStratLibFiles(), 0);
}

TEST_F(OpportunityAutomationTest, UnlockGivesBackOnlyThisObjectsLocks)
{
    SetLibraryRights(kAllRights);
    OpportunityAutomation object;
    ASSERT_EQ(object.OpenStratLibFiles(), 1);
    int32_t step = 0;
    ASSERT_EQ(object.Add(LibraryRecordKind::kStep, Named("Call"), &step), 0);
    LibraryRecordValues v;
    ASSERT_EQ(object.ReadFirst(LibraryRecordKind::kStep, true, &v), 0);
    EXPECT_EQ(object.Unlock(5), 0) << "no such kind: nothing";
    EXPECT_EQ(object.Unlock(11), 0);
    EXPECT_EQ(object.Unlock(12), 0) << "nothing of this object's in the factor file";
    EXPECT_EQ(object.CloseStratLibFiles(), 0);
}

}  // namespace
}  // namespace opportunity_test
