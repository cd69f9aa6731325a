#include "mail/email_message_dialog.h"

#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include "mail/ecommerce.h"
#include "core/programs.h"
#include "mail/email_message.h"
#include "mail/message_documents.h"
#include "mail/mail_layer.h"
#include "mail/email_print.h"
#include "platform/ui/app.h"
#include "platform/ui/frames.h"
#include "printing/print_job.h"
#include "platform/files/tests/replacement_cuts.h"
#include "platform/ui/keyed_picture.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"
#include "printing/tests/report_fixture.h"
#include "mail/tests/mail_test_support.h"

namespace {

using reports_test::OnScreen;
using reports_test::ReportsTest;

class MessageScreenTest : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    if (HasFatalFailure()) return;
    previousMode_ = SetUnattendedMode(UnattendedMode::kOff);
    MailAccount account;
    account.name = "local";
    MailLayer::Instance().StartWithAccount(account);
    MailLayer::Instance().SetComposeHook([this](MailItem& item) {
      composed_.push_back(item);
      return false;
    });
    MailItem& item = message_.GetMailItem();
    FillTomToAnn(item, "FW: Offer", "Here it is.\r\n");
    const std::string path = message_.CreateAttachmentFile("offer.txt");
    std::ofstream(path, std::ios::binary) << "offer";
    AddMailAttachment(item, {path, path, "offer.txt"});
    message_.SetFullMessage();
  }
  void TearDown() override {
    MailLayer::Instance().SetComposeHook({});
    MailLayer::Instance().StopMailSystem();
    SetUnattendedMode(previousMode_);
    ReportsTest::TearDown();
  }
  static RECT Place(HWND screen, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(screen, id), &r);
    return r;
  }
  static bool Shown(HWND screen, int id) { return IsWindowVisible(GetDlgItem(screen, id)); }

  EmailMessage message_;
  std::vector<MailItem> composed_;
  UnattendedMode previousMode_ = UnattendedMode::kAuto;
};

// A saved message has no Reply All: Forward and Print move up; without Cc the
// subject takes the Cc row. Reply answers the sender with the quotation head.
TEST_F(MessageScreenTest, SavedMessageLayoutAndReply) {
  bool ccShown = true, replyAllShown = true;
  RECT replyAllBefore{}, forwardAfter{}, ccBefore{}, subjectAfter{};
  std::string sent, attachment;
  OnScreen([&](HWND screen) {
    ccShown = Shown(screen, kMessageCcField);
    replyAllShown = Shown(screen, kMessageReplyAllButton);
    forwardAfter = Place(screen, kMessageForwardButton);
    subjectAfter = Place(screen, kMessageSubjectField);
    sent = GetDlgItemText(screen, kMessageSentField);
    attachment = GetWindowText(GetDlgItem(screen, kMessageAttachmentList));
    SendCommand(screen, kMessageReplyButton, BN_CLICKED, GetDlgItem(screen, kMessageReplyButton));
  });
  RunEmailMessageDialog(HWND(), message_, nullptr, nullptr);
  EXPECT_FALSE(ccShown);
  EXPECT_FALSE(replyAllShown);
  // The template's places, with a list to answer from and a Cc row.
  EmailMessage withCc;
  withCc.GetMailItem() = message_.GetMailItem();
  AddMailRecipient(withCc.GetMailItem(), {"Bob", "bob@example.com", 0, 0, kRecipientCc});
  withCc.SetFullMessage();
  RECT forwardBefore{};
  bool ccShownWithCc = false;
  OnScreen([&](HWND screen) {
    replyAllBefore = Place(screen, kMessageReplyAllButton);
    forwardBefore = Place(screen, kMessageForwardButton);
    ccBefore = Place(screen, kMessageCcField);
    ccShownWithCc = Shown(screen, kMessageCcField);
    SendCommand(screen, IDCANCEL, BN_CLICKED, GetDlgItem(screen, IDCANCEL));
  });
  RunEmailMessageDialog(HWND(), withCc, nullptr, nullptr);
  EXPECT_TRUE(ccShownWithCc);
  EXPECT_EQ(forwardAfter.top, replyAllBefore.top);
  EXPECT_EQ(subjectAfter.top, ccBefore.top);
  EXPECT_NE(sent.find("2026"), std::string::npos) << sent;

  ASSERT_EQ(composed_.size(), 1u);
  const MailItem& reply = composed_[0];
  EXPECT_EQ(reply.subject, "RE: Offer");
  ASSERT_EQ(reply.recipients.size(), 1u);
  EXPECT_EQ(reply.recipients[0].address, "tom@example.com");
  EXPECT_NE(reply.body.find("From:\tTom Lane\r\n"), std::string::npos) << reply.body;
  EXPECT_NE(reply.body.find("Cc:\t\r\n"), std::string::npos) << reply.body;
  EXPECT_NE(reply.body.find("Here it is."), std::string::npos);
  EXPECT_TRUE(reply.attachments.empty());
  EXPECT_EQ(ShownEmailMessage(), nullptr);
}

