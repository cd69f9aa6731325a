#pragma once
// The user's mail accounts: where mail is read (an IMAP server or a local
// Maildir) and how it is sent (an SMTP server). They stand where other mail
// systems have profiles; the E-mail preferences edit them. Kept in the user's
// settings under "Mail Accounts\<name>"; a password is never kept there (see
// mail_passwords.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class MailAccountKind : int32_t { kImap = 1, kMaildir = 2 };

// How the SMTP connection is protected: TLS whenever the server offers it
// (STARTTLS), STARTTLS required, or TLS from the start (smtps).
enum class SmtpSecurity : int32_t { kStartTlsWhenOffered = 0, kStartTlsRequired = 1, kTls = 2 };

struct MailAccount {
  std::string name;
  MailAccountKind kind = MailAccountKind::kMaildir;
  std::string displayName;  // the sender's name
  std::string address;      // the sender's address, MAIL FROM
  std::string smtpHost;
  int32_t smtpPort = 587;
  SmtpSecurity smtpSecurity = SmtpSecurity::kStartTlsWhenOffered;
  std::string smtpUser;  // empty: the server takes mail without a login
  std::string imapHost;
  int32_t imapPort = 993;
  std::string imapUser;
  std::string maildir;  // the Maildir folder (with new, cur and tmp)
  std::string caFile;   // certificates to check servers against; empty: the system's
  std::string faxDomain;  // a mail-to-fax gateway: "FAX:" numbers go to digits@domain
  // The addresses whose e-commerce messages may import entries, separated by ";"
  // or ","; empty at first: no message imports anything until the user trusts
  // its sender.
  std::string ecommerceSenders;
};

std::vector<MailAccount> ReadMailAccounts();
// Whether any account is set up, without reading the accounts (the menus ask this
// whenever they are updated).
bool AnyMailAccount();
std::optional<MailAccount> ReadMailAccount(const std::string& name);
bool WriteMailAccount(const MailAccount& account);
bool DeleteMailAccount(const std::string& name);
// The account that stands for the default profile; the first account when none
// is named.
std::string DefaultMailAccountName();
bool SetDefaultMailAccountName(const std::string& name);

// The kind's name as the mail layer reports the system in use.
const char* MailAccountKindName(MailAccountKind kind);
