/*
 * Builds one request string for a web map service from one or two addresses. BuildMapRequest first
 * runs both addresses through EncodedAddress, which trims and encodes each part, then checks them
 * and joins the parts with connecting pieces from the text store. Since the checks see the trimmed
 * parts, a field holding only blanks counts as empty. Nothing is kept between calls.
 */
#include "integration/map_request.h"

#include <vector>

#include "core/text_store.h"
#include "core/url_encoding.h"

namespace {

std::string Trimmed(const std::string& text) {
  const size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

std::string Encoded(const std::string& text) {
  const std::string trimmed = Trimmed(text);
  // An encoded byte takes up to three characters, as a blank becomes "%20", so three places per
  // byte hold the longest result; the extra three leave room for the closing zero, also for an
  // empty text.
  std::vector<char> out(trimmed.size() * 3 + 3, '\0');
  UrlEncode(out.data(), trimmed.c_str(), out.size());
  return out.data();
}

MapAddress EncodedAddress(const MapAddress& a) {
  return {Encoded(a.street), Encoded(a.city), Encoded(a.state), Encoded(a.zip)};
}

// A text copied at once: the text store answers into shared buffers.
std::string T(int32_t number) { return GetText(number); }

bool Incomplete(const MapAddress& a) { return a.city.empty() && a.state.empty() && a.zip.empty(); }

std::string CityLine(const MapAddress& a) { return a.city + "+" + a.state + "+" + a.zip; }

}  // namespace

int BuildMapRequest(const std::string& service, int mapType, const MapAddress& currentText,
                    const MapAddress& selectedText, std::string* request) {
  request->clear();
  const MapAddress current = EncodedAddress(currentText);
  const MapAddress selected = EncodedAddress(selectedText);
  if (mapType == kMapOfSelected) {
    if (Incomplete(selected)) return kSelectedIncompleteText;
    // With neither street nor zip the request takes other connecting texts and carries no label.
    if (!selected.street.empty() || !selected.zip.empty()) {
      // Without a street the zip is known to be set here: city "Bonn" and zip "53111" give the
      // label "Bonn+(53111)", and with no city the zip stands alone.
      const std::string label = !selected.street.empty() ? selected.street
                                : !selected.city.empty() ? selected.city + "+(" + selected.zip + ")"
                                                         : selected.zip;
      *request = service + T(34750) + selected.street + T(34754) + CityLine(selected) + T(34759) + label;
    } else {
      *request = service + T(34751) + selected.street + T(34758) + CityLine(selected);
    }
    return 0;
  }
  if (mapType != kRouteToSelected && mapType != kRouteFromSelected) return -1;
  if (Incomplete(current)) return kCurrentIncompleteText;
  if (Incomplete(selected)) return kSelectedIncompleteText;
  std::string route = T(34752) + current.street + T(34754) + CityLine(current) +
                      T(mapType == kRouteToSelected ? 34756 : 34757) + T(34753) + selected.street +
                      T(34754) + CityLine(selected);
  // This runs before the service address is put in front, so a "%20" in that setting stays as it
  // is.
  for (size_t at = route.find("%20"); at != std::string::npos; at = route.find("%20", at + 1)) route.replace(at, 3, "+");
  *request = service + route;
  return 0;
}
