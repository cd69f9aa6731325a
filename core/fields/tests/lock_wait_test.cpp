// The record-lock wait: its dialog and timing with a fake clock, and two processes
// on one data file through the real engine and the call layer with real time.

#include "core/alarm_check_gate.h"
#include "core/fields/tests/fields_fixture.h"
#include "core/fields/tests/lock_child.h"
#include "core/lock_wait_window.h"
#include "core/main_frame_seams.h"
#include "data/data_seams.h"
#include "data/file_table.h"
#include "data/record_calls.h"
#include "platform/recordmanager/record_manager.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QTemporaryDir>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

class LockWaitTest : public FieldsTest {
 protected:
  // The timing functions capture this fixture and the alarm flag is global, so both are reset
  // before the next test can meet them.
  void TearDown() override {
    SetLockWaitTiming({});
    AlarmCheckEnabled = true;
    FieldsTest::TearDown();
  }

  // A clock that only the polls move, 100 ms each; `onPoll` sees the dialog.
  void UseFakeTime(std::function<void(HWND dialog, int64_t elapsed)> onPoll = {}) {
    fakeNow_ = 0;
    SetLockWaitTiming({[this] { return fakeNow_; }, [this, onPoll](int milliseconds, const int*) {
                         fakeNow_ += milliseconds;
                         // The clock has already moved when this runs, so what it sees of the
                         // dialog dates from 100 ms before elapsed.
                         if (onPoll) onPoll(GetLockWaitDialog(), fakeNow_);
                       }});
  }

  static void ClickCancel(HWND dialog) { SendCommand(dialog, IDCANCEL, BN_CLICKED, GetDlgItem(dialog, IDCANCEL)); }

  int64_t fakeNow_ = 0;
};

TEST_F(LockWaitTest, TheDialogShowsOnlyAfterTheDelayOfTheLockKind) {
  const struct {
    int status;
    int kind;
    int64_t firstShownAt;  // the start of the first poll that shows it, on the fake clock
  } cases[] = {{84, kLockWaitRecord, 600}, {85, kLockWaitRecord, 2100}, {88, kLockWaitOpening, 2100}};
  for (const auto& c : cases) {
    int64_t shownAt = -1;
    UseFakeTime([&](HWND dialog, int64_t elapsed) {
      if (shownAt < 0 && IsWindowVisible(dialog)) shownAt = elapsed - 100;
    });
    ASSERT_NE(BeginLockWaitWindow(c.status, c.kind), 0);
    ASSERT_TRUE(GetLockWaitDialog()) << c.status;
    EXPECT_FALSE(IsWindowVisible(GetLockWaitDialog())) << "a quick lock shows nothing";
    EXPECT_FALSE(AlarmCheckEnabled) << "no alarm check during a wait";
    // The polls start at 0, 100 and so on up to 2400, past the latest expected showing at 2100. A
    // first sight at elapsed 700 belongs to the poll that started at 600.
    for (int i = 0; i < 25; ++i) ASSERT_EQ(PollLockWaitWindow(), 0);
    EXPECT_EQ(shownAt, c.firstShownAt) << c.status;
    EndLockWaitWindow();
    EXPECT_FALSE(GetLockWaitDialog());
    EXPECT_TRUE(AlarmCheckEnabled);
  }
}

// Fault guarded: a wait while a screen was still being set up (its record read
// before it shows) left the main window open to clicks, and a click there started
// a new entry in the middle of the wait.
TEST_F(LockWaitTest, TheMainWindowTakesNoClicksWhileAWaitLasts) {
  QWidget frame;
  frame.show();
  SetMainFrameWindowSource([&frame] { return HWND(&frame); });
  // The screen being set up is the window in front, and the wait's owner.
  QWidget screen(&frame, Qt::Dialog);
  screen.show();
  screen.activateWindow();
  // Activation arrives through events, so this runs the loop until it has come, for at most 50
  // rounds of up to 10 ms.
  for (int i = 0; i < 50 && QApplication::activeWindow() != &screen; ++i)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  UseFakeTime();
  ASSERT_NE(BeginLockWaitWindow(84, kLockWaitRecord), 0);
  // The eighth poll starts at 700, beyond the 600 at which status 84 first shows its dialog.
  for (int i = 0; i < 8; ++i) PollLockWaitWindow();
  EXPECT_FALSE(frame.isEnabled());
  EndLockWaitWindow();
  EXPECT_TRUE(frame.isEnabled());
  // The source refers to the local frame, so it must be cleared before the frame is destroyed.
  SetMainFrameWindowSource(nullptr);
}

