// The addresses of the web commands: the maker's pages, the company-information
// query and the customer web search, built from the settings.

#include "shell/web_commands.h"

#include "shell/app_profile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
  for (const auto& c : cases) EXPECT_EQ(WebPageAddress(Addresses(), c.command), c.address) << c.command;
}

TEST(WebCommands, TheAddressesAreSettingsWithTheMakersAsDefaults) {
  AppProfile profile;
  const WebAddresses defaults = ReadWebAddresses(profile);
  for (const std::string* address : {&defaults.site, &defaults.ecommerceService, &defaults.mailingListService,
                                     &defaults.customerSearch, &defaults.companyInformation})
    EXPECT_EQ(address->rfind("https://", 0), 0u) << *address;
}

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

TEST(WebCommands, NameSearchStaysWithin254CharactersWithoutCuttingAnEscape) {
  const std::string base = "https://search.test/find";
  EXPECT_EQ(WebNameSearchAddress(base, ""), base);
  EXPECT_EQ(WebNameSearchAddress(base, "O'Neil & Co"), base + "?name=O%27Neil%20%26%20Co");
  EXPECT_EQ(WebNameSearchAddress(base, "Caf\xE9"), base + "?name=Caf%e9");
  for (const char* name : {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
                           "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
                           "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                           "& & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & "
                           "& & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & & "}) {
    const std::string address = WebNameSearchAddress(base, name);
    EXPECT_LE(address.size(), 254u);
    EXPECT_GE(address.size(), 252u) << "filled up to the bound";
    const size_t percent = address.rfind('%');
    if (percent != std::string::npos) {
      EXPECT_LE(percent + 3, address.size()) << "the last escape is whole";
    }
  }
}

}  // namespace
