#pragma once
// A local Maildir: one file per message in new/ (not yet seen by a mail program)
// and cur/, delivered through tmp/. A message's identifier is its place below the
// Maildir, "new/<file>" or "cur/<file>".

#include <string>
#include <vector>

class EmailMessage;
struct MailItem;

// Every message, in the order of their file names (the order of delivery).
std::vector<std::string> ListMaildirMessages(const std::string& maildir);
// Whether an identifier names a message file below the Maildir and nothing else.
bool IsMaildirMessageId(const std::string& id);
// The header into the item: subject, sender, date and time (local), the unread bit
// (a message in new/, or in cur/ without the seen flag).
bool ReadMaildirHeader(const std::string& maildir, const std::string& id, MailItem& item);
// The whole message: the header as above, the recipients, the first plain text part
// as the body and every other part as an attachment file of the message.
bool ReadMaildirMessage(const std::string& maildir, const std::string& id, EmailMessage& message);
bool RemoveMaildirMessage(const std::string& maildir, const std::string& id);
// Delivers a message into cur/ through tmp/; seen marks it read.
bool StoreInMaildir(const std::string& maildir, const std::string& bytes, bool seen);

// The parts of an Internet message into a message object (shared with the IMAP
// store): header fields, and with `whole` the recipients, body and attachments.
bool ReadInternetMessage(const std::string& bytes, bool whole, EmailMessage& message);
// A message's header (or the whole message) into the item: subject, sender, To
// and Cc, the identifiers, and the date and time where it has a Date; false when
// it cannot be read as a message.
bool ReadInternetHeader(const std::string& header, MailItem& item);
