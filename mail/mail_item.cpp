#include "mail/mail_item.h"

void AddMailRecipient(MailItem& item, const MailRecipient& recipient) {
  item.recipients.push_back(recipient);
}

void AddMailAttachment(MailItem& item, const MailAttachment& attachment) {
  item.attachments.push_back(attachment);
}

void FreeMailItem(MailItem& item) {
  item = MailItem{};
}
