/*
 * Checks how map requests are built and how the map dialog uses them. The first part runs
 * BuildMapRequest over a table of address pairs and compares both result and text. The second
 * drives RunDrawMapDialog through scripted handlers, with a replaced opener that collects
 * addresses in opened_ instead of showing them. The stored current address is read back from the
 * registry to see what the dialog kept.
 */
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
  // The blanks around the street must be trimmed: the route cases expect "1+Main+St".
  const MapAddress home{" 1 Main St ", "Oslo", "", "0150"};
  // City, state and zip are joined by "+", and an empty part keeps its place, so home becomes
  // "Oslo++0150". Types 1 and 2 write the current address first in both cases; only SelectItems
  // turns from 1+2 to 2+1. A city alone is enough for a route, while a street alone counts as
  // incomplete.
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
    // Fresh for each case, so the failing ones also show that no text was written.
    std::string request;
    EXPECT_EQ(BuildMapRequest(s, c.type, c.current, c.selected, &request), c.result);
    EXPECT_EQ(request, c.request);
  }
}

}  // namespace

#include "core/registry_access.h"
#include "integration/draw_map_dialog.h"
#include "platform/ui/window_messages.h"

namespace {

class DrawMapDialogTest : public folders_test::FoldersTest {
 protected:
  void SetUp() override {
    FoldersTest::SetUp();
    previous_ = SetMapAddressOpener([this](const std::string& address, HWND) {
      opened_.push_back(address);
      return true;
    });
  }
  void TearDown() override {
    // The replacement captures this fixture, so it must be gone before the fixture is destroyed.
    SetMapAddressOpener(previous_);
    FoldersTest::TearDown();
  }
  // Gives "(none)" for a value that is absent, which tells it apart from an empty one.
  static std::string Stored(const char* value) {
    char text[201] = {};
    ReadRegistryString(1, "Map Address\\Current Address", value, "(none)", text, 200);
    return text;
  }
  MapAddressOpener previous_;
  std::vector<std::string> opened_;
};

TEST_F(DrawMapDialogTest, ARouteWithoutSavingKeepsTheStoredAddress) {
  ASSERT_TRUE(WriteRegistryString(1, "Map Address\\Current Address", "Address", "1 Main St"));
  ASSERT_TRUE(WriteRegistryString(1, "Map Address\\Current Address", "City", "Oslo"));
  ASSERT_TRUE(WriteRegistryString(1, "Map Address\\Current Address", "Save", "TRUE"));
  std::string shownStreet;
  bool saveChecked = false;
  // The handler runs while RunDrawMapDialog is active and fills the locals by reference; they are
  // checked after it returns.
  OnDialogs({[&](HWND dialog) {
    shownStreet = Text(dialog, 1000);
    saveChecked = IsDlgButtonChecked(dialog, 3) != 0;
    CheckDlgButton(dialog, 1178, 0);
    CheckDlgButton(dialog, 1179, 1);
    Type(dialog, 1001, "Bergen");  // changed, but not to be kept
    CheckDlgButton(dialog, 3, 0);
    Type(dialog, 1004, "2 High Rd");
    Type(dialog, 1005, "Leeds");
    Press(dialog, IDOK);
  }});
  RunDrawMapDialog(HWND());
  EXPECT_TRUE(AllDialogsHandled());
  EXPECT_EQ(shownStreet, "1 Main St");
  EXPECT_TRUE(saveChecked);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_NE(opened_[0].find("Bergen"), std::string::npos);
  // Searching backwards from position 0 can match only at the start, so 0 means the address begins
  // with https.
  EXPECT_EQ(opened_[0].rfind("https://", 0), 0u);
  // The cleared choice itself is stored, but the typed city is not: Bergen goes into the request
  // while Oslo stays in the registry.
  EXPECT_EQ(Stored("Save"), "FALSE");
  EXPECT_EQ(Stored("City"), "Oslo");
}

TEST_F(DrawMapDialogTest, AMapWithoutASelectedAddressStaysOpenAndWritesNothing) {
  bool stayed = false;
  OnDialogs({[&](HWND dialog) {
    CheckDlgButton(dialog, 1178, 1);
    // The selected address is still empty here, so this press must bring up one message box and
    // leave the dialog open. With Leeds typed, the second press opens the map.
    Press(dialog, IDOK);
    stayed = dialog.widget()->isVisible();
    Type(dialog, 1005, "Leeds");
    Press(dialog, IDOK);
    // Cancels a dialog that did not close, so that a failure shows in the checks below and not as
    // a hanging run.
    if (dialog.widget()->isVisible()) Press(dialog, IDCANCEL);
  }});
  RunDrawMapDialog(HWND());
  EXPECT_TRUE(stayed);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("selected address"), std::string::npos);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(Stored("Save"), "(none)") << "a map of the selected address only writes nothing";
}

}  // namespace