TEST_F(MessageScreenTest, ForwardCarriesTheAttachments) {
  OnScreen([&](HWND screen) {
    SendCommand(screen, kMessageForwardButton, BN_CLICKED, GetDlgItem(screen, kMessageForwardButton));
  });
  RunEmailMessageDialog(HWND(), message_, nullptr, nullptr);
  ASSERT_EQ(composed_.size(), 1u);
  EXPECT_EQ(composed_[0].subject, "FW: Offer");
  EXPECT_TRUE(composed_[0].recipients.empty());
  ASSERT_EQ(composed_[0].attachments.size(), 1u);
  EXPECT_EQ(composed_[0].attachments[0].fileName, "offer.txt");
}

TEST_F(MessageScreenTest, NothingShowsForAnUnfetchedMessage) {
  EmailMessage header;
  header.GetMailItem().subject = "Only the header";
  // Were a screen to come up, nothing would close it and the test would hang.
  RunEmailMessageDialog(HWND(), header, nullptr, nullptr);
  EXPECT_TRUE(composed_.empty());
}

TEST_F(MessageScreenTest, BodiesAndSavedAttachments) {
  EXPECT_EQ(ShownBodyText(std::string(32766, 'a')).size(), 32766u);
  EXPECT_EQ(ShownBodyText(std::string(32767, 'a')).size(), 32765u);
  EXPECT_EQ(ShownBodyText(std::string(40000, 'a')).size(), 32765u);

  QTemporaryDir target;
  const std::string copy = target.path().toStdString() + "/copy.txt";
  ASSERT_TRUE(SaveAttachmentAs(HWND(), message_, 0, copy));
  EXPECT_EQ(ReadFile(copy), "offer");
  boxes_.clear();
  const std::string bad = target.path().toStdString() + "/no/such/folder/copy.txt";
  EXPECT_FALSE(SaveAttachmentAs(HWND(), message_, 0, bad));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, bad + " is an invalid file path.");
  EXPECT_EQ(boxes_[0].caption, "Corvantix");
}

// Regression: an attachment was saved over the file of its name in place, so a
// crash while it was saved left neither the old file nor the attachment.
TEST_F(MessageScreenTest, AnAttachmentSavedOverAFileIsTheOldOneOrTheNewOneWholeWhenCut) {
  QTemporaryDir target;
  const std::string copy = target.path().toStdString() + "/copy.txt";
  ExpectEveryCutLeavesAWholeFile(copy, "an older file", [&] { EXPECT_TRUE(SaveAttachmentAs(HWND(), message_, 0, copy)); });
}

