/*
 * Shows fetched pages in a text browser and carries out the commands their links hold. A click
 * reaches FollowLink, which either navigates or queues Act with a message and its pending text;
 * Act then installs a wizard, generates a page or calls a hook. The address of the last page
 * loaded, page_, ties this together: relative links are resolved against it and trust is judged by
 * it. The owner has to fill in the public folder, keyring and template members before a link that
 * needs them is followed.
 */
#include "integration/web_viewer.h"

#include "core/registry_access.h"
#include "integration/web_download.h"
#include "integration/web_links.h"
#include "integration/wizard_download.h"
#include "platform/files/file_replacement.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <cstdint>
#include <map>

namespace {

constexpr const char* kWebKey = "CrvOnTheWeb";
constexpr const char* kContactDetailsKey = "Contact Details";
constexpr int kWizardSavedText = 34541;
constexpr std::size_t kValueRoom = 200;

std::string ReadWebSetting(const char* name) {
  char text[256] = {};
  // One byte less than the buffer is passed, which keeps room for the terminating zero. A setting
  // that is not stored reads as empty text.
  ReadRegistryString(kUserScope, kWebKey, name, "", text, sizeof text - 1);
  return text;
}

}  // namespace

QUrl WebServiceAddress() { return QUrl(QString::fromLatin1(ReadWebSetting("DefURLName").c_str())); }

void ApplyWebProxy(QNetworkAccessManager& network) {
  const std::string server = ReadWebSetting("ProxyServer");
  // Without a server name the manager keeps the proxy settings it already has.
  if (server.empty()) return;
  const int port = ReadRegistryDword(kUserScope, kWebKey, "ProxyPort", 0);
  network.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QString::fromLatin1(server.c_str()),
                                 static_cast<quint16>(port)));
}

std::string WizardKeyringPath() { return ReadWebSetting("WizardKeyring"); }

// The browser is a child widget of parent, which deletes it under Qt's ownership rules, so the
// destructor does not. The viewer is the context object of the connection, so clicks stop arriving
// once it is destroyed.
WebViewer::WebViewer(QWidget* parent, QUrl service, Hooks hooks)
    : browser_(new QTextBrowser(parent)), service_(std::move(service)), hooks_(std::move(hooks)) {
  // Every link comes here first; the browser follows none by itself.
  browser_->setOpenLinks(false);
  browser_->setOpenExternalLinks(false);
  QObject::connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { FollowLink(link); });
  ApplyWebProxy(network_);
}

WebViewer::~WebViewer() = default;

// Waits in a local event loop, so the window keeps handling events during the fetch. On failure
// both page_ and the page shown stay as they were.
bool WebViewer::Navigate(const QUrl& page) {
  QNetworkReply* reply = network_.get(QNetworkRequest(page));
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // A reply that has already finished would never quit the loop, hence the test before entering
  // it.
  if (!reply->isFinished()) loop.exec();
  const bool ok = reply->error() == QNetworkReply::NoError;
  if (ok) {
    // The reply's address is taken rather than the one asked for, so that after a redirect
    // relative links and the trust check go by where the page really came from.
    page_ = reply->url();
    browser_->document()->setBaseUrl(page_);
    browser_->setHtml(QString::fromUtf8(reply->readAll()));
  }
  // Deleted through the event loop, as Qt asks for network replies, and on the failure path as
  // well.
  reply->deleteLater();
  return ok;
}

void WebViewer::FollowLink(const QUrl& clicked) {
  const QUrl link = page_.resolved(clicked);
  // The command is read from the link as written, not as resolved, because its key words and the
  // text after them are cut from it directly.
  const WebLinkCommand command =
      ReadWebLink(clicked.toString().toLatin1().toStdString(), WebPageIsTrusted(page_, service_));
  if (command.message == kProspectLinkMessage &&
      !WebLinkIsProspectFile(FetchContentType(network_, link)))
    return void(Navigate(link));
  if (command.message == 0) {
    // Links of other schemes that carry no command are dropped: an "ftp:" link does nothing.
    if (link.scheme() == "http" || link.scheme() == "https") Navigate(link);
    return;
  }
  // Acted on after the click's handling has returned.
  QMetaObject::invokeMethod(
      this, [this, message = command.message, pending = command.pending] { Act(message, pending); },
      Qt::QueuedConnection);
}

