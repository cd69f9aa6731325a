#pragma once
// The desktop's own mail program, when the E-mail preferences choose it for
// reading (1284) or writing (1285): a message to read is written as an .eml file
// into the message's private folder and opened with the desktop's program for
// message/rfc822; a message to write is handed to xdg-email with its recipients,
// subject, body and attachments. With the override of the mail system (1282)
// ticked neither is used.

#include <string>
#include <vector>

#include "mail/mail_item.h"

class EmailMessage;

bool DesktopMailReading();
bool DesktopMailComposing();

// The arguments xdg-email gets for the item: the texts in UTF-8, Cc and Bcc as
// options, and the To recipients in one "mailto:" request (MailtoRequest); an
// address that could pass for an option is left out.
std::vector<std::string> DesktopComposeArguments(const MailItem& item);
// "mailto:" and the addresses, each percent-encoded (RFC 6068), comma-separated.
std::string MailtoRequest(const std::vector<std::string>& addresses);
// Why an address cannot go into a mail request although it is one: it holds a
// percent-encoded character ("%40") or a request's field ("?attach=", "&bcc="),
// which a received e-mail value may carry to have the mail program attach a file
// or add a recipient; empty when it holds neither. "?", "&" and "%" are plain
// characters of an address elsewhere.
std::string MailtoRequestFault(const std::string& address);
// The first recipient the desktop's mail program may not be given, as
// BadAddressMessage says it (naming whose address it is); empty when none.
std::string FirstBadDesktopRecipient(const MailItem& item);
// Starts xdg-email for the item; false when it could not be started.
bool ComposeWithDesktop(const MailItem& item);
// Writes the message's source as an .eml file of the message and opens it with
// the desktop's program; false when nothing could be opened.
bool ReadWithDesktop(EmailMessage& message, const std::string& source);
