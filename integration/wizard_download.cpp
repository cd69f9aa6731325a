/*
 * Takes an online wizard from its address to an installed library. The address gives the file name
 * and the signature's address; with both files on disk, InstallDownloadedWizard checks the name,
 * then the signature through gpgv, and only then puts the library into the folder and has the
 * wizard list read again. A flag shared by the guards marks a download as running.
 */
#include "integration/wizard_download.h"

#include "integration/wizard_bar.h"
#include "integration/wizard_plugin.h"
#include "platform/files/file_replacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

namespace {

constexpr int kVerifyTimeoutMs = 30000;
bool Downloading = false;

}  // namespace

std::string WizardDownloadName(const QUrl& address) {
  const QString name = QFileInfo(address.path()).fileName();
  // The converted pattern is anchored at both ends: "MyWiz.so" passes, "MyWiz.so.txt" does not.
  const QRegularExpression wizard(QRegularExpression::wildcardToRegularExpression(kWizardFilePattern));
  // Only a plain file name: no folder part can come of it.
  if (name.isEmpty() || name.contains('/') || name.contains('\\') || !wizard.match(name).hasMatch()) return {};
  return name.toStdString();
}

QUrl WizardSignatureAddress(const QUrl& address) {
  QUrl signature = address;
  // Only the path grows, so a query stays behind it: "/AWiz.so?v=1" becomes "/AWiz.so.sig?v=1".
  signature.setPath(address.path() + ".sig");
  return signature;
}

bool WizardSignatureGood(const std::string& file, const std::string& signature, const std::string& keyring) {
  if (keyring.empty() || !QFileInfo::exists(QString::fromStdString(keyring))) return false;
  QProcess gpgv;
  gpgv.setProcessChannelMode(QProcess::MergedChannels);
  // The keyring path is made absolute because gpgv looks for a bare name in its own home
  // directory. After "--" a file name that starts with a dash is not taken for an option.
  gpgv.start("gpgv", {"--quiet", "--keyring", QFileInfo(QString::fromStdString(keyring)).absoluteFilePath(), "--",
                      QString::fromStdString(signature), QString::fromStdString(file)});
  if (!gpgv.waitForStarted(kVerifyTimeoutMs)) return false;
  if (!gpgv.waitForFinished(kVerifyTimeoutMs)) {
    gpgv.kill();
    // Waits for the killed process to end before its QProcess is destroyed.
    gpgv.waitForFinished();
    return false;
  }
  return gpgv.exitStatus() == QProcess::NormalExit && gpgv.exitCode() == 0;
}

WizardInstallResult InstallDownloadedWizard(const std::string& downloaded, const std::string& signature,
                                            const std::string& name, const std::string& keyring,
                                            const std::string& wizardsFolder) {
  const QString from = QString::fromStdString(downloaded);
  auto discard = [&] {
    QFile::remove(from);
    QFile::remove(QString::fromStdString(signature));
  };
  const QRegularExpression wizard(QRegularExpression::wildcardToRegularExpression(kWizardFilePattern));
  const QString fileName = QString::fromStdString(name);
  if (fileName.contains('/') || fileName.contains('\\') || !wizard.match(fileName).hasMatch()) {
    discard();
    return WizardInstallResult::kBadName;
  }
  if (!WizardSignatureGood(downloaded, signature, keyring)) {
    discard();
    return WizardInstallResult::kBadSignature;
  }
  const QDir folder(QString::fromStdString(wizardsFolder));
  const QString target = folder.filePath(fileName);
  // Written beside its final name and renamed over it, so that the list never
  // reads half a library, nor loses the one it had to a cut.
  const bool moved = QDir().mkpath(folder.path()) &&
                     ReplaceFileWithCopy(QFile::encodeName(from).toStdString(), QFile::encodeName(target).toStdString());
  discard();
  if (!moved) return WizardInstallResult::kNotMoved;
  InvalidateWizardList();
  return WizardInstallResult::kInstalled;
}

// held_ is set from the flag before the body raises it, so a second guard gets false and its
// destructor leaves the flag to the first.
WizardDownloadGuard::WizardDownloadGuard() : held_(!Downloading) { Downloading = true; }

WizardDownloadGuard::~WizardDownloadGuard() {
  if (held_) Downloading = false;
}
