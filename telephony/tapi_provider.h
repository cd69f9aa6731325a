#pragma once
// Provider 0, the platform's telephony: an outgoing call is handed to the
// desktop's handler of "tel:" addresses (a softphone or a telephone on the
// desktop), which dials it. The program learns nothing more of the call: not
// whether it connected, nor of incoming calls, which only a caller-ID library
// reports. Numbers get canonical forms ("+1 (604) 5551234") for the current
// location (its country and area code, set in Dialing Properties), whose "tel:"
// address is "+" and the digits.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/window_handle.h"
#include "telephony/telephony_providers.h"

// Fills the provider's provider.
void InstallTapiProvider(TelephonyProvider& provider);

// The canonical forms of a number for the country code (only country code 1
// has them; a number beginning with "+" is its own form).
std::vector<std::string> CanonicalNumbers(const std::string& number, int countryCode);
// "tel:" and the number's dialable characters (digits, "+", "*", "#", ","):
// nothing else of a stored text reaches the address.
std::string TelAddress(const std::string& number);

// Where the user dials from: the country calling code (0 none) and the area code
// of numbers given without one. Kept as the user settings "CountryCode" and
// "AreaCode" below the sub-key "Telephony".
struct TapiLocation {
  int countryCode = 0;
  std::string areaCode;
};
TapiLocation ReadTapiLocation();
// The prefix of calls abroad stored with the location dialled from ("" none), and
// storing it ("" removes it); at most nine characters.
std::string ReadLocationInternationalPrefix();
bool WriteLocationInternationalPrefix(const std::string& prefix);
bool WriteTapiLocation(const TapiLocation& location);
// Where the provider takes the location from: by default the settings above.
// Tests hand in their own (null: the settings again).
void SetTapiLocationSource(std::function<TapiLocation()> source);

// A canonical form as it is shown and as it is dialled at the location: a number
// of the location's own country given without an area code is in the location's
// area ("+1 5551234" shows as "+1 (604) 5551234"); the dialable form is its
// "tel:" address.
struct TranslatedNumber {
  std::string displayable;
  std::string dialable;
};
TranslatedNumber TranslateCanonicalNumber(const std::string& canonical, const TapiLocation& location);
// Where "tel:" addresses go and whether the desktop has a handler for them; by
// default the desktop. Tests hand in their own (null: the desktop again).
void SetTelAddressOpener(std::function<bool(const std::string& address)> opener);
void SetTelHandlerQuery(std::function<bool()> query);

// The call states: none, an outgoing call of ours, the caller-ID window's call.
int TapiCallState();
// Whether the desktop has a program for "tel:" addresses (asked quietly).
bool TelHandlerPresent();

// The Device dialog (222): the line (the desktop's "tel:" handler, the only one)
// and its address. After OK the choice is in device and address (either may be
// null) and, with store, in the user's TapiDeviceId and TapiAddressId; 0 after
// OK, -1 after Cancel or without a handler (which shows 34194).
int SelectTapiDevice(int store, HWND owner, int* device, int* address);

// Dialing Properties (screen 242): the line calls go to and the location dialled
// from. OK stores a valid location and answers 0; Cancel answers -1 and stores
// nothing; without a handler it shows 34194 and answers -1. A country code that
// is not one to three digits, or an area code that is not at most five, is
// refused with 34200 and the screen stays.
int ShowTapiDialingProperties(HWND owner);
