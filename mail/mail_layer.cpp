/*
 * Holds one current account and does the mail work for it. StartMailSystemEx picks the account and
 * secures its password before anything else can be done, and StopMailSystem drops the account and
 * the passwords. Listing, reading and deleting serve Maildir accounts only and walk a list of ids
 * taken when a walk begins. Messages written in the compose dialog and the copies of a mass
 * mailing both end in SendNow, which sends by SMTP and then files a copy; the desktop mode hands
 * the item to another program instead. A mass mailing runs from InitSendMassMail through one
 * SendMassMailMsg per recipient to DeInitSendMassMail, tied together by a handle.
 */
#include "mail/mail_layer.h"

#include <algorithm>

#include "core/error_report.h"
#include "core/text_store.h"
#include "mail/desktop_mail.h"
#include "mail/email_message.h"
#include "mail/email_preferences.h"
#include "mail/imap_session.h"
#include "mail/mail_passwords.h"
#include "mail/maildir.h"
#include "mail/outgoing_mail.h"

namespace {

constexpr int kSendFailedText = 34700;
constexpr int kNoAccountText = 34701;
constexpr int kAccountMissingText = 34702;
constexpr int kNoRecipientText = 34704;

}  // namespace

MailLayer& MailLayer::Instance() {
  static MailLayer layer;
  return layer;
}

bool MailLayer::NeedsPassword() const {
  if (!account_) return false;
  // One password per account serves both servers, so a login name on either side is enough. A
  // Maildir account with no SMTP user needs none.
  return !account_->smtpUser.empty() || (account_->kind == MailAccountKind::kImap && !account_->imapUser.empty());
}

bool MailLayer::EnsurePassword(HWND parent) {
  // Returns without asking when a password is already known, which lets callers use this before
  // every start.
  if (!NeedsPassword() || LookUpMailPassword(account_->name)) return true;
  std::optional<std::string> password =
      passwordHook_ ? passwordHook_(account_->name) : AskMailPassword(parent, account_->name);
  // An empty answer gives no password: it is asked again next time.
  if (!password || password->empty()) return false;
  // Kept for good only once a server took it.
  HoldMailPassword(account_->name, *password);
  // Overwritten only after HoldMailPassword has been given the text.
  std::fill(password->begin(), password->end(), '\0');
  return true;
}

bool MailLayer::AskPasswordAgain(HWND parent) {
  if (!account_) return false;
  // Must come first: EnsurePassword would find the refused password and report success without
  // asking.
  ForgetMailPassword(account_->name);
  return EnsurePassword(parent);
}

void MailLayer::PasswordWorked() {
  if (account_) ConfirmMailPassword(account_->name);
}

// Returns 0 when the account is ready, 1 when no account could be read and 2 when no password was
// given.
int MailLayer::StartMailSystemEx(HWND parent, const char* accountName) {
  const std::string name = accountName && *accountName ? std::string(accountName) : DefaultMailAccountName();
  if (name.empty()) {
    ShowErrorMessage(kNoAccountText);
    return 1;
  }
  // Read into a local first, so a name that cannot be read leaves the account in use as it was.
  std::optional<MailAccount> account = ReadMailAccount(name);
  if (!account) {
    ShowErrorMessage(kAccountMissingText, name);
    return 1;
  }
  // Set before the password is asked for, because EnsurePassword works on account_. From here the
  // former account is gone, and a declined password leaves none at all.
  account_ = std::move(account);
  // The ids belong to the former account's Maildir.
  maildirIds_.clear();
  if (!EnsurePassword(parent)) {
    account_.reset();
    return 2;
  }
  return 0;
}

void MailLayer::StopMailSystem() {
  account_.reset();
  maildirIds_.clear();
  ForgetMailPasswords();
}

std::string MailLayer::QueryLoginInfo() const {
  return account_ ? MailAccountKindName(account_->kind) : std::string();
}

