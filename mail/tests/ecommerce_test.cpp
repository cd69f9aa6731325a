#include "mail/ecommerce.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "mail/email_message.h"
#include "mail/mail_accounts.h"
#include "mail/maildir_store.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"

#include <cstring>
#include "mail_test_support.h"

namespace {

TEST(EcommerceMessages, OnlyListedSendersAreTrusted) {
  OpenProgramTexts();
  MailAccount account;
  account.ecommerceSenders = " shop@example.com ; Orders@Example.org,";
  EmailMessage message;
  message.GetMailItem().subject = "New Corvantix Web Inquiry from the site";
  const struct {
    std::string sender;
    bool trusted;
  } cases[] = {{"shop@example.com", true}, {"SMTP:orders@example.org", true}, {"mallory@example.net", false},
               {"", false}, {"shop@example.co", false}};
  for (const auto& c : cases) {
    message.GetMailItem().originatorAddress = c.sender;
    EXPECT_EQ(IsTrustedEcommerceMessage(&account, message), c.trusted) << c.sender;
  }
  // A listed sender with an ordinary subject sends ordinary mail.
  message.GetMailItem().originatorAddress = "shop@example.com";
  message.GetMailItem().subject = "Invoice";
  EXPECT_FALSE(IsTrustedEcommerceMessage(&account, message));
  message.GetMailItem().subject = "Corvantix Web Order 12";
  EXPECT_TRUE(IsTrustedEcommerceMessage(&account, message));
  // Nobody is trusted at first.
  const MailAccount fresh;
  EXPECT_FALSE(IsTrustedEcommerceMessage(&fresh, message));
  EXPECT_FALSE(IsTrustedEcommerceMessage(nullptr, message));
}

TEST(EcommerceMessages, AttachmentNamesAndRights) {
  for (const auto& [name, mel] : std::vector<std::pair<std::string, bool>>{
           {"customer.mel", true}, {"CUSTOMER.MEL", true}, {"mel", false}, {"customer.mel.txt", false}, {".mel", false}})
    EXPECT_EQ(IsEcommerceAttachmentName(name), mel) << name;
  UserFileRecord user{};
  for (int index : {0, 2, 3, 4, 6}) user.user.rights[index] = 0x0F;
  EXPECT_TRUE(HasEcommerceRights(user));
  user.user.rights[4] = 0x07;
  EXPECT_FALSE(HasEcommerceRights(user));
}

// Whole lines are compared: 24-character entry keys with their contact numbers
// stay apart, repeats go, the order stays.
TEST(EcommerceMessages, RemoveDuplicateLinesComparesWholeLines) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string key1 = "ABCDEFGHIJKLMNOPQRSTUVWX";  // 24 characters
  const std::string key2 = "ABCDEFGHIJKLMNOPQRSTUVWY";
  const std::string source = dir.path().toStdString() + "/list.txt";
  WriteWholeFile(source, key1 + ",0\r\n" + key1 + ",1\r\n" + key2 + ",0\r\n" + key1 + ",0\r\n\r\n" + key2 + ",0\r\n");
  std::string result;
  ASSERT_EQ(RemoveDuplicateLines(source, &result), 0);
  EXPECT_EQ(ReadWholeFile(result), key1 + ",0\n" + key1 + ",1\n" + key2 + ",0\n");
  std::remove(result.c_str());
  EXPECT_EQ(RemoveDuplicateLines(dir.path().toStdString() + "/missing.txt", &result), -1);
}

TEST(EcommerceMessages, TheSendersAreKeptWithTheAccount) {
  QTemporaryDir registry;
  ASSERT_TRUE(registry.isValid());
  SetRegistryFolder(registry.path());
  MailAccount account;
  account.name = "shop";
  account.kind = MailAccountKind::kImap;
  account.ecommerceSenders = "shop@example.com; orders@example.org";
  ASSERT_TRUE(WriteMailAccount(account));
  const auto read = ReadMailAccount("shop");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->ecommerceSenders, account.ecommerceSenders);
  account.name = "fresh";
  account.ecommerceSenders.clear();
  ASSERT_TRUE(WriteMailAccount(account));
  EXPECT_TRUE(ReadMailAccount("fresh")->ecommerceSenders.empty());
}

// Without every right of the Address Book's data nothing is fetched or imported.
TEST(EcommerceMessages, ProcessingNeedsTheRights) {
  OpenProgramTexts();
  const UserFileRecord saved = UserRecordBuffer;
  std::memset(UserRecordBuffer.user.rights, 0, sizeof UserRecordBuffer.user.rights);
  std::vector<std::string> boxes;
  auto previous = SetMessageBoxAnswerSink([&boxes](const MessageBoxRequest& request) {
    boxes.push_back(request.text);
    return IDOK;
  });
  MaildirStore store;
  ItemNode* current = nullptr;
  EXPECT_FALSE(ProcessEcommerceMessages(store, &current));
  SetMessageBoxAnswerSink(previous);
  UserRecordBuffer = saved;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("rights"), std::string::npos) << boxes[0];
}

}  // namespace
