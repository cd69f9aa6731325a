/*
 * Holds mail passwords in a map for the length of the run and trades them with the desktop's
 * secret store through QtKeychain jobs. A lookup tries the map first and keeps there what the
 * store answers. A typed password is held as unconfirmed until a confirmation writes it to the
 * store; forgetting one account clears it from both places. The map, the set of unconfirmed
 * accounts and the store switch have no lock of their own, so callers must not use them from two
 * threads at once.
 */
#include "mail/mail_passwords.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <qt6keychain/keychain.h>

#include <map>
#include <set>

#include <sodium.h>

namespace {

constexpr const char* kServiceName = "Corvantix Mail";

std::map<std::string, std::string>& HeldPasswords() {
  static std::map<std::string, std::string> passwords;
  return passwords;
}

// The accounts whose held password was typed and not yet taken by a server.
std::set<std::string>& UnconfirmedAccounts() {
  static std::set<std::string> accounts;
  return accounts;
}

bool SecretStoreEnabled = true;

// The bytes are zeroed first because clear() alone sets the length and leaves them in the buffer.
void Wipe(std::string& text) {
  if (!text.empty()) sodium_memzero(text.data(), text.size());
  text.clear();
}

// Runs a keychain job to its end; the job answers through a signal.
bool RunJob(QKeychain::Job& job) {
  // The job's answer needs an event loop, so without an application object the job counts as
  // failed.
  if (QCoreApplication::instance() == nullptr) return false;
  // The caller owns the job as a local; a job that deleted itself when finished would be destroyed
  // twice.
  job.setAutoDelete(false);
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec();
  return job.error() == QKeychain::NoError;
}

}  // namespace

std::optional<std::string> LookUpMailPassword(const std::string& account) {
  auto held = HeldPasswords().find(account);
  if (held != HeldPasswords().end()) return held->second;
  if (!SecretStoreEnabled) return std::nullopt;
  QKeychain::ReadPasswordJob job(QString::fromLatin1(kServiceName));
  job.setInsecureFallback(false);
  job.setKey(QString::fromStdString(account));
  if (!RunJob(job)) return std::nullopt;
  std::string password = job.textData().toStdString();
  // A secret store without the entry may answer with nothing: the password is
  // then still to be asked.
  if (password.empty()) return std::nullopt;
  HeldPasswords()[account] = password;
  return password;
}

bool RememberMailPassword(const std::string& account, const std::string& password) {
  HeldPasswords()[account] = password;
  UnconfirmedAccounts().erase(account);
  if (!SecretStoreEnabled) return false;
  QKeychain::WritePasswordJob job(QString::fromLatin1(kServiceName));
  job.setInsecureFallback(false);
  job.setKey(QString::fromStdString(account));
  job.setTextData(QString::fromStdString(password));
  return RunJob(job);
}

void HoldMailPassword(const std::string& account, const std::string& password) {
  std::string& held = HeldPasswords()[account];
  Wipe(held);
  held = password;
  UnconfirmedAccounts().insert(account);
}

void ConfirmMailPassword(const std::string& account) {
  // A password that came from the store is not in this set and is not written back.
  if (UnconfirmedAccounts().count(account) == 0) return;
  const auto held = HeldPasswords().find(account);
  if (held == HeldPasswords().end()) return;
  RememberMailPassword(account, held->second);
}

void ForgetMailPassword(const std::string& account) {
  const auto held = HeldPasswords().find(account);
  if (held != HeldPasswords().end()) {
    Wipe(held->second);
    HeldPasswords().erase(held);
  }
  UnconfirmedAccounts().erase(account);
  if (!SecretStoreEnabled) return;
  QKeychain::DeletePasswordJob job(QString::fromLatin1(kServiceName));
  job.setInsecureFallback(false);
  job.setKey(QString::fromStdString(account));
  RunJob(job);
}

void ForgetMailPasswords() {
  for (auto& [account, password] : HeldPasswords()) Wipe(password);
  HeldPasswords().clear();
  UnconfirmedAccounts().clear();
}

void SetSecretStoreEnabled(bool enabled) { SecretStoreEnabled = enabled; }
