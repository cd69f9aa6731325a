// The platform provider over the desktop's "tel:" handler: the canonical forms
// of a number, the addresses handed to the desktop, and the call states.

#include "telephony/tapi_provider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/message_box.h"
#include "telephony/caller_id.h"
#include "telephony/telephony_providers.h"

namespace {

// Country 1 decides how plain digits are split: seven get no area ("+1 5551234"), ten get theirs
// in parentheses, and a 1 in front of ten is dropped. After 011 a listed country code is split off
// and the area stays empty, so "011 49 89 123456" gives "+49 () 89123456". A number that starts
// with a plus comes back unchanged, blanks included, under either country.
TEST(CanonicalNumbers, FollowTheLocationsCountryCode) {
  const struct {
    const char* number;
    int country;
    // Empty means the number has no canonical form. Order and repeats count, because the whole
    // vector is compared: merging the three equal +351 forms would fail the test.
    std::vector<std::string> forms;
  } cases[] = {
      {"555-1234", 1, {"+1 5551234"}},
      {"(604) 555-1234", 1, {"+1 (604) 5551234"}},
      {"1 604 555 1234", 1, {"+1 (604) 5551234"}},
      {"011 49 89 123456", 1, {"+49 () 89123456"}},
      {"011 351 21 1234567", 1, {"+351 () 211234567", "+351 () 211234567", "+351 () 211234567"}},  // a code listed three times
      {"011 999 12345", 1, {}},  // no listed code begins it
      {"011 999 1234", 1, {"+1 (011) 9991234"}},  // ten digits are a North American number
      {"604 555 1234", 44, {}},
      {"+44 20 7946 0000", 44, {"+44 20 7946 0000"}},
      {"+44 20 7946 0000", 1, {"+44 20 7946 0000"}},
      {"", 1, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(CanonicalNumbers(c.number, c.country), c.forms) << c.number;
}

// Digits, plus, star, hash and comma stay and the other characters here are dropped. In the last
// case the separators and letters go but the digit of "x=1" remains, which is why 5551234 is
// followed by one more 1.
TEST(TelAddress, TakesOnlyDialableCharacters) {
  EXPECT_EQ(TelAddress("+1 (604) 555-1234"), "tel:+16045551234");
  EXPECT_EQ(TelAddress("*67 555,1234#"), "tel:*67555,1234#");
  EXPECT_EQ(TelAddress("555-1234;phone-context=evil?x=1"), "tel:55512341") << "no parts of its own";
}

// The forms are shown as dialled from the location: a number of its own country
// without an area is in its area.
TEST(TranslateCanonicalNumber, PutsTheLocationsAreaCodeOnLocalNumbers) {
  // The area is put in when the form has none, its country equals the location's and the location
  // has an area. The empty parentheses of "+49 ()" stay in the displayed text and vanish from the
  // address.
  const struct {
    const char* canonical;
    TapiLocation location;
    const char* displayable;
    const char* dialable;
  } cases[] = {
      {"+1 5551234", {1, "604"}, "+1 (604) 5551234", "tel:+16045551234"},
      {"+1 5551234", {1, ""}, "+1 5551234", "tel:+15551234"},
      {"+1 (212) 5551234", {1, "604"}, "+1 (212) 5551234", "tel:+12125551234"},
      {"+49 () 89123456", {1, "604"}, "+49 () 89123456", "tel:+4989123456"},
      {"+1 5551234", {44, "20"}, "+1 5551234", "tel:+15551234"},  // another country's number keeps its form
      {"+1 5551234", {0, "604"}, "+1 5551234", "tel:+15551234"},
  };
  for (const auto& c : cases) {
    const TranslatedNumber translated = TranslateCanonicalNumber(c.canonical, c.location);
    EXPECT_EQ(translated.displayable, c.displayable) << c.canonical << " at " << c.location.areaCode;
    EXPECT_EQ(translated.dialable, c.dialable) << c.canonical << " at " << c.location.areaCode;
  }
}

// Stands in for the desktop: addresses and message boxes are recorded in the fixture instead of
// being opened or shown. The hooks capture the fixture, so they must be removed before it is
// destroyed.
class TapiProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallTapiProvider(provider);
    SetTelAddressOpener([this](const std::string& address) {
      opened.push_back(address);
      return true;
    });
    // This hook and the next read the members when called, so a test can change handlerPresent or
    // location after SetUp.
    SetTelHandlerQuery([this] { return handlerPresent; });
    SetTapiLocationSource([this] { return location; });
    // The earlier sink is kept so that TearDown can put it back. Answering IDOK lets the provider
    // go on without a user.
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes.push_back(request.text);
      return IDOK;
    });
  }
  void TearDown() override {
    // Ends a call that a failed assertion may have left open. The call state and the taken flag
    // are read without naming a provider, so they would otherwise carry over into the next test.
    provider.endCall();
    ClearCallerIdCallTaken();
    SetTelAddressOpener(nullptr);
    SetTelHandlerQuery(nullptr);
    SetTapiLocationSource(nullptr);
    SetMessageBoxAnswerSink(previousSink_);
  }

  TelephonyProvider provider;
  std::vector<std::string> opened;
  std::vector<std::string> boxes;
  bool handlerPresent = true;
  TapiLocation location{1, ""};
  MessageBoxAnswerSink previousSink_;
};

