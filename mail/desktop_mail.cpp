#include "mail/desktop_mail.h"

#include <fstream>

#include "core/programs.h"
#include "data/user_file_record.h"
#include "mail/email_message.h"
#include "mail/email_preferences.h"
#include "mail/mail_text.h"
#include "preferences/page_settings.h"

namespace {

bool Chosen(int offset) {
  return ReadSetting(UserRecordBuffer.bytes, static_cast<uint16_t>(offset), 2) != 0 &&
         ReadSetting(UserRecordBuffer.bytes, kMaildirOverrideOffset, 2) == 0;
}

}  // namespace

bool DesktopMailReading() { return Chosen(kDesktopReadOffset); }

bool DesktopMailComposing() { return Chosen(kDesktopComposeOffset); }

std::vector<std::string> DesktopComposeArguments(const MailItem& item) {
  // RunProgram hands its arguments over as the program's texts; xdg-email is told
  // they are UTF-8.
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
      to.push_back("mailto:" + address);
    }
  }
  if (!item.subject.empty()) arguments.insert(arguments.end(), {"--subject", item.subject});
  if (!item.body.empty()) arguments.insert(arguments.end(), {"--body", item.body});
  for (const MailAttachment& attachment : item.attachments)
    if (!attachment.path.empty()) arguments.insert(arguments.end(), {"--attach", attachment.path});
  arguments.insert(arguments.end(), to.begin(), to.end());
  return arguments;
}

bool ComposeWithDesktop(const MailItem& item) {
  return RunProgram("xdg-email", DesktopComposeArguments(item), 0) >= kProgramAlreadyRunning;
}

bool ReadWithDesktop(EmailMessage& message, const std::string& source) {
  if (source.empty()) return false;
  const std::string base = AttachmentBaseName(message.GetSubject());
  const std::string path = message.CreateAttachmentFile((base.empty() ? std::string("message") : base) + ".eml");
  if (path.empty()) return false;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << source;
    if (!out) return false;
  }
  return OpenWithShell(path.c_str());
}
