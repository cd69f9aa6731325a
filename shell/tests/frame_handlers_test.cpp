// The main frame's own handlers: the administrator's settings record around a
// sheet, undo-search, the phone-log buttons and the request to come to the front.

#include "shell/frame_handlers.h"

#include "addressbook/list/entry_rows.h"
#include "core/memory.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "framework/item_list.h"
#include "shell/tests/shell_fixture.h"

#include <QDir>
#include <cstring>

namespace {

class FrameHandlersTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    ASSERT_TRUE(folders_.isValid());
    workingDirectory_ = QDir::currentPath();
    Seams().dispatchCommand = [this](CMainFrame&, UINT command, LPARAM) {
      dispatched_.push_back(command);
      return true;
    };
  }
  void TearDown() override {
    ShellFixture::TearDown();
    CloseAllDataFiles();
    QDir::setCurrent(workingDirectory_);
  }
  CMainFrame* StartInFolder() {
    QDir(folders_.path()).mkpath("folder");
    return Start("/P:" + folders_.filePath("folder").toStdString());
  }

  QTemporaryDir folders_;
  QString workingDirectory_;
  std::vector<UINT> dispatched_;
};

TEST_F(FrameHandlersTest, TheSettingsRecordIsBorrowedAndTheUsersOwnRecordComesBack) {
  ASSERT_NE(StartInFolder(), nullptr) << BoxTexts();
  ASSERT_NE(FolderIsOpen, 0);
  // Fault guarded: after Preferences the buffer held the administrator's record,
  // so a user without rights had the administrator's rights from then on.
  UserRecordBuffer.user.rights[0] = 0x1;
  std::strcpy(UserRecordBuffer.user.name, "ANNA");
  const UserFileRecord own = UserRecordBuffer;
  const int openCount = MainFileTable()[kUsersFile].openCount;
  for (const bool ok : {true, false}) {
    std::string seen;
    const int result = RunOnMasterSettingsRecord([&] {
      seen = UserRecordBuffer.user.name;
      return ok;
    });
    EXPECT_EQ(result, ok ? 1 : 2);
    EXPECT_EQ(seen, MasterUserName) << "the sheet works on the administrator's record";
    EXPECT_EQ(std::memcmp(&UserRecordBuffer, &own, sizeof own), 0) << "the user's own record is back";
    EXPECT_EQ(MainFileTable()[kUsersFile].openCount, openCount);
  }
}

// Fault guarded: the copy of the user's own record taken before the sheet was put
// back after it, so what the sheet had just changed in his settings (dates, history
// notes) did not reach the running program until the next login.
TEST_F(FrameHandlersTest, TheUsersOwnRecordIsReadAgainAfterTheSheetChangedIt) {
  ASSERT_NE(StartInFolder(), nullptr) << BoxTexts();
  ASSERT_EQ(std::string(UserRecordBuffer.user.name), std::string(CurrentUserId));
  constexpr int kCompactDatesWord = (1046 - 1028) / 2;
  const int16_t before = UserRecordBuffer.user.words1028[kCompactDatesWord];
  const int result = RunOnMasterSettingsRecord([&] {
    UserRecordBuffer.user.words1028[kCompactDatesWord] = static_cast<int16_t>(before ? 0 : 1);
    uint32_t length = kUserFileRecordSize;
    char key[64] = {};
    return UpdateRecord(kUsersFile, &UserRecordBuffer, &length, key, 0, MainFileTable()) == 0;
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(UserRecordBuffer.user.words1028[kCompactDatesWord], before ? 0 : 1);
}

TEST_F(FrameHandlersTest, UndoSearchWithNothingToUndoPostsNothing) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  RequestUndoSearch(*frame);
  Pump();
  EXPECT_TRUE(dispatched_.empty());
}

// Fault guarded: the look took a successful save for a failure, reported it and
// left the list saved, so every idle pass deepened the stack until it overflowed.
TEST(SelectedEntries, TheUndoLookKeepsTheSavedListsAsTheyWere) {
  ResetItemList();
  const int depth = GetItemListStackDepth();
  for (int pass = 0; pass < 20; ++pass) UndoSearchPossible();
  EXPECT_EQ(GetItemListStackDepth(), depth);
}

TEST(SelectedEntries, AnyRowWithTheSelectedBitCounts) {
  ResetItemList();
  EXPECT_EQ(IsAnyEntrySelected(), 0) << "empty list";
  const struct {
    uint8_t history;
    int selected;
  } cases[] = {{0x00, 0}, {0x02, 0}, {0x01, 1}, {0xFF, 1}};
  for (const auto& c : cases) {
    ResetItemList();
    for (int row = 0; row < 3; ++row) {
      auto* data = static_cast<uint8_t*>(AllocateMemory(64));
      std::memset(data, 0, 64);
      if (row == 2) data[kRowHistoryOffset] = c.history;
      AppendItem("row", data);
    }
    AppendItem("no data", nullptr);
    EXPECT_EQ(IsAnyEntrySelected(), c.selected) << int(c.history);
    FreeItemList();
  }
  ResetItemList();
}

TEST_F(FrameHandlersTest, ThePhoneLogButtonIsRefusedWithoutAnActiveWindow) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  frame->SendMessage(WM_COMMAND, 32795, 0);
  Pump();
  EXPECT_TRUE(dispatched_.empty()) << "neither the button nor the call list";
}

TEST_F(FrameHandlersTest, OnlyTheRightParametersBringTheProgramToTheFront) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  frame->showMinimized();
  frame->SendMessage(kBringToFrontMessage, 1234, 1);
  EXPECT_TRUE(frame->isMinimized());
  frame->SendMessage(kBringToFrontMessage, 1234, 56789);
  EXPECT_FALSE(frame->isMinimized());
}

TEST_F(FrameHandlersTest, PrivateMessagesReachTheirOwnersAndAreIgnoredWithoutOne) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  std::vector<std::pair<UINT, WPARAM>> seen;
  auto record = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
    seen.emplace_back(message, wParam);
    return 7;
  };
  EXPECT_EQ(frame->SendMessage(1086, 1, 0), 0) << "no telephony yet";
  GetFrameMessageTargets().macroCommand = record;
  GetFrameMessageTargets().dial = record;
  EXPECT_EQ(frame->SendMessage(1057, 2, 0), 7);
  EXPECT_EQ(frame->SendMessage(2046, 3, 0), 7);
  EXPECT_EQ(frame->SendMessage(1086, 4, 0), 7);
  EXPECT_EQ(frame->SendMessage(1124, 5, 0), 0);
  GetFrameMessageTargets() = FrameMessageTargets{};
  EXPECT_EQ(seen, (std::vector<std::pair<UINT, WPARAM>>{{1057, 2}, {2046, 3}, {1086, 4}}));
}

}  // namespace
