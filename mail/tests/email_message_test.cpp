/*
 * Checks a mail message apart from any window or server. The tests fill the message's MailItem
 * directly or ask the message for attachment files, then compare the texts, paths and rows it
 * gives back. Recipients and attachments are listed from the last added to the first, while
 * indexes count from the first. The file tests also look at the disk, for permissions and for what
 * is left once the message is gone.
 */
#include "mail/email_message.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "mail_test_support.h"

namespace {

TEST(EmailMessage, RecipientTextsRunFromTheLastRecipient) {
  EmailMessage message;
  MailItem& item = message.GetMailItem();
  AddMailRecipient(item, {"Tom", "SMTP:tom@example.com", 0, 0, kRecipientTo});
  AddMailRecipient(item, {"Ann", "smtp:ann@example.com", 0, 0, kRecipientCc});
  AddMailRecipient(item, {"Bob", "bob@example.com", 0, 0, kRecipientTo});
  // Ann is a Cc recipient, so the To filter passes over her; -1 takes every type.
  EXPECT_EQ(message.FormatRecipientNames(kRecipientTo), "Bob; Tom");
  EXPECT_EQ(message.FormatRecipientNames(-1), "Bob; Ann; Tom");
  // Only a leading "SMTP:" in capitals is taken off.
  EXPECT_EQ(message.FormatRecipientAddresses(), "bob@example.com; smtp:ann@example.com; tom@example.com");
  // Index 0 is Tom, the first added, though the texts end with him; 3 is one past the last.
  EXPECT_STREQ(message.GetRecipientAddress(0), "tom@example.com");
  EXPECT_EQ(message.GetRecipientAddress(3), nullptr);
  EXPECT_EQ(message.GetRecipientName(-1), nullptr);
}

TEST(EmailMessage, DateAndTimeKeys) {
  EmailMessage message;
  MailItem& item = message.GetMailItem();
  item.year = 2026;
  item.month = 3;
  item.day = 7;
  item.hour = 9;
  item.minute = 5;
  item.second = 0;
  EXPECT_EQ(message.FormatDateKey(), "20260307");
  EXPECT_EQ(message.FormatTimeKey(), "090500");
}

TEST(EmailMessage, OwnFilesArePrivateAndGoWithTheMessage) {
  std::string made;
  std::string folder;
  {
    EmailMessage message;
    made = message.CreateAttachmentFile("C:\\DOCS\\PLAN.TXT");
    ASSERT_FALSE(made.empty());
    folder = made.substr(0, made.rfind('/'));
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(made.substr(made.rfind('/') + 1), "PLAN.TXT");
    // A file the user attached is the user's: the message never deletes it.
    QTemporaryDir scratch;
    const std::string own = scratch.path().toStdString() + "/mine.txt";
    WriteWholeFile(own, "keep");
    AddMailAttachment(message.GetMailItem(), {own, own, "mine.txt"});
    message.SetFullMessage();
    message.DeleteAttachmentFiles();
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(own)));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(made)));
    // Made after the delete, so that the destructor has a file to remove: the check after the
    // block looks at this path, not the first one.
    made = message.CreateAttachmentFile("NOTES");
  }
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(made)));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder)));
}

TEST(EmailMessage, NamesThatAreNoFileNames) {
  EmailMessage message;
  // None of these leaves a usable last part: empty, the parent folder, paths ending in a
  // separator, control characters alone.
  for (const char* name : {"", "..", "C:\\", "dir/", "\x01\x02"}) {
    EXPECT_TRUE(message.CreateAttachmentFile(name).empty()) << name;
  }
  const std::string first = message.CreateAttachmentFile("README");
  const std::string second = message.CreateAttachmentFile("README");
  // The number goes before the dot, and the dot is there even without an extension.
  EXPECT_EQ(second.substr(second.rfind('/') + 1), "README~1.");
  EXPECT_NE(first, second);
}

TEST(EmailMessage, AttachmentListRunsFromTheLast) {
  EmailMessage message;
  AddMailAttachment(message.GetMailItem(), {"/a", "/a", "a.txt"});
  AddMailAttachment(message.GetMailItem(), {"/b", "/b", "b"});
  const auto rows = AttachmentListRows(message);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].fileName, "b");
  // The index is the attachment's place in the message, not the row's: row 0 holds attachment 1.
  EXPECT_EQ(rows[0].index, 1);
  EXPECT_EQ(rows[1].index, 0);
  // A name without an extension shows the default icon.
  EXPECT_FALSE(AttachmentIcon("b").isNull());
  EXPECT_FALSE(AttachmentIcon("a.txt").isNull());
}

}  // namespace
