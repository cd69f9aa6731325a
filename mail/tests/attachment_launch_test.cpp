#include "mail/attachment_launch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "core/programs.h"
#include "mail/email_message.h"
#include "mail_test_support.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"

namespace {

class AttachmentLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenProgramTexts();
    previousOpener_ = SetUrlOpener([this](const QUrl& address) {
      opened_.push_back(address.toLocalFile().toStdString());
      return true;
    });
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes_.push_back(request.text);
      return IDOK;
    });
  }
  void TearDown() override {
    SetUrlOpener(previousOpener_);
    SetMessageBoxAnswerSink(previousSink_);
  }
  // An attachment file of the message's own with the bytes.
  int Attach(EmailMessage& message, const std::string& name, const std::string& bytes, bool executable = false) {
    const std::string path = message.CreateAttachmentFile(name);
    EXPECT_FALSE(path.empty());
    WriteWholeFile(path, bytes);
    if (executable) QFile::setPermissions(QString::fromStdString(path), QFile::ReadOwner | QFile::ExeOwner);
    AddMailAttachment(message.GetMailItem(), {path, path, name});
    return message.GetAttachmentCount() - 1;
  }

  UrlOpener previousOpener_;
  MessageBoxAnswerSink previousSink_;
  std::vector<std::string> opened_;
  std::vector<std::string> boxes_;
};

TEST_F(AttachmentLaunchTest, ProgramsAndScriptsAreRefusedOtherFilesOpen) {
  EmailMessage message;
  const struct {
    std::string name, bytes;
    bool executable, opens;
  } cases[] = {
      {"notes.txt", "Plain text.\n", false, true},
      {"install.sh", "#!/bin/sh\nrm -rf ~\n", false, false},
      {"invoice.pdf", "#!/bin/sh\necho hidden script\n", false, false},  // the contents tell
      {"photo.jpg", "\xFF\xD8\xFF\xE0", true, false},                    // marked executable
      {"setup.EXE", "MZ....", false, false},
      {"start.desktop", "[Desktop Entry]\nExec=xterm\n", false, false},
      {"report.odt", "PK\x03\x04", false, true},
      // Regression: launcher files the document objects refuse by type opened here.
      {"app.flatpakref", "[Flatpak Ref]\nName=org.example.App\n", false, false},
      {"bundle.flatpak", "flatpak", false, false},
      {"launch.jnlp", "<jnlp spec=\"1.0+\" codebase=\"http://example.com\">", false, false},
      {"tool.py", "#!/usr/bin/python3\nimport os\n", false, false},
  };
  for (const auto& c : cases) {
    opened_.clear();
    boxes_.clear();
    const int index = Attach(message, c.name, c.bytes, c.executable);
    EXPECT_EQ(LaunchAttachment(HWND(), message, index), c.opens) << c.name;
    if (c.opens) {
      ASSERT_EQ(opened_.size(), 1u) << c.name;
      EXPECT_EQ(opened_[0], message.GetAttachmentPath(index)) << "the private file opens";
      EXPECT_TRUE(boxes_.empty());
    } else {
      EXPECT_TRUE(opened_.empty()) << c.name;
      ASSERT_EQ(boxes_.size(), 1u) << c.name;
      EXPECT_NE(boxes_[0].find("Save As"), std::string::npos);
    }
  }
}

// The name the sender gave counts as much as the file's own.
TEST_F(AttachmentLaunchTest, TheShownNameIsJudgedToo) {
  EmailMessage message;
  const int index = Attach(message, "notes.txt", "Plain text.\n");
  const std::string& path = message.GetAttachmentPath(index);
  EXPECT_FALSE(AttachmentCouldRun("notes.txt", path));
  for (const char* shown : {"org.example.App.flatpakref", "start.desktop", "setup.exe", "launch.jnlp"})
    EXPECT_TRUE(AttachmentCouldRun(shown, path)) << shown;
}

// The desktop picks the program by the file's extension: the opened file ends in
// the extension of the attachment's name (from its first '.'), stays in the
// message's folder under its own base name, and takes no other file's name.
TEST_F(AttachmentLaunchTest, TheOpenedFileEndsInTheNamesExtension) {
  std::string folder, renamed;
  {
    EmailMessage message;
    const int first = Attach(message, "data.tar.gz", "first");
    const int second = Attach(message, "data.tar.gz", "second");  // the clash cuts it to data~1.tar
    const int taken = Attach(message, "data~1.tar.gz", "taken");
    const int bare = Attach(message, "README", "one");
    const int bareClash = Attach(message, "README", "two");  // README~1.
    // A name with a folder part gives only its extension.
    const std::string scanPath = message.CreateAttachmentFile("scan");
    WriteWholeFile(scanPath, "%PDF-1.4");
    AddMailAttachment(message.GetMailItem(), {scanPath, scanPath, "../../../../tmp/evil/report.pdf"});
    const int scan = message.GetAttachmentCount() - 1;
    folder = QFileInfo(QString::fromStdString(message.GetAttachmentPath(first))).absolutePath().toStdString();
    ASSERT_EQ(QFileInfo(QString::fromStdString(message.GetAttachmentPath(second))).fileName(), "data~1.tar");
    const struct {
      int index;
      std::string fileName, bytes;
    } cases[] = {
        {first, "data.tar.gz", "first"},
        {second, "data~1~1.tar.gz", "second"},
        {taken, "data~1.tar.gz", "taken"},
        {bare, "README", "one"},
        {bareClash, "README~1", "two"},
        {scan, "scan.pdf", "%PDF-1.4"},
    };
    for (const auto& c : cases) {
      opened_.clear();
      ASSERT_TRUE(LaunchAttachment(HWND(), message, c.index)) << c.fileName;
      ASSERT_EQ(opened_.size(), 1u) << c.fileName;
      EXPECT_EQ(opened_[0], folder + "/" + c.fileName);
      EXPECT_EQ(message.GetAttachmentPath(c.index), opened_[0]) << "the message keeps the new path";
      EXPECT_EQ(ReadWholeFile(opened_[0]), c.bytes) << c.fileName;
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "/data~1.tar")));
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files).size(), std::size(cases));
    renamed = message.GetAttachmentPath(second);
  }
  // The renamed file is still the message's own: it goes with the message.
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(renamed)));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder)));
}

// A file the message did not make (one of the user's own) keeps its name.
TEST_F(AttachmentLaunchTest, AFileTheMessageDidNotMakeKeepsItsName) {
  QTemporaryDir own;
  const std::string path = own.path().toStdString() + "/notes";
  WriteWholeFile(path, "Plain text.\n");
  EmailMessage message;
  AddMailAttachment(message.GetMailItem(), {path, path, "notes.txt"});
  ASSERT_TRUE(LaunchAttachment(HWND(), message, 0));
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], path);
  EXPECT_EQ(message.GetAttachmentPath(0), path);
}

}  // namespace
