#include "mail/email_print.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "mail/email_message.h"
#include "mail/email_message_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "printing/print_job.h"
#include "printing/tests/report_fixture.h"
#include "mail/tests/mail_test_support.h"

namespace {

using reports_test::OnScreen;
using reports_test::ReportsTest;

class EmailPrintTest : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    if (HasFatalFailure()) return;
    MailItem& item = message_.GetMailItem();
    FillTomToAnn(item, "Prices for 2027", "Dear Ann,\r\n\tthe new prices are attached.\r\n");
    AddMailAttachment(item, {"", "", "first.csv"});
    AddMailAttachment(item, {"", "", "second.pdf"});
    message_.SetFullMessage();
    ASSERT_TRUE(scratch_.isValid());
  }
  void TearDown() override {
    SetPrintPreviewOpener({});
    ReportsTest::TearDown();
  }
  std::string RtfText(const std::string& path) {
    QProcess p;
    p.start("unrtf", {"--text", QString::fromStdString(path)});
    EXPECT_TRUE(p.waitForFinished(-1));
    return p.readAllStandardOutput().toStdString();
  }
  EmailMessage message_;
  QTemporaryDir scratch_;
};

// The page: the header lines (no Cc line without Cc recipients), the text with its
// tabs as blanks, and the attachments' names from the last to the first.
TEST_F(EmailPrintTest, RtfFileHoldsHeaderBodyAndAttachments) {
  PrintEmailChoice choice;
  choice.destination = 1;
  choice.rtfPath = scratch_.path().toStdString() + "/message.rtf";
  ASSERT_EQ(PrintEmailCopies(HWND(), message_, choice), 1);
  const std::string text = RtfText(choice.rtfPath);
  const size_t from = text.find("From : Tom Lane");
  const size_t sent = text.find("Sent : ");
  const size_t to = text.find("To : Ann");
  const size_t subject = text.find("Subject : Prices for 2027");
  const size_t body = text.find("the new prices are attached.");
  const size_t heading = text.find("Attachment(s):");
  const size_t names = text.find("<<second.pdf>><<first.csv>>");
  for (size_t at : {from, sent, to, subject, body, heading, names}) ASSERT_NE(at, std::string::npos) << text;
  EXPECT_LT(from, sent);
  EXPECT_LT(sent, to);
  EXPECT_LT(to, subject);
  EXPECT_LT(subject, body);
  EXPECT_LT(body, heading);
  EXPECT_LT(heading, names);
  EXPECT_EQ(text.find("Cc : "), std::string::npos);
  EXPECT_EQ(message_.GetBody().find('\t'), std::string::npos);
}

// Each copy on the printer is a job of its own; a file or the preview is one.
TEST_F(EmailPrintTest, CopiesAreJobsOnlyOnThePrinter) {
  int previews = 0;
  SetPrintPreviewOpener([&previews](HWND) {
    ++previews;
    return true;
  });
  const struct {
    int destination, copies, jobs;
  } cases[] = {{0, 3, 3}, {0, 1, 1}, {1, 3, 1}, {2, 3, 1}};
  for (const auto& c : cases) {
    PrintEmailChoice choice;
    choice.destination = c.destination;
    choice.copies = c.copies;
    choice.rtfPath = scratch_.path().toStdString() + "/copy.rtf";
    EXPECT_EQ(PrintEmailCopies(HWND(), message_, choice), c.jobs) << c.destination << " " << c.copies;
  }
  EXPECT_EQ(previews, 1);
  EXPECT_FALSE(PdfText().empty());
  // The preview lays its pages out while it is open, after the job began: it
  // keeps a message of its own to print, whatever becomes of this one.
  const EmailMessage* previewed = ShownEmailMessage();
  ASSERT_NE(previewed, nullptr);
  EXPECT_NE(previewed, &message_);
  EXPECT_EQ(previewed->GetSubject(), "Prices for 2027");
}

// A file or the preview sets one copy that cannot be edited; the printer takes
// the copies typed.
TEST_F(EmailPrintTest, ScreenForcesOneCopyForFileAndPreview) {
  const UnattendedMode previous = SetUnattendedMode(UnattendedMode::kOff);
  bool fileEditable = true, previewEditable = true, printerEditable = false;
  std::string fileCopies;
  OnScreen([&](HWND screen) {
    SetDlgItemInt(screen, 1000, 5);
    CheckDlgButton(screen, 1255, 0);
    CheckDlgButton(screen, 1256, 1);
    SendCommand(screen, 1256, BN_CLICKED, GetDlgItem(screen, 1256));
    fileEditable = IsWindowEnabled(GetDlgItem(screen, 1000));
    fileCopies = GetDlgItemText(screen, 1000);
    CheckDlgButton(screen, 1256, 0);
    CheckDlgButton(screen, 1257, 1);
    SendCommand(screen, 1257, BN_CLICKED, GetDlgItem(screen, 1257));
    previewEditable = IsWindowEnabled(GetDlgItem(screen, 1000));
    CheckDlgButton(screen, 1257, 0);
    CheckDlgButton(screen, 1255, 1);
    SendCommand(screen, 1255, BN_CLICKED, GetDlgItem(screen, 1255));
    printerEditable = IsWindowEnabled(GetDlgItem(screen, 1000));
    SetDlgItemInt(screen, 1000, 3);
    CheckDlgButton(screen, 1015, 1);
    SendCommand(screen, IDOK, BN_CLICKED, GetDlgItem(screen, IDOK));
  });
  PrintEmailChoice choice;
  ASSERT_TRUE(RunPrintEmailDialog(HWND(), &choice));
  SetUnattendedMode(previous);
  EXPECT_FALSE(fileEditable);
  EXPECT_EQ(fileCopies, "1");
  EXPECT_FALSE(previewEditable);
  EXPECT_TRUE(printerEditable);
  EXPECT_EQ(choice.destination, 0);
  EXPECT_EQ(choice.copies, 3);
  EXPECT_TRUE(choice.draft);
  EXPECT_FALSE(choice.noHeading);
}

}  // namespace
