// The addresses of the web commands: the maker's pages, the company-information
// query and the customer web search, built from the settings.

#include "shell/web_commands.h"

#include "core/fields/info_page_dialog.h"
#include "core/programs.h"
#include "platform/ui/window_messages.h"
#include "shell/app_profile.h"
#include "shell/main_app.h"
#include "shell/tests/shell_fixture.h"

#include <QAbstractButton>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QUrl>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Address builders are checked as plain functions, with fixed addresses in and text out. The later
// tests start the program and send WM_COMMAND to its frame, while a replaced page runner and URL
// opener record which page was shown and which address would have been opened. Both replacements
// are process-wide and capture locals of the test, so they are put back before the test returns.
// The last test builds the information pages directly and looks at their controls.
WebAddresses Addresses() {
  WebAddresses a;
  a.site = "https://site.test";
  a.ecommerceService = "https://shop.test/";
  a.mailingListService = "https://lists.test/";
  a.customerSearch = "https://search.test/find";
  a.companyInformation = "https://info.test";
  return a;
}

TEST(WebCommands, PagesAreTheSitesPathsOrTheirServices) {
  const struct {
    uint32_t command;
    const char* address;
  } cases[] = {
      {10500, "https://site.test"},           {10339, "https://site.test/products/mail"},
      {10347, "https://site.test/products"},  {10504, "https://site.test/support"},
      {10507, "https://site.test/register"},  {10501, "https://shop.test/"},
      {10502, "https://lists.test/"},         {10503, ""},
      {10411, ""},
  };
  // An empty expectation means that the command has no page address here, which must stay distinct
  // from falling back to the bare site address.
  for (const auto& c : cases) EXPECT_EQ(WebPageAddress(Addresses(), c.command), c.address) << c.command;
}

TEST(WebCommands, TheAddressesAreSettingsWithTheMakersAsDefaults) {
  AppProfile profile;
  const WebAddresses defaults = ReadWebAddresses(profile);
  // rfind with start position 0 can match at the very beginning or not at all, so a result of 0
  // means that the address starts with https.
  for (const std::string* address : {&defaults.site, &defaults.ecommerceService, &defaults.mailingListService,
                                     &defaults.customerSearch, &defaults.companyInformation})
    EXPECT_EQ(address->rfind("https://", 0), 0u) << *address;
}

// Without a company the address stays bare, with no query at all. A contact equal to the company
// is sent as an empty Contact, and quotes inside a name become %22 so that they cannot end the
// quoted value.
TEST(WebCommands, CompanyInformationQueryEscapesBothLines) {
  const std::string query =
      "https://info.test/cgi-bin/WebObjects/SFA?args={version%3d1%3bpc%3d%22Corvantix%2d98%2e0%22%3bCompany%3d%22";
  const struct {
    const char* name;
    EntryLines entry;
    std::string address;
  } cases[] = {
      {"no entry", {"", ""}, "https://info.test"},
      {"company alone", {"Acme", ""}, query + "Acme%22%3bContact%3d%22%22%3b}"},
      {"company and contact", {"Smith & Sons", "Jo \"Al\" Smith"},
       query + "Smith%20%26%20Sons%22%3bContact%3d%22Jo%20%22Al%22%20Smith%22%3b}"},
      {"contact the same as the company", {"Acme", "Acme"}, query + "Acme%22%3bContact%3d%22%22%3b}"},
      // 19 escapes of three characters fit in 57; the 20th is left out whole.
      {"long company", {std::string(20, ';'), ""}, query + [] {
         std::string escaped;
         for (int i = 0; i < 19; ++i) escaped += "%3b";
         return escaped;
       }() + "%22%3bContact%3d%22%22%3b}"},
  };
  for (const auto& c : cases) EXPECT_EQ(CompanyInformationAddress("https://info.test", c.entry), c.address) << c.name;
}

// The bound covers the whole address. The base takes 24 characters and "?name=" takes 6, which
// leaves 224 for the escaped name.
TEST(WebCommands, NameSearchStaysWithin254CharactersWithoutCuttingAnEscape) {
  const std::string base = "https://search.test/find";
  EXPECT_EQ(WebNameSearchAddress(base, ""), base);
  EXPECT_EQ(WebNameSearchAddress(base, "O'Neil & Co"), base + "?name=O%27Neil%20%26%20Co");
  // The name is escaped byte by byte: the single byte E9 gives %e9, not a UTF-8 pair.
  EXPECT_EQ(WebNameSearchAddress(base, "Caf\xE9"), base + "?name=Caf%e9");
  for (const char* name : {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
                           "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
                           "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                           "& & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & "
                           "& & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & "}) {
    const std::string address = WebNameSearchAddress(base, name);
    EXPECT_LE(address.size(), 254u);
    // The second name consists of three-character escapes alone: 74 of them take 222 of the 224
    // characters, so the address ends at 252. Up to two characters may stay unused rather than
    // hold part of an escape.
    EXPECT_GE(address.size(), 252u) << "filled up to the bound";
    // A plain name has no percent sign and skips the check. Otherwise two digits must follow the
    // last one; an address ending in "%2" would fail.
    const size_t percent = address.rfind('%');
    if (percent != std::string::npos) {
      EXPECT_LE(percent + 3, address.size()) << "the last escape is whole";
    }
  }
}

