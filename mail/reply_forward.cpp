/*
 * Builds the mail items for new messages, replies and forwards from the user's settings and, for
 * the last two, a source EmailMessage. ReplyItem and ForwardItem share ReplySubject and
 * QuoteHeader and differ in what else they take over: recipients and thread ids, or attachments.
 * The signature and its switches are read from the shared UserRecordBuffer at each call, so it
 * must already hold the user's record. Bodies are cut after they are put together, so an overlong
 * one loses its end and keeps the quotation head.
 */
#include "mail/reply_forward.h"

#include <algorithm>
#include <cstring>

#include "core/collation.h"
#include "core/date_time.h"
#include "core/text_store.h"
#include "data/user_file_record.h"
#include "mail/email_message.h"
#include "mail/email_preferences.h"
#include "mail/mail_text.h"
#include "preferences/page_settings.h"

namespace {

constexpr int kReplyText = 34511;
constexpr int kForwardText = 34512;
constexpr int kRuleText = 34513;
constexpr int kFromText = 34514;
constexpr int kSentText = 34515;
constexpr int kToText = 34516;
constexpr int kSubjectText = 34517;
constexpr int kCcText = 34677;
constexpr const char* kBlankLine = "\r\n\r\n";
constexpr const char* kLineEnd = "\r\n";

bool Setting(int offset) { return ReadSetting(UserRecordBuffer.bytes, static_cast<uint16_t>(offset), 2) != 0; }

std::string SignatureText() {
  const auto* text = reinterpret_cast<const char*>(UserRecordBuffer.bytes + kSignatureOffset);
  // The field has a fixed width and may be full without a closing zero byte, so the length is
  // bounded by the width.
  return std::string(text, strnlen(text, kSignatureWidth));
}

// Changes only A to Z, independent of the locale; 'A' (65) becomes 'a' (97), and letters above
// ASCII stay as they are.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

std::string Cut(std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

// Our mail layer sends to an address, not to a name it would look up: a recipient
// made here carries the address as its name and as its address.
void AddAddress(MailItem& item, const std::string& address, int32_t spare1, int32_t spare2, int32_t type) {
  AddMailRecipient(item, MailRecipient{address, address, spare1, spare2, type});
}

}  // namespace

std::string MessageSentText(const EmailMessage& message) {
  char date[kDateTextSize] = {};
  char time[kDateTextSize] = {};
  const CalendarDate day = message.GetDate();
  FormatDateText(date, day.year, day.month, day.day, kDateLongForm);
  int hour = 0, minute = 0, second = 0;
  message.GetTime(&hour, &minute, &second);
  FormatTimeText(time, hour, minute, second, 0);
  return std::string(date) + " " + time;
}

std::string ReplySubject(const std::string& subject, bool forward) {
  std::string rest = subject;
  // Only the first lead that matches is removed. A reply to "FW: RE: Plan" loses "FW: " and
  // becomes "RE: RE: Plan"; the inner lead stays.
  for (int lead : {kReplyText, kForwardText}) {
    const std::string prefix = Text(lead);
    // The length is tested first, so a subject shorter than the lead is not compared at all.
    if (rest.size() >= prefix.size() &&
        CollateCompareN(rest.c_str(), prefix.c_str(), static_cast<int>(prefix.size())) == 0) {
      rest.erase(0, prefix.size());
      break;
    }
  }
  // The limit covers the new lead as well: after "RE: " 75 characters of the old subject fit.
  return Cut(Text(forward ? kForwardText : kReplyText) + rest, kNewSubjectLimit);
}

std::string QuoteHeader(const EmailMessage& message) {
  std::string head;
  // The suppress switch matters only for this head; NewMessageItem looks at the add switch alone.
  if (Setting(kAddSignatureOffset) && !Setting(kSuppressSignatureOffset)) head = kBlankLine + SignatureText();
  head += Text(kRuleText);
  head += Text(kFromText) + message.GetOriginatorName() + kLineEnd;
  head += Text(kSentText) + MessageSentText(message) + kLineEnd;
  head += Text(kToText) + message.FormatRecipientNames(kRecipientTo) + kLineEnd;
  head += Text(kCcText) + message.FormatRecipientNames(kRecipientCc) + kLineEnd;
  // Ends in a blank line, because the callers append the source body directly to the head.
  head += Text(kSubjectText) + message.GetSubject() + kBlankLine;
  return head;
}

MailItem NewMessageItem(const std::string& address) {
  MailItem item;
  if (Setting(kAddSignatureOffset)) item.body = Cut(kBlankLine + SignatureText(), kNewBodyLimit);
  if (!address.empty()) AddAddress(item, address, 0, 0, kRecipientTo);
  return item;
}

MailItem ReplyItem(const EmailMessage& source, bool all, const std::string& ownAddress) {
  MailItem item;
  item.subject = ReplySubject(source.GetSubject(), false);
  item.body = Cut(QuoteHeader(source) + source.GetBody(), kNewBodyLimit);
  // The recipient's program threads the reply under the message it answers.
  const MailItem& answered = source.GetMailItem();
  // Taken over unfiltered; BuildOutgoingMessage passes it through MessageIdList before it becomes
  // a header.
  item.inReplyTo = answered.internetId;
  // The answered message's id goes after the ids it referred to, oldest first as mail threads
  // expect: "<a@x> <b@x>" and "<c@x>" are joined as "<a@x> <b@x> <c@x>".
  item.references = MessageIdList(answered.references + " " + answered.internetId);
  const std::string sender = WithoutSmtpPrefix(source.GetOriginatorAddress());
  if (sender.empty()) return item;
  if (all) {
    // Both sides of the comparisons below are lowercased, since find and == tell upper from lower
    // case.
    const std::string own = Lower(WithoutSmtpPrefix(ownAddress));
    const std::string senderLower = Lower(sender);
    for (const MailRecipient& recipient : source.GetMailItem().recipients) {
      if (recipient.type == kRecipientBcc) continue;
      const std::string address = WithoutSmtpPrefix(recipient.address);
      if (address.empty()) continue;
      // The sender comes last, once, whatever list he was on.
      if (Lower(address) == senderLower) continue;
      // The test for an empty own address is needed: find of an empty string succeeds at position
      // 0 and would drop every recipient.
      if (!own.empty() && Lower(address).find(own) != std::string::npos) continue;
      // The recipient stays on the list, To or Cc, that the source had it on.
      AddAddress(item, address, recipient.spare1, recipient.spare2, recipient.type);
    }
  }
  AddAddress(item, Lower(sender), 0, 0, kRecipientTo);
  return item;
}

// Sets neither inReplyTo nor references, so a forward does not join the source's thread.
MailItem ForwardItem(const EmailMessage& source) {
  MailItem item;
  item.subject = ReplySubject(source.GetSubject(), true);
  item.body = Cut(QuoteHeader(source) + source.GetBody(), kNewBodyLimit);
  for (const MailAttachment& attachment : source.GetMailItem().attachments) AddMailAttachment(item, attachment);
  return item;
}

// A tab becomes four blanks wherever it stands, without regard to tab stops: "a", tab, "b" gives
// "a", four blanks, "b".
void ExpandBodyTabs(MailItem& item) {
  std::string expanded;
  expanded.reserve(item.body.size());
  for (char c : item.body) {
    if (c == '\t') expanded += "    ";
    else expanded += c;
  }
  item.body = std::move(expanded);
}
