// A "mailto:" link of the web viewer reaches the compose screen through the
// program's own wiring, addressed to the link's address.

#include "integration/integration_seams.h"
#include "mail/mail_layer.h"
#include "shell_fixture.h"

#include <string>
#include <vector>

namespace {

class WebMailTest : public ShellFixture {
 protected:
  void TearDown() override {
    MailLayer::Instance().SetComposeHook(nullptr);
    MailLayer::Instance().StopMailSystem();
    ShellFixture::TearDown();
  }
};

TEST_F(WebMailTest, AMailLinkOpensTheComposeScreenToItsAddress) {
  ASSERT_NE(Start(), nullptr);
  MailAccount account;
  account.name = "test";
  account.kind = MailAccountKind::kMaildir;
  account.address = "tom@example.com";
  MailLayer::Instance().StartWithAccount(account);
  std::vector<std::string> addressed;
  MailLayer::Instance().SetComposeHook([&addressed](MailItem& item) {
    for (const MailRecipient& recipient : item.recipients) addressed.push_back(recipient.address);
    return false;  // the user closes the screen without sending
  });
  ASSERT_TRUE(GetIntegrationSeams().writeMail);
  GetIntegrationSeams().writeMail(HWND(), "sales@crv.example");
  EXPECT_EQ(addressed, std::vector<std::string>{"sales@crv.example"});
}

}  // namespace
