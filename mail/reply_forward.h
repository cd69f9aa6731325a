#pragma once
// New messages, replies and forwards: the message the compose screen (or the
// desktop's mail program) gets. A reply's subject is "RE: " and a forward's
// "FW: " before the source subject, from which one leading "RE: " or "FW: " (any
// case) is taken off; subjects keep at most 79 characters and bodies 10,239. The
// body of both is the quotation head and the source body; the signature goes at
// the end of a new message, and at the head of a reply or forward unless the
// preferences suppress it there.

#include <string>

#include "mail/mail_item.h"

class EmailMessage;

inline constexpr size_t kNewSubjectLimit = 79;
inline constexpr size_t kNewBodyLimit = 10239;

// "date time" of the message as the message screen, the printout and the
// quotation head show it.
std::string MessageSentText(const EmailMessage& message);
std::string ReplySubject(const std::string& subject, bool forward);
// The quotation head: the signature (unless suppressed), the rule, and the
// From, Sent, To, Cc (always, also when empty) and Subject lines.
std::string QuoteHeader(const EmailMessage& message);
// A new message, to an address when one is given.
MailItem NewMessageItem(const std::string& address);
// A reply to the sender, or with all set to every recipient as well (never a Bcc
// one, never the user's own address, the sender once and last). No recipient
// when the source has no sender address. ownAddress may be empty. It answers
// the source's Message-ID and carries the thread on (In-Reply-To, References).
MailItem ReplyItem(const EmailMessage& source, bool all, const std::string& ownAddress);
// A forward: no recipients, the source's attachments carried.
MailItem ForwardItem(const EmailMessage& source);
// Every TAB of the body as four blanks.
void ExpandBodyTabs(MailItem& item);