using ProductInformation = ShellFixture;

// Fault guarded: the Help menu's product-information commands did nothing.
TEST_F(ProductInformation, EachCommandShowsItsPageThenItsWebPageWhenMoreIsAsked) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  std::vector<int> pages;
  // Stands for the user's answer on the page. The runner captures it by reference, so changing it
  // in the loop changes the next answer.
  bool more = false;
  // A copy, since auto drops the reference that the assignment below writes through; a reference
  // would see the replacement and restore nothing.
  const auto runner = ProductInformationRunner();
  ProductInformationRunner() = [&](CMainFrame&, int page) {
    pages.push_back(page);
    return more;
  };
  std::vector<std::string> opened;
  const UrlOpener previous = SetUrlOpener([&opened](const QUrl& address) {
    opened.push_back(address.toString().toStdString());
    return true;
  });
  const std::string site = ReadWebAddresses(TheApp->Profile()).site;
  const struct {
    uint32_t command;
    int page;
    const char* path;
  } cases[] = {{10347, 433, "/products"},          {10339, 413, "/products/mail"},    {10340, 415, "/products/organizer"},
               {10341, 414, "/products/sales"},    {10342, 418, "/products/planner"}, {10343, 417, "/products/library"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ProductInformationPage(c.command), c.page) << c.command;
    for (const bool asked : {false, true}) {
      pages.clear();
      opened.clear();
      more = asked;
      frame->SendMessage(WM_COMMAND, c.command, 0);
      // Comparing the whole vector also catches a page shown twice. The address is expected after
      // the page and just when more was asked for.
      EXPECT_EQ(pages, std::vector<int>{c.page}) << c.command;
      EXPECT_EQ(opened, asked ? std::vector<std::string>{site + c.path} : std::vector<std::string>{}) << c.command;
    }
  }
  // A plain web command has no information page, which is reported as 0.
  EXPECT_EQ(ProductInformationPage(10500), 0);
  SetUrlOpener(previous);
  ProductInformationRunner() = runner;
}

// Fault guarded: a web command whose address setting named an existing local
// file (a .desktop file) opened it.
TEST_F(ProductInformation, WebCommandsOpenWebAddressesOnly) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string launcher = folder.filePath(QStringLiteral("run.desktop")).toStdString();
  {
    // The inner scope closes the file, leaving an empty but existing one for the settings to name.
    QFile file(QString::fromStdString(launcher));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  std::vector<std::string> opened;
  const UrlOpener previous = SetUrlOpener([&opened](const QUrl& address) {
    opened.push_back(address.toString().toStdString());
    return true;
  });
  for (const char* entry : {"Site", "Company Information", "Customer Search"})
    TheApp->Profile().WriteString("Web Addresses", entry, launcher.c_str());
  // 10500 uses the Site setting as it stands, while 10504 appends a path to it, so both forms of a
  // local address are tried.
  for (const uint32_t command : {10500u, 10504u, 10411u, 10413u}) {
    frame->SendMessage(WM_COMMAND, command, 0);
    EXPECT_TRUE(opened.empty()) << command;
  }
  // With a web address the same command reaches the opener, so the empty results above come from
  // refusing the local path and not from a dead command.
  TheApp->Profile().WriteString("Web Addresses", "Site", "https://site.test");
  frame->SendMessage(WM_COMMAND, 10504, 0);
  EXPECT_EQ(opened, std::vector<std::string>{"https://site.test/support"});
  SetUrlOpener(previous);
}

TEST_F(ProductInformation, EveryPageHasItsPictureAndEndsAskingForMoreWithItsButton) {
  ASSERT_NE(Start(), nullptr) << BoxTexts();
  for (const int page : {433, 413, 414, 415, 417, 418}) {
    InfoPageDialog dialog(static_cast<UINT>(page));
    ASSERT_TRUE(dialog.Create()) << page << ": " << dialog.LastError();
    const auto* close = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(IDOK).widget());
    ASSERT_NE(close, nullptr) << page;
    EXPECT_EQ(close->text().remove('&'), "Close") << page;
    ASSERT_NE(dialog.GetDlgItem(IDCANCEL).widget(), nullptr) << page;
    // isHidden reads the control's own state; isVisible would also be false merely because the
    // dialog is not on screen.
    EXPECT_TRUE(dialog.GetDlgItem(IDCANCEL).widget()->isHidden()) << page;
    bool picture = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) picture |= !label->pixmap().isNull();
    EXPECT_TRUE(picture) << page;
    ASSERT_NE(dialog.GetDlgItem(kMoreInformationButton).widget(), nullptr) << page;
    // The low word carries the control and the high word the notification, as in a real button
    // click.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(kMoreInformationButton, BN_CLICKED), 0);
    EXPECT_TRUE(dialog.MoreInformation()) << page;
  }
}

}  // namespace
