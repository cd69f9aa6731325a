// The record operations against a scripted record manager: statuses that the real
// engine cannot give on demand (20, 1002, a close answered 3, locks) and what each
// operation makes of every class of status.

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "data/appointment_records.h"
#include "data/extended_get.h"
#include "data/id_counter.h"
#include "data/record_chunks.h"
#include "data/record_modules.h"
#include "platform/recordmanager/record_manager_layouts.h"
#include "data_fixture.h"

namespace {

using data_test::DataTest;
using data_test::ScriptedRecordManager;

// The slot that the fixture sets up before a test and frees after it.
constexpr DataFileNumber kSlot = 31;
constexpr uint32_t kRecordLength = 100;

// Hooks of the test slot record what they were called with.
struct HookLog {
  int postReads = 0;
  int lastPostReadOperation = -1;
  int closes = 0;
  int creates = 0;
  int createStatus = 0;
};
// The hook lambdas capture nothing, so they reach their counts through this global. SetUp puts it
// back to zero before a test starts.
HookLog hookLog;

// Swaps the scripted manager in for the current one and gives slot 31 a path and counting hooks. A
// test scripts statuses for an operation number, runs a record operation, then checks the returned
// status, the slot's state, the calls the fake received and the message boxes. An operation with
// no script left answers 0.
class CallLayerTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    hookLog = HookLog{};
    // The manager in use until now is remembered so that TearDown can put it back; the fake is a
    // member and dies with the fixture.
    previous_ = SetRecordManager(&fake_);
    ASSERT_EQ(SetUpDynamicFile(kSlot, 2, kRecordLength, -1, -1, -1), 0);
    FileDescriptor& d = Slot();
    // The path can be written only after the set-up above has succeeded, since the slot's buffer
    // comes from it.
    std::strcpy(d.path, (DataPath() + "/SLOT.CRV").c_str());
    d.postRead = [](DataFileNumber, int operation, void*, FileTable&) {
      ++hookLog.postReads;
      hookLog.lastPostReadOperation = operation;
    };
    d.close = [](DataFileNumber, FileTable&) { ++hookLog.closes; };
    d.create = [](DataFileNumber, FileTable&) {
      ++hookLog.creates;
      return hookLog.createStatus;
    };
    // Drops boxes shown during set-up, so that a test sees only its own.
    boxes_.clear();
  }
  void TearDown() override {
    // Many tests end with the slot still open. Zeroing the count drops those opens without a close
    // call, before the slot is freed.
    Slot().openCount = 0;
    FreeDynamicFile(kSlot);
    SetRecordManager(previous_);
    // The calendar hook set by the appointment test must not outlive it, even when an assertion
    // ends that test early.
    SetCalendarHookSeam(nullptr);
    DataTest::TearDown();
  }

  FileDescriptor& Slot() { return MainFileTable()[kSlot]; }
  int Open(int shareMode = 0, int quiet = 0) {
    return OpenDataFile(kSlot, 0, "", shareMode, MainFileTable(), quiet);
  }
  // The length is a new local on each call, so a length changed by one read does not carry over to
  // the next.
  int Get(int operation, int keyNumber, int lockType) {
    uint32_t length = kRecordLength;
    return GetRecord(operation, kSlot, record_, &length, key_, keyNumber, lockType,
                     MainFileTable());
  }

  // The test framework builds a new fixture object for each test, so no scripted status or
  // recorded call carries over.
  ScriptedRecordManager fake_;
  RecordManager* previous_ = nullptr;
  uint8_t record_[kRecordLength] = {};
  char key_[256] = {};
};

// The open count goes 0, 1, 2 with one open call to the manager. The first close brings it to 1
// without a call; the second brings it to 0, sends the one close and runs the close hook.
TEST_F(CallLayerTest, NestedOpensTalkToTheRecordManagerOnce) {
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(Slot().openCount, 2);
  EXPECT_EQ(CloseDataFile(kSlot, MainFileTable()), 0);
  EXPECT_EQ(Slot().openCount, 1);
  EXPECT_EQ(fake_.Count(rm::kOpen), 1);
  EXPECT_EQ(fake_.Count(rm::kClose), 0);
  EXPECT_EQ(CloseDataFile(kSlot, MainFileTable()), 0);
  EXPECT_EQ(fake_.Count(rm::kClose), 1);
  EXPECT_EQ(hookLog.closes, 1);
  EXPECT_EQ(CloseDataFile(kSlot, MainFileTable()), 0);  // nothing open: nothing asked
  EXPECT_EQ(fake_.Count(rm::kClose), 1);
}

