/*
 * Keeps mail accounts in the user's registry settings, one subkey per account, with the subkey's
 * name serving as the account's name. ReadMailAccount decides what counts as an account, and both
 * the listing and the choice of the default go through it. The name of the default account is a
 * value on the parent key, beside the subkeys. Nothing is cached, so each call sees what the
 * registry holds at that moment.
 */
#include "mail/mail_accounts.h"

#include "core/registry_access.h"

namespace {

constexpr const char* kAccountsKey = "Mail Accounts";
constexpr const char* kDefaultValue = "Default";
constexpr int kTextRoom = 1024;

std::string AccountKey(const std::string& name) { return std::string(kAccountsKey) + "\\" + name; }

std::string ReadText(const std::string& key, const char* value) {
  // One byte more than the reader is told about, so the buffer still ends in a zero when the text
  // fills it.
  std::string text(kTextRoom + 1, '\0');
  const int length = ReadRegistryString(kUserScope, key.c_str(), value, "", text.data(), kTextRoom);
  // Without this cut the text would keep its padding zeros, and a test such as name.empty() would
  // fail for a missing value.
  text.resize(static_cast<size_t>(length));
  return text;
}

int32_t ReadNumber(const std::string& key, const char* value, int32_t fallback) {
  return ReadRegistryDword(kUserScope, key.c_str(), value, fallback);
}

// A name that would make another key path is no account name.
bool IsUsableName(const std::string& name) {
  // The name becomes one step of a key path: "Work\Home" would land in a subkey of the account
  // "Work".
  return !name.empty() && name.find('\\') == std::string::npos && name.find('/') == std::string::npos;
}

}  // namespace

std::optional<MailAccount> ReadMailAccount(const std::string& name) {
  if (!IsUsableName(name)) return std::nullopt;
  const std::string key = AccountKey(name);
  // The fallback 0 is neither kind (1 or 2), so a key without this value reads as no account.
  const int32_t kind = ReadNumber(key, "Kind", 0);
  if (kind != static_cast<int32_t>(MailAccountKind::kImap) && kind != static_cast<int32_t>(MailAccountKind::kMaildir)) {
    return std::nullopt;
  }
  MailAccount account;
  account.name = name;
  account.kind = static_cast<MailAccountKind>(kind);
  account.displayName = ReadText(key, "Display Name");
  account.address = ReadText(key, "Address");
  account.smtpHost = ReadText(key, "SMTP Server");
  account.smtpPort = ReadNumber(key, "SMTP Port", 587);
  const int32_t security = ReadNumber(key, "SMTP Security", 0);
  // A number outside 0 to 2, say 7, must not be cast to the enum; it becomes the default mode
  // instead.
  account.smtpSecurity = security >= 0 && security <= 2 ? static_cast<SmtpSecurity>(security)
                                                        : SmtpSecurity::kStartTlsWhenOffered;
  account.smtpUser = ReadText(key, "SMTP User");
  account.imapHost = ReadText(key, "IMAP Server");
  account.imapPort = ReadNumber(key, "IMAP Port", 993);
  account.imapUser = ReadText(key, "IMAP User");
  account.maildir = ReadText(key, "Maildir");
  account.caFile = ReadText(key, "CA File");
  account.faxDomain = ReadText(key, "Fax Domain");
  account.ecommerceSenders = ReadText(key, "E-Commerce Senders");
  return account;
}

std::vector<MailAccount> ReadMailAccounts() {
  std::vector<MailAccount> accounts;
  RegistryKey accountsKey;
  HKEY program = OpenUserProgramKey();
  if (!program) return accounts;
  if (accountsKey.Open(program, kAccountsKey) == ERROR_SUCCESS) {
    std::string name;
    // Indexes run from 0 until the first failure. Subkeys that ReadMailAccount turns down are
    // skipped, so the list can be shorter than the number of subkeys.
    for (std::uint32_t i = 0; accountsKey.EnumSubKey(i, &name) == ERROR_SUCCESS; ++i) {
      if (auto account = ReadMailAccount(name)) accounts.push_back(*account);
    }
  }
  RegCloseKey(program);
  return accounts;
}

