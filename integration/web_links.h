#pragma once
// The links of the online service's pages that the web viewer acts on itself,
// and the page it generates from the program's template with the user's own
// contact details. A link acts only on a page of the service address in the
// settings fetched over HTTPS; on any other page it is followed like any link.

#include <map>
#include <vector>
#include <string>

class QUrl;

// The messages the viewer posts to itself for a link it acts on.
constexpr unsigned kProspectLinkMessage = 1025;
constexpr unsigned kWizardLinkMessage = 1026;
constexpr unsigned kMailLinkMessage = 1027;
constexpr unsigned kSpawnLinkMessage = 1028;
constexpr unsigned kGenerateLinkMessage = 1029;
constexpr unsigned kImageGenerateLinkMessage = 1030;

// A link cut to this many bytes before it is read.
constexpr std::size_t kWebLinkMax = 3071;

struct WebLinkCommand {
  // 0: follow the link. kProspectLinkMessage: ask the server for the link's
  // type first (WebLinkIsProspectFile), following it when it is no prospect file.
  unsigned message = 0;
  // What the message works on: the address to fetch, the mail address, the
  // address or document to open, the name of the page to generate.
  std::string pending;
};

// What a link (Windows-1252) on a page does; "wizard:" becomes "https:".
// trustedPage: the page is the service's (WebPageIsTrusted).
WebLinkCommand ReadWebLink(const std::string& link, bool trustedPage);
// A page of the service address, fetched over HTTPS, on its host and port.
bool WebPageIsTrusted(const QUrl& page, const QUrl& service);
// The content type a prospect file is served as, exactly.
bool WebLinkIsProspectFile(const std::string& contentType);
// What a "spawn~" link may open: a web or mail address, or an existing document
// that is no program (no executable file, no desktop launcher or script).
bool WebSpawnAllowed(const std::string& target);

// The fields the page generator fills, by the registry value that holds each
// (image: the "imagegenerate~" page, else the "generate~" page).
struct GeneratedField {
  std::string valueName;  // in the user's own contact details
  const char* field;      // the page's NAME="field"
  bool number;            // a 32-bit number written in decimal
};
std::vector<GeneratedField> GeneratedPageFields(bool image);
// The template with VALUE="..." after each field's first NAME="field"; a value
// missing from values is " "; every value HTML-escaped. A field the page does
// not hold is skipped.
std::string FillGeneratedPage(const std::string& page, const std::vector<GeneratedField>& fields,
                              const std::map<std::string, std::string>& values);
// Where a generated page goes: the base name of the link's name only (so never
// outside the folder), under dataFolder, or its "Images" folder for an image
// page. Empty for a name without a base name.
std::string GeneratedPagePath(const std::string& dataFolder, const std::string& name, bool image);