bool MailLayer::GetMessageIDs(const std::string* previous, std::string* next) {
  if (!account_ || account_->kind != MailAccountKind::kMaildir) return false;
  // A null previous starts a walk and lists the folder afresh; later calls use that list and miss
  // mail that arrives meanwhile. With ids a, b and c, null gives a, "a" gives b, and "c" gives
  // false.
  if (previous == nullptr) maildirIds_ = ListMaildirMessages(account_->maildir);
  auto at = maildirIds_.begin();
  if (previous != nullptr) {
    at = std::find(maildirIds_.begin(), maildirIds_.end(), *previous);
    if (at != maildirIds_.end()) ++at;
  }
  // Reached at the end of the list, and also when the previous id is no longer in it.
  if (at == maildirIds_.end()) return false;
  *next = *at;
  return true;
}

bool MailLayer::GetMessageHeader(const std::string& id, MailItem& item) {
  return account_ && account_->kind == MailAccountKind::kMaildir && ReadMaildirHeader(account_->maildir, id, item);
}

bool MailLayer::GetFullMessage(const std::string& id, EmailMessage& message) {
  return account_ && account_->kind == MailAccountKind::kMaildir &&
         ReadMaildirMessage(account_->maildir, id, message);
}

bool MailLayer::DeleteMessage(const std::string& id) {
  if (!account_ || account_->kind != MailAccountKind::kMaildir) return false;
  if (!RemoveMaildirMessage(account_->maildir, id)) return false;
  // A deleted id can no longer serve as the previous one in GetMessageIDs, so a caller that
  // deletes while walking has to fetch the next id first.
  std::erase(maildirIds_, id);
  return true;
}

bool MailLayer::SendNow(const MailItem& item, std::string* error) {
  if (!account_) {
    *error = GetText(kNoAccountText);
    return false;
  }
  const std::vector<std::string> recipients = EnvelopeRecipients(*account_, item, error);
  if (recipients.empty()) return false;
  const std::string message = BuildOutgoingMessage(*account_, item, error);
  if (message.empty()) return false;
  const std::string password = NeedsPassword() ? LookUpMailPassword(account_->name).value_or(std::string()) : std::string();
  if (!SendBySmtp(*account_, password, message, recipients, error)) return false;
  // Only a send with a login shows that the server took the password; without an SMTP user nothing
  // was tested.
  if (!account_->smtpUser.empty()) PasswordWorked();
  // A copy for the account's Sent folder, where its Maildir has one.
  if (account_->kind == MailAccountKind::kMaildir && !account_->maildir.empty()) {
    StoreInMaildir(account_->maildir + "/.Sent", message, true);
  }
  // An IMAP account keeps its copy in the server's \Sent folder. The message went
  // out: a copy that cannot be filed does not make the send a failure.
  if (account_->kind == MailAccountKind::kImap && !account_->imapHost.empty()) FileSentCopy(message);
  return true;
}

// Opens a session just for this copy. It uses account_ unchecked, so an account must be set, as
// SendNow has made sure.
bool MailLayer::FileSentCopy(const std::string& message) {
  ImapEndpoint endpoint;
  endpoint.host = account_->imapHost;
  endpoint.port = account_->imapPort;
  endpoint.user = account_->imapUser;
  endpoint.password = LookUpMailPassword(account_->name).value_or(std::string());
  endpoint.caFile = account_->caFile;
  ImapSession session;
  const bool connected = session.Connect(endpoint);
  // Stands before the early return below, so the password is overwritten whether or not the
  // connection succeeded.
  std::fill(endpoint.password.begin(), endpoint.password.end(), '\0');
  std::vector<ImapFolderInfo> folders;
  if (!connected || !session.ListFolders(&folders)) return false;
  for (const ImapFolderInfo& folder : folders)
    if (folder.sent) return session.Append(folder.name, message, true);
  return false;
}

int MailLayer::StartForUser(HWND parent) {
  const std::optional<std::string> name = AccountForMailStart(parent);
  if (!name) return 2;
  // No name at all means the start was given up, while an empty name asks for the default account.
  return StartMailSystemEx(parent, name->empty() ? nullptr : name->c_str());
}

