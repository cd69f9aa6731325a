// Record contexts: their own positions, buffers and paths, and the limit on how
// many exist at once.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/income_expense_records.h"
#include "data/record_context.h"
#include "data/tests/records_fixture.h"

namespace {

using records_test::RecordsTest;

// Gives the tests an insert and a read that take the file table as a parameter, so the same step
// can run through the shared table or through a context's own. The tests then compare what one
// table sees with what was done through the other.
class RecordContextTest : public RecordsTest {
 protected:
  // Inserts an income/expense item named `name` through `table`.
  void AddItem(FileTable& table, const char* name) {
    IncomeExpenseRecord record;
    InitIncomeExpenseRecord(&record);
    CopyTextField(record.name, sizeof record.name, name);
    uint32_t length = sizeof record;
    char key[256] = {};
    // A failed assertion here leaves only this helper; the calling test goes on and fails at a
    // later check.
    ASSERT_EQ(InsertRecord(kIncomeExpenseFile, &record, &length, key, 0, table), 0);
  }
  // Returns "" for any non-zero status, so an empty file and a failed read look the same. The
  // buffer must hold a whole income/expense record.
  std::string FirstItem(FileTable& table, void* buffer) {
    char key[256] = {};
    uint32_t length = kIncomeExpenseRecordSize;
    if (GetRecord(rm::kGetFirst, kIncomeExpenseFile, buffer, &length, key, 0, kNoLock, table))
      return "";
    return static_cast<IncomeExpenseRecord*>(buffer)->name;
  }
};

TEST_F(RecordContextTest, ReadingThroughAContextLeavesTheSharedPositionAlone) {
  ASSERT_EQ(Open(kIncomeExpenseFile), 0);
  AddItem(Main(), "Alpha");
  AddItem(Main(), "Beta");
  IncomeExpenseRecord shared;
  char key[256] = {};
  uint32_t length = sizeof shared;
  // Puts the shared position on the last item by name, Beta, before the context reads the same
  // file.
  ASSERT_EQ(GetRecord(rm::kGetLast, kIncomeExpenseFile, &shared, &length, key, 0, kNoLock, Main()),
            0);
  ASSERT_STREQ(shared.name, "Beta");

  RecordContext context;
  ASSERT_EQ(OpenDataFile(kIncomeExpenseFile, 0, "", 0, context.Table(), 0), 0);
  EXPECT_EQ(Main()[kIncomeExpenseFile].openCount, 1) << "opens count in the context's table";
  EXPECT_EQ(FirstItem(context.Table(), context.RecordBuffer(kIncomeExpenseFile)), "Alpha");
  EXPECT_NE(context.Table()[kIncomeExpenseFile].positionBlock,
            Main()[kIncomeExpenseFile].positionBlock);

  // The shared position is still on Beta: the previous record is Alpha.
  length = sizeof shared;
  // Reading the previous record depends on the current position. Had the context's read moved the
  // shared position to Alpha, nothing would lie before it and this call would fail.
  ASSERT_EQ(GetRecord(rm::kGetPrevious, kIncomeExpenseFile, &shared, &length, key, 0, kNoLock,
                      Main()),
            0);
  EXPECT_STREQ(shared.name, "Alpha");
  CloseDataFile(kIncomeExpenseFile, context.Table());
  // Closing drops the context's buffer and position block, so a pointer taken from RecordBuffer
  // must not be used afterwards.
  EXPECT_EQ(context.RecordBuffer(kIncomeExpenseFile), nullptr);
  EXPECT_EQ(context.Table()[kIncomeExpenseFile].positionBlock, nullptr);
  CloseDataFile(kIncomeExpenseFile, Main());
}

TEST_F(RecordContextTest, FilesWithoutContextBuffersDoNotOpen) {
  RecordContext context;
  for (DataFileNumber file : {15, 28, 29}) {
    SCOPED_TRACE(file);
    // A refused open must leave the table entry as it was, with no count and no position block, or
    // the file would look half open.
    EXPECT_EQ(OpenDataFile(file, 0, "", 0, context.Table(), 0), -1);
    EXPECT_EQ(context.Table()[file].openCount, 0);
    EXPECT_EQ(context.Table()[file].positionBlock, nullptr);
  }
}

TEST_F(RecordContextTest, AtMostFortyContextsExistAtOnce) {
  // Contexts alive before the test count towards the limit, so the loop creates only as many as
  // are still free.
  const int before = RecordContext::LiveCount();
  std::vector<std::unique_ptr<RecordContext>> contexts;
  for (int i = before; i < kMaxRecordContexts; ++i)
    contexts.push_back(std::make_unique<RecordContext>());
  for (const auto& c : contexts) EXPECT_TRUE(c->IsUsable());

  // Construction past the limit still gives an object. The refusal shows only in IsUsable and in
  // opens that return -1, so a caller has to check.
  auto extra = std::make_unique<RecordContext>();
  EXPECT_FALSE(extra->IsUsable());
  EXPECT_EQ(OpenDataFile(kIncomeExpenseFile, 0, "", 0, extra->Table(), 0), -1);
  extra.reset();

  // A slot given back is taken by the next context.
  contexts.pop_back();
  RecordContext again;
  EXPECT_TRUE(again.IsUsable());
  ASSERT_EQ(OpenDataFile(kIncomeExpenseFile, 0, "", 0, again.Table(), 0), 0);
  CloseDataFile(kIncomeExpenseFile, again.Table());
}

TEST_F(RecordContextTest, ContextOnAnotherFolderIgnoresTheCurrentFoldersConfigFile) {
  // The current folder moves its income/expense file (KVZA) elsewhere.
  QTemporaryDir moved, other;
  ASSERT_TRUE(moved.isValid() && other.isValid());
  QFile config(QDir(QString::fromStdString(DataPath())).filePath("CONFIG.KVZ"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write(("KVZA=" + moved.path().toStdString() + "\r\n").c_str());
  config.close();
  // The folder is set again after CONFIG.KVZ has been written and closed, so the KVZA line is on
  // disk when paths are next worked out.
  SetDataDirectory(DataPath().c_str());
  ASSERT_EQ(Open(kIncomeExpenseFile), 0);
  AddItem(Main(), "Current");

  RecordContext current;
  EXPECT_STREQ(current.Path(kIncomeExpenseFile), Main()[kIncomeExpenseFile].path);
  ASSERT_EQ(OpenDataFile(kIncomeExpenseFile, 0, "", 0, current.Table(), 0), 0);
  EXPECT_EQ(FirstItem(current.Table(), current.RecordBuffer(kIncomeExpenseFile)), "Current");
  CloseDataFile(kIncomeExpenseFile, current.Table());

  const std::string folder = other.path().toStdString();
  RecordContext elsewhere(folder.c_str());
  // With a start position of 0, rfind can match only at the very beginning, so a result of 0 means
  // that the path starts with the folder.
  EXPECT_EQ(std::string(elsewhere.Path(kIncomeExpenseFile)).rfind(folder, 0), 0u);
  EXPECT_EQ(std::string(elsewhere.Path(kCalendarFile)).rfind(folder, 0), 0u)
      << "the calendar file is looked for in that folder too";
  ASSERT_EQ(OpenDataFile(kIncomeExpenseFile, 0, "", 0, elsewhere.Table(), 0), 0);
  EXPECT_EQ(FirstItem(elsewhere.Table(), elsewhere.RecordBuffer(kIncomeExpenseFile)), "")
      << "a new, empty file in the other folder";
  CloseDataFile(kIncomeExpenseFile, elsewhere.Table());
  EXPECT_TRUE(QFile::exists(QDir(other.path()).filePath("KVZA.CRV")));
  CloseDataFile(kIncomeExpenseFile, Main());
}

TEST_F(RecordContextTest, ReadUserRecordReadsThroughTheContext) {
  RecordContext context;
  // The context does not open the users file by itself; the caller opens it first, with the owner
  // name that this file needs.
  EXPECT_EQ(context.ReadUserRecord(kUsersFile, "MASTER", kUserRecordKind, kNoLock),
            rm::kStatusNotOpen);
  ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, context.Table(), 0), 0);
  ASSERT_EQ(context.ReadUserRecord(kUsersFile, "MASTER", kUserRecordKind, kNoLock), 0);
  const auto* user = static_cast<const UserFileRecord*>(context.RecordBuffer(kUsersFile));
  EXPECT_STREQ(user->user.name, "MASTER");
  EXPECT_EQ(context.ReadUserRecord(kUsersFile, "NOBODY", kUserRecordKind, kNoLock),
            rm::kStatusKeyNotFound);
  CloseDataFile(kUsersFile, context.Table());
}

}  // namespace
