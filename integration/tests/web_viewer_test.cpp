// The web viewer over a loopback HTTP server: a plain page's links are followed
// as links, and the link commands act through the viewer's hooks.

#include "core/registry_access.h"
#include "integration/tests/entry_folder_fixture.h"
#include "integration/tests/loopback_server.h"
#include "integration/web_links.h"
#include "integration/web_viewer.h"
#include "platform/files/tests/replacement_cuts.h"
#include "platform/registry/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QWidget>

#include <string>
#include <vector>

namespace {

using integration_test::LoopbackServer;

// The hooks only record, so a test can tell what the viewer asked for without a browser, a mail
// program or a message box opening.
class WebViewerTest : public integration_test::EntryFolderTest {
 protected:
  void SetUp() override {
    EntryFolderTest::SetUp();
    // A fatal failure in the base SetUp returns from that function only, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(folder_.isValid());
    // Keeps the registry in the test's own folder, so the user's real details neither reach a
    // generated page nor get changed.
    SetRegistryFolder(folder_.filePath("registry"));
    hooks_.open = [this](const QUrl& target) {
      opened_.push_back(target.toString().toStdString());
      return true;
    };
    hooks_.writeMail = [this](const std::string& address) { mails_.push_back(address); };
    hooks_.notice = [this](int text) { notices_.push_back(text); };
  }
  void TearDown() override {
    // Comes before the base TearDown and before folder_ is deleted with the fixture, so the
    // registry does not point into a folder that is gone.
    SetRegistryFolder(QString());
    EntryFolderTest::TearDown();
  }
  QTemporaryDir folder_;
  WebViewer::Hooks hooks_;
  std::vector<std::string> opened_, mails_;
  std::vector<int> notices_;
};

TEST_F(WebViewerTest, APageFromElsewhereHasOnlyPlainLinks) {
  LoopbackServer server;
  server.responses["/start.htm"] = {200, "text/html", "<a href=\"next.htm\">next</a>"};
  server.responses["/next.htm"] = {200, "text/html", "<p>Next page</p>"};
  server.responses["/generate~form.htm"] = {200, "text/html", "<p>Just a page</p>"};
  QWidget window;
  // The service is HTTPS; the loopback pages are not its pages.
  WebViewer viewer(&window, QUrl("https://127.0.0.1/"), hooks_);
  // The test's own folder, so a page generated by mistake would be found by the listing at the
  // end.
  viewer.dataFolder = folder_.path().toStdString();
  ASSERT_TRUE(viewer.Navigate(server.Url("/start.htm")));
  // The link is relative and is resolved against the page now shown.
  viewer.FollowLink(QUrl("next.htm"));
  EXPECT_EQ(viewer.Page(), server.Url("/next.htm"));
  EXPECT_NE(viewer.Browser()->toPlainText().indexOf("Next page"), -1);
  // On the service's own pages these would be commands. Here the first is fetched as an ordinary
  // page, and the other two must neither reach a hook nor move the viewer away from it.
  for (const char* link : {"generate~form.htm", "mailto:a@crv.example", "spawn~https://crv.example/"}) {
    viewer.FollowLink(QUrl(link));
    // Lets queued work run, so that a command put off to the event loop would still be noticed.
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(viewer.Page(), server.Url("/generate~form.htm")) << "followed as a link";
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(mails_.empty());
  EXPECT_EQ(QDir(folder_.path()).entryList({"*.htm"}, QDir::Files), QStringList());
}

// Act is called directly, without a link being read first, so the limits checked here are those of
// the commands themselves.
TEST_F(WebViewerTest, TheLinkCommandsActThroughTheViewer) {
  LoopbackServer server;
  server.responses["/w/MapWiz.so"] = {200, "application/octet-stream", "not a library"};
  QTemporaryDir program;
  ASSERT_TRUE(QDir(program.path()).mkpath("Images") && QDir(folder_.path()).mkpath("data"));
  QFile page(program.filePath("Images/template.htm"));
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write("<INPUT NAME=\"COMPANY\"><INPUT NAME=\"CONTACT_EXPERT\">");
  page.close();

  QWidget window;
  WebViewer viewer(&window, QUrl("https://crv.example/"), hooks_);
  viewer.dataFolder = folder_.filePath("data").toStdString();
  viewer.templatePath = program.filePath("Images/template.htm").toStdString();
  viewer.wizardsFolder = folder_.filePath("Wizards").toStdString();
  // This file is never created, so there is no key that a wizard's signature could be checked
  // against.
  viewer.keyring = folder_.filePath("none.kbx").toStdString();

  viewer.Act(kMailLinkMessage, "sales@crv.example");
  EXPECT_EQ(mails_, std::vector<std::string>{"sales@crv.example"});
  // The program is tried first and must leave no entry, so the list below holds the address alone.
  viewer.Act(kSpawnLinkMessage, "/bin/sh");
  viewer.Act(kSpawnLinkMessage, "https://crv.example/a.htm");
  EXPECT_EQ(opened_, std::vector<std::string>{"https://crv.example/a.htm"}) << "never a program";

  opened_.clear();
  // The folders in the name are dropped, so the page lands in the data folder and not two levels
  // above it.
  viewer.Act(kGenerateLinkMessage, "../../form.htm");
  const QString generated = folder_.filePath("data/form.htm");
  ASSERT_TRUE(QFile::exists(generated));
  QFile out(generated);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  EXPECT_EQ(out.readAll().toStdString(),
            "<INPUT NAME=\"COMPANY\" VALUE=\" \"><INPUT NAME=\"CONTACT_EXPERT\" VALUE=\" \">")
      << "no contact details on this machine: one blank each";
  ASSERT_EQ(opened_.size(), 1u);
  // The temporary folder's name changes from run to run, so only the fixed end of the address is
  // looked for.
  EXPECT_NE(opened_[0].find("data/form.htm"), std::string::npos);
  // Generated again over the page it made before, it is whole, old or new, wherever
  // the write is cut.
  ExpectEveryCutLeavesAWholeFile(generated.toStdString(), "<p>older page</p>",
                                 [&] { viewer.Act(kGenerateLinkMessage, "form.htm"); });

  // An unsigned wizard is not installed, and nothing of it stays.
  viewer.Act(kWizardLinkMessage, server.Url("/w/MapWiz.so").toString().toStdString());
  // The server does have the file, so the refusal is not for want of it. It is silent as well: no
  // notice is given.
  EXPECT_FALSE(viewer.WizardInstalled());
  EXPECT_TRUE(notices_.empty());
  EXPECT_FALSE(QFile::exists(folder_.filePath("Wizards/MapWiz.so")));
}

}  // namespace