// A manager that says the file is not open has nothing left to close, so the answer counts as
// success: the caller gets 0, the close hook runs and no box appears.
TEST_F(CallLayerTest, CloseAnsweredNotOpenStillCountsDown) {
  ASSERT_EQ(Open(), 0);
  // A mark that the close has to wipe; a block that was zero from the start would prove nothing.
  Slot().positionBlock[0] = 0x77;
  fake_.Script(rm::kClose, {rm::kStatusNotOpen});
  EXPECT_EQ(CloseDataFile(kSlot, MainFileTable()), 0);
  EXPECT_EQ(Slot().openCount, 0);
  EXPECT_EQ(hookLog.closes, 1);
  EXPECT_EQ(Slot().positionBlock[0], 0);
  EXPECT_TRUE(boxes_.empty());
}

// With any other failure the slot stays as it was: the count remains 1 and the close hook is not
// run, so the slot still matches a file that is open.
TEST_F(CallLayerTest, FailedCloseIsReportedAndKeepsTheFileOpen) {
  ASSERT_EQ(Open(), 0);
  fake_.Script(rm::kClose, {rm::kStatusIoError});
  EXPECT_EQ(CloseDataFile(kSlot, MainFileTable()), rm::kStatusIoError);
  EXPECT_EQ(Slot().openCount, 1);
  EXPECT_EQ(hookLog.closes, 0);
  EXPECT_EQ(ReportedStatuses(), std::vector<int>{rm::kStatusIoError});
}

// Counts the calls of the replaced retry pause. The lambdas capture nothing, so the count is a
// global, and each test that uses it zeroes it first.
int pauses = 0;

// An open in a server folder that failed showed only the status: the user
// could not tell a server out of reach from a refused password.
TEST_F(CallLayerTest, AnOpenInAServerFolderOutOfReachSaysWhyAfterTheFileName) {
  // Nothing listens on port 1 of this computer.
  std::ofstream(DataPath() + "/" + kRecordManagerServerFile)
      << "server=127.0.0.1\nport=1\ndatabase=crm\nschema=gone\nsslmode=disable\n";
  fake_.forward = true;
  EXPECT_EQ(Open(), rm::kStatusIoError);
  ASSERT_EQ(ReportedStatuses(), std::vector<int>{rm::kStatusIoError});
  // The match ends at the colon, so the reason that follows is free to differ.
  EXPECT_NE(boxes_[0].text.find("Address Book: The server cannot be reached: "), std::string::npos)
      << boxes_[0].text;
}

// One first try and five retries make six open calls with five pauses between them. The script
// holds seven answers of 20, so a retry too many would also fail and show up as a seventh call.
// Replacing the pause spares the test the ten seconds of waiting.
TEST_F(CallLayerTest, NotStartedIsRetriedFiveTimesThenReported) {
  pauses = 0;
  SetOpenRetryPause([](int ms) {
    EXPECT_EQ(ms, 2000);
    ++pauses;
  });
  fake_.Script(rm::kOpen, {20, 20, 20, 20, 20, 20, 20});
  EXPECT_EQ(Open(), 20);
  EXPECT_EQ(pauses, 5);
  EXPECT_EQ(fake_.Count(rm::kOpen), 6);
  EXPECT_EQ(Slot().openCount, 0);
  EXPECT_EQ(ReportedStatuses(), std::vector<int>{20});
}

// Two answers of 20 cost two pauses, then the third try opens the file. The failures on the way
// are not reported, since the open succeeded in the end.
TEST_F(CallLayerTest, NotStartedThenStartedOpens) {
  pauses = 0;
  SetOpenRetryPause([](int) { ++pauses; });
  fake_.Script(rm::kOpen, {20, 20, 0});
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(pauses, 2);
  EXPECT_EQ(Slot().openCount, 1);
  EXPECT_TRUE(boxes_.empty());
}

// The first open answers file not found, the create hook returns 0, and the open is then sent
// again and takes the second scripted answer.
TEST_F(CallLayerTest, MissingFileIsCreatedAndOpened) {
  fake_.Script(rm::kOpen, {rm::kStatusFileNotFound, 0});
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(hookLog.creates, 1);
  EXPECT_EQ(Slot().openCount, 1);
}

// The create hook's own status becomes the result of the open, in place of the file not found that
// led to it.
TEST_F(CallLayerTest, FailedCreateLeavesTheFileClosed) {
  hookLog.createStatus = rm::kStatusCannotCreate;
  fake_.Script(rm::kOpen, {rm::kStatusFileNotFound});
  EXPECT_EQ(Open(), rm::kStatusCannotCreate);
  EXPECT_EQ(Slot().openCount, 0);
  EXPECT_EQ(hookLog.closes, 1);  // what the pre-open step took is given back
}

