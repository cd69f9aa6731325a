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

// The arguments xdg-email gets for the item: the texts in UTF-8, each recipient
// as a mailto: address (an address that could pass for an option is left out).
std::vector<std::string> DesktopComposeArguments(const MailItem& item);
// Starts xdg-email for the item; false when it could not be started.
bool ComposeWithDesktop(const MailItem& item);
// Writes the message's source as an .eml file of the message and opens it with
// the desktop's program; false when nothing could be opened.
bool ReadWithDesktop(EmailMessage& message, const std::string& source);
