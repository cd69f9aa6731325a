#pragma once
// The frame's commands that open web pages: the maker's pages, the e-commerce and
// mailing-list services, the company-information query and the customer web
// search for the chosen entry. The addresses are settings of the user's profile
// (section "Web Addresses"), with the maker's addresses as defaults; only the
// query formats are fixed. Texts of an entry go into a query fully escaped, so
// that nothing in a name can end its value or change the address.

#include "platform/ui/window_handle.h"

#include <cstdint>
#include <functional>
#include <string>

class AppProfile;
class CMainFrame;

struct WebAddresses {
  std::string site;                // the maker's web site; the pages are paths below it
  std::string ecommerceService;    // 10501
  std::string mailingListService;  // 10502
  std::string customerSearch;      // 10413
  std::string companyInformation;  // 10411
};
WebAddresses ReadWebAddresses(const AppProfile& profile);

// The address a web page command opens; empty for a command that opens none.
std::string WebPageAddress(const WebAddresses& addresses, uint32_t command);

// The chosen entry's company line and contact line (Windows-1252); a company line
// left empty means that no entry is chosen.
struct EntryLines {
  std::string company, contact;
};
// 10411: the base address alone without an entry; else the fixed query with both
// lines, each escaped within 57 characters, the contact line only when it differs
// from the company line in the collating order.
std::string CompanyInformationAddress(const std::string& base, const EntryLines& entry);
// 10413: the search page, with "?name=" and the escaped name when there is one; the
// whole address within 254 characters.
std::string WebNameSearchAddress(const std::string& base, const std::string& name);

// The chosen entry of the active Address Book or Contacts window.
EntryLines ChosenEntryLines();

// The product-information page (a dialog of the program) that a command shows
// before its web page: 433 for the products, 413, 415, 414, 418 and 417 for the
// products of 10339 to 10343; 0 for any other command.
int ProductInformationPage(uint32_t command);
// Shows a product-information page; true when the user chose More Information.
// Replaced where no user answers.
std::function<bool(CMainFrame& frame, int page)>& ProductInformationRunner();
// A product-information command: its page, then its web page when the user
// asked for more.
void OnProductInformation(CMainFrame& frame, uint32_t command);

// Maps 10411, 10413, 10500 and 10502 to 10507, and the product-information
// commands 10339 to 10343 and 10347, onto the frame.
void MapWebCommands(CMainFrame& frame);