// Without a create hook the open cannot mend the missing file, so the status goes to the caller to
// deal with and no box is shown.
TEST_F(CallLayerTest, MissingFileWithoutCreateHookIsReturnedUnreported) {
  Slot().create = nullptr;
  fake_.Script(rm::kOpen, {rm::kStatusFileNotFound});
  EXPECT_EQ(Open(), rm::kStatusFileNotFound);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(CallLayerTest, FileStillMissingAfterItsCreationIsReportedNotLooped) {
  // The final 0 is there to be left unused: a second round of creating and opening would reach it,
  // and the open would then wrongly succeed.
  fake_.Script(rm::kOpen, {rm::kStatusFileNotFound, rm::kStatusFileNotFound, 0});
  EXPECT_EQ(Open(), rm::kStatusFileNotFound);
  EXPECT_EQ(hookLog.creates, 1);
  EXPECT_EQ(ReportedStatuses(), std::vector<int>{rm::kStatusFileNotFound});
}

// Both calls return the same status; they differ in the last argument, which asks for quiet. The
// single reported status therefore belongs to the second call.
TEST_F(CallLayerTest, OwnerNameRefusedQuietlyWhenAsked) {
  fake_.Script(rm::kOpen, {rm::kStatusInvalidOwner, rm::kStatusInvalidOwner});
  EXPECT_EQ(Open(0, 1), rm::kStatusInvalidOwner);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Open(0, 0), rm::kStatusInvalidOwner);
  EXPECT_EQ(ReportedStatuses(), std::vector<int>{rm::kStatusInvalidOwner});
}

TEST_F(CallLayerTest, ShareModesPickTheOpenOperation) {
  const struct {
    int shareMode;
    int operation;
  } cases[] = {{0, 0}, {1, 50}, {2, 200}, {3, 200}, {4, 300}, {7, 0}};
  for (const auto& c : cases) {
    // Cleared so that front() is this round's open and not an earlier one.
    fake_.calls.clear();
    ASSERT_EQ(Open(c.shareMode), 0);
    EXPECT_EQ(fake_.calls.front().operation, c.operation) << c.shareMode;
    // Without the close, the next open would merely raise the count and send nothing to the
    // manager.
    CloseDataFile(kSlot, MainFileTable());
  }
}

// A lock wait that never cancels and counts its steps.
struct WaitLog {
  int begins = 0;
  int polls = 0;
  int ends = 0;
  int lastKind = 0;
};
WaitLog waitLog;

// Calling this also zeroes waitLog, so a test that installs the seam again starts counting afresh.
// The poll answers 0, which lets the wait go on until the lock clears.
LockWaitSeam PatientWait() {
  waitLog = WaitLog{};
  return LockWaitSeam{[](DataFileNumber, int, int kind) {
                        ++waitLog.begins;
                        waitLog.lastKind = kind;
                        return 1;
                      },
                      [] {
                        ++waitLog.polls;
                        return 0;
                      },
                      [] { ++waitLog.ends; }};
}

// Statuses 85 and 88 both count as locked, and one wait covers the two of them: one begin, one
// end. Share mode 3 gets its locked status back at once, so begins stays at 1 from the first half.
TEST_F(CallLayerTest, FileLockedAtOpenIsWaitedOutUnlessShareModeThree) {
  SetLockWaitSeam(PatientWait());
  fake_.Script(rm::kOpen, {85, 88, 0});
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(waitLog.begins, 1);
  // Kind 1 stands for a wait at open; waits on record operations pass 2.
  EXPECT_EQ(waitLog.lastKind, 1);
  EXPECT_EQ(waitLog.ends, 1);
  CloseDataFile(kSlot, MainFileTable());

  fake_.Script(rm::kOpen + 200, {rm::kStatusFileLocked});
  EXPECT_EQ(Open(3), rm::kStatusFileLocked);
  EXPECT_EQ(waitLog.begins, 1);
  EXPECT_TRUE(boxes_.empty());
}

// The one lock-wait loop serves the extended gets and the chunk operations as it
// serves the record operations: two lock answers waited out, then the record.
TEST_F(CallLayerTest, ExtendedGetsAndChunksWaitOutALockLikeTheRecordOperations) {
  ASSERT_EQ(Open(), 0);
  ExtendedGetFilter* filter = CreateExtendedGetFilter(1, 0);
  ASSERT_NE(filter, nullptr);
  ASSERT_EQ(AddExtractorField(filter, 0, 4), 1);
  uint8_t chunk[8] = {};
  struct Case {
    const char* what;
    int operation;
    // The closures hold filter and chunk by reference, so both must live until the loop below has
    // ended.
    std::function<int()> run;
  };
  const Case cases[] = {
      {"extended get", rm::kExtendedGetNext,
       [&] {
         return RunExtendedGet(rm::kExtendedGetNext, -1, kSlot, filter, nullptr, nullptr, key_, 0,
                               nullptr, MainFileTable());
       }},
      {"chunk write", rm::kUpdateChunk,
       [&] { return WriteRecordChunkAt(kSlot, chunk, sizeof chunk, key_, 0, 10, MainFileTable()); }},
      {"chunk read", rm::kGetDirect,
       [&] {
         uint32_t length = sizeof chunk;
         return ReadRecordChunkAt(kSlot, chunk, &length, 0, 10, MainFileTable());
       }},
  };
  for (const Case& c : cases) {
    SetLockWaitSeam(PatientWait());
    // Two lock answers give two polls within one wait; the 0 then ends it. Scripting by
    // c.operation also ties each case to the operation number it issues.
    fake_.Script(c.operation, {rm::kStatusRecordLocked, rm::kStatusFileLocked, 0});
    EXPECT_EQ(c.run(), 0) << c.what;
    EXPECT_EQ(waitLog.begins, 1) << c.what;
    EXPECT_EQ(waitLog.lastKind, 2) << c.what;
    EXPECT_EQ(waitLog.polls, 2) << c.what;
    EXPECT_EQ(waitLog.ends, 1) << c.what;
  }
  FreeExtendedGetFilter(filter);
  // The text after the check is evaluated only when the check fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;
}

