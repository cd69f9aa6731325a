/*
 * Checks that a message written into a compound storage can be read back, and pins the layout of
 * that storage. SaveToStorage fills a Storage tree from an EmailMessage, and LoadFromStorage
 * rebuilds a message from it and puts attachments into files of their own. Most cases stay with
 * the tree in memory. The last one commits it to a compound file and has Python's olefile list the
 * contents.
 */
#include "mail/saved_message.h"

#include <QProcess>

#include <gtest/gtest.h>

#include "mail/email_message.h"
#include "mail_test_support.h"
#include "platform/ole/compound_storage.h"

namespace {

class SavedMessageTest : public ::testing::Test {
 protected:
  void SetUp() override { OpenProgramTexts(); }

  // The second recipient has no address, so the cases cover an entry with missing parts between
  // two complete ones. The attachment is called FIGURES.CSV while its file on disk is f.csv, which
  // shows whether the given name or the path was stored.
  static void Fill(EmailMessage& message, const std::string& attachmentPath) {
    MailItem& item = message.GetMailItem();
    item.subject = "Quarterly figures";
    item.body = "Dear Ann,\r\nhere they are.\r\n";
    item.day = 16;
    item.month = 12;
    item.year = 2026;
    item.hour = 14;
    item.minute = 5;
    item.second = 9;
    item.originatorName = "Tom Lane";
    item.originatorAddress = "tom@example.com";
    AddMailRecipient(item, {"Ann", "ann@example.com", 0, 0, kRecipientTo});
    AddMailRecipient(item, {"Nobody", "", 0, 0, kRecipientCc});
    AddMailRecipient(item, {"Boss", "boss@example.com", 0, 0, kRecipientBcc});
    if (!attachmentPath.empty()) AddMailAttachment(item, {attachmentPath, attachmentPath, "FIGURES.CSV"});
  }
};

TEST_F(SavedMessageTest, RoundTrip) {
  QTemporaryDir scratch;
  const std::string attachment = scratch.path().toStdString() + "/f.csv";
  // The length is given because the text holds a NUL that would otherwise end it: two lines of
  // five bytes, then \0 and \xff, make 12.
  WriteWholeFile(attachment, std::string("a;b\r\n1;2\r\n\0\xff", 12));
  EmailMessage original;
  Fill(original, attachment);
  Storage root;
  ASSERT_TRUE(SaveToStorage(nullptr, original, root));

  EmailMessage read;
  LoadFromStorage(root, read);
  const MailItem& item = read.GetMailItem();
  // Set once the reading got through all the elements; MissingElementsEndTheReading shows the
  // opposite result.
  EXPECT_TRUE(read.fullMessage());
  EXPECT_EQ(item.subject, "Quarterly figures");
  EXPECT_EQ(item.body, original.GetBody());
  EXPECT_EQ(item.year, 2026);
  EXPECT_EQ(item.second, 9);
  EXPECT_EQ(item.originatorAddress, "tom@example.com");
  ASSERT_EQ(item.recipients.size(), 3u);
  // A recipient without an address is stored by name only and reads back as To.
  EXPECT_EQ(item.recipients[1].address, "");
  EXPECT_EQ(item.recipients[1].type, kRecipientTo);
  EXPECT_EQ(item.recipients[2].type, kRecipientBcc);
  // Recipients are stored under their index, so "2" is the third one, Boss. The type is the digit
  // as text, padded with zeros to four bytes.
  const std::vector<uint8_t>* type = root.SubStorage("Recipients")->SubStorage("2")->Stream("Type");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(*type, (std::vector<uint8_t>{'2', 0, 0, 0}));
  ASSERT_EQ(read.GetAttachmentCount(), 1);
  EXPECT_EQ(read.GetAttachmentName(0), "FIGURES.CSV");
  // The attachment is unpacked to a new file and does not point back to the source, so the two are
  // compared by content.
  EXPECT_NE(read.GetAttachmentPath(0), attachment);
  EXPECT_EQ(ReadWholeFile(read.GetAttachmentPath(0)), ReadWholeFile(attachment));
}

TEST_F(SavedMessageTest, EmptyMessageStillHasItsStorages) {
  EmailMessage original;
  Storage root;
  ASSERT_TRUE(SaveToStorage(nullptr, original, root));
  ASSERT_NE(root.SubStorage("Recipients"), nullptr);
  ASSERT_NE(root.SubStorage("Attachments"), nullptr);
  EXPECT_TRUE(root.SubStorage("Recipients")->empty());
  // An empty subject is still written as a stream, holding just its closing NUL.
  EXPECT_EQ(*root.Stream("Subject"), std::vector<uint8_t>{0});
}

// Two saved messages open at once with attachments of the same name keep apart.
TEST_F(SavedMessageTest, SameAttachmentNamesInTwoMessages) {
  QTemporaryDir scratch;
  const std::string a = scratch.path().toStdString() + "/a", b = scratch.path().toStdString() + "/b";
  WriteWholeFile(a, "first");
  WriteWholeFile(b, "second");
  EmailMessage one, two;
  // Both names end in SAME.TXT, one of them behind folder steps, so the unpacked files would meet
  // if they were placed by that last part alone.
  AddMailAttachment(one.GetMailItem(), {a, a, "..\\..\\SAME.TXT"});
  AddMailAttachment(two.GetMailItem(), {b, b, "SAME.TXT"});
  Storage rootOne, rootTwo;
  ASSERT_TRUE(SaveToStorage(nullptr, one, rootOne));
  ASSERT_TRUE(SaveToStorage(nullptr, two, rootTwo));
  // Held by pointer so that it can be destroyed while readTwo is still in use. Whatever it cleans
  // up must leave the second message's file alone.
  auto readOne = std::make_unique<EmailMessage>();
  EmailMessage readTwo;
  LoadFromStorage(rootOne, *readOne);
  LoadFromStorage(rootTwo, readTwo);
  EXPECT_NE(readOne->GetAttachmentPath(0), readTwo.GetAttachmentPath(0));
  readOne.reset();
  EXPECT_EQ(ReadWholeFile(readTwo.GetAttachmentPath(0)), "second");
}

TEST_F(SavedMessageTest, MissingElementsEndTheReading) {
  Storage root;
  const char subject[] = "Only a subject";
  // sizeof counts the closing NUL, 15 bytes for 14 letters, in keeping with the stored form of the
  // empty subject above.
  ASSERT_TRUE(WriteTextStream(root, "Subject", subject, sizeof subject));
  EmailMessage read;
  LoadFromStorage(root, read);
  // What was read before the first missing element is kept, and fullMessage tells the caller that
  // the rest did not follow.
  EXPECT_EQ(read.GetSubject(), "Only a subject");
  EXPECT_FALSE(read.fullMessage());
}

TEST_F(SavedMessageTest, OlefileReadsTheCompoundFile) {
  QTemporaryDir scratch;
  const std::string attachment = scratch.path().toStdString() + "/f.csv";
  WriteWholeFile(attachment, "1;2");
  EmailMessage original;
  Fill(original, attachment);
  MemoryLockBytes bytes;
  StorageStatus status{};
  auto file = StorageFile::Create(bytes, StorageMode::kTransacted, &status);
  ASSERT_TRUE(file);
  ASSERT_TRUE(SaveToStorage(nullptr, original, file->root()));
  // The file is opened as transacted, so the tree reaches the MemoryLockBytes buffer on Commit.
  // Copying the buffer to disk any earlier would miss the message.
  ASSERT_EQ(file->Commit(), StorageStatus::kOk);
  const std::string path = scratch.path().toStdString() + "/message.msg";
  WriteWholeFile(path, std::string(bytes.bytes().begin(), bytes.bytes().end()));

  QProcess python;
  // The paths are sorted, so the expected text does not depend on the order of the directory
  // entries. If olefile is not installed the script exits with an error and the case fails; it is
  // not skipped.
  python.start("/usr/bin/python3", {"-c",
                                    "import olefile,sys\n"
                                    "f=olefile.OleFileIO(sys.argv[1])\n"
                                    "for e in sorted('/'.join(p) for p in f.listdir(streams=True, storages=True)): print(e)\n"
                                    "print(f.openstream('Attachments/0/Data').read().decode())\n"
                                    "print(f.openstream('Recipients/2/Type').read())\n",
                                    QString::fromStdString(path)});
  ASSERT_TRUE(python.waitForFinished(60000));
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  // Recipients/1 has only a Name, as that recipient was given no address. The last two lines are
  // the attachment's content and the raw bytes of the third recipient's type.
  EXPECT_EQ(python.readAllStandardOutput().toStdString(),
            "Attachments\nAttachments/0\nAttachments/0/Data\nAttachments/0/FileName\nBody\nDate\n"
            "Originator\nOriginator/Address\nOriginator/Name\nRecipients\nRecipients/0\nRecipients/0/Address\n"
            "Recipients/0/Name\nRecipients/0/Type\nRecipients/1\nRecipients/1/Name\nRecipients/2\n"
            "Recipients/2/Address\nRecipients/2/Name\nRecipients/2/Type\nSubject\nTime\n1;2\nb'2\\x00\\x00\\x00'\n");
}

}  // namespace
