/*
 * Checks the records behind the Toolbars dialog without any window: which name and id a new custom
 * bar gets, what a deletion leaves behind and where the limit lies. Records go in through AddInfo
 * with the count set to match, or are made by AddCustomBar.
 */
#include "toolbars/toolbars_records.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<CToolbarInfo> CustomBarRecord(unsigned id, const std::string& name) {
  auto info = std::make_unique<CToolbarInfo>();
  info->barId = id;
  info->name = name;
  info->custom = 1;
  return info;
}

// The lowest number not in use wins, so a gap is filled before the row is extended.
TEST(ToolbarRecords, NewCustomBarTakesTheFirstFreeName) {
  struct Case {
    std::vector<std::string> names;
    std::string expected;
  } const cases[] = {{{}, "Custom 1"}, {{"Custom 1", "Custom 3"}, "Custom 2"}, {{"Custom 1", "Custom 2"}, "Custom 3"}};
  for (const Case& c : cases) {
    ToolbarRecords records;
    unsigned id = 320;
    for (const std::string& name : c.names) records.AddInfo(CustomBarRecord(id++, name));
    records.SetCustomBarCount(static_cast<int>(c.names.size()));
    EXPECT_EQ(records.NewBarName(), c.expected);
  }
}

TEST(ToolbarRecords, DeletedIdIsTakenAgainAndNoLongerReported) {
  ToolbarRecords records;
  records.AddInfo(CustomBarRecord(320, "Custom 1"));
  records.AddInfo(CustomBarRecord(321, "Custom 2"));
  records.SetCustomBarCount(2);
  ASSERT_TRUE(records.DeleteBar(320));
  EXPECT_TRUE(records.IsDeletedBar(320));
  EXPECT_TRUE(records.HasDeletedBars());
  // Both the id and the name of the deleted bar are the lowest free ones, so the new record takes
  // them over.
  CToolbarInfo* added = records.AddCustomBar();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->barId, 320u);
  EXPECT_EQ(added->name, "Custom 1");
  EXPECT_FALSE(records.IsDeletedBar(320));
  EXPECT_TRUE(records.WasBarAdded());
  EXPECT_EQ(records.CountCustomBars(), 2);
}

TEST(ToolbarRecords, NoMoreThanThirtyCustomBars) {
  ToolbarRecords records;
  // Thirty bars use the ids 320 to 349. After that AddCustomBar gives null and NewBarId gives 0.
  for (int i = 0; i < 30; ++i) ASSERT_NE(records.AddCustomBar(), nullptr) << i;
  EXPECT_EQ(records.Find(349)->name, "Custom 30");
  EXPECT_EQ(records.AddCustomBar(), nullptr);
  EXPECT_EQ(records.NewBarId(), 0u);
}

TEST(StatusBarInfo, OnlyItsOwnThreeValuesCount) {
  CStatusBarInfo a, b;
  // Name and tooltips differ here, yet the two must count as equal.
  b.name = "other";
  b.tooltips = 1;
  EXPECT_EQ(a.Differs(b), 0);
  b.showTime = 1;
  EXPECT_EQ(a.Differs(b), 1);
  a = b;
  EXPECT_EQ(a.showTime, 1);
  EXPECT_TRUE(a.name.empty()) << "assignment copies only visible, date and time";
}

}  // namespace
