#pragma once
// The program's own texts and dialogs (from the program folder the build fills), a
// registry of the test's own, boxes answered by a recorder, temporary folders, and
// a driver that works the modal dialogs the code under test opens, one action per
// dialog in the order they appear.

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "data/data_seams.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "folders/folder_directory.h"
#include "folders/open_folder.h"
#include "platform/recordmanager/record_manager.h"
#include "platform/registry/registry.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"

namespace folders_test {

struct TestUser {
  const char* id;
  const char* password;  // null: a user who was never given one
};

class FoldersTest : public ::testing::Test {
 public:
  static bool AdminCheck() { return true; }

 protected:
  void SetUp() override {
    ASSERT_TRUE(registry_.isValid());
    ASSERT_TRUE(work_.isValid());
    SetRegistryFolder(registry_.path());
    previousCheck_ = SetRegistryAdminCheck(AdminCheck);
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes_.push_back(request);
      int answer = answers_.empty() ? IDOK : answers_.front();
      if (!answers_.empty()) answers_.pop_front();
      return answer;
    });
    CloseAllDataFiles();
    CloseTextStore();
    CloseErrorFile();
    SetProgramFolder(CRV_PROGRAM_DIR);
    ASSERT_EQ(OpenTextStore(), 0);
    ASSERT_EQ(OpenErrorFile(), 0);
    previousModule_ = SetDialogResourceModule(GetResourceModule());
    ForgetRegistryKeyNames();
    // The program key's first name (string 1000 of the resource module) exists as
    // an installed program finds it.
    auto rootName = GetResourceModule()->FindString(1000);
    ASSERT_TRUE(rootName);
    const std::string root1000(*rootName);
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyEx(root, root1000.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                               nullptr),
                ERROR_SUCCESS);
      RegCloseKey(key);
    }
    LoadUsersFileSettings();
    SetRecordManager(nullptr);
    SetOpenRetryPause([](int) {});
    std::strcpy(CurrentUserId, "MASTER");
    SecurityOn = 0;
    ClearGroupTable(0);
    ClearGroupTable(1);
    // The directory goes to a folder of the test's own, never the build's.
    programFolder_ = Folder("program");
    SetProgramFolder(programFolder_.c_str());
  }

  void TearDown() override {
    pending_.clear();
    CloseFolderDirectory();
    while (MainFileTable()[kSecondUsersSlot].openCount > 0) CloseDataFile(kSecondUsersSlot, MainFileTable());
    CloseAllDataFiles();
    SetDialogResourceModule(previousModule_);
    CloseTextStore();
    CloseErrorFile();
    SetProgramFolder(nullptr);
    ForgetRegistryKeyNames();
    SetOpenRetryPause(nullptr);
    SetMessageBoxAnswerSink(previousSink_);
    SetRegistryAdminCheck(previousCheck_);
  }

  // A new folder below the test's work folder (made when missing).
  std::string Folder(const std::string& name) {
    QDir(work_.path()).mkpath(QString::fromStdString(name));
    return work_.filePath(QString::fromStdString(name)).toStdString();
  }

  // Gives the folder a users file with its settings record's security switch and
  // the users named (beside MASTER), and groups {key name, members}.
  void MakeUsersFile(const std::string& folder, int security, const std::vector<TestUser>& users,
                     const std::vector<std::pair<std::string, std::vector<std::string>>>& groups = {}) {
    ASSERT_EQ(OpenFolderByPath(folder.c_str()), kSecondUsersSlot);
    FileTable& table = MainFileTable();
    ASSERT_EQ(OpenDataFile(kSecondUsersSlot, 0, GetUsersFileOwnerName(), 0, table, 0), 0);
    UserFileRecord record;
    char key[256] = {};
    uint32_t length = kUserFileRecordSize;
    ASSERT_EQ(GetUserFileRecord(kSecondUsersSlot, "SYSTEM", kSystemRecordKind, kLockWait, &record), 0);
    record.system.securityWord = security;
    ASSERT_EQ(UpdateRecord(kSecondUsersSlot, &record, &length, key, 0, table), 0);
    for (const TestUser& user : users) {
      InitUserFileRecord(kUserRecordKind, &record);
      CopyTextField(record.user.name, sizeof record.user.name, user.id);
      if (user.password) ASSERT_EQ(SetUserPassword(&record, user.password), 0);
      length = kUserFileRecordSize;
      std::memset(key, 0, sizeof key);
      ASSERT_EQ(InsertRecord(kSecondUsersSlot, &record, &length, key, 0, table), 0);
    }
    for (const auto& [name, members] : groups) {
      char groupKey[12] = {};
      ASSERT_EQ(AddGroupRecord(kSecondUsersSlot, &record, ("The " + name).c_str(), name.c_str(), groupKey), 0);
      for (const std::string& member : members)
        ASSERT_EQ(AddGroupMember(kSecondUsersSlot, &record, groupKey, member.c_str()), 0);
    }
    CloseDataFile(kSecondUsersSlot, table);
  }

  // One action per modal dialog, run when the dialog is up.
 public:
  using DialogAction = std::function<void(HWND dialog)>;
  void OnDialogs(std::vector<DialogAction> actions) {
    pending_.assign(actions.begin(), actions.end());
    handled_ = nullptr;
    Poll();
  }
  bool AllDialogsHandled() const { return pending_.empty(); }

  static void Type(HWND dialog, int id, const char* text) {
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, id).widget());
    ASSERT_NE(edit, nullptr) << "no edit " << id;
    edit->setText(QString::fromLatin1(text));
  }
  static std::string Text(HWND dialog, int id) { return GetDlgItemText(dialog, id); }
  static void Press(HWND dialog, int id) { SendCommand(dialog, id, BN_CLICKED, GetDlgItem(dialog, id)); }

 protected:

  std::vector<MessageBoxRequest> boxes_;
  std::deque<int> answers_;
  std::string programFolder_;

 private:
  void Poll() {
    if (pending_.empty()) return;
    // The timer belongs to the fixture, so an action a test left unused dies with it
    // rather than answering the next test's dialog.
    QTimer::singleShot(5, &pollOwner_, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal && modal != handled_ && modal->isVisible()) {
        handled_ = modal;
        DialogAction action = pending_.front();
        pending_.pop_front();
        // The action may run a nested dialog: the next poll must already be queued.
        Poll();
        action(HWND(modal));
        return;
      }
      Poll();
    });
  }

  QTemporaryDir registry_;
  QTemporaryDir work_;
  RegistryAdminCheck previousCheck_ = nullptr;
  MessageBoxAnswerSink previousSink_;
  const ResourceModule* previousModule_ = nullptr;
  std::deque<DialogAction> pending_;
  QPointer<QWidget> handled_;
  QObject pollOwner_;
};

}  // namespace folders_test