TEST_F(LockWaitTest, OpeningAFileUsesTheFileWordingAndCloseDoesNotEndTheWait) {
  UseFakeTime();
  BeginLockWaitWindow(85, kLockWaitOpening);
  const HWND dialog = GetLockWaitDialog();
  EXPECT_EQ(GetDlgItemText(dialog, 102), GetText(1346));
  EXPECT_EQ(GetDlgItemText(dialog, 104), GetText(1347));
  SendMessage(dialog, WM_CLOSE);  // Alt+F4
  // A poll gives 0 while the wait goes on and 1 once the user has cancelled. Closing must neither
  // cancel the wait nor destroy the dialog.
  EXPECT_EQ(PollLockWaitWindow(), 0);
  EXPECT_TRUE(IsWindow(dialog));
  ClickCancel(dialog);
  EXPECT_EQ(PollLockWaitWindow(), 1);
  EndLockWaitWindow();

  BeginLockWaitWindow(84, kLockWaitRecord);
  EXPECT_NE(GetDlgItemText(GetLockWaitDialog(), 102), GetText(1346)) << "a record keeps the template's words";
  EXPECT_EQ(PollLockWaitWindow(), 0) << "a new wait starts uncancelled";
  EndLockWaitWindow();
  EXPECT_TRUE(boxes.empty());
}

// Two processes: the other user is a child process of this test program.
class TwoUsersTest : public LockWaitTest {
 protected:
  static constexpr DataFileNumber kSlot = kFirstDynamicSlot;

  // The base set-up comes first; the null record manager then leaves the calls to the real engine,
  // which the child uses too. The slot gets the shared file's path last and stays closed, so each
  // test opens it when it needs to.
  void SetUp() override {
    LockWaitTest::SetUp();
    ASSERT_TRUE(folder_.isValid());
    path_ = folder_.filePath("SHARED.CRV").toStdString();
    ASSERT_EQ(lock_test::CreateSharedFile(path_), 0);
    SetRecordManager(nullptr);
    ASSERT_EQ(SetUpDynamicFile(kSlot, 2, 40, -1, -1, -1), 0);
    std::strcpy(MainFileTable()[kSlot].path, path_.c_str());
    // Real time; the polls note what the user would have seen.
    SetLockWaitTiming({{}, [this](int milliseconds, const int* cancel) {
                         const HWND dialog = GetLockWaitDialog();
                         // Only the first sight is recorded, so Cancel is pressed once. The
                         // screenshot comes before Cancel, which ends the wait.
                         if (firstShown_ < 0 && IsWindowVisible(dialog)) {
                           firstShown_ = Elapsed();
                           if (cancelWhenShown_) {
                             Screenshot();
                             SendCommand(dialog, IDCANCEL, BN_CLICKED, GetDlgItem(dialog, IDCANCEL));
                           }
                         }
                         // Pumping stops as soon as the cancel flag is set, so Cancel does not
                         // have to sit out the rest of the interval.
                         PumpMessagesFor(milliseconds, [cancel] { return *cancel != 0; });
                       }});
  }

  // The child goes first, so its lock is gone when the slot is closed and freed. Kill and Wait do
  // nothing when no child was started or it is already collected.
  void TearDown() override {
    holder_.Kill();
    holder_.Wait();
    CloseDataFile(kSlot, MainFileTable());
    FreeDynamicFile(kSlot);
    LockWaitTest::TearDown();
  }

