#pragma once
// Composed mail on its way out: the message built as Internet mail (MIME, with
// headers in RFC 2047 words and attachment names in RFC 2231 form, texts turned
// from Windows-1252 into UTF-8) and handed to the account's SMTP server.

#include <string>
#include <vector>

#include "mail/mail_accounts.h"
#include "mail/mail_item.h"

// The text of the message: From the account, To and Cc from the recipients, no
// Bcc header, the body as text and every attachment as a base64 part. Empty with
// *error set when an attachment cannot be read.
std::string BuildOutgoingMessage(const MailAccount& account, const MailItem& item, std::string* error);

// Whether the recipient's address is a fax number ("FAX:" and the number).
bool IsFaxAddress(const std::string& address);
// Why the address cannot go into the SMTP envelope or a header, as a phrase that
// ends "cannot be used: ..."; empty when it can. An address is a mailbox and a
// domain of printable ASCII that no line break, space or character of the
// commands' and headers' own syntax can end early: a line break in an entry's
// e-mail field would otherwise start a command of its own in the user's session.
std::string AddressFault(const std::string& address);
// The refusal of a recipient's address (text 34719), naming whose it is.
std::string BadAddressMessage(const std::string& whose, const std::string& fault);
// The first recipient of the item whose e-mail address cannot be used, as
// BadAddressMessage says it; empty when none. Fax numbers and recipients without
// an address are left to EnvelopeRecipients.
std::string FirstBadRecipientAddress(const MailItem& item);

// Where the message goes: every recipient's address without "SMTP:", Bcc included;
// a "FAX:" number goes to its digits at the account's fax gateway. Empty with
// *error set when a fax has no gateway, a recipient has no address or one that
// AddressFault refuses: then nothing may be sent to anyone.
std::vector<std::string> EnvelopeRecipients(const MailAccount& account, const MailItem& item,
                                            std::string* error);

// Whether a host name is this computer (the only place a login may go without TLS).
bool IsLoopbackHost(const std::string& host);

// Sends the built message; false with *error (the server's or the connection's
// answer) when it was not taken.
bool SendBySmtp(const MailAccount& account, const std::string& password, const std::string& message,
                const std::vector<std::string>& recipients, std::string* error);
