#pragma once
// A start of the program against the program folder of the build, with a
// registry of the test's own, message boxes answered by the test, no splash
// wait, and the shell's seams replaced by recorders where a test watches them.

#include "addressbook/list/fixture/fixture_folder.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "data/file_table.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "mail/mail_accounts.h"
#include "mail/mail_layer.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_box.h"
#include "shell/main_app.h"
#include "shell/main_frame.h"
#include "shell/main_window_helpers.h"
#include "shell/program_state.h"
#include "shell/shell_seams.h"
#include "shell/splash_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

class ShellFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(registryFolder_.isValid());
    SetRegistryFolder(registryFolder_.path());
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes_.push_back(request);
      return answer_ ? answer_(request) : ((request.style & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK);
    });
    SetProgramFolder(CRV_PROGRAM_DIR);
    SetSplashMinimumDisplayTime(0);
    ResetShellSeams();
    FolderIsOpen = 0;
    ReadyTextNumber = kStandardReadyText;
  }

  void TearDown() override {
    app_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CloseTextStore();
    ResetShellSeams();
    FolderIsOpen = 0;
    SetProgramFolder(nullptr);
    SetMessageBoxAnswerSink(previousSink_);
    SetRegistryFolder(QString());
  }

  // A started program: InitInstance ran and the posted deferred start-up too.
  CMainFrame* Start(std::string commandLine = {}) {
    app_ = std::make_unique<CMainApp>(std::move(commandLine));
    if (!app_->InitInstance()) return nullptr;
    Pump();
    return app_->Frame();
  }

  static void Pump() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  // The main frames still alive, shown or not.
  static int LiveMainFrames() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<CMainFrame*>(w)) ++n;
    return n;
  }

  std::string BoxTexts() const {
    std::string all;
    for (const auto& box : boxes_) all += "[" + box.caption + "] " + box.text + "\n";
    return all;
  }

  std::unique_ptr<CMainApp> app_;
  std::vector<MessageBoxRequest> boxes_;
  std::function<int(const MessageBoxRequest&)> answer_;
  QTemporaryDir registryFolder_;

 private:
  MessageBoxAnswerSink previousSink_;
};

// Starts the mail system with one local account, tom@example.com, whose messages
// are the maildir's (its new, cur and tmp folders are made).
inline void StartLocalMailAccount(const QString& maildir) {
  for (const char* sub : {"new", "cur", "tmp"}) QDir(maildir).mkpath(sub);
  MailAccount account;
  account.name = "local";
  account.kind = MailAccountKind::kMaildir;
  account.address = "tom@example.com";
  account.maildir = maildir.toStdString();
  MailLayer::Instance().StartWithAccount(account);
}

// A start on folders of the test's own: opening a folder makes it the current
// directory, which goes back with the test.
class FolderShellFixture : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    ASSERT_TRUE(folders_.isValid());
    workingDirectory_ = QDir::currentPath();
  }
  void TearDown() override {
    ShellFixture::TearDown();
    CloseAllDataFiles();
    QDir::setCurrent(workingDirectory_);
  }

  // A folder of that name below the test's folders (made when missing).
  std::string FolderPath(const char* name) {
    QDir(folders_.path()).mkpath(name);
    return folders_.filePath(name).toStdString();
  }

  // A folder of that name filled with generated entries before the program
  // starts on it; empty when the filling failed.
  std::string FilledFolder(const char* name, int entries, uint32_t seed, int notesPerEntry, int valuesPerEntry,
                           FixtureCounts* filled = nullptr) {
    const std::string path = FolderPath(name);
    SetProgramFolder(CRV_PROGRAM_DIR);
    if (PrepareFixtureProgram(CRV_PROGRAM_DIR) != 0) return {};
    FixtureCounts counts;
    const int status = FillFixtureFolder(path.c_str(), entries, seed, &counts, notesPerEntry, valuesPerEntry);
    CloseAllDataFiles();
    CloseTextStore();
    if (filled) *filled = counts;
    return status == 0 ? path : std::string();
  }

  QTemporaryDir folders_;
  QString workingDirectory_;
};

// The program started on a folder of twelve generated entries with only the
// Address Book open, its list read to the end.
class AddressBookShellFixture : public FolderShellFixture {
 protected:
  void SetUp() override {
    FolderShellFixture::SetUp();
    if (HasFatalFailure()) return;
    const std::string folder = FilledFolder("filled", 12, 5, 0, 0);
    ASSERT_FALSE(folder.empty());
    frame_ = Start("/P:" + folder);
    ASSERT_NE(frame_, nullptr) << BoxTexts();
    app_->SetSplitterMode(0);
    frame_->CloseAllDataWindows(0);
    Pump();
    frame_->OpenAddressBookWindow();
    // The Address Book fills its list in idle time.
    for (int pass = 0, rows = -1; pass < 200; ++pass) {
      Pump();
      app_->OnIdle(0);
      app_->OnIdle(1);
      const int now = static_cast<int>(BookRows().size());
      if (now > 0 && now == rows) break;
      rows = now;
    }
    ASSERT_GE(BookRows().size(), 4u);
  }

  // The Address Book list's rows, in order.
  static std::vector<ItemNode*> BookRows() {
    std::vector<ItemNode*> rows;
    HWND list = GetKindListWindow(kKindAddressBook);
    if (list && PushItemList()) {
      if (LoadListWindowList(list))
        for (ItemNode* n = GetFirstItem(); n; n = n->next) rows.push_back(n);
      PopItemList();
    }
    return rows;
  }

  CMainFrame* frame_ = nullptr;
};
