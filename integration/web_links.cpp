/*
 * Decides what a clicked link of the service's pages asks for and builds the page generated from
 * the template. ReadWebLink turns link text into a message and its pending text, but only when the
 * caller passes the verdict of WebPageIsTrusted. WebSpawnAllowed then judges a spawn target. For a
 * generated page, GeneratedPageFields names the values to collect, FillGeneratedPage writes them
 * into the template and GeneratedPagePath picks the output file. Apart from the file checks in
 * WebSpawnAllowed, nothing here touches disk or network.
 */
#include "integration/web_links.h"

#include "core/text_store.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cctype>

namespace {

constexpr const char* kProspectType = "application/x-mel";

// The key must occur in link: a failed find would make the offset meaningless, so callers test
// with has() first.
std::string After(const std::string& link, const std::string& key) {
  const std::size_t at = link.find(key);
  return link.substr(at + key.size());
}

// Works in one pass, so the ampersands it adds are not escaped again: a<b becomes a&lt;b. Quotes
// are covered because the result is put between double quotes.
std::string HtmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

WebLinkCommand ReadWebLink(const std::string& whole, bool trustedPage) {
  if (!trustedPage) return {};
  const std::string link = whole.substr(0, kWebLinkMax);
  const auto has = [&](const char* key) { return link.find(key) != std::string::npos; };
  // The service's pages fetch wizards over HTTPS only.
  if (has("wizard:")) return {kWizardLinkMessage, link.size() > 7 ? "https:" + link.substr(7) : std::string()};
  // The prefix is seven characters long, so "mailto:sales" leaves "sales" and a bare "mailto:"
  // leaves empty pending text.
  if (has("mailto:")) return {kMailLinkMessage, link.size() > 7 ? link.substr(7) : std::string()};
  if (has("spawn~")) return {kSpawnLinkMessage, After(link, "spawn~")};
  // The whole link is kept, since it is resolved against the page later. The first matching test
  // wins, so the order of these lines matters.
  if (has("x.mel")) return {kProspectLinkMessage, link};
  // Before "generate~", which it holds.
  if (has("imagegenerate~")) return {kImageGenerateLinkMessage, After(link, "imagegenerate~")};
  if (has("generate~")) return {kGenerateLinkMessage, After(link, "generate~")};
  return {};
}

// A missing port counts as 443, so an address with ":443" equals one without. A default QUrl is
// invalid, so no link acts before a page has been loaded.
bool WebPageIsTrusted(const QUrl& page, const QUrl& service) {
  return page.isValid() && service.isValid() && page.scheme() == "https" && service.scheme() == "https" &&
         page.host().compare(service.host(), Qt::CaseInsensitive) == 0 && page.port(443) == service.port(443);
}

bool WebLinkIsProspectFile(const std::string& contentType) { return contentType == kProspectType; }

bool WebSpawnAllowed(const std::string& target) {
  const QUrl url(QString::fromLatin1(target.c_str()));
  const QString scheme = url.scheme().toLower();
  if (scheme == "http" || scheme == "https" || scheme == "mailto") return true;
  QString path = QString::fromLatin1(target.c_str());
  if (scheme == "file") path = url.toLocalFile();
  else if (!scheme.isEmpty() && scheme.size() > 1) return false;  // another scheme; "C:" is a drive
  // Backslashes become slashes so that a Windows-style path can be looked up on any platform.
  path.replace('\\', '/');
  const QFileInfo file(path);
  if (!file.exists() || !file.isFile() || file.isExecutable()) return false;
  static const QStringList kPrograms = {"desktop", "sh", "bash", "py", "pl", "exe", "com", "bat", "cmd", "jar",
                                        "appimage", "run", "bin", "so", "msi", "scr", "js", "vbs", "ps1"};
  // The suffix is what follows the last dot, compared in lower case: "notes.txt.SH" gives "sh" and
  // is refused.
  return !kPrograms.contains(file.suffix().toLower());
}

std::vector<GeneratedField> GeneratedPageFields(bool image) {
  std::vector<GeneratedField> fields = {
      {GetText(299), "MR_MS", false},    {GetText(300), "FIRST_NAME", false}, {GetText(302), "LAST_NAME", false},
      {GetText(303), "POSITION", false}, {GetText(305), "COMPANY", false},    {"Address", "ADDRESS_1", false},
      {GetText(310), "CITY", false},     {GetText(341), "ST_PROV", false},    {GetText(313), "COUNTRY", false},
      {GetText(342), "ZIP_POSTAL", false}, {"Telephone", "TELEPHONE", false}, {"Fax", "FAX", false},
      {GetText(2576), "EMAIL", false}};
  if (image) {
    fields.push_back({"Contact by VAR", "VAR_CONTACT", false});
    fields.push_back({"Country", "COUNTRY_NAME", false});
  } else {
    fields.push_back({"Contact by Expert", "CONTACT_EXPERT", true});
  }
  return fields;
}

std::string FillGeneratedPage(const std::string& page, const std::vector<GeneratedField>& fields,
                              const std::map<std::string, std::string>& values) {
  std::string out = page;
  for (const GeneratedField& field : fields) {
    // The closing quote is part of the search, so COUNTRY does not match COUNTRY_NAME. Escaped
    // values hold no raw quotes, so text inserted for one field cannot be mistaken for a later
    // field's name.
    const std::string name = std::string("NAME=\"") + field.field + "\"";
    const std::size_t at = out.find(name);
    if (at == std::string::npos) continue;
    const auto value = values.find(field.valueName);
    const std::string text = value == values.end() ? std::string(" ") : HtmlEscaped(value->second);
    out.insert(at + name.size(), " VALUE=\"" + text + "\"");
  }
  return out;
}

std::string GeneratedPagePath(const std::string& dataFolder, const std::string& name, bool image) {
  QString base = QString::fromLatin1(name.c_str());
  // Done before fileName(), which cuts at slashes: "a\..\b.htm" ends up as "b.htm".
  base.replace('\\', '/');
  base = QFileInfo(base).fileName();
  if (base.isEmpty() || base == "." || base == "..") return {};
  QDir folder(QString::fromStdString(dataFolder));
  if (image) folder.setPath(folder.filePath("Images"));
  return folder.filePath(base).toStdString();
}
