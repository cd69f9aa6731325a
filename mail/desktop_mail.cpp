/*
 * Passes mail to the desktop's own programs. For writing, a MailItem is turned into an argument
 * list and xdg-email is started with it; for reading, a message's source is saved as an .eml file
 * and opened through the shell. Building the arguments reports no bad address, so a caller that
 * wants the user told of one must ask FirstBadDesktopRecipient before ComposeWithDesktop. The
 * choice between the desktop and the program's own mail is read from the user's record at each
 * call.
 */
#include "mail/desktop_mail.h"

#include <QString>
#include <QUrl>

#include <cctype>
#include <fstream>

#include "core/programs.h"
#include "data/user_file_record.h"
#include "mail/email_message.h"
#include "mail/email_preferences.h"
#include "mail/mail_text.h"
#include "mail/outgoing_mail.h"
#include "preferences/page_settings.h"

namespace {

// The cast matters here and in the next function: where char is signed, bytes above 127 are
// negative, and the <cctype> functions are undefined for those.
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool IsFieldNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-'; }

// The setting at the offset counts only while the override is off. Nothing is cached, so a change
// in the record takes effect at the next call.
bool Chosen(int offset) {
  return ReadSetting(UserRecordBuffer.bytes, static_cast<uint16_t>(offset), 2) != 0 &&
         ReadSetting(UserRecordBuffer.bytes, kMaildirOverrideOffset, 2) == 0;
}

}  // namespace

bool DesktopMailReading() { return Chosen(kDesktopReadOffset); }

bool DesktopMailComposing() { return Chosen(kDesktopComposeOffset); }

// Returns the first fault from the left, worded to follow the recipient's name in a message.
std::string MailtoRequestFault(const std::string& address) {
  for (size_t i = 0; i < address.size(); ++i) {
    const char c = address[i];
    // Two hex digits must follow: "x%40y" is refused with "%40" quoted, while "50%" passes.
    if (c == '%' && i + 2 < address.size() && IsHexDigit(address[i + 1]) && IsHexDigit(address[i + 2]))
      return "it holds " + address.substr(i, 3) + ", a character in a web address's code rather than in its own";
    if (c != '?' && c != '&') continue;
    // A field is a "?" or "&", at least one name character and then "=". In "a?b=c" i is 1 and end
    // stops at 3, so "?b=" is quoted; "a?b" and "a?=c" pass.
    size_t end = i + 1;
    while (end < address.size() && IsFieldNameCharacter(address[end])) ++end;
    if (end > i + 1 && end < address.size() && address[end] == '=')
      return "it holds " + address.substr(i, end + 1 - i) + ", a field of a mail request rather than part of an address";
  }
  return {};
}

// The general address check runs on the whole item first; only when it finds nothing are the
// recipients tested, in list order, for what a mail request would misread.
std::string FirstBadDesktopRecipient(const MailItem& item) {
  if (std::string bad = FirstBadRecipientAddress(item); !bad.empty()) return bad;
  for (const MailRecipient& recipient : item.recipients) {
    const std::string address = WithoutSmtpPrefix(recipient.address);
    if (std::string fault = MailtoRequestFault(address); !fault.empty())
      return BadAddressMessage(recipient.name.empty() ? address : recipient.name, fault);
  }
  return {};
}

std::string MailtoRequest(const std::vector<std::string>& addresses) {
  // RFC 6068: an address's characters outside the unreserved ones and a few
  // delimiters are percent-encoded, so that none of them ("?", "&", "%", ",")
  // reads as the request's own syntax; the addresses are separated by commas.
  std::string request = "mailto:";
  for (size_t i = 0; i < addresses.size(); ++i) {
    if (i) request += ',';
    // The second argument lists characters left as they are besides the unreserved ones: "a+b"
    // stays as it is, "a?b" becomes "a%3Fb".
    request += QUrl::toPercentEncoding(QString::fromStdString(addresses[i]), "@!$'*+[]:").toStdString();
  }
  return request;
}

std::vector<std::string> DesktopComposeArguments(const MailItem& item) {
  // RunProgram hands its arguments over as the program's texts; xdg-email is told
  // they are UTF-8. xdg-email encodes the values of its options itself, but takes
  // a "mailto:" request as it is given, and only the last of several.
  std::vector<std::string> arguments = {"--utf8"};
  std::vector<std::string> to;
  for (const MailRecipient& recipient : item.recipients) {
    const std::string address = WithoutSmtpPrefix(recipient.address);
    if (address.empty() || address[0] == '-') continue;
    if (recipient.type == kRecipientCc) {
      arguments.insert(arguments.end(), {"--cc", address});
    } else if (recipient.type == kRecipientBcc) {
      arguments.insert(arguments.end(), {"--bcc", address});
    } else {
      // A recipient of any type other than Cc and Bcc is treated as a To recipient.
      to.push_back(address);
    }
  }
  if (!item.subject.empty()) arguments.insert(arguments.end(), {"--subject", item.subject});
  if (!item.body.empty()) arguments.insert(arguments.end(), {"--body", item.body});
  for (const MailAttachment& attachment : item.attachments)
    if (!attachment.path.empty()) arguments.insert(arguments.end(), {"--attach", attachment.path});
  if (!to.empty()) arguments.push_back(MailtoRequest(to));
  return arguments;
}

// True means that xdg-email was started, not that a message was written or sent.
bool ComposeWithDesktop(const MailItem& item) {
  return RunProgram("xdg-email", DesktopComposeArguments(item), 0) >= kProgramAlreadyRunning;
}

bool ReadWithDesktop(EmailMessage& message, const std::string& source) {
  if (source.empty()) return false;
  const std::string base = AttachmentBaseName(message.GetSubject());
  // The subject gives the file its name; when nothing is left of it, the file is "message.eml".
  const std::string path = message.CreateAttachmentFile((base.empty() ? std::string("message") : base) + ".eml");
  if (path.empty()) return false;
  {
    // The inner block closes the file before the shell opens it, so the other program finds the
    // text written out. Binary mode keeps the line ends of the source.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << source;
    if (!out) return false;
  }
  return OpenWithShell(path.c_str());
}
