#pragma once
// A new folder with files 26 and 5 open for the library, the user ANN without
// the right to see others' private records, and a second connection to the same
// folder (a record context: its own position blocks and locks) through which
// "another user" reads, locks and writes.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include <filesystem>

#include "core/message_file_writer.h"
#include "core/registry_access.h"
#include "oledocs/library/library_tree_ctrl.h"
#include "core/text_store.h"
#include "data/extended_get.h"
#include "data/record_calls.h"
#include "data/record_context.h"
#include "data/tests/records_fixture.h"
#include "data/user_file_record.h"
#include "oledocs/library/library_document.h"
#include "oledocs/library/library_tree_records.h"
#include "platform/ui/message_box.h"

namespace library_test {

// The id the tests give the library tree's root folder.
inline constexpr int32_t kRoot = 1000;

inline const std::map<uint32_t, std::string> kLibraryTexts = {
    {42040, "folder name taken"}, {42043, "New Folder"}, {42044, "New Document"},
    {42050, "save changes in %s?"}, {42054, "cannot move to '%s' from '%s'"},
    {42055, "This document does not have preview."}, {42063, "document name taken"},
    {42064, "Document"}, {42068, "delete document %s?"}, {42069, "delete folder %s?"},
    {42075, "My Company's Library"}, {42076, "My Library"}, {42077, "Folder"}, {42078, "document %s changed"}, {42079, "folder %s changed"},
    {42080, "document %s gone"}, {42081, "folder %s gone"}, {42082, "folder %s shows children"},
    {42083, "folder %s has stored children"}, {42084, "folder %s holds private documents"},
    {42085, "document %s made private"}, {42086, "changes to %s kept"},
    {42045, "name required"}, {42059, "result link"}, {42060, "result new"}, {42061, "result file"},
    {42062, "Create a lin&k to the selected file"}, {42047, "Pre&view >>"}, {42048, "<< Pre&view"}, {42066, "no pattern"}, {42072, "no program for %s"},
    {42193, "This file cannot be linked."}};

// A tree that keeps what loading gave it: item i is node i.
class RecordedTree : public LibraryTreeTarget {
 public:
  struct Row {
    std::unique_ptr<LibraryTreeNode> node;
    int parent = -1;
    int image = 0;
  };
  std::vector<Row> rows;
  bool sorted = false;

  Item InsertRoot(std::unique_ptr<LibraryTreeNode> node) override {
    rows.push_back({std::move(node), -1, 5});
    return reinterpret_cast<Item>(rows.size());
  }
  Item InsertChild(Item parent, std::unique_ptr<LibraryTreeNode> node, int image) override {
    rows.push_back({std::move(node), static_cast<int>(reinterpret_cast<intptr_t>(parent)) - 1, image});
    return reinterpret_cast<Item>(rows.size());
  }
  void SortAll() override { sorted = true; }
  std::string Caption() const override { return "My Library"; }

