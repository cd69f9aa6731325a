#pragma once
// The web viewer's page and its links: pages of the online service shown in a
// text browser (no scripts, no forms), every link seen before it is followed.
// Links of the service's own HTTPS pages may ask the program to act: install a
// signed wizard, write an e-mail, open an address or a document, or generate a
// page with the user's details (web_links.h). Dialog 353 hosts the browser.

#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>

class QTextBrowser;
class QWidget;

class WebViewer : public QObject {
 public:
  // The hooks of what leaves the viewer; tests put their own here.
  struct Hooks {
    // Opens an address or a document with the desktop's program for it.
    std::function<bool(const QUrl& target)> open;
    // Writes an e-mail to the address through the mail layer's compose dialog.
    std::function<void(const std::string& address)> writeMail;
    // A notice with the information icon (text number).
    std::function<void(int text)> notice;
    // A link to a prospect file, whose server said it is one: its download.
    std::function<void(const QUrl& file)> prospect;
  };

  // service: the service address of the settings, whose HTTPS pages' links act.
  WebViewer(QWidget* parent, QUrl service, Hooks hooks);
  ~WebViewer() override;
  QTextBrowser* Browser() const { return browser_; }

  // Fetches and shows a page; false when it could not be fetched.
  bool Navigate(const QUrl& page);
  const QUrl& Page() const { return page_; }
  // What a click on the link does (also the browser's anchorClicked).
  void FollowLink(const QUrl& link);

  // Where wizards go, the keyring their signatures are checked against and the
  // folder generated pages are written to.
  std::string wizardsFolder, keyring, dataFolder, templatePath;
  // Set when a wizard was installed; the Wizard Options dialog reads its list again.
  bool WizardInstalled() const { return wizardInstalled_; }
  QNetworkAccessManager& Network() { return network_; }
  // Acts on a link command (its message and pending text, web_links.h) after
  // the click that read it.
  void Act(unsigned message, const std::string& pending);

 private:
  void InstallWizard(const std::string& address);
  void Generate(const std::string& name, bool image);

  QTextBrowser* browser_;
  QUrl service_, page_;
  Hooks hooks_;
  QNetworkAccessManager network_;
  bool wizardInstalled_ = false;
};

// The service address, the start page when none is given, the proxy and the
// keyring from the user's settings ("CrvOnTheWeb").
QUrl WebServiceAddress();
void ApplyWebProxy(QNetworkAccessManager& network);
std::string WizardKeyringPath();
