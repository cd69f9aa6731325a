#pragma once
// One mail message as the mail layer hands it over: its header, body, recipients
// and attachments. Nothing outside the program reads these records, so their
// texts and arrays are owned members rather than pointers into the mail layer's
// heap; the fields keep their order and meaning. Texts are Windows-1252 bytes; an
// empty text stands for a missing one.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QDateTime;

inline constexpr int32_t kRecipientTo = 0;
inline constexpr int32_t kRecipientCc = 1;
inline constexpr int32_t kRecipientBcc = 2;

struct MailRecipient {
  std::string name;
  std::string address;  // may begin with "SMTP:"; empty when the recipient has none
  int32_t spare1 = 0;
  int32_t spare2 = 0;
  int32_t type = kRecipientTo;
};

struct MailAttachment {
  MailAttachment() = default;
  MailAttachment(std::string file, std::string sameFile, std::string shownName, std::string type = {})
      : path(std::move(file)), path2(std::move(sameFile)), fileName(std::move(shownName)), contentType(std::move(type)) {}
  std::string path;      // the file that holds the contents
  std::string path2;     // always the same path
  std::string fileName;  // the name shown to the user
  // The type it came as ("image/png"); empty when it is known only by its name.
  std::string contentType;
};

// Bits of MailItem::flags.
inline constexpr int32_t kMailUnread = 0x01;
inline constexpr int32_t kMailHasAttachments = 0x08;

struct MailItem {
  std::string subject;
  std::string body;
  int32_t unused = 0;
  // 1 and 0 while a message to Address Book entries is prepared, else 0 and 0.
  int32_t entryMailing = 0;
  int32_t entryMailingSpare = 0;
  int32_t flags = 0;
  int32_t day = 0;
  int32_t month = 0;
  int32_t year = 0;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  std::string originatorName;
  std::string originatorAddress;
  int32_t spare[3] = {0, 0, 0};
  std::vector<MailRecipient> recipients;
  std::vector<MailAttachment> attachments;
  // Threading, as Message-IDs in angle brackets separated by blanks. A received
  // message: its own Message-ID and the thread it answered (its References, else
  // its In-Reply-To). A reply: the message it answers and that thread.
  std::string internetId;
  std::string references;
  std::string inReplyTo;
};

// The mail layer's item operations: recipients and attachments are appended as
// copies; FreeMailItem empties every text and array of the record.
void AddMailRecipient(MailItem& item, const MailRecipient& recipient);
void AddMailAttachment(MailItem& item, const MailAttachment& attachment);
void FreeMailItem(MailItem& item);
// Sets the item's date and time of day from `at` in the local time zone.
void SetMailItemTime(MailItem& item, const QDateTime& at);