  // Counts from StartClock, which a test must call before the wait it measures, because
  // firstShown_ is taken from here too. The steady clock does not jump when the system time is
  // changed.
  int64_t Elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
        .count();
  }
  void StartClock() { start_ = std::chrono::steady_clock::now(); }

  // Looks the record up by its id, whose four bytes are copied as they lie in memory. The caller's
  // buffer must hold 40 bytes.
  int ReadRecord(int32_t id, char* record, int lockType) {
    char key[256] = {};
    std::memcpy(key, &id, 4);
    uint32_t length = 40;
    return GetRecord(rm::kGetEqual, kSlot, record, &length, key, 0, lockType, MainFileTable());
  }

  // With CRV_LOCK_WAIT_SCREENSHOT set (under Xvfb), the screen with the dialog up.
  static void Screenshot() {
    const QByteArray file = qgetenv("CRV_LOCK_WAIT_SCREENSHOT");
    if (file.isEmpty()) return;
    // Running the loop for a while lets the dialog paint before the screen is grabbed.
    PumpMessagesFor(300, {});
    if (QScreen* screen = QGuiApplication::primaryScreen()) screen->grabWindow(0).save(QString::fromLocal8Bit(file));
  }

  QTemporaryDir folder_;
  std::string path_;
  lock_test::LockHolder holder_;
  std::chrono::steady_clock::time_point start_;
  int64_t firstShown_ = -1;
  bool cancelWhenShown_ = false;
};

TEST_F(TwoUsersTest, AShortRecordLockIsWaitedOutWithoutADialog) {
  ASSERT_EQ(OpenDataFile(kSlot, 0, "", 0, MainFileTable(), 0), 0);
  holder_ = lock_test::HoldLock("record", path_, 300);
  ASSERT_TRUE(holder_.WaitUntilHeld());
  StartClock();
  char record[40] = {};
  EXPECT_EQ(ReadRecord(1, record, kLockWait), 0);
  // The bound is 200 and not 300 because the child's hold starts when it writes "ready", a little
  // before StartClock.
  EXPECT_GE(Elapsed(), 200) << "the read waited for the other user";
  EXPECT_EQ(record[4], 'A');
  EXPECT_EQ(firstShown_, -1) << "a lock shorter than half a second shows no dialog";
  EXPECT_TRUE(boxes.empty());
}

TEST_F(TwoUsersTest, AFileHeldLongShowsTheDialogAfterTwoSecondsAndCancelGivesTheLockStatus) {
  // The slot is not opened beforehand, since the open itself has to wait here. The child holds the
  // file for 5000 ms, so an end before 4500 shows that Cancel and not the release ended the wait.
  holder_ = lock_test::HoldLock("file", path_, 5000);
  ASSERT_TRUE(holder_.WaitUntilHeld());
  cancelWhenShown_ = true;
  StartClock();
  EXPECT_EQ(OpenDataFile(kSlot, 0, "", 0, MainFileTable(), 0), rm::kStatusFileLocked);
  EXPECT_GE(firstShown_, 2000);
  EXPECT_LT(firstShown_, 3500);
  EXPECT_LT(Elapsed(), 4500) << "Cancel ended the wait before the other user let go";
  EXPECT_TRUE(boxes.empty()) << "a cancelled wait reports nothing";
  EXPECT_FALSE(GetLockWaitDialog());
}

TEST_F(TwoUsersTest, CancelledWriteOfALockedRecordGives84AndWritesNothing) {
  ASSERT_EQ(OpenDataFile(kSlot, 0, "", 0, MainFileTable(), 0), 0);
  char record[40] = {};
  // Reading before the child takes its lock gives the update a current record and the record's
  // full contents to change.
  ASSERT_EQ(ReadRecord(1, record, kNoLock), 0);
  holder_ = lock_test::HoldLock("record", path_, 5000);
  ASSERT_TRUE(holder_.WaitUntilHeld());
  cancelWhenShown_ = true;
  StartClock();
  record[4] = 'Z';
  char key[256] = {};
  uint32_t length = 40;
  EXPECT_EQ(UpdateRecord(kSlot, record, &length, key, 0, MainFileTable()), rm::kStatusRecordLocked);
  EXPECT_GE(firstShown_, 500);
  EXPECT_LT(firstShown_, 2000);
  EXPECT_TRUE(boxes.empty());
  // The child's end frees the lock, and Wait makes sure it is gone before the record is read
  // again.
  holder_.Kill();
  holder_.Wait();
  ASSERT_EQ(ReadRecord(1, record, kNoLock), 0);
  EXPECT_EQ(record[4], 'A') << "the cancelled update wrote nothing";
}

}  // namespace