// No seam is installed here, so the default wait is at work: it allows one retry and then cancels,
// giving two calls and status 84. The further answers in the script would let a longer wait reach
// the 0 and return success.
TEST_F(CallLayerTest, StandInLockWaitCancelsAfterOneRetry) {
  ASSERT_EQ(Open(), 0);
  fake_.Script(rm::kGetEqual + 400, {84, 84, 84, 0});
  EXPECT_EQ(Get(rm::kGetEqual, 0, kLockWait), 84);
  EXPECT_EQ(fake_.Count(rm::kGetEqual + 400), 2);
  EXPECT_TRUE(boxes_.empty());
}

// Get equal is operation 5; a lock adds 400 and a key-only read adds 50. The last two lock types
// send the plain 5 but hand the hook 405, so the hook sees them as locked reads. A key-only read
// fetches no record, so it runs no hook and leaves the current key number alone.
TEST_F(CallLayerTest, LockTypesSetBiasCurrentKeyAndPostRead) {
  const struct {
    int lockType;
    int issued;
    bool postRead;
    int hookOperation;
    bool keyChanges;
  } cases[] = {
      {kNoLock, 5, true, 5, true},       {kKeyOnly, 55, false, -1, false},
      {kLockWait, 405, true, 405, true}, {kLockNoWait, 405, true, 405, true},
      {kLockCounter, 405, true, 405, true}, {kEntryLockWait, 5, true, 405, true},
      {kNoBias, 5, true, 405, true},
  };
  ASSERT_EQ(Open(), 0);
  for (const auto& c : cases) {
    hookLog.postReads = 0;
    hookLog.lastPostReadOperation = -1;
    // Starts on key 1 while the reads use key 3, so a change and a key left alone can be told
    // apart.
    Slot().currentKeyNumber = 1;
    fake_.calls.clear();
    ASSERT_EQ(Get(rm::kGetEqual, 3, c.lockType), 0);
    EXPECT_EQ(fake_.calls.back().operation, c.issued) << c.lockType;
    EXPECT_EQ(fake_.calls.back().length, kRecordLength);
    EXPECT_EQ(hookLog.postReads, c.postRead ? 1 : 0) << c.lockType;
    EXPECT_EQ(hookLog.lastPostReadOperation, c.hookOperation) << c.lockType;
    EXPECT_EQ(Slot().currentKeyNumber, c.keyChanges ? 3 : 1) << c.lockType;
  }
}

// The patient wait is installed just to show that it is not asked: a no-wait lock returns 84 to
// the caller on the first answer.
TEST_F(CallLayerTest, NoWaitLockAnswersAtOnceWithoutDialogOrReport) {
  SetLockWaitSeam(PatientWait());
  ASSERT_EQ(Open(), 0);
  fake_.Script(rm::kGetEqual + 400, {84});
  EXPECT_EQ(Get(rm::kGetEqual, 0, kLockNoWait), 84);
  EXPECT_EQ(waitLog.begins, 0);
  EXPECT_TRUE(boxes_.empty());
}

// The answers 84, 84, 0 cost two polls. The post-read hook runs once, for the read that brought
// the record, and not for the locked tries.
TEST_F(CallLayerTest, WaitedLockThatClearsGivesTheRecord) {
  SetLockWaitSeam(PatientWait());
  ASSERT_EQ(Open(), 0);
  fake_.Script(rm::kGetEqual + 400, {84, 84, 0});
  EXPECT_EQ(Get(rm::kGetEqual, 0, kLockWait), 0);
  EXPECT_EQ(waitLog.polls, 2);
  EXPECT_EQ(waitLog.ends, 1);
  EXPECT_EQ(hookLog.postReads, 1);
}