void WebViewer::Act(unsigned message, const std::string& pending) {
  switch (message) {
    case kWizardLinkMessage: InstallWizard(pending); break;
    case kMailLinkMessage:
      if (hooks_.writeMail) hooks_.writeMail(pending);
      break;
    case kSpawnLinkMessage:
      // The target is checked here, right before opening, so a call to Act from elsewhere passes
      // the same test.
      if (WebSpawnAllowed(pending) && hooks_.open) {
        const QString target = QString::fromLatin1(pending.c_str());
        const QUrl url(target);
        // A scheme of one letter is a drive, so "C:\docs\a.txt" is opened as a local file while
        // "https:" addresses go through as they are.
        hooks_.open(url.scheme().size() > 1 ? url : QUrl::fromLocalFile(QString(target).replace('\\', '/')));
      }
      break;
    case kGenerateLinkMessage: Generate(pending, false); break;
    case kImageGenerateLinkMessage: Generate(pending, true); break;
    case kProspectLinkMessage:
      // Its download and import are the dialog's.
      if (hooks_.prospect) hooks_.prospect(page_.resolved(QUrl(QString::fromLatin1(pending.c_str()))));
      break;
    default: break;
  }
}

void WebViewer::InstallWizard(const std::string& address) {
  WizardDownloadGuard guard;
  // Gives up quietly when the guard is not held. It lives to the end of the function and so covers
  // both downloads and the installation.
  if (!guard.Held()) return;
  const QUrl url(QString::fromLatin1(address.c_str()));
  const std::string name = WizardDownloadName(url);
  // The folder and what is left in it are deleted when this object goes out of scope, on every
  // return path.
  QTemporaryDir scratch;
  if (name.empty() || !scratch.isValid()) return;
  const std::string file = scratch.filePath("wizard").toStdString();
  const std::string signature = file + ".sig";
  const auto go = [](std::uint64_t) { return true; };
  // The signature is fetched only after the wizard itself, and installation starts only with both
  // files complete.
  if (DownloadToFile(network_, url, file, go) != DownloadResult::kDone ||
      DownloadToFile(network_, WizardSignatureAddress(url), signature, go) != DownloadResult::kDone) {
    QFile::remove(QString::fromStdString(file));
    return;
  }
  if (InstallDownloadedWizard(file, signature, name, keyring, wizardsFolder) == WizardInstallResult::kInstalled) {
    wizardInstalled_ = true;
    if (hooks_.notice) hooks_.notice(kWizardSavedText);
  }
}

void WebViewer::Generate(const std::string& name, bool image) {
  QFile page(QString::fromStdString(templatePath));
  if (!page.open(QIODevice::ReadOnly)) return;
  const std::string text = page.readAll().toStdString();
  if (text.empty()) return;
  const std::vector<GeneratedField> fields = GeneratedPageFields(image);
  std::map<std::string, std::string> values;
  for (const GeneratedField& field : fields) {
    if (field.number) {
      // INT32_MIN stands for "not stored", so a stored 0 is still written to the page.
      const std::int32_t missing = INT32_MIN;
      const std::int32_t number = ReadRegistryDword(kMachineScope, kContactDetailsKey, field.valueName.c_str(), missing);
      if (number != missing) values[field.valueName] = std::to_string(number);
    } else {
      char value[kValueRoom + 1] = {};
      // A default no stored text can hold tells a missing value.
      ReadRegistryString(kMachineScope, kContactDetailsKey, field.valueName.c_str(), "\x01", value, kValueRoom);
      // Missing values stay out of the map, which makes FillGeneratedPage write a single space for
      // them. A stored empty text is kept as empty.
      if (std::string(value) != "\x01") values[field.valueName] = value;
    }
  }
  const std::string path = GeneratedPagePath(dataFolder, name, image);
  if (path.empty()) return;
  // The output folder, or its "Images" subfolder, may not exist before the first page is
  // generated.
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
  if (!ReplaceFileContents(path, FillGeneratedPage(text, fields, values))) return;
  if (hooks_.open) hooks_.open(QUrl::fromLocalFile(QString::fromStdString(path)));
}