TEST_F(TapiProviderTest, TheChosenFormIsDialledAsItsGlobalNumberAndATypedOneAsTyped) {
  std::vector<std::string> forms{"604-555-1234"};
  EXPECT_EQ(provider.addDialableNumbers(forms, "604-555-1234"), -1) << "no call begun";
  ASSERT_EQ(provider.beginCall(), 0);
  EXPECT_EQ(TapiCallState(), 1);
  // Repeats the call refused above, now inside a call. The list still held just the typed number,
  // so the refusal had added nothing, and the canonical form is now placed in front of it.
  EXPECT_EQ(provider.addDialableNumbers(forms, "604-555-1234"), 0);
  EXPECT_EQ(forms, (std::vector<std::string>{"+1 (604) 5551234", "604-555-1234"}));
  EXPECT_EQ(provider.dial(1, "+1 (604)5551234"), 0) << "blanks aside, the form itself";
  // This number is none of the offered forms, so its digits go out as typed, without the +1 that
  // the chosen form carries.
  EXPECT_EQ(provider.dial(1, "604 555 9999"), 0);
  EXPECT_EQ(opened, (std::vector<std::string>{"tel:+16045551234", "tel:6045559999"}));
  EXPECT_EQ(provider.hangUp(1, 1, 1), 0);
  EXPECT_EQ(provider.endCall(), 0);
  EXPECT_EQ(TapiCallState(), 0);
  EXPECT_EQ(provider.dial(1, "555"), -1) << "no call object after the end";
}

// Regression: no location was ever set, so no number had a form to offer.
TEST_F(TapiProviderTest, ALocalNumberIsOfferedInTheLocationsAreaAndDialledAsItsGlobalNumber) {
  const struct {
    TapiLocation location;
    std::vector<std::string> forms;
  } cases[] = {
      {{1, "604"}, {"+1 (604) 5551234", "555-1234"}},
      {{1, ""}, {"+1 5551234", "555-1234"}},
      {{0, ""}, {"555-1234"}},      // no location: nothing to add
      {{44, "20"}, {"555-1234"}},  // only North American numbers have canonical forms
  };
  for (const auto& c : cases) {
    // Set before the call begins, so that the provider finds this case's location whenever it asks
    // for it.
    location = c.location;
    ASSERT_EQ(provider.beginCall(), 0);
    std::vector<std::string> forms{"555-1234"};
    EXPECT_EQ(provider.addDialableNumbers(forms, "555-1234"), 0);
    EXPECT_EQ(forms, c.forms) << c.location.countryCode << " " << c.location.areaCode;
    // The front entry is the canonical form where there is one, else the typed text: "+1 5551234"
    // opens tel:+15551234, while "555-1234" opens tel:5551234.
    EXPECT_EQ(provider.dial(1, forms.front().c_str()), 0);
    EXPECT_EQ(provider.endCall(), 0);
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"tel:+16045551234", "tel:+15551234", "tel:5551234", "tel:5551234"}));
}

TEST_F(TapiProviderTest, ACallTakenInTheCallerIdWindowIsThatWindowsCall) {
  // With the flag set, beginCall still succeeds but the state becomes 2, not the 1 of an ordinary
  // call. Ending the call also clears the flag.
  SetCallerIdCallTaken(true);
  EXPECT_EQ(provider.beginCall(), 0);
  EXPECT_EQ(TapiCallState(), 2);
  EXPECT_EQ(provider.endCall(), 0);
  EXPECT_FALSE(IsCallerIdCallTaken());
}

TEST_F(TapiProviderTest, WithoutADesktopHandlerThereAreNoDevices) {
  EXPECT_EQ(provider.checkDevices(), 1);
  EXPECT_TRUE(boxes.empty());
  handlerPresent = false;
  EXPECT_EQ(provider.checkDevices(), 0);
  EXPECT_FALSE(boxes.empty()) << "the user is told";
  EXPECT_EQ(provider.getLineStatus(1, 0), 5) << "no line is watched";
  char buffer[8] = "keep";
  // Failure is told by the return value alone; the caller's buffer keeps its old text.
  EXPECT_EQ(provider.getCallerNumber(1, buffer, sizeof buffer), -1);
  EXPECT_STREQ(buffer, "keep");
}

}  // namespace
