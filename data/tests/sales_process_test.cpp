// Numbers of the sales-process set-up records, the default strategy and the
// unique keys of opportunities and their links.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "data/opportunity_records.h"
#include "data/sales_process_records.h"
#include "data/tests/records_fixture.h"

namespace {

using records_test::RecordsTest;

// Checks how set-up records get their numbers, how the default strategy comes into being, and
// which fields make opportunities and their links unique. Each test opens the one file it needs,
// works on it through the Main() table and closes it at the end. NamedStep builds the step
// records. Left at number 0, a step is given a free number by InsertSetupRecord, which writes it
// back into the caller's record for the test to read.
StepRecord NamedStep(const char* name, uint32_t number = 0) {
  StepRecord step;
  InitStepRecord(&step);
  CopyTextField(step.name, sizeof step.name, name);
  step.number = number;
  return step;
}

TEST_F(RecordsTest, StepsInsertedOneAfterAnotherGetNumbersOfTheirOwn) {
  ASSERT_EQ(Open(kStepFile), 0);
  std::set<uint32_t> numbers;
  for (int i = 0; i < 3; ++i) {
    StepRecord step = NamedStep("step");
    char key[256] = {};
    uint32_t length = kStepRecordSize;
    ASSERT_EQ(InsertSetupRecord(kStepFile, &step, &length, key, 0, Main()), 0);
    EXPECT_NE(step.number, 0u);
    numbers.insert(step.number);
  }
  // The set drops equal values, so a size of 3 means that no number was given twice.
  EXPECT_EQ(numbers.size(), 3u);
  CloseDataFile(kStepFile, Main());
}

TEST_F(RecordsTest, NumberTakenByAnotherUserMeanwhileIsReplacedByTheNextFree) {
  ASSERT_EQ(Open(kActivityFile), 0);
  // With 5000 as the highest number in the file, the number chosen further down can be foretold:
  // 5001.
  StepRecord mine = NamedStep("mine", 5000);
  char key[256] = {};
  uint32_t length = kStepRecordSize;
  ASSERT_EQ(InsertSetupRecord(kActivityFile, &mine, &length, key, 0, Main()), 0);
  EXPECT_EQ(mine.number, 5000u) << "a number of the caller's own is kept";

  // The record manager answers the first insert with a duplicate number, as when
  // another user's insert of the same number came first.
  data_test::ScriptedRecordManager scripted;
  // Only the first insert gets the scripted answer. The other calls go through to the real record
  // manager, so the retry really stores the record that is read back below.
  scripted.forward = true;
  scripted.Script(rm::kInsert, {rm::kStatusDuplicateKey});
  SetRecordManager(&scripted);
  StepRecord next = NamedStep("next");
  length = kStepRecordSize;
  const int status = InsertSetupRecord(kActivityFile, &next, &length, key, 0, Main());
  // Taken out before the first ASSERT, which would leave the test at once: the scripted manager is
  // a local object and must not stay installed after it is gone.
  SetRecordManager(nullptr);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(scripted.Count(rm::kInsert), 2);

  // The retry takes the number after the highest one in the file.
  EXPECT_EQ(next.number, 5001u);
  // Key 1 finds a step by its number, whose four bytes stand at the start of the key buffer.
  char found[256] = {};
  const uint32_t wanted = next.number;
  std::memcpy(found, &wanted, 4);
  StepRecord back;
  length = kStepRecordSize;
  ASSERT_EQ(GetRecord(rm::kGetEqual, kActivityFile, &back, &length, found, 1, kNoLock, Main()), 0);
  EXPECT_STREQ(back.name, "next");
  CloseDataFile(kActivityFile, Main());
}

TEST_F(RecordsTest, DefaultStrategyIsNumberZeroAndMadeWhenMissing) {
  ASSERT_EQ(Open(kStrategyFile), 0);
  ASSERT_EQ(EnsureDefaultStrategy(kNoLock, Main()), 0);
  const auto* strategy = static_cast<const StrategyRecord*>(Main()[kStrategyFile].workBuffer);
  ASSERT_NE(strategy, nullptr);
  EXPECT_EQ(strategy->number, 0u);
  EXPECT_STREQ(strategy->name, "Default Strategy");
  // Copied by value, because strategy points into the work buffer, which the second call may fill
  // again.
  const RecordId first = strategy->id;

  // Asked again, the one there is read.
  ASSERT_EQ(EnsureDefaultStrategy(kLockWait, Main()), 0);
  EXPECT_EQ(strategy->id.sequenceNumber, first.sequenceNumber);
  // The second call asked for the record with kLockWait, so the lock is given back before the file
  // is closed.
  UnlockStrategyFile(Main());
  CloseDataFile(kStrategyFile, Main());
}

TEST_F(RecordsTest, StrategyNamedAsTheDefaultIsStoredWithNumberZero) {
  ASSERT_EQ(Open(kStrategyFile), 0);
  StrategyRecord strategy;
  InitStrategyRecord(&strategy);
  CopyTextField(strategy.name, sizeof strategy.name, "Default Strategy");
  // The name decides, not this number: the insert turns 55 into 0 in the caller's record too.
  strategy.number = 55;
  char key[256] = {};
  uint32_t length = kStrategyRecordSize;
  ASSERT_EQ(InsertSetupRecord(kStrategyFile, &strategy, &length, key, 0, Main()), 0);
  EXPECT_EQ(strategy.number, 0u);
  ASSERT_EQ(EnsureDefaultStrategy(kNoLock, Main()), 0);
  EXPECT_EQ(static_cast<const StrategyRecord*>(Main()[kStrategyFile].workBuffer)->id.sequenceNumber,
            strategy.id.sequenceNumber);
  CloseDataFile(kStrategyFile, Main());
}

TEST_F(RecordsTest, OpportunityLinksAreUniqueOverTheirWholeKey) {
  ASSERT_EQ(Open(kOpportunityLinkFile), 0);
  // Each call builds a fresh link that differs from the others in linkKind alone, so kind 2 is
  // accepted beside kind 1, and only the repeated kind 1 is a duplicate.
  auto insert = [&](uint16_t kind) {
    OpportunityLinkRecord link;
    InitOpportunityLinkRecord(&link);
    CopyTextField(link.linkedId, 24, "OPP1");
    link.long34 = 7;
    link.long38 = 8;
    link.linkKind = kind;
    char key[256] = {};
    uint32_t length = kOpportunityLinkRecordSize;
    return InsertRecord(kOpportunityLinkFile, &link, &length, key, 0, Main());
  };
  EXPECT_EQ(insert(1), 0);
  EXPECT_EQ(insert(2), 0);
  EXPECT_EQ(insert(1), rm::kStatusDuplicateKey);
  EXPECT_TRUE(boxes_.empty());
  CloseDataFile(kOpportunityLinkFile, Main());
}

TEST_F(RecordsTest, OpportunityExistsByItsOwnKey) {
  ASSERT_EQ(Open(kOpportunityFile), 0);
  EXPECT_NE(CurrentOpportunity(), nullptr);
  OpportunityRecord opportunity;
  InitOpportunityRecord(&opportunity);
  CopyTextField(opportunity.Opportunity_Identification, 24, "OPP1");
  opportunity.Opportunity_Contact_Number = 2;
  char key[256] = {};
  uint32_t length = kOpportunityRecordSize;
  ASSERT_EQ(InsertRecord(kOpportunityFile, &opportunity, &length, key, 0, Main()), 0);
  // An empty identification gives -1 instead of a record manager status.
  EXPECT_EQ(OpportunityExists("", 0, 0, Main()), -1);
  EXPECT_EQ(OpportunityExists("OPP1", 2, 0, Main()), 0);
  EXPECT_EQ(OpportunityExists("OPP1", 3, 0, Main()), rm::kStatusKeyNotFound);
  EXPECT_TRUE(boxes_.empty());
  // The third argument decides whether a miss is shown: with 0 it is only returned, with 1 it also
  // brings a box.
  EXPECT_EQ(OpportunityExists("OPP1", 3, 1, Main()), rm::kStatusKeyNotFound);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("no opportunity"), std::string::npos);
  CloseDataFile(kOpportunityFile, Main());
  // The current opportunity goes with the open file, so a pointer to it must not be used after the
  // close.
  EXPECT_EQ(CurrentOpportunity(), nullptr);
}

}  // namespace