// The read tries key 5 and finds nothing, so the slot goes back to key 2. The post-read hook must
// stay out, as there is no new record in the buffer.
TEST_F(CallLayerTest, NotFoundGivesTheOldKeyNumberBack) {
  ASSERT_EQ(Open(), 0);
  Slot().currentKeyNumber = 2;
  fake_.Script(rm::kGetEqual, {rm::kStatusKeyNotFound});
  EXPECT_EQ(Get(rm::kGetEqual, 5, kNoLock), rm::kStatusKeyNotFound);
  EXPECT_EQ(Slot().currentKeyNumber, 2);
  EXPECT_EQ(hookLog.postReads, 0);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(CallLayerTest, ShortReadsFollowTheSwitch) {
  ASSERT_EQ(Open(), 0);
  fake_.Script(rm::kGetEqual, {22, 22, 54});
  EXPECT_EQ(Get(rm::kGetEqual, 0, kNoLock), 22);
  EXPECT_EQ(ReportedStatuses(), std::vector<int>{22});
  // From here on 22 and 54 are still returned but no longer shown, so the list of reported
  // statuses keeps its one entry.
  SetReportShortReads(0);
  EXPECT_EQ(Get(rm::kGetEqual, 0, kNoLock), 22);
  EXPECT_EQ(Get(rm::kGetEqual, 0, kNoLock), 54);
  EXPECT_EQ(ReportedStatuses(), std::vector<int>{22});
}

TEST_F(CallLayerTest, SuppressedErrorsShowNothing) {
  ASSERT_EQ(Open(), 0);
  RecordErrorsSuppressed = 1;
  fake_.Script(rm::kGetEqual, {rm::kStatusIoError});
  EXPECT_EQ(Get(rm::kGetEqual, 0, kNoLock), rm::kStatusIoError);
  // The report answers 1 although no box was shown, the same value as IDOK, so a caller can treat
  // it like a box that was confirmed.
  EXPECT_EQ(ReportRecordError(7, 2, 2), 1);
  EXPECT_TRUE(boxes_.empty());
  // The switch is a global, so it is put back by hand before the test ends.
  RecordErrorsSuppressed = 0;
}

// Fault guarded: setting up a slot in use leaked its buffers and reset its open
// file; a second folder's set-up that failed half-way kept the first slot.
TEST_F(CallLayerTest, ASlotInUseIsNotSetUpAgainAndAFailedSecondFolderFreesItsSlots) {
  ASSERT_EQ(Open(), 0);
  // The pointer is kept, not the text: comparing two char pointers with EXPECT_EQ compares
  // addresses, so a slot given a new buffer would be noticed even with an equal path.
  const char* path = Slot().path;
  EXPECT_EQ(SetUpDynamicFile(kSlot, 2, kRecordLength, -1, -1, -1), -1);
  EXPECT_EQ(Slot().path, path);
  EXPECT_EQ(Slot().openCount, 1) << "the open file stays open";

  constexpr DataFileNumber kCounterSlot = 33;
  int existed = 0;
  // The second slot passed is the open one, so the set-up must fail. What it had taken for slot 33
  // has to be released again, while slot 31 keeps its buffers.
  EXPECT_NE(SetUpSecondDatabaseLogFiles(kCounterSlot, kSlot, DataPath().c_str(), &existed, 0), 0);
  EXPECT_EQ(MainFileTable()[kCounterSlot].path, nullptr);
  EXPECT_EQ(MainFileTable()[kCounterSlot].positionBlock, nullptr);
  EXPECT_EQ(Slot().path, path) << "the slot in use is not the failed set-up's to free";
}

// Fault guarded: the report's own answer was dropped and 0 returned.
TEST_F(CallLayerTest, ARecordErrorReportAnswersWithTheBoxsAnswer) {
  EXPECT_EQ(ReportRecordError(rm::kStatusIoError, 2, 2), IDOK);
  EXPECT_EQ(ReportedStatuses(), std::vector<int>{rm::kStatusIoError});
}

// Fault guarded: a variable read that found its record left the file on the read's
// key instead of the one that was current.
TEST_F(CallLayerTest, VariableReadsPutTheCurrentKeyNumberBack) {
  struct Case {
    int status;
    int previousKey;
    int expectedKey;
  };
  // The reads use key 3. Success, key not found and end of file all return the slot to key 2,
  // whereas an I/O error leaves it on 3.
  const Case cases[] = {
      {rm::kOk, 2, 2},
      {rm::kStatusKeyNotFound, 2, 2},
      {rm::kStatusEndOfFile, 2, 2},
      {rm::kOk, 0, 3},  // a key number 0 is not put back
      {rm::kStatusIoError, 2, 3},
  };
  ASSERT_EQ(Open(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Slot().currentKeyNumber = c.previousKey;
    fake_.Script(rm::kGetEqual, {c.status});
    uint8_t record[kRecordLength] = {};
    uint32_t length = sizeof record;
    EXPECT_EQ(GetVariableRecord(rm::kGetEqual, kSlot, record, &length, key_, 3, kNoLock,
                                MainFileTable()),
              c.status);
    EXPECT_EQ(Slot().currentKeyNumber, c.expectedKey);
  }
}

// A caller with a buffer smaller than the record wants just its beginning, so status 22 turns into
// 0 there. With 10 bytes the manager is asked for 10; with 200 it is asked for 100, the record
// length, and the hook runs because a whole record came back.
TEST_F(CallLayerTest, VariableReadOfAShortBufferGivesThePrefix) {
  ASSERT_EQ(Open(), 0);
  // Fills exactly the length the operation passed down, so small[9] shows that the last byte asked
  // for arrived.
  fake_.onCall = [](int operation, void* data, uint32_t* length, void*) {
    if (operation == rm::kGetFirst) std::memset(data, 'R', *length);
  };
  fake_.Script(rm::kGetFirst, {22});
  uint8_t small[10] = {};
  uint32_t length = sizeof small;
  EXPECT_EQ(GetVariableRecord(rm::kGetFirst, kSlot, small, &length, key_, 0, kNoLock,
                              MainFileTable()),
            0);
  EXPECT_EQ(fake_.calls.back().length, 10u);
  EXPECT_EQ(small[9], 'R');
  // The hooks work on whole record buffers: a prefix is not theirs to touch.
  EXPECT_EQ(hookLog.postReads, 0);
  EXPECT_TRUE(boxes_.empty());

  std::vector<uint8_t> large(kRecordLength * 2);
  length = static_cast<uint32_t>(large.size());
  EXPECT_EQ(GetVariableRecord(rm::kGetFirst, kSlot, large.data(), &length, key_, 0, kNoLock,
                              MainFileTable()),
            0);
  EXPECT_EQ(fake_.calls.back().length, kRecordLength);
  EXPECT_EQ(hookLog.postReads, 1);
}

// One row: an operation on the open test slot, the status the record manager
// answers it with, and whether that status is shown to the user.
struct StatusCase {
  const char* name;
  int operation;  // as the record manager sees it
  int status;
  bool reported;
  std::function<int(DataFileNumber, uint8_t*, char*)> run;
};

// This and the functions below bring the record operations to the one signature that
// StatusCase::run takes. The two with an operation number get it bound in the table.
int ReadWith(int operation, DataFileNumber f, uint8_t* d, char* k) {
  uint32_t length = kRecordLength;
  return GetRecord(operation, f, d, &length, k, 0, kNoLock, MainFileTable());
}
int VariableReadWith(int operation, DataFileNumber f, uint8_t* d, char* k) {
  uint32_t length = kRecordLength;
  return GetVariableRecord(operation, f, d, &length, k, 0, kNoLock, MainFileTable());
}
int Direct(DataFileNumber f, uint8_t* d, char* k) {
  uint32_t length = kRecordLength;
  return GetRecordDirect(f, d, &length, k, 0, kNoLock, MainFileTable());
}
int Position(DataFileNumber f, uint8_t* d, char* k) {
  // A record position takes four bytes, so the length differs from the full record that the other
  // wrappers pass.
  uint32_t length = 4;
  return GetRecordPosition(f, d, &length, k, 0, MainFileTable());
}
int Insert(DataFileNumber f, uint8_t* d, char* k) {
  uint32_t length = kRecordLength;
  return InsertRecord(f, d, &length, k, 0, MainFileTable());
}
int Update(DataFileNumber f, uint8_t* d, char* k) {
  uint32_t length = kRecordLength;
  return UpdateRecord(f, d, &length, k, 0, MainFileTable());
}
int Delete(DataFileNumber f, uint8_t* d, char* k) {
  uint32_t length = kRecordLength;
  return DeleteRecord(f, d, &length, k, 0, MainFileTable());
}
int Step(DataFileNumber f, uint8_t* d, char*) {
  uint32_t length = kRecordLength;
  return StepNextRecord(f, d, &length, MainFileTable());
}
int Unlock(DataFileNumber f, uint8_t*, char*) {
  return UnlockRecord(f, nullptr, nullptr, -2, MainFileTable());
}
int Owner(DataFileNumber f, uint8_t*, char*) { return SetFileOwner(f, "X", MainFileTable()); }
int Stat(DataFileNumber f, uint8_t*, char*) {
  std::vector<uint8_t> buffer(729);
  return GetFileStat(f, buffer.data(), MainFileTable());
}

TEST_F(CallLayerTest, EachOperationReportsOnlyWhatItsCallerCannotHandle) {
  using namespace std::placeholders;
  // The same status can be routine for one operation and an error for another. Status 43 is shown
  // after get equal but not after get direct or get position; status 5 is quiet for insert and
  // update but shown for delete. The status itself is returned in each case, shown or not.
  const StatusCase cases[] = {
      {"get 4", 5, 4, false, std::bind(ReadWith, 5, _1, _2, _3)},
      {"get 9", 6, 9, false, std::bind(ReadWith, 6, _1, _2, _3)},
      {"get 43", 5, 43, true, std::bind(ReadWith, 5, _1, _2, _3)},
      {"get 82", 6, 82, true, std::bind(ReadWith, 6, _1, _2, _3)},
      {"variable get direct 43", 23, 43, false, std::bind(VariableReadWith, 23, _1, _2, _3)},
      {"variable get direct 82", 23, 82, false, std::bind(VariableReadWith, 23, _1, _2, _3)},
      {"variable get 43", 5, 43, true, std::bind(VariableReadWith, 5, _1, _2, _3)},
      {"variable get 54", 5, 54, true, std::bind(VariableReadWith, 5, _1, _2, _3)},
      {"get direct 43", 23, 43, false, Direct},
      {"get direct 82", 23, 82, false, Direct},
      {"get direct 9", 23, 9, false, Direct},
      {"get direct 2", 23, 2, true, Direct},
      {"position 8", 22, 8, false, Position},
      {"position 43", 22, 43, false, Position},
      {"position 82", 22, 82, true, Position},
      {"insert 5", 2, 5, false, Insert},
      {"insert 2", 2, 2, true, Insert},
      {"update 5", 3, 5, false, Update},
      {"update 10", 3, 10, true, Update},
      {"delete 5", 4, 5, true, Delete},
      {"step 9", 24, 9, false, Step},
      {"step 22", 24, 22, true, Step},
      {"unlock 81", 27, 81, true, Unlock},
      {"stat 2", 15, 2, true, Stat},
      {"set owner 50", 29, 50, false, Owner},
  };
  ASSERT_EQ(Open(), 0);
  for (const auto& c : cases) {
    boxes_.clear();
    fake_.Script(c.operation, {c.status});
    EXPECT_EQ(c.run(kSlot, record_, key_), c.status) << c.name;
    EXPECT_EQ(!boxes_.empty(), c.reported) << c.name;
    // Drops an answer left unused when a row's operation was not issued, so that it cannot reach a
    // later row.
    fake_.statuses.clear();
  }
}

TEST_F(CallLayerTest, VersionTextAndNumber) {
  fake_.onCall = [](int operation, void* data, uint32_t*, void*) {
    // The callback sees other operations too, and their data must not be overwritten with version
    // bytes.
    if (operation != rm::kVersion) return;
    rm::VersionInfo v{6, 15, 'N'};
    std::memcpy(data, &v, sizeof v);
  };
  char text[16] = "x";
  // Version 6.15 becomes 6 * 100 + 15 = 615 as a number, while the text pads the major part to two
  // digits.
  EXPECT_EQ(GetRecordManagerVersion(text), 615);
  EXPECT_STREQ(text, "06.15N");

  // A manager that is not present gives -1002, an empty text and no box, so a caller can test for
  // it quietly. Any other failure, here an I/O error, gives 0 and is reported.
  fake_.Script(rm::kVersion, {rm::kStatusNotPresent, rm::kStatusIoError});
  EXPECT_EQ(GetRecordManagerVersion(text), -1002);
  EXPECT_STREQ(text, "");
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(GetRecordManagerVersion(text), 0);
  EXPECT_EQ(ReportedStatuses(), std::vector<int>{rm::kStatusIoError});
}

// The first update meets a conflict, so the stored record is fetched by its position and handed to
// the conflict hook together with the new data. The hook takes bytes 50 to 59 from the stored
// record, and the merged buffer is written by a second update. Byte 49 is still 'N' and byte 50
// has become 'S'.
TEST_F(CallLayerTest, UpdateConflictMergesTheStoredRecordAndWritesAgain) {
  ASSERT_EQ(Open(), 0);
  Slot().conflict = [](void* newData, const void* stored, FileTable&) {
    std::memcpy(static_cast<uint8_t*>(newData) + 50, static_cast<const uint8_t*>(stored) + 50, 10);
  };
  fake_.onCall = [](int operation, void* data, uint32_t* length, void*) {
    if (operation == rm::kGetPosition) {
      uint32_t position = 1234;
      std::memcpy(data, &position, 4);
    } else if (operation == rm::kGetDirect) {
      // Get direct takes the wanted position in the first four bytes of its data buffer, so it
      // must be read before the record overwrites it.
      uint32_t position;
      std::memcpy(&position, data, 4);
      EXPECT_EQ(position, 1234u);
      std::memset(data, 'S', *length);
    }
  };
  fake_.Script(rm::kUpdate, {rm::kStatusConflict, 0});
  std::memset(record_, 'N', sizeof record_);
  EXPECT_EQ(Update(kSlot, record_, key_), 0);
  EXPECT_EQ(fake_.Count(rm::kUpdate), 2);
  EXPECT_EQ(record_[50], 'S');
  EXPECT_EQ(record_[49], 'N');
  EXPECT_TRUE(boxes_.empty());
}

// The record cannot be read again at its position, so there is nothing to merge with. The update
// is not repeated, and the caller gets the conflict without a box.
TEST_F(CallLayerTest, UpdateConflictWithVanishedRecordEndsWithConflict) {
  ASSERT_EQ(Open(), 0);
  fake_.Script(rm::kUpdate, {rm::kStatusConflict});
  fake_.Script(rm::kGetDirect, {rm::kStatusInvalidRecordAddress});
  EXPECT_EQ(Update(kSlot, record_, key_), rm::kStatusConflict);
  EXPECT_EQ(fake_.Count(rm::kUpdate), 1);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(CallLayerTest, DeleteConflictRereadNeverWritesPastTheCallersBuffer) {
  // Regression: the stored record was re-read straight into the caller's buffer
  // at the full record length.
  ASSERT_EQ(Open(), 0);
  fake_.onCall = [](int operation, void* data, uint32_t* length, void*) {
    if (operation == rm::kGetDirect) std::memset(data, 'S', *length);
  };
  fake_.Script(rm::kDelete, {rm::kStatusConflict, 0});
  uint8_t buffer[24];
  std::memset(buffer, 'G', sizeof buffer);
  uint32_t length = 8;  // the caller's buffer is 8 bytes; the rest are guards
  EXPECT_EQ(DeleteRecord(kSlot, buffer, &length, key_, 0, MainFileTable()), 0);
  // Byte 7 is the last one the caller owns and holds the stored record; bytes 8 and 23 still carry
  // the guard value. The second delete call shows that the operation went on after the re-read.
  EXPECT_EQ(buffer[7], 'S');
  EXPECT_EQ(buffer[8], 'G');
  EXPECT_EQ(buffer[23], 'G');
  EXPECT_EQ(fake_.Count(rm::kDelete), 2);
}

// Keeps the latest notice and the number of notices; a global, since the hook lambda captures
// nothing.
struct CalendarLog {
  int events = 0;
  CalendarHookEvent last{};
  int32_t database = 0;
  int32_t sequence = 0;
};
CalendarLog calendarLog;

TEST_F(CallLayerTest, AppointmentsOfASecondDatabaseNotifyTheCalendarHook) {
  constexpr DataFileNumber kAppointments = 33;
  // Slot 33 is told that it stands for the appointment file, which is how inserts and deletes on a
  // second database's slot come to notify the calendar.
  ASSERT_EQ(SetUpDynamicFile(kAppointments, 10, kAppointmentRecordSize, kAppointmentFile, -1, -1), 0);
  std::strcpy(MainFileTable()[kAppointments].path, (DataPath() + "/APPTS.CRV").c_str());
  calendarLog = CalendarLog{};
  SetCalendarHookSeam([](CalendarHookEvent event, int32_t database, int32_t sequence) {
    ++calendarLog.events;
    calendarLog.last = event;
    calendarLog.database = database;
    calendarLog.sequence = sequence;
  });
  ASSERT_EQ(OpenDataFile(kAppointments, 0, "", 0, MainFileTable(), 0), 0);
  std::vector<uint8_t> appointment(kAppointmentRecordSize);
  // The two parts of the id at the start of the record are what the hook receives: 77 as the
  // database and 5 as the sequence.
  RecordId id{77, 5};
  std::memcpy(appointment.data(), &id, sizeof id);
  uint32_t length = 282;
  ASSERT_EQ(InsertRecord(kAppointments, appointment.data(), &length, key_, 0, MainFileTable()), 0);
  EXPECT_EQ(calendarLog.events, 1);
  EXPECT_EQ(calendarLog.last, kCalendarInsert);
  EXPECT_EQ(calendarLog.database, 77);
  EXPECT_EQ(calendarLog.sequence, 5);
  // The length went to the insert by address, so it is set anew for the delete.
  length = kAppointmentRecordSize;
  ASSERT_EQ(DeleteRecord(kAppointments, appointment.data(), &length, key_, 0, MainFileTable()), 0);
  EXPECT_EQ(calendarLog.last, kCalendarDelete);
  // TearDown frees slot 31 and no other, so this slot is closed and freed here.
  CloseDataFile(kAppointments, MainFileTable());
  FreeDynamicFile(kAppointments);
}

// Modes 1 and 2 give merge modes 3 and 4; mode 3 gives 8, and so do the values 0 and 9, which lie
// outside that range.
TEST_F(CallLayerTest, EntryMergeModes) {
  const struct {
    int mode;
    int mergeMode;
  } cases[] = {{1, 3}, {2, 4}, {3, 8}, {0, 8}, {9, 8}};
  for (const auto& c : cases) {
    SetEntryMergeMode(c.mode);
    EXPECT_EQ(GetEntryMergeMode(), c.mergeMode) << c.mode;
  }
  // The mode outlives the test, so the loop's last value of 9 is replaced by 1.
  SetEntryMergeMode(1);
}

}  // namespace
