// The test folders the fixture program fills.

#include <gtest/gtest.h>

#include "addressbook/list/fixture/fixture_folder.h"
#include "data/tests/records_fixture.h"

namespace {

class FixtureFolderTest : public records_test::RecordsTest {};

// Regression: the alternate addresses counted toward the entries asked for, so a
// folder of 20,000 entries listed 18,966.
TEST_F(FixtureFolderTest, TheEntriesAskedForAreListedWithTheAlternateAddressesBesideThem)
{
    constexpr int kAsked = 400;
    FixtureCounts counts;
    ASSERT_EQ(FillFixtureFolder(DataPath().c_str(), kAsked, 7, &counts, 0, 0), 0);
    EXPECT_EQ(counts.companies + counts.individuals + counts.contacts, kAsked);
    ASSERT_GT(counts.alternates, 0) << "the folder must hold alternate addresses to show the fault";
    EXPECT_EQ(counts.entries, kAsked + counts.alternates);
}

}  // namespace
