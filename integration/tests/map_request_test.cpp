#include "integration/map_request.h"

#include <gtest/gtest.h>

#include "folders/tests/folders_fixture.h"

namespace {

class MapRequestTest : public folders_test::FoldersTest {};

TEST_F(MapRequestTest, RequestsByMapTypeAndAddress) {
  const std::string s = "https://maps.example";
  const std::string map = "/bin/maps-map/refsrc=Demo-Corvantix/usr=~new?AddMarker=AddrStreetLine=";
  const std::string form = "/bin/maps-map/refsrc=Demo-Corvantix/usr=~new/formName=mapsetaddr?AddMarker=AddrStreetLine=";
  const std::string plan = "/bin/maps-planroute/refsrc=Demo-Corvantix/usr=~new?AddMarker=AddrStreetLine=";
  struct Case {
    const char* what;
    int type;
    MapAddress current, selected;
    int result;
    std::string request;
  };
  const MapAddress home{" 1 Main St ", "Oslo", "", "0150"};
  const Case cases[] = {
      {"street and zip: a label", 0, {}, {"2 High Rd", "Leeds", "WY", "LS1"}, 0,
       s + map + "2%20High%20Rd%09AddrCityLine=Leeds+WY+LS1%09OnMap=label:2%20High%20Rd"},
      {"only city and state: the form without a label", 0, {}, {"", "Leeds", "WY", ""}, 0,
       s + form + "&AddrCityLine=Leeds+WY+"},
      {"zip without street: city and zip label", 0, {}, {"", "Leeds", "", "LS1"}, 0,
       s + map + "%09AddrCityLine=Leeds++LS1%09OnMap=label:Leeds+(LS1)"},
      {"nothing selected", 0, {}, {"2 High Rd", "", "", ""}, kSelectedIncompleteText, ""},
      {"a route carries + for blanks", 1, home, {"2 High Rd", "Leeds", "WY", "LS1"}, 0,
       s + plan + "1+Main+St%09AddrCityLine=Oslo++0150&SelectItems=1+2&AddMarker=AddrStreetLine=2+High+Rd" +
           "%09AddrCityLine=Leeds+WY+LS1"},
      {"the way back", 2, home, {"", "Leeds", "", ""}, 0,
       s + plan + "1+Main+St%09AddrCityLine=Oslo++0150&SelectItems=2+1&AddMarker=AddrStreetLine=%09AddrCityLine=Leeds++"},
      {"no current address", 1, {"1 Main St", "", "", ""}, {"", "Leeds", "", ""}, kCurrentIncompleteText, ""},
      {"no selected address on a route", 2, home, {}, kSelectedIncompleteText, ""},
      {"an unknown type", 5, home, home, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string request;
    EXPECT_EQ(BuildMapRequest(s, c.type, c.current, c.selected, &request), c.result);
    EXPECT_EQ(request, c.request);
  }
}

}  // namespace
