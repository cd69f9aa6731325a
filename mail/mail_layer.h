#pragma once
// The mail layer: the one place the program reaches the user's mail. An account
// of the settings stands where other mail systems have a profile; mail is read from
// the account's Maildir (an IMAP account's mail comes through the E-mail window's
// own store) and sent through its SMTP server.
//
// Texts are Windows-1252. Operations answer as the program's callers expect: 0 for
// a started system, true/false for the message operations.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mail/mail_accounts.h"
#include "mail/mail_item.h"
#include "platform/ui/window_handle.h"

class EmailMessage;

class MailLayer {
 public:
  static MailLayer& Instance();

  // Starts the mail system with the named account, or with null the default one
  // (when the user chose to be asked, the caller passes the account chosen). The
  // password of an account with a login comes from the secret store or is asked.
  // 0 when ready; 1 no such account (the user is told); 2 the password was not given.
  int StartMailSystemEx(HWND parent, const char* accountName);
  void StopMailSystem();
  // The account's password, asked when neither this run nor the secret store has
  // it; false when the user gave none.
  bool EnsurePassword(HWND parent);
  // The server refused the account's password: it is forgotten, here and in the
  // secret store, and asked again; false when the user gave none.
  bool AskPasswordAgain(HWND parent);
  // A server took the account's password: the secret store may keep it now.
  void PasswordWorked();
  bool started() const { return account_.has_value(); }
  const MailAccount* account() const { return account_ ? &*account_ : nullptr; }

  // The system in use: "IMAP" or "Maildir" (never "VIM").
  std::string QueryLoginInfo() const;

  // The messages of the account's Maildir, one identifier after another: the first
  // with previous null; false when there is no next one.
  bool GetMessageIDs(const std::string* previous, std::string* next);
  bool GetMessageHeader(const std::string& id, MailItem& item);
  // Body, recipients and attachments into the message (attachments as files of its
  // own folder).
  bool GetFullMessage(const std::string& id, EmailMessage& message);
  // Whether the message is gone.
  bool DeleteMessage(const std::string& id);

  // Lets the user edit and send the message in the compose screen: 0 sent, 1 not
  // sent (cancelled, or the send failed and the user was told). Mode 1 hands the
  // message to the desktop's mail program instead (0 when it started).
  int SendMailMsgEx(HWND parent, MailItem& item, int mode);
  // The same, for a reply or forward written in the program.
  int SendMailMsg(HWND parent, MailItem& item);
  // Sends without a screen; false with the reason.
  bool SendNow(const MailItem& item, std::string* error);

  // Mass mailing: one message per address. Begin lets the user write the message
  // once in the compose screen (without recipients: each address gets its own
  // copy), then answers 0 and a handle, the subject offered as the history text;
  // 1 when no mailing can start, 2 when the user cancelled the screen.
  int InitSendMassMail(HWND parent, int* handle, bool faxAllowed, std::string* historyText, MailItem& item);
  // 0 sent; 1 not, with the reason in *error when the server or the message gave one.
  int SendMassMailMsg(int handle, const std::string& name, const std::string& address, const MailItem& item,
                      std::string* error = nullptr);
  void DeInitSendMassMail(int handle);

  // Tests stand in for the compose screen (the answer is what the user did to the
  // item: true to send).
  using ComposeHook = std::function<bool(MailItem& item)>;
  void SetComposeHook(ComposeHook hook) { composeHook_ = std::move(hook); }
  // Tests stand in for the password screen (nullopt: cancelled).
  using PasswordHook = std::function<std::optional<std::string>(const std::string& account)>;
  void SetPasswordHook(PasswordHook hook) { passwordHook_ = std::move(hook); }
  // Tests and the automation start the layer with an account of their own.
  void StartWithAccount(const MailAccount& account) { account_ = account; }

 private:
  MailLayer() = default;
  // Appends a sent message to the IMAP account's \Sent folder.
  bool FileSentCopy(const std::string& message);
  bool NeedsPassword() const;
  // Starts the account the user's settings name (or the user chooses), as the
  // E-mail window does: StartMailSystemEx's answers, 2 when the choice was cancelled.
  int StartForUser(HWND parent);

  std::optional<MailAccount> account_;
  std::vector<std::string> maildirIds_;
  ComposeHook composeHook_;
  PasswordHook passwordHook_;
  struct MassMailing {
    int handle;
    bool faxAllowed;
  };
  std::vector<MassMailing> mailings_;
  int nextHandle_ = 1;
};

// A written file sent by mail ("RTF by e-mail"): the compose screen opens with the
// file attached; true when the message was sent.
bool SendFileByMail(HWND parent, const std::string& path);
// A message of the program's own (a transfer package) in the compose screen with
// its subject, text and attachment; true when it was sent, else the reason.
bool SendComposedMail(HWND parent, const std::string& subject, const std::string& body,
                      const std::string& attachment, std::string* error);
// Whether the user has a mail account to send and read with.
bool MailAccountsSetUp();

// The compose screen (2950) over the item: true when the user chose Send and the
// item holds what was written.
bool RunComposeDialog(HWND parent, MailItem& item);
// The password screen (2951) for an account; nullopt when cancelled.
std::optional<std::string> AskMailPassword(HWND parent, const std::string& account);