// The E-Commerce Message screen names the sender and offers processing first.
TEST_F(MessageScreenTest, EcommerceScreenNamesTheSender) {
  std::string question;
  bool processFirst = false;
  OnScreen([&](HWND screen) {
    question = GetDlgItemText(screen, 1331);
    processFirst = IsDlgButtonChecked(screen, 1332) != 0;
    CheckDlgButton(screen, 1332, 0);
    CheckDlgButton(screen, 1333, 1);
    SendCommand(screen, IDOK, BN_CLICKED, GetDlgItem(screen, IDOK));
  });
  int option = -1;
  ASSERT_TRUE(RunEcommerceMessageDialog(HWND(), "shop@example.com", &option));
  EXPECT_EQ(option, kOpenOption);
  EXPECT_TRUE(processFirst);
  EXPECT_NE(question.find("shop@example.com"), std::string::npos) << question;
  OnScreen([&](HWND screen) { SendCommand(screen, IDCANCEL, BN_CLICKED, GetDlgItem(screen, IDCANCEL)); });
  EXPECT_FALSE(RunEcommerceMessageDialog(HWND(), "shop@example.com", &option));
}

// The Save Document screen offers the subject, takes no empty name, and saves
// under the name typed.
TEST_F(MessageScreenTest, SaveDocumentScreenTakesTheName) {
  message_.linkedEntry() = MakeEntryKey("ACME", 0);
  std::string offered;
  bool okWithoutName = true, okWithName = false;
  OnScreen([&](HWND screen) {
    offered = GetDlgItemText(screen, kSaveDocumentNameField);
    SetDlgItemText(screen, kSaveDocumentNameField, "");
    SendCommand(screen, kSaveDocumentNameField, EN_CHANGE, GetDlgItem(screen, kSaveDocumentNameField));
    okWithoutName = IsWindowEnabled(GetDlgItem(screen, IDOK));
    SetDlgItemText(screen, kSaveDocumentNameField, "Offer from Tom");
    SendCommand(screen, kSaveDocumentNameField, EN_CHANGE, GetDlgItem(screen, kSaveDocumentNameField));
    okWithName = IsWindowEnabled(GetDlgItem(screen, IDOK));
    SendCommand(screen, IDOK, BN_CLICKED, GetDlgItem(screen, IDOK));
  });
  SaveDocumentChoice choice;
  ASSERT_TRUE(RunSaveDocumentDialog(HWND(), message_, 1, &choice));
  EXPECT_EQ(offered, "FW: Offer");
  EXPECT_FALSE(okWithoutName);
  EXPECT_TRUE(okWithName);
  EXPECT_EQ(choice.name, "Offer from Tom");
}

// Enter on the attachment list opens the focused attachment's own file with the
// desktop's program; the screen stays until it is closed.
TEST_F(MessageScreenTest, EnterOnTheListOpensTheAttachment) {
  std::vector<std::string> opened;
  const UrlOpener previous = SetUrlOpener([&opened](const QUrl& address) {
    opened.push_back(address.toLocalFile().toStdString());
    return true;
  });
  bool stillOpen = false;
  OnScreen([&](HWND screen) {
    // The focus is the active window's: the screen takes the keyboard first, as
    // it does when it opens before a user.
    screen.widget()->activateWindow();
    for (int i = 0; i < 100 && QApplication::activeWindow() != screen.widget(); ++i)
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    SetFocus(GetDlgItem(screen, kMessageAttachmentList));
    SendCommand(screen, IDOK, BN_CLICKED, GetDlgItem(screen, IDOK));
    stillOpen = QApplication::activeModalWidget() == screen.widget();
    SetFocus(GetDlgItem(screen, IDOK));
    SendCommand(screen, IDOK, BN_CLICKED, GetDlgItem(screen, IDOK));
  });
  RunEmailMessageDialog(HWND(), message_, nullptr, nullptr);
  SetUrlOpener(previous);
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], message_.GetAttachmentPath(0));
}

