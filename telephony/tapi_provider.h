#pragma once
// Provider 0, the platform's telephony: an outgoing call is handed to the
// desktop's handler of "tel:" addresses (a softphone or a telephone on the
// desktop), which dials it. The program learns nothing more of the call: not
// whether it connected, nor of incoming calls, which only a caller-ID library
// reports. Numbers get canonical forms ("+1 (604) 5551234") for the current
// location's country code, whose "tel:" address is "+" and the digits.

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

// The country code of the user's location (the user setting "CountryCode" below
// the sub-key "Telephony"; 0 none). Tests hand in their own.
void SetTapiCountryCodeSource(std::function<int()> source);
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
