/*
 * Saves a filled message as a document of its linked entry, then reads the record and the message
 * back to check that the content survived. Fill builds the message, RunSaveDocumentDialog stores
 * it, Documents walks the record file, and LoadSavedEmailDocument rebuilds a message from the
 * document number found there. That number is looked up by title, so the tests that save use
 * subjects of their own. The refusal test depends on shared state, boxes_ and rights, which it
 * sets before the calls it checks.
 */
#include "mail/message_documents.h"

#include <QProcess>

#include <gtest/gtest.h>

#include "mail/email_message.h"
#include "printing/tests/report_fixture.h"
#include "tasks/document_records.h"
#include "mail/tests/mail_test_support.h"

namespace {

using reports_test::ReportsTest;

class MessageDocumentsTest : public ReportsTest {
 protected:
  // A message of Tom's to Ann with one attachment, linked to the company ACME.
  void Fill(EmailMessage& message, const std::string& subject) {
    MailItem& item = message.GetMailItem();
    FillTomToAnn(item, subject, "Dear Ann,\r\nthe prices.\r\n");
    const std::string path = message.CreateAttachmentFile("prices.csv");
    // A failed ASSERT here returns from Fill alone; the calling test goes on with a message that
    // has no attachment and no linked entry.
    ASSERT_FALSE(path.empty());
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is attached. Binary mode keeps the CR LF pairs as written, which the later byte comparison
    // needs.
    std::ofstream(path, std::ios::binary) << "a;b\r\n1;2\r\n";
    AddMailAttachment(item, {path, path, "prices.csv"});
    message.SetFullMessage();
    message.linkedEntry() = MakeEntryKey("ACME", 0);
  }
  // The document records of file 5 for an entry, by title.
  std::vector<DocumentRecord> Documents() {
    // Reads from the first record until a call returns a status other than 0, so an error ends the
    // list just as the end of the file does. No entry is compared here, so the result is not
    // limited to one company.
    std::vector<DocumentRecord> found;
    auto record = std::make_unique<DocumentRecord>();
    char key[256] = {};
    uint32_t length = kDocumentRecordSize;
    int status = GetRecord(rm::kGetFirst, kDocumentFile, record.get(), &length, key, 0, kNoLock, Main());
    while (status == 0) {
      found.push_back(*record);
      // The length is passed by address, so it is set again to offer the full record size,
      // whatever the last call left in it.
      length = kDocumentRecordSize;
      status = GetRecord(rm::kGetNext, kDocumentFile, record.get(), &length, key, 0, kNoLock, Main());
    }
    return found;
  }
};

// The limit is 30 characters: 31 x's lose one, 30 y's stay whole, and an empty subject gives a
// fixed name.
TEST_F(MessageDocumentsTest, ProposedNames) {
  EmailMessage message;
  const struct {
    std::string subject, name;
  } cases[] = {{"Offer", "Offer"},
               {std::string(31, 'x'), std::string(30, 'x')},
               {std::string(30, 'y'), std::string(30, 'y')},
               {"", "New Document"}};
  for (const auto& c : cases) {
    message.GetMailItem().subject = c.subject;
    EXPECT_EQ(ProposedDocumentName(message), c.name) << c.subject;
  }
}

// A message saved for an entry comes back whole from its document, which is an
// e-mail document of the entry dated with the message.
TEST_F(MessageDocumentsTest, SavedMessageReadsBack) {
  EmailMessage message;
  Fill(message, "Prices for 2027");
  ASSERT_TRUE(RunSaveDocumentDialog(HWND(), message, 0));
  const std::vector<DocumentRecord> documents = Documents();
  // Points into documents, which must therefore stay unchanged while saved is in use.
  const DocumentRecord* saved = nullptr;
  for (const DocumentRecord& d : documents)
    if (std::string(d.title) == "Prices for 2027") saved = &d;
  ASSERT_NE(saved, nullptr);
  // The unary plus passes a promoted copy, so the macro binds no reference to the record's own
  // field.
  EXPECT_EQ(+saved->documentType, kMailDocument);
  EXPECT_STREQ(saved->entry.IDentification, "ACME");
  DocumentRecord copy = *saved;
  EXPECT_STREQ(DocumentKindText(copy), kEmailDocumentKindText);
  CalendarDate date{};
  // The date is stored as raw bytes in the layout of CalendarDate, so it is copied out rather than
  // converted.
  std::memcpy(&date, &saved->documentDateValue, sizeof date);
  EXPECT_EQ(date.year, 2026);
  EXPECT_EQ(date.month, 12);
  EXPECT_EQ(date.day, 9);

  EmailMessage read;
  ASSERT_TRUE(LoadSavedEmailDocument(saved->documentNumber, &read));
  EXPECT_EQ(read.GetSubject(), "Prices for 2027");
  EXPECT_EQ(read.GetBody(), message.GetBody());
  EXPECT_EQ(read.GetOriginatorAddress(), "tom@example.com");
  EXPECT_EQ(read.FormatRecipientNames(kRecipientTo), "Ann");
  ASSERT_EQ(read.GetAttachmentCount(), 1);
  EXPECT_EQ(read.GetAttachmentName(0), "prices.csv");
  EXPECT_EQ(ReadFile(read.GetAttachmentPath(0)), "a;b\r\n1;2\r\n");
  EXPECT_STREQ(read.linkedEntry().IDentification, "ACME");
}

TEST_F(MessageDocumentsTest, NothingIsSavedForAMissingEntryOrWithoutRights) {
  const size_t before = Documents().size();
  EmailMessage message;
  Fill(message, "Lost");
  message.linkedEntry() = MakeEntryKey("NOBODY", 0);
  // Emptied first, so that the single box counted below can only come from this refused save.
  boxes_.clear();
  EXPECT_FALSE(RunSaveDocumentDialog(HWND(), message, 0));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(Documents().size(), before);
  // An unlinked message has no entry to go to.
  message.linkedEntry() = EntryKey{};
  EXPECT_FALSE(RunSaveDocumentDialog(HWND(), message, 0));
  EXPECT_EQ(Documents().size(), before);

  // A document that is no saved message, or one the user may not open, is not read.
  EmailMessage other;
  Fill(other, "Kept");
  ASSERT_TRUE(RunSaveDocumentDialog(HWND(), other, 0));
  // Zero stands for not found, and the ASSERT below stops the test before such a number is used.
  int32_t number = 0;
  for (const DocumentRecord& d : Documents()) {
    if (std::string(d.title) == "Kept") number = d.documentNumber;
  }
  ASSERT_NE(number, 0);
  EmailMessage read;
  // The document was saved a moment ago, so the missing right is what makes this load fail.
  rights[5] = 0;
  EXPECT_FALSE(LoadSavedEmailDocument(number, &read));
  // Rights come back before the next check, so that a refusal there is due to the kind of
  // document.
  rights[5] = 0xFFFF;
  for (const DocumentRecord& d : Documents()) {
    if (std::string(d.title) == "Price list") {
      EXPECT_FALSE(LoadSavedEmailDocument(d.documentNumber, &read));
    }
  }
}

}  // namespace
