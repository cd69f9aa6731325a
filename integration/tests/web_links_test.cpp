// The web viewer's link commands and its generated page.

#include "integration/tests/entry_folder_fixture.h"
#include "integration/web_links.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <string>

namespace {

// A link is read into a message and the text that the message acts on. A wizard link keeps its
// address with the scheme turned into https, a mail link keeps what follows "mailto:", and the "~"
// forms keep what follows the mark. A prospect link keeps its whole address. Message 0 with an
// empty text is a plain link.
TEST(WebLinksTest, TheServicePagesLinkCommandsAreReadInOrder) {
  struct Case {
    const char* link;
    bool trusted;
    unsigned message;
    const char* pending;
  };
  const Case cases[] = {
      {"wizard://crv.example/w/MapWiz.so", true, kWizardLinkMessage, "https://crv.example/w/MapWiz.so"},
      {"mailto:sales@crv.example", true, kMailLinkMessage, "sales@crv.example"},
      {"https://crv.example/spawn~https://crv.example/a.pdf", true, kSpawnLinkMessage, "https://crv.example/a.pdf"},
      {"https://crv.example/list/prospectx.mel", true, kProspectLinkMessage, "https://crv.example/list/prospectx.mel"},
      // "imagegenerate~" holds "generate~": the image page is meant.
      {"https://crv.example/imagegenerate~card.htm", true, kImageGenerateLinkMessage, "card.htm"},
      {"https://crv.example/generate~form.htm", true, kGenerateLinkMessage, "form.htm"},
      // The first form in the order wins: a wizard link that names a mail address.
      {"wizard://crv.example/mailto:x", true, kWizardLinkMessage, "https://crv.example/mailto:x"},
      {"https://crv.example/page.htm", true, 0, ""},
      // A page from elsewhere: every link is a plain link.
      {"wizard://crv.example/w/MapWiz.so", false, 0, ""},
      {"https://other.example/spawn~/bin/sh", false, 0, ""},
      {"https://other.example/generate~x.htm", false, 0, ""},
  };
  for (const Case& c : cases) {
    const WebLinkCommand command = ReadWebLink(c.link, c.trusted);
    EXPECT_EQ(command.message, c.message) << c.link;
    EXPECT_EQ(command.pending, c.pending) << c.link;
  }
  // A link is read within its width.
  const std::string longLink = "https://crv.example/" + std::string(kWebLinkMax, 'a') + "generate~x.htm";
  // The 20 characters of the address and kWebLinkMax letters come before "generate~", so the mark
  // lies beyond the width and is not seen.
  EXPECT_EQ(ReadWebLink(longLink, true).message, 0u);
}

// Scheme, host and port must all match the service's, while the path is free. Host letters match
// in either case, and ":443" equals no port, as it is the default for HTTPS. The host is compared
// whole, so "crv.example.evil.example" does not pass for starting alike.
TEST(WebLinksTest, OnlyTheServicesHttpsPagesAreTrusted) {
  const QUrl service("https://crv.example/start.htm");
  struct Case {
    const char* page;
    bool trusted;
  };
  for (const Case& c : {Case{"https://crv.example/other/page.htm", true}, Case{"https://CRV.example:443/x", true},
                        Case{"http://crv.example/page.htm", false}, Case{"https://crv.example:8443/x", false},
                        Case{"https://evil.example/page.htm", false}, Case{"https://crv.example.evil.example/", false},
                        Case{"file:///tmp/page.htm", false}}) {
    EXPECT_EQ(WebPageIsTrusted(QUrl(c.page), service), c.trusted) << c.page;
  }
  EXPECT_FALSE(WebPageIsTrusted(QUrl("http://crv.example/x"), QUrl("http://crv.example/")))
      << "a service address without HTTPS trusts nothing";
  // The type is matched exactly: a charset after it or capital letters make it a different type.
  EXPECT_TRUE(WebLinkIsProspectFile("application/x-mel"));
  for (const char* type : {"application/x-mel; charset=utf-8", "text/html", "APPLICATION/X-MEL", ""})
    EXPECT_FALSE(WebLinkIsProspectFile(type)) << type;
}

// Web and mail addresses are allowed by their scheme, other schemes are refused. A local target
// must be an existing file, not a folder, and must not be something that would run.
TEST(WebLinksTest, ASpawnLinkOpensAddressesAndDocumentsButNoProgram) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Makes a small file and returns its full path, with the execute right added on request.
  auto make = [&](const QString& name, bool executable) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    // Only "tool" gets this right, and its name has no extension, so the right is what refuses it.
    // "open.desktop" and "run.sh" lack it and are refused by their names.
    if (executable) file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return dir.filePath(name).toStdString();
  };
  const std::string document = make("price list.pdf", false);
  const std::string program = make("tool", true);
  const std::string launcher = make("open.desktop", false);
  const std::string script = make("run.sh", false);
  struct Case {
    std::string target;
    bool allowed;
  };
  const Case cases[] = {
      {"https://crv.example/a.htm", true}, {"http://crv.example/", true}, {"mailto:a@crv.example", true},
      {document, true}, {"file://" + document, true}, {program, false}, {launcher, false}, {script, false},
      {dir.filePath("missing.pdf").toStdString(), false}, {dir.path().toStdString(), false},
      {"javascript:alert(1)", false}, {"ftp://crv.example/x", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(WebSpawnAllowed(c.target), c.allowed) << c.target;
}

using integration_test::EntryFolderTest;
using WebPageTest = EntryFolderTest;

TEST_F(WebPageTest, TheGeneratedPageHoldsTheUsersDetailsEscaped) {
  const std::vector<GeneratedField> form = GeneratedPageFields(false);
  const std::vector<GeneratedField> image = GeneratedPageFields(true);
  auto holds = [](const std::vector<GeneratedField>& fields, const std::string& field) {
    for (const GeneratedField& f : fields)
      if (field == f.field) return true;
    return false;
  };
  EXPECT_TRUE(holds(form, "CONTACT_EXPERT"));
  EXPECT_FALSE(holds(form, "VAR_CONTACT"));
  EXPECT_TRUE(holds(image, "COUNTRY_NAME"));
  EXPECT_FALSE(holds(image, "CONTACT_EXPERT"));
  // Values are looked up under a name of their own, "First Name", not under the page's spelling
  // FIRST_NAME.
  EXPECT_EQ(form[1].valueName, "First Name");

  const std::string page =
      "<INPUT NAME=\"FIRST_NAME\"><INPUT NAME=\"COMPANY\"><INPUT NAME=\"CITY\"><INPUT NAME=\"FIRST_NAME\">";
  // CITY is on the page but has no value here, and Fax has a value but no input on the page, so
  // both kinds of mismatch are covered.
  const std::map<std::string, std::string> values = {
      {"First Name", "Ann \"Nan\""}, {"Company", "<b>Acme</b> & Sons"}, {"Fax", "555"}};
  // Each special character is escaped once: "<b>" becomes "&lt;b&gt;" and not "&amp;lt;b&amp;gt;".
  // Without this a quote in a name would end the VALUE early.
  EXPECT_EQ(FillGeneratedPage(page, form, values),
            "<INPUT NAME=\"FIRST_NAME\" VALUE=\"Ann &quot;Nan&quot;\">"
            "<INPUT NAME=\"COMPANY\" VALUE=\"&lt;b&gt;Acme&lt;/b&gt; &amp; Sons\">"
            "<INPUT NAME=\"CITY\" VALUE=\" \"><INPUT NAME=\"FIRST_NAME\">")
      << "a missing value is one blank; no FAX field, no error; the first field only";

  struct Case {
    const char* name;
    bool image;
    const char* expected;  // below the data folder; "" none
  };
  // Only the last part of the name is used, after either kind of slash, so the result stays below
  // the data folder: "../../etc/passwd" gives "/data/user/passwd". Image pages go under Images.
  // When the last part is empty or "..", no path is given.
  for (const Case& c : {Case{"form.htm", false, "/form.htm"}, Case{"card.htm", true, "/Images/card.htm"},
                        Case{"../../etc/passwd", false, "/passwd"}, Case{"..\\..\\x.htm", true, "/Images/x.htm"},
                        Case{"/tmp/abs.htm", false, "/abs.htm"}, Case{"", false, ""}, Case{"sub/..", false, ""}}) {
    const std::string path = GeneratedPagePath("/data/user", c.name, c.image);
    // An empty `expected` stands for an empty result, not for the data folder itself.
    EXPECT_EQ(path, *c.expected ? std::string("/data/user") + c.expected : std::string()) << c.name;
  }
}

}  // namespace
