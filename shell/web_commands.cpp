/*
 * Maps menu commands to handlers that build a web address and open it. Product commands show an
 * information page first and go on only when its runner returns true; the others open their
 * address directly. The base addresses are taken from the profile at each command, then completed
 * with a path from a table or with names from the current list rows. An empty address opens
 * nothing.
 */
#include "shell/web_commands.h"

#include "core/collation.h"
#include "core/programs.h"
#include "core/fields/info_page_dialog.h"
#include "core/url_encoding.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "shell/app_profile.h"
#include "shell/command_permission.h"
#include "shell/main_app.h"
#include "shell/main_frame.h"

#include <array>
#include <utility>

namespace {

constexpr const char* kSection = "Web Addresses";
constexpr size_t kEntryLineLimit = 57;
constexpr size_t kNameSearchLimit = 254;
// These pieces are percent-encoded already, so only the names go through UrlEncodeFully. Encoding
// the joined address would encode every percent sign a second time.
constexpr const char* kCompanyQuery =
    "/cgi-bin/WebObjects/SFA?args={version%3d1%3bpc%3d%22Corvantix%2d98%2e0%22%3bCompany%3d%22";
constexpr const char* kContactQuery = "%22%3bContact%3d%22";
constexpr const char* kQueryEnd = "%22%3b}";

struct SitePage {
  uint32_t command;
  const char* path;  // appended to the site's address
};
// 10501 and 10502 have no row because they open service addresses of their own. The empty path of
// 10500 stands for the site itself.
constexpr std::array<SitePage, 11> kSitePages = {{
    {10339, "/products/mail"},
    {10340, "/products/organizer"},
    {10341, "/products/sales"},
    {10342, "/products/planner"},
    {10343, "/products/library"},
    {10347, "/products"},
    {10500, ""},
    {10504, "/support"},
    {10505, "/downloads"},
    {10506, "/training"},
    {10507, "/register"},
}};

void OpenAddress(CMainFrame& frame, const std::string& address) {
  if (!address.empty()) OpenWebAddress(address.c_str(), HWND(&frame));
}

// The current row's name of a kind's list window; empty when none.
std::string CurrentRowName(int kind) {
  const HWND window = GetKindListWindow(kind);
  if (!window) return {};
  // A null at either pointer level counts as no name.
  ItemNode** current = GetListWindowCurrentItemRef(window);
  return current && *current ? std::string((*current)->name) : std::string();
}

}  // namespace

WebAddresses ReadWebAddresses(const AppProfile& profile) {
  WebAddresses addresses;
  addresses.site = profile.GetString(kSection, "Site", "https://www.corvantix.com");
  addresses.ecommerceService = profile.GetString(kSection, "E-Commerce Service", "https://commerce.corvantix.com");
  addresses.mailingListService = profile.GetString(kSection, "Mailing List Service", "https://lists.corvantix.com");
  addresses.customerSearch = profile.GetString(kSection, "Customer Search", "https://www.corvantix.com/customers");
  addresses.companyInformation = profile.GetString(kSection, "Company Information", "https://companies.corvantix.com");
  return addresses;
}

std::string WebPageAddress(const WebAddresses& addresses, uint32_t command) {
  if (command == 10501) return addresses.ecommerceService;
  if (command == 10502) return addresses.mailingListService;
  // Without a site the result is empty, because a path such as "/support" alone is no address to
  // open.
  for (const SitePage& page : kSitePages)
    if (page.command == command) return addresses.site.empty() ? std::string() : addresses.site + page.path;
  return {};
}

std::string CompanyInformationAddress(const std::string& base, const EntryLines& entry) {
  if (entry.company.empty()) return base;
  std::string address = base + kCompanyQuery + UrlEncodeFully(entry.company, kEntryLineLimit) + kContactQuery;
  // A contact that collates equal to the company is left out, so the same name is not sent twice.
  // The contact part of the query stays in the address with an empty value.
  if (!entry.contact.empty() && CollateCompare(entry.company.c_str(), entry.contact.c_str()) != 0)
    address += UrlEncodeFully(entry.contact, kEntryLineLimit);
  return address + kQueryEnd;
}

