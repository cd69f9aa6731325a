#pragma once
// Installing a wizard downloaded from the online service. Nothing downloaded is
// run: a wizard is a "*Wiz.so" library that goes into the program's Wizards
// folder only with a good detached signature (the same address with ".sig"),
// checked by gpgv against the keyring the settings name. Anything else is
// deleted.

#include <string>

class QUrl;

// The library's file name from its address: the base name when it is a
// "*Wiz.so" name, else empty.
std::string WizardDownloadName(const QUrl& address);
// The address of its detached signature.
QUrl WizardSignatureAddress(const QUrl& address);

// Whether gpgv finds a good signature of file by a key of keyring; false too when
// gpgv cannot run or does not answer within half a minute.
bool WizardSignatureGood(const std::string& file, const std::string& signature, const std::string& keyring);

enum class WizardInstallResult { kInstalled, kBadName, kBadSignature, kNotMoved };
// Moves the downloaded library into wizardsFolder under name when its signature
// is good, marking the wizard bar's list for reading again; the downloaded file
// and its signature are deleted whatever the outcome.
WizardInstallResult InstallDownloadedWizard(const std::string& downloaded, const std::string& signature,
                                            const std::string& name, const std::string& keyring,
                                            const std::string& wizardsFolder);

// The wizard download's re-entry guard: a second "wizard:" link while one
// downloads is ignored.
class WizardDownloadGuard {
 public:
  WizardDownloadGuard();
  ~WizardDownloadGuard();
  WizardDownloadGuard(const WizardDownloadGuard&) = delete;
  WizardDownloadGuard& operator=(const WizardDownloadGuard&) = delete;
  // False for a guard made while another download runs: that one holds it.
  bool Held() const { return held_; }

 private:
  bool held_;
};
