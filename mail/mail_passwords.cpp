#include "mail/mail_passwords.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <qt6keychain/keychain.h>

#include <map>

#include <sodium.h>

namespace {

constexpr const char* kServiceName = "Corvantix Mail";

std::map<std::string, std::string>& HeldPasswords() {
  static std::map<std::string, std::string> passwords;
  return passwords;
}

bool SecretStoreEnabled = true;

void Wipe(std::string& text) {
  if (!text.empty()) sodium_memzero(text.data(), text.size());
  text.clear();
}

// Runs a keychain job to its end; the job answers through a signal.
bool RunJob(QKeychain::Job& job) {
  if (QCoreApplication::instance() == nullptr) return false;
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
  if (!SecretStoreEnabled) return false;
  QKeychain::WritePasswordJob job(QString::fromLatin1(kServiceName));
  job.setInsecureFallback(false);
  job.setKey(QString::fromStdString(account));
  job.setTextData(QString::fromStdString(password));
  return RunJob(job);
}

void ForgetMailPasswords() {
  for (auto& [account, password] : HeldPasswords()) Wipe(password);
  HeldPasswords().clear();
}

void SetSecretStoreEnabled(bool enabled) { SecretStoreEnabled = enabled; }
