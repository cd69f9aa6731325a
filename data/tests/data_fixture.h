/*
 * Runs data-layer tests against two temporary folders in place of an installed program and its
 * data. SetUp closes what an earlier test left open, writes and opens the program files, installs
 * the message box recorder and only then makes the data folder current. Boxes collect in boxes_,
 * which tests read directly or through ReportedStatuses. A test that needs chosen engine answers
 * installs a ScriptedRecordManager itself, and TearDown uninstalls it. Because the switches belong
 * to the whole process, a derived fixture that overrides SetUp has to call this one before its own
 * changes.
 */
#pragma once
// A program folder of the test's own (string module, message and error files), an
// empty data folder made current, every box answered by a recorder, and the data
// layer's program-wide switches put back to their start values.

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/message_file_writer.h"
#include "core/text_store.h"
#include "data/data_seams.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "platform/recordmanager/record_manager.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/message_box.h"

namespace data_test {

inline const std::map<uint32_t, std::string> kStrings = {
    {2, "Address Book"}, {5, "Record Id Counters"}, {10, "Calendar"}, {12, "Users"},
    {404, "Corvantix - %s"}, {405, "Corvantix"}, {1349, "entry missing"},
    {1350, "note entry missing"}, {1982, "Welcome"}, {1983, "CrvUsers"}, {2416, "Change Log"},
    {3251, "building"}, {3252, "index %d of %d"}, {3253, "cancelled"},
    {3640, "Record Manager"}};

inline const std::map<int, std::string> kMessages = {
    {32770, "generic %s"},
    {32777, "out of memory %d"},
    {32881, "Error"},
    {32882, "no message"},
    {33039, "Error: %s (%d)"},
    {33239, "line %d of %s: %s does not exist"},
    {33240, "line %d of %s: %s is not a folder"},
    {33421, "%s has another record length"},
    {33886, "%s\n\nThe program tries again every few seconds."}};

// A record manager whose answers a test scripts: per operation (bias included) a
// queue of statuses; an operation without one goes to the real engine when
// `forward` is set, else answers 0. Every call is recorded.
class ScriptedRecordManager : public RecordManager {
 public:
  struct Call {
    int operation;
    // Kept only as an address to compare in CountOn; it is not read through, so the block may be
    // gone by then.
    const void* positionBlock;
    int keyNumber;
    uint32_t length;
  };

  // The call is recorded first, then onCall runs, and only then is the queue looked up. The hook
  // thus sees scripted calls too, can fill in data and length to go with a scripted status, and
  // can even queue the answer for the call in progress.
  int Call(int operation, void* positionBlock, void* data, uint32_t* dataLength, void* keyBuffer,
           int keyLength, int keyNumber) override {
    calls.push_back({operation, positionBlock, keyNumber, dataLength ? *dataLength : 0});
    if (onCall) onCall(operation, data, dataLength, keyBuffer);
    auto it = statuses.find(operation);
    if (it != statuses.end() && !it->second.empty()) {
      int status = it->second.front();
      it->second.pop_front();
      // A negative entry uses up its turn but gives no status, letting that one call through.
      // Script(op, {-1, 5}) passes the first call on, answers 5 to the second, and from the third
      // on behaves as if unscripted.
      if (status >= 0) return status;
    }
    if (forward)
      return DefaultRecordManager()->Call(operation, positionBlock, data, dataLength, keyBuffer,
                                          keyLength, keyNumber);
    return 0;
  }

  // Adds to the end of the queue, so answers left over from an earlier Script for the same
  // operation come first.
  void Script(int operation, std::initializer_list<int> answers) {
    for (int a : answers) statuses[operation].push_back(a);
  }
  // Compares the whole operation number, so a call with a lock bias is not counted under the plain
  // operation.
  int Count(int operation) const {
    int n = 0;
    for (const auto& c : calls) n += c.operation == operation;
    return n;
  }
  int CountOn(const void* positionBlock) const {
    int n = 0;
    for (const auto& c : calls) n += c.positionBlock == positionBlock;
    return n;
  }