// A preview started from the screen hides it: the screen stays open behind the
// preview, takes no input while hidden and is back when the preview ends; while
// the preview is up each message to the screen gives the frame an idle pass.
TEST_F(MessageScreenTest, APreviewHidesTheScreenWithoutClosingIt) {
  struct CountingFrame : CMDIFrameWnd {
    int idles = 0;
    void OnIdleUpdateCmdUI() override { ++idles; }
  };
  CWinApp app;
  CountingFrame frame;
  app.m_pMainWnd = &frame;
  SetPrintPreviewOpener([](HWND) { return true; });
  bool hidden = false, enabledWhileHidden = true, backAndEnabled = false, stayedOpen = false;
  int idlesDuringPreview = -1, idlesAfterPreview = -1;
  OnScreen([&](HWND screen) {
    PrintEmailChoice choice;
    choice.destination = 2;
    EXPECT_EQ(PrintEmailCopies(screen, message_, choice), 1);
    hidden = !IsWindowVisible(screen);
    enabledWhileHidden = IsWindowEnabled(screen);
    int before = frame.idles;
    SendMessage(screen, WM_NULL);
    idlesDuringPreview = frame.idles - before;
    EndPrintPreview();
    backAndEnabled = IsWindowVisible(screen) && IsWindowEnabled(screen);
    before = frame.idles;
    SendMessage(screen, WM_NULL);
    idlesAfterPreview = frame.idles - before;
    // Closed only from the queue: a screen whose run ended when it was hidden is
    // gone by then and the close never comes.
    QTimer::singleShot(0, screen.widget(), [&stayedOpen, screen] {
      stayedOpen = true;
      SendCommand(screen, IDCANCEL, BN_CLICKED, GetDlgItem(screen, IDCANCEL));
    });
  });
  RunEmailMessageDialog(HWND(), message_, nullptr, nullptr);
  SetPrintPreviewOpener({});
  FreePrintJob();
  EXPECT_TRUE(hidden);
  EXPECT_FALSE(enabledWhileHidden);
  EXPECT_TRUE(backAndEnabled);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(idlesDuringPreview, 1);
  EXPECT_EQ(idlesAfterPreview, 0);
}

}  // namespace

namespace {

// The attachment list shows each file's icon at 18 pixels, the last attachment
// first; a name the desktop knows no icon for shows the default application's,
// the program's own picture where the desktop has no icon theme.
TEST_F(MessageScreenTest, EachAttachmentShowsItsIconAtEighteenPixels) {
  const std::string path = message_.CreateAttachmentFile("notes");
  std::ofstream(path, std::ios::binary) << "notes";
  AddMailAttachment(message_.GetMailItem(), {path, path, "notes"});
  const QImage own = LoadKeyedPicture(nullptr, ResourceId::Named(kDefaultApplicationPicture)).toImage();
  ASSERT_EQ(own.size(), QSize(18, 18));
  QSize iconSize;
  std::vector<std::pair<std::string, QImage>> rows;
  OnScreen([&](HWND screen) {
    auto* list = qobject_cast<QListWidget*>(GetDlgItem(screen, kMessageAttachmentList).widget());
    ASSERT_NE(list, nullptr);
    iconSize = list->iconSize();
    for (int i = 0; i < list->count(); ++i)
      rows.emplace_back(list->item(i)->text().toStdString(), list->item(i)->icon().pixmap(iconSize).toImage());
    SendCommand(screen, IDCANCEL, BN_CLICKED, GetDlgItem(screen, IDCANCEL));
  });
  RunEmailMessageDialog(HWND(), message_, nullptr, nullptr);
  EXPECT_EQ(iconSize, QSize(18, 18));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].first, "notes");
  EXPECT_EQ(rows[1].first, "offer.txt");
  for (const auto& [name, icon] : rows) EXPECT_FALSE(icon.isNull()) << name;
  if (QIcon::fromTheme("application-x-executable").isNull())
    EXPECT_EQ(rows[0].second.convertToFormat(QImage::Format_ARGB32), own.convertToFormat(QImage::Format_ARGB32));
}

}  // namespace