bool AnyMailAccount() {
  HKEY program = OpenUserProgramKey();
  if (!program) return false;
  RegistryKey accountsKey;
  std::string name;
  // Asks only for the first subkey and does not read it, so true means that a key exists, not that
  // ReadMailAccounts would return it.
  const bool any = accountsKey.Open(program, kAccountsKey) == ERROR_SUCCESS && accountsKey.EnumSubKey(0, &name) == ERROR_SUCCESS;
  RegCloseKey(program);
  return any;
}

bool WriteMailAccount(const MailAccount& account) {
  if (!IsUsableName(account.name)) return false;
  const std::string key = AccountKey(account.name);
  const char* k = key.c_str();
  bool ok = WriteRegistryDword(kUserScope, k, "Kind", static_cast<int32_t>(account.kind));
  // The write stands left of "&& ok" here and below, so it still runs after an earlier one failed.
  // False therefore means that at least one value was not stored, while the others may have been.
  ok = WriteRegistryString(kUserScope, k, "Display Name", account.displayName.c_str()) && ok;
  ok = WriteRegistryString(kUserScope, k, "Address", account.address.c_str()) && ok;
  ok = WriteRegistryString(kUserScope, k, "SMTP Server", account.smtpHost.c_str()) && ok;
  ok = WriteRegistryDword(kUserScope, k, "SMTP Port", account.smtpPort) && ok;
  ok = WriteRegistryDword(kUserScope, k, "SMTP Security", static_cast<int32_t>(account.smtpSecurity)) && ok;
  ok = WriteRegistryString(kUserScope, k, "SMTP User", account.smtpUser.c_str()) && ok;
  ok = WriteRegistryString(kUserScope, k, "IMAP Server", account.imapHost.c_str()) && ok;
  ok = WriteRegistryDword(kUserScope, k, "IMAP Port", account.imapPort) && ok;
  ok = WriteRegistryString(kUserScope, k, "IMAP User", account.imapUser.c_str()) && ok;
  ok = WriteRegistryString(kUserScope, k, "Maildir", account.maildir.c_str()) && ok;
  ok = WriteRegistryString(kUserScope, k, "CA File", account.caFile.c_str()) && ok;
  ok = WriteRegistryString(kUserScope, k, "Fax Domain", account.faxDomain.c_str()) && ok;
  ok = WriteRegistryString(kUserScope, k, "E-Commerce Senders", account.ecommerceSenders.c_str()) && ok;
  return ok;
}

bool DeleteMailAccount(const std::string& name) {
  // Matters most here: an empty name would give a path that ends at the parent of all accounts,
  // and the whole tree below the key is deleted.
  if (!IsUsableName(name)) return false;
  HKEY program = OpenUserProgramKey();
  if (!program) return false;
  RegistryKey key;
  const bool ok = key.Open(program, AccountKey(name).c_str()) == ERROR_SUCCESS && key.DeleteTree() == ERROR_SUCCESS;
  RegCloseKey(program);
  return ok;
}

std::string DefaultMailAccountName() {
  std::string name = ReadText(kAccountsKey, kDefaultValue);
  // Deleting an account leaves the stored default name behind, so the name counts only while its
  // account still reads. Otherwise the first account in registry order stands in, and an empty
  // result means there is none.
  if (!name.empty() && ReadMailAccount(name)) return name;
  const std::vector<MailAccount> accounts = ReadMailAccounts();
  return accounts.empty() ? std::string() : accounts.front().name;
}

bool SetDefaultMailAccountName(const std::string& name) {
  // The name is stored unchecked; DefaultMailAccountName tests it when it is read.
  return WriteRegistryString(kUserScope, kAccountsKey, kDefaultValue, name.c_str());
}

const char* MailAccountKindName(MailAccountKind kind) {
  return kind == MailAccountKind::kImap ? "IMAP" : "Maildir";
}