  // The word struct is needed because the method Call hides the type of the same name inside this
  // class.
  std::vector<struct Call> calls;
  std::map<int, std::deque<int>> statuses;
  // Receives the pointers just as the caller passed them; length can be null, so a hook has to
  // check it before use.
  std::function<void(int operation, void* data, uint32_t* length, void* key)> onCall;
  bool forward = false;
};

class DataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(programFolder_.isValid());
    ASSERT_TRUE(dataFolder_.isValid());
    CloseAllDataFiles();
    CloseTextStore();
    CloseErrorFile();
    SetProgramFolder(programFolder_.path().toStdString().c_str());
    WriteProgramFolder();
    ASSERT_EQ(OpenTextStore(), 0);
    ASSERT_EQ(OpenErrorFile(), 0);
    // Answering IDOK at once keeps a test from waiting on a dialog. The lambda holds this, so
    // TearDown has to put the previous sink back before the fixture is destroyed.
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes_.push_back(request);
      return IDOK;
    });
    SetRecordManager(nullptr);
    // An empty pause lets retried opens follow each other without real waiting.
    SetOpenRetryPause([](int) {});
    SetLockWaitSeam(LockWaitSeam{});
    SetReportShortReads(1);
    RecordErrorsSuppressed = 0;
    SetChangeLogging(0, 0);
    SetChangeLogging(kFirstDynamicSlot, 0);
    SetDatabaseNumber(0, 4711);
    std::strcpy(CurrentUserId, "MASTER");
    // Comes after the sink is set, because reading CONFIG.KVZ can show boxes for lines that name
    // no folder.
    SetDataDirectory(DataPath().c_str());
  }

  void TearDown() override {
    // The files are closed while the test's own record manager is still installed, so that object
    // has to outlive the test body unless the test uninstalls it first.
    CloseAllDataFiles();
    SetRecordManager(nullptr);
    SetOpenRetryPause(nullptr);
    CloseTextStore();
    CloseErrorFile();
    SetProgramFolder(nullptr);
    SetMessageBoxAnswerSink(previousSink_);
  }

  std::string DataPath() const { return dataFolder_.path().toStdString(); }
  // Puts the program's own string and resource modules and message file into the
  // test's program folder and opens the text store on them, for tests that show
  // the program's real screens and texts.
  void UseProgramModules() {
    // The store is closed while its files are replaced and opened again on the new ones. The error
    // file is not among them and stays the small one from WriteProgramFolder.
    CloseTextStore();
    for (const char* file : {kStringModuleFile, kResourceModuleFile, kMessageFile}) {
      std::error_code copyError;
      std::filesystem::copy_file(std::string(CRV_PROGRAM_DIR) + "/" + file, ProgramPath(file),
                                 std::filesystem::copy_options::overwrite_existing, copyError);
      ASSERT_FALSE(copyError) << file << ": " << copyError.message();
    }
    ASSERT_EQ(OpenTextStore(), 0);
  }

  std::string ProgramPath(const std::string& name) const {
    return programFolder_.filePath(QString::fromStdString(name)).toStdString();
  }

  // The statuses of the record-manager errors shown so far (from their captions).
  std::vector<int> ReportedStatuses() const {
    std::vector<int> statuses;
    for (const auto& box : boxes_) {
      // Takes the number behind the last bracket, so a caption "Error: Users (46)" gives 46.
      // Captions without a bracket are passed over, so the result can be shorter than boxes_.
      size_t open = box.caption.rfind('(');
      if (open != std::string::npos) statuses.push_back(std::atoi(box.caption.c_str() + open + 1));
    }
    return statuses;
  }

  // Holds the requests in the order shown. Tests that run several cases clear it between them.
  std::vector<MessageBoxRequest> boxes_;

 private:
  void WriteProgramFolder() {
    ResourceModuleWriter strings;
    for (const auto& [number, text] : kStrings) strings.AddString(number, text);
    std::string error;
    ASSERT_TRUE(strings.WriteFile(ProgramPath(kStringModuleFile), &error)) << error;
    ResourceModuleWriter resources;
    resources.AddString(20000, "resource");
    ASSERT_TRUE(resources.WriteFile(ProgramPath(kResourceModuleFile), &error)) << error;
    MessageFileWriter messages;
    for (const auto& [number, text] : kMessages) ASSERT_TRUE(messages.Add(number, text, &error));
    std::string bytes;
    ASSERT_TRUE(messages.Build("data test messages\r\n", &bytes, &error)) << error;
    ASSERT_TRUE(WriteBinaryFile(ProgramPath(kMessageFile), bytes, &error)) << error;
    ErrorFileWriter errors;
    for (int message : {32770, 32777, 32933})
      ASSERT_TRUE(errors.Add(message, "Failure", {{0, -1}}, &error)) << error;
    ASSERT_TRUE(errors.Build("data test errors\r\n", &bytes, &error)) << error;
    ASSERT_TRUE(WriteBinaryFile(ProgramPath(kErrorFile), bytes, &error)) << error;
  }

  QTemporaryDir programFolder_;
  QTemporaryDir dataFolder_;
  MessageBoxAnswerSink previousSink_;
};

}  // namespace data_test