std::string WebNameSearchAddress(const std::string& base, const std::string& name) {
  constexpr const char* kNameQuery = "?name=";
  if (name.empty()) return base;
  const std::string head = base + kNameQuery;
  // The subtraction below is unsigned and would wrap to a huge limit for a head longer than 254. A
  // base of 35 characters plus the 6 of "?name=" leaves 254 - 41 = 213 for the name.
  if (head.size() >= kNameSearchLimit) return base;
  return head + UrlEncodeFully(name, kNameSearchLimit - head.size());
}

EntryLines ChosenEntryLines() {
  EntryLines lines;
  lines.company = CurrentRowName(kKindAddressBook);
  // The contact row counts only while the contacts window is the active one. Without a company it
  // is not read, since CompanyInformationAddress then returns the bare base.
  if (!lines.company.empty() && CurrentCommandState().activeWindowKind == kKindContacts)
    lines.contact = CurrentRowName(kKindContacts);
  return lines;
}

// The result 0 means no page and makes OnProductInformation stop. The commands here match the
// first list in MapWebCommands; one added only there would do nothing.
int ProductInformationPage(uint32_t command) {
  static constexpr std::pair<uint32_t, int> kPages[] = {{10347, 433}, {10339, 413}, {10340, 415},
                                                        {10341, 414}, {10342, 418}, {10343, 417}};
  for (const auto& [pageCommand, page] : kPages)
    if (pageCommand == command) return page;
  return 0;
}

// Returned by reference, so assigning to the result replaces the runner. With an empty runner the
// product commands do nothing.
std::function<bool(CMainFrame& frame, int page)>& ProductInformationRunner() {
  static std::function<bool(CMainFrame&, int)> runner = [](CMainFrame& frame, int page) {
    InfoPageDialog dialog(static_cast<UINT>(page), &frame);
    return dialog.DoModal() == IDOK && dialog.MoreInformation();
  };
  return runner;
}

void OnProductInformation(CMainFrame& frame, uint32_t command) {
  const int page = ProductInformationPage(command);
  if (!page || !ProductInformationRunner() || !ProductInformationRunner()(frame, page)) return;
  // Reached only after the runner returned true. For 10339 that means page 413 was shown, and the
  // site's "/products/mail" opens now.
  if (TheApp) OpenAddress(frame, WebPageAddress(ReadWebAddresses(TheApp->Profile()), command));
}

void MapWebCommands(CMainFrame& frame) {
  // Each handler copies its command, since the loop variable ends with its pass, but holds the
  // frame by reference, so the frame must outlive its handlers.
  for (const uint32_t command : {10339u, 10340u, 10341u, 10342u, 10343u, 10347u})
    frame.MapCommand(command, [&frame, command] { OnProductInformation(frame, command); });
  for (const uint32_t command : {10500u, 10501u, 10502u, 10504u, 10505u, 10506u, 10507u})
    frame.MapCommand(command, [&frame, command] {
      if (TheApp) OpenAddress(frame, WebPageAddress(ReadWebAddresses(TheApp->Profile()), command));
    });
  frame.MapCommand(10411, [&frame] {
    if (TheApp)
      OpenAddress(frame, CompanyInformationAddress(ReadWebAddresses(TheApp->Profile()).companyInformation,
                                                   ChosenEntryLines()));
  });
  // Only the company is used here, so an active contacts window changes nothing, unlike for 10411.
  frame.MapCommand(10413, [&frame] {
    if (TheApp)
      OpenAddress(frame, WebNameSearchAddress(ReadWebAddresses(TheApp->Profile()).customerSearch,
                                              ChosenEntryLines().company));
  });
}