// Returns 0 once the message is sent or handed to the desktop's program, else 1, which covers a
// cancelled dialog as well. The dialog works on the caller's item, so edits remain in it
// afterwards.
int MailLayer::SendMailMsgEx(HWND parent, MailItem& item, int mode) {
  if (!account_ && StartForUser(parent) != 0) return 1;
  // The desktop's mail program writes and sends the message itself, to the
  // addresses it is given.
  if (mode == 1) {
    if (const std::string bad = FirstBadDesktopRecipient(item); !bad.empty()) {
      ShowErrorMessage(kSendFailedText, bad);
      return 1;
    }
    return ComposeWithDesktop(item) ? 0 : 1;
  }
  while (true) {
    const bool send = composeHook_ ? composeHook_(item) : RunComposeDialog(parent, item);
    if (!send) return 1;
    bool hasRecipient = false;
    // One recipient with an address is enough; those with only a name do not count.
    for (const MailRecipient& r : item.recipients) hasRecipient = hasRecipient || !r.address.empty();
    if (!hasRecipient) {
      ShowErrorMessage(kNoRecipientText);
      if (composeHook_) return 1;
      continue;
    }
    std::string error;
    if (SendNow(item, &error)) return 0;
    ShowErrorMessage(kSendFailedText, error);
    // The screen opens again with what was written, so nothing is lost; a test's
    // stand-in answers once.
    if (composeHook_) return 1;
  }
}

int MailLayer::SendMailMsg(HWND parent, MailItem& item) { return SendMailMsgEx(parent, item, 0); }

// Returns 0 with a handle for the copies, 1 when no account could be started and 2 when the dialog
// was cancelled; the handle is set only on 0.
int MailLayer::InitSendMassMail(HWND parent, int* handle, bool faxAllowed, std::string* historyText, MailItem& item) {
  // A mailing from the Address Book may come before the E-mail window started
  // the mail system: it starts the account the user's settings name, as the
  // window does.
  if (!account_ && StartForUser(parent) != 0) return 1;
  // The entries' own addresses are put in as each copy goes out.
  item.recipients.clear();
  if (!(composeHook_ ? composeHook_(item) : RunComposeDialog(parent, item))) return 2;
  item.recipients.clear();
  *handle = nextHandle_++;
  // The fax permission is kept with the handle, so mailings that are open together can differ in
  // it.
  mailings_.push_back({*handle, faxAllowed});
  if (historyText) *historyText = item.subject;
  return 0;
}

int MailLayer::SendMassMailMsg(int handle, const std::string& name, const std::string& address, const MailItem& item,
                               std::string* error) {
  std::string ignored;
  // SendNow writes through the pointer without testing it, so a null one is replaced by a local.
  if (error == nullptr) error = &ignored;
  auto mailing = std::find_if(mailings_.begin(), mailings_.end(), [handle](const MassMailing& m) { return m.handle == handle; });
  if (mailing == mailings_.end()) return 1;
  // A fax address needs both the mailing's permission and a gateway domain in the account. This
  // refusal, like an unknown handle, returns 1 and leaves error untouched.
  if (IsFaxAddress(address) && (!mailing->faxAllowed || account_->faxDomain.empty())) return 1;
  // The copy leaves the shared item unchanged for the next call, and its single recipient keeps
  // the others' addresses out of the message.
  MailItem one = item;
  one.recipients = {MailRecipient{name, address, 0, 0, kRecipientTo}};
  return SendNow(one, error) ? 0 : 1;
}

void MailLayer::DeInitSendMassMail(int handle) {
  std::erase_if(mailings_, [handle](const MassMailing& m) { return m.handle == handle; });
}

bool SendFileByMail(HWND parent, const std::string& path) {
  MailItem item;
  AddMailAttachment(item, MailAttachment{path, path, AttachmentBaseName(path)});
  return MailLayer::Instance().SendMailMsgEx(parent, item, 0) == 0;
}

bool SendComposedMail(HWND parent, const std::string& subject, const std::string& body,
                      const std::string& attachment, std::string* error) {
  MailItem item;
  item.subject = subject;
  item.body = body;
  if (!attachment.empty()) AddMailAttachment(item, MailAttachment{attachment, attachment, AttachmentBaseName(attachment)});
  if (MailLayer::Instance().SendMailMsgEx(parent, item, 0) == 0) return true;
  // SendMailMsgEx gives back only a code, so a cancelled dialog and a failed send get the same
  // text.
  if (error) *error = "The message was not sent.";
  return false;
}

bool MailAccountsSetUp() { return AnyMailAccount(); }