  const Row* Find(const std::string& name) const {
    for (const Row& row : rows)
      if (row.node->name() == name) return &row;
    return nullptr;
  }
  std::string ParentName(const std::string& name) const {
    const Row* row = Find(name);
    return row != nullptr && row->parent >= 0 ? rows[row->parent].node->name() : "";
  }
};

class LibraryTest : public records_test::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    if (HasFatalFailure()) return;
    // A deleted document's pause is counted, never waited for.
    SetLibraryDeletePause([this](int milliseconds) { pauses_.push_back(milliseconds); });
    // The library's own texts beside the data layer's messages.
    CloseTextStore();
    MessageFileWriter messages;
    std::string error;
    for (const auto& [number, text] : data_test::kMessages) ASSERT_TRUE(messages.Add(number, text, &error));
    for (const auto& [number, text] : kLibraryTexts) ASSERT_TRUE(messages.Add(number, text, &error)) << error;
    // The month and weekday names dates are written with.
    const char* names[] = {"January", "February", "March",  "April",   "May",      "June",   "July",
                           "August",  "September", "October", "November", "December", "Sunday", "Monday",
                           "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (int i = 0; i < 19; ++i) ASSERT_TRUE(messages.Add(32814 + i, names[i], &error)) << error;
    std::string bytes;
    ASSERT_TRUE(messages.Build("library test messages\r\n", &bytes, &error)) << error;
    ASSERT_TRUE(WriteBinaryFile(ProgramPath(kMessageFile), bytes, &error)) << error;
    // The program's own module with the library's form, menu and dialogs, and the
    // registry key names beside the standard documents.
    std::filesystem::copy_file(std::string(CRV_PROGRAM_DIR) + "/" + kLibraryModuleFile,
                               ProgramPath(kLibraryModuleFile), std::filesystem::copy_options::overwrite_existing);
    ResourceModuleWriter resources;
    for (const auto& [name, body] : records_test::StandardDocuments())
      resources.Add(300, ResourceId::Named(name), std::vector<uint8_t>(body.begin(), body.end()));
    const char* keyNames[] = {"Software", "Corvantix Technologies", "Corvantix", "Machine"};
    for (int i = 0; i < 4; ++i) resources.AddString(1000 + i, keyNames[i]);
    ASSERT_TRUE(resources.WriteFile(ProgramPath(kResourceModuleFile), &error)) << error;
    ASSERT_EQ(OpenTextStore(), 0);
    ForgetRegistryKeyNames();
    ASSERT_TRUE(registry_.isValid());
    SetRegistryFolder(registry_.path());
    std::strcpy(CurrentUserId, "ANN");
    UserRecordBuffer.user.rights[0] = 0;
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      asked_.push_back(request.text);
      if (answers_.empty()) return 2;
      const int answer = answers_.front();
      answers_.erase(answers_.begin());
      return answer;
    });
    // Boxes are answered by the sink as a user would; the program is not one
    // nobody sits at.
    previousMode_ = SetUnattendedMode(UnattendedMode::kOff);
    ASSERT_EQ(Open(kLibraryTreeFile), 0);
    ASSERT_EQ(Open(kDocumentFile), 0);
    other_ = std::make_unique<RecordContext>();
    ASSERT_EQ(OpenDataFile(kLibraryTreeFile, 0, "", 0, other_->Table(), 0), 0);
  }
  void TearDown() override {
    SetLibraryDeletePause(nullptr);
    SetLibraryClock(nullptr);
    if (other_ != nullptr) {
      UnlockAllRecords(kLibraryTreeFile, other_->Table());
      CloseDataFile(kLibraryTreeFile, other_->Table());
      other_.reset();
    }
    ReleaseLibraryLocks();
    CloseDataFile(kDocumentFile, Main());
    CloseDataFile(kLibraryTreeFile, Main());
    SetMessageBoxAnswerSink(previousSink_);
    SetUnattendedMode(previousMode_);
    ForgetRegistryKeyNames();
    RecordsTest::TearDown();
  }

  static LibraryTreeRecord Folder(int32_t id, int32_t parent, const char* name, int16_t level = 1) {
    LibraryTreeRecord record{};
    record.kind = kLibraryRecordKind;
    record.nodeId = id;
    record.parentId = parent;
    record.level = level;
    record.nodeType = kLibraryFolder;
    std::strncpy(record.name, name, sizeof record.name - 1);
    return record;
  }
  static LibraryTreeRecord Document(int32_t id, int32_t parent, const char* name, const char* owner = "Public") {
    LibraryTreeRecord record = Folder(id, parent, name, 2);
    record.nodeType = kLibraryDocumentNode;
    std::strncpy(record.owner, owner, sizeof record.owner - 1);
    const ClassId cls = ObjectClassId("text/plain");
    std::memcpy(record.identification, cls.data(), cls.size());
    return record;
  }

  // Writes a record as it stands, through the main connection or the other one.
  void Store(LibraryTreeRecord record, bool asOther = false) {
    char key[256] = {};
    uint32_t length = kLibraryTreeRecordSize;
    ASSERT_EQ(InsertRecord(kLibraryTreeFile, &record, &length, key, kLibraryNodeKey,
                           asOther ? other_->Table() : Main()),
              0);
  }
  // Another user reads a node's record with a lock (kept until unlocked) and
  // may change it.
  int OtherReads(int32_t id, const ClassId* cls, LibraryTreeRecord* record, int lock = kLockNoWait) {
    char key[256];
    MakeLibraryNodeKey(key, id, cls);
    uint32_t length = kLibraryTreeRecordSize;
    return GetVariableRecord(rm::kGetEqual, kLibraryTreeFile, record, &length, key, kLibraryNodeKey, lock,
                             other_->Table());
  }
  void OtherUpdates(int32_t id, const ClassId* cls, const std::function<void(LibraryTreeRecord&)>& change) {
    LibraryTreeRecord record{};
    ASSERT_EQ(OtherReads(id, cls, &record), 0);
    change(record);
    char key[256];
    MakeLibraryNodeKey(key, id, cls);
    uint32_t length = kLibraryTreeRecordSize;
    ASSERT_EQ(UpdateRecord(kLibraryTreeFile, &record, &length, key, kLibraryNodeKey, other_->Table()), 0);
    UnlockAllRecords(kLibraryTreeFile, other_->Table());
  }
  void OtherDeletes(int32_t id, const ClassId* cls) {
    LibraryTreeRecord record{};
    ASSERT_EQ(OtherReads(id, cls, &record), 0);
    char key[256];
    MakeLibraryNodeKey(key, id, cls);
    uint32_t length = kLibraryTreeRecordSize;
    ASSERT_EQ(DeleteRecord(kLibraryTreeFile, &record, &length, key, kLibraryNodeKey, other_->Table()), 0);
  }
  void OtherUnlocks() { UnlockAllRecords(kLibraryTreeFile, other_->Table()); }

  QTemporaryDir registry_;
  std::unique_ptr<RecordContext> other_;
  std::vector<int> answers_;  // 1 OK, 2 Cancel, 6 Yes, 7 No
  std::vector<std::string> asked_;
  std::vector<int> pauses_;  // the deletes' pauses, in milliseconds
  MessageBoxAnswerSink previousSink_;
  UnattendedMode previousMode_ = UnattendedMode::kAuto;
};

}  // namespace library_test
