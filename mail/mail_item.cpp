/*
 * Changes a MailItem in place; clearing assigns a fresh record, so flags and dates return to their
 * defaults too.
 */
#include "mail/mail_item.h"

#include <QDateTime>

void AddMailRecipient(MailItem& item, const MailRecipient& recipient) {
  item.recipients.push_back(recipient);
}

void AddMailAttachment(MailItem& item, const MailAttachment& attachment) {
  item.attachments.push_back(attachment);
}

void FreeMailItem(MailItem& item) {
  item = MailItem{};
}

void SetMailItemTime(MailItem& item, const QDateTime& at) {
  // Date and time come from one converted value: 23:30 UTC at UTC+2 gives 01:30 on the next day.
  const QDateTime local = at.toLocalTime();
  item.year = local.date().year();
  item.month = local.date().month();
  item.day = local.date().day();
  item.hour = local.time().hour();
  item.minute = local.time().minute();
  item.second = local.time().second();
}
