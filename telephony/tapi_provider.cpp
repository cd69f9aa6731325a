/*
 * Hands outgoing calls to the desktop as "tel:" addresses and runs the screens for the line and
 * for the location dialled from. InstallTapiProvider puts the call functions into a provider's
 * slots, and they share outgoing and callState. BeginCall must come first, since AddForms and Dial
 * answer -1 while no outgoing call exists; AddForms then lists the number's forms, Dial opens an
 * address and EndCall clears the state. Each screen's procedure leaves its choice in file-level
 * variables, read after OK by the function that ran the screen.
 */
#include "telephony/tapi_provider.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>
#include <strings.h>

#include "core/error_report.h"
#include "core/registry_access.h"
#include "data/user_file_record.h"
#include "platform/desktop/desktop_open.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_messages.h"
#include "telephony/caller_id.h"
#include "telephony/caller_id_window.h"

namespace {

constexpr int kNoDevicesText = 34194;
constexpr int kLineStatusNoCall = 5;

// Country calling codes in the order they are tried; a code that stands twice
// gives its form twice.
constexpr int kCountryCodes[] = {
    355, 213, 684, 376, 244, 672, 809, 54,  374, 297, 61,  43,  7,   351, 973, 880, 32,  501, 229, 975, 591, 38,  267,
    55,  673, 359, 257, 855, 237, 238, 236, 56,  86,  672, 61,  57,  269, 242, 682, 506, 385, 53,  357, 42,  45,  253,
    20,  503, 372, 25,  593, 240, 298, 679, 358, 33,  594, 689, 241, 220, 995, 49,  233, 350, 30,  299, 590, 671, 502,
    245, 224, 592, 509, 504, 852, 36,  354, 91,  62,  98,  964, 353, 972, 39,  225, 81,  962, 254, 686, 82,  965, 37,
    961, 266, 231, 218, 41,  539, 352, 389, 351, 853, 261, 60,  265, 960, 223, 356, 212, 596, 222, 230, 269, 52,  373,
    33,  258, 95,  264, 674, 977, 31,  599, 687, 64,  505, 227, 234, 683, 672, 47,  968, 92,  507, 675, 595, 51,  63,
    48,  351, 974, 262, 40,  7,   250, 684, 39,  966, 221, 248, 232, 65,  42,  386, 34,  590, 508, 239, 677, 252, 27,
    94,  249, 597, 268, 46,  41,  963, 886, 255, 66,  228, 216, 90,  256, 971, 44,  598, 1,   678, 39,  58,  84,  967,
    381, 243, 260, 263};
// The count includes the repeated codes, so a code lost or added while editing the list stops the
// build.
static_assert(sizeof kCountryCodes / sizeof kCountryCodes[0] == 188);

constexpr char kLocationKey[] = "Telephony";
constexpr int kInternationalPrefixSize = 9;
constexpr int kAreaCodeSize = 5;

bool DesktopOpens(const std::string& address) { return DesktopOpenUri(address); }
bool DesktopHasTelHandler() { return !DesktopHandlerForType("x-scheme-handler/tel").empty(); }

// These three are never empty, because their setters put the default back on null, so they are
// called without a check.
std::function<TapiLocation()> locationSource = ReadTapiLocation;
std::function<bool(const std::string&)> opener = DesktopOpens;
std::function<bool()> handlerQuery = DesktopHasTelHandler;

struct OutgoingCall {
  bool exists = false;
  std::string lastDisplayable;
  std::string lastDialable;
};
OutgoingCall outgoing;
// 0 is no call, 1 an outgoing call begun here, 2 a call taken in the caller-ID window.
int callState = 0;

// Also serves as a test: a text equal to its own Digits holds nothing but digits, or is empty.
std::string Digits(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  return digits;
}

std::string WithoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

int CheckDevices() {
  if (handlerQuery()) return 1;
  ShowInfoMessage(kNoDevicesText);
  return 0;
}

// A call taken in the caller-ID window comes first and gives state 2 without creating an outgoing
// call. Otherwise the call is recorded before the handler is looked for: after -1 it still exists
// in state 1, and EndCall is needed to clear it.
int BeginCall() {
  if (IsCallerIdCallTaken()) {
    callState = 2;
    return 0;
  }
  outgoing = OutgoingCall{};
  outgoing.exists = true;
  callState = 1;
  return handlerQuery() ? 0 : -1;
}

int EndCall() {
  if (callState == 1 && outgoing.exists) {
    outgoing = OutgoingCall{};
    callState = 0;
    return 0;
  }
  if (callState == 2) {
    ClearCallerIdCallTaken();
    callState = 0;
    return 0;
  }
  callState = 0;
  return -1;
}

int Dial(int, const char* number) {
  if (!outgoing.exists) return -1;
  const std::string typed = number ? number : "";
  // Blanks and letter case do not count: with "+1 (604) 5551234" remembered, "+1(604)5551234"
  // matches and the stored "tel:+16045551234" is opened. Only the last form made is remembered; an
  // edited number or another form of the list goes through TelAddress.
  const bool chosenForm = !outgoing.lastDisplayable.empty() &&
                          strcasecmp(WithoutBlanks(typed).c_str(), WithoutBlanks(outgoing.lastDisplayable).c_str()) == 0;
  const std::string address = chosenForm ? outgoing.lastDialable : TelAddress(typed);
  if (address == "tel:") return -1;
  return opener(address) ? 0 : -1;
}

// The outgoing call stays in state 1, so a redial needs no new BeginCall. With the forms
// forgotten, the next Dial builds its address from the text unless AddForms runs again. In state 2
// nothing changes and the answer is 0.
int HangUp(int, int, int) {
  if (callState == 1 && outgoing.exists) {
    // The desktop's program holds the call; ours ends here.
    outgoing.lastDisplayable.clear();
    outgoing.lastDialable.clear();
    return 0;
  }
  return callState == 2 ? 0 : -1;
}

int AddForms(std::vector<std::string>& list, const char* number) {
  if (!outgoing.exists) return -1;
  outgoing.lastDisplayable.clear();
  outgoing.lastDialable.clear();
  const std::string text = number ? number : "";
  // The empty location has country code 0, so TranslateCanonicalNumber adds no area: "+1 5551234"
  // stays as typed even where the user's own area is 604.
  const bool global = text.rfind('+', 0) == 0;
  // A number given with its country code is translated as it stands.
  const TapiLocation location = global ? TapiLocation{} : locationSource();
  for (const std::string& form : CanonicalNumbers(text, location.countryCode)) {
    const TranslatedNumber translated = TranslateCanonicalNumber(form, location);
    // Each form goes in at the top, so the last one made ends at index 0, which is the index
    // answered and the form remembered for Dial. Without forms the list is unchanged and the
    // answer is still 0.
    list.insert(list.begin(), translated.displayable);
    outgoing.lastDisplayable = translated.displayable;
    outgoing.lastDialable = translated.dialable;
  }
  return 0;
}

}  // namespace

std::vector<std::string> CanonicalNumbers(const std::string& number, int country) {
  if (number.rfind('+', 0) == 0) return {number};
  if (country != 1) return {};
  std::string digits = Digits(number);
  if (digits.empty()) return {};
  // Up to seven digits are a local number: "555-1234" becomes "+1 5551234", and the missing
  // parenthesis lets TranslateCanonicalNumber add the area.
  if (digits.size() <= 7) return {"+1 " + digits};
  // A leading 1 before ten digits is the country code: "16045551234" loses it and becomes "+1
  // (604) 5551234".
  if (digits.size() == 11 && digits[0] == '1') digits.erase(0, 1);
  if (digits.size() == 10) return {"+1 (" + digits.substr(0, 3) + ") " + digits.substr(3)};
  // The remaining lengths are read as calls abroad, with or without 011 in front:
  // "011441234567890" loses it, the rest begins with 44, and the form is "+44 () 1234567890".
  if (digits.rfind("011", 0) == 0) digits.erase(0, 3);
  std::vector<std::string> forms;
  for (int code : kCountryCodes) {
    const std::string prefix = std::to_string(code);
    // The empty parentheses keep TranslateCanonicalNumber from adding the user's own area. Digits
    // that begin with no listed code give no form.
    if (digits.rfind(prefix, 0) == 0) forms.push_back("+" + prefix + " () " + digits.substr(prefix.size()));
  }
  return forms;
}

std::string TelAddress(const std::string& number) {
  std::string address = "tel:";
  for (char c : number)
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '*' || c == '#' || c == ',') address += c;
  return address;
}

TranslatedNumber TranslateCanonicalNumber(const std::string& canonical, const TapiLocation& location) {
  TranslatedNumber translated{canonical, ""};
  // The blank at the end makes the code match as a whole: "+3 " does not fit "+33 1234567".
  const std::string ownCountry = "+" + std::to_string(location.countryCode) + " ";
  if (location.countryCode > 0 && !location.areaCode.empty() && canonical.rfind(ownCountry, 0) == 0 &&
      canonical.find('(') == std::string::npos)
    translated.displayable = ownCountry + "(" + location.areaCode + ") " + canonical.substr(ownCountry.size());
  // Built from the displayable form so that an added area is dialled too: "+1 (604) 5551234" gives
  // "tel:+16045551234".
  translated.dialable = "tel:+" + Digits(translated.displayable);
  return translated;
}

TapiLocation ReadTapiLocation() {
  TapiLocation location;
  location.countryCode = ReadRegistryDword(kUserScope, kLocationKey, "CountryCode", 0);
  char area[kAreaCodeSize + 1] = {};
  ReadRegistryString(kUserScope, kLocationKey, "AreaCode", "", area, kAreaCodeSize);
  // Only digits make an area code; anything else stored there is no area.
  location.areaCode = area;
  if (Digits(location.areaCode) != location.areaCode) location.areaCode.clear();
  // The same limit of three digits as in ParseLocation. With country 0 only numbers that begin
  // with "+" get a canonical form.
  if (location.countryCode < 0 || location.countryCode > 999) location.countryCode = 0;
  return location;
}

std::string ReadLocationInternationalPrefix() {
  char prefix[kInternationalPrefixSize + 1] = {};
  ReadRegistryString(kUserScope, kLocationKey, "InternationalPrefix", "", prefix, kInternationalPrefixSize);
  return prefix;
}

bool WriteLocationInternationalPrefix(const std::string& prefix) {
  const std::string kept = prefix.substr(0, kInternationalPrefixSize);
  return WriteRegistryString(kUserScope, kLocationKey, "InternationalPrefix", kept.empty() ? nullptr : kept.c_str());
}

// The area code is not written when storing the country code failed. Values are not checked here;
// ParseLocation does that for the screen.
bool WriteTapiLocation(const TapiLocation& location) {
  return WriteRegistryDword(kUserScope, kLocationKey, "CountryCode", location.countryCode) &&
         WriteRegistryString(kUserScope, kLocationKey, "AreaCode", location.areaCode.c_str());
}

void SetTapiLocationSource(std::function<TapiLocation()> source) {
  locationSource = source ? std::move(source) : ReadTapiLocation;
}
void SetTelAddressOpener(std::function<bool(const std::string&)> open) {
  opener = open ? std::move(open) : DesktopOpens;
}
void SetTelHandlerQuery(std::function<bool()> query) { handlerQuery = query ? std::move(query) : DesktopHasTelHandler; }

int TapiCallState() { return callState; }
bool TelHandlerPresent() { return handlerQuery(); }

// The slots for off-hook, serial port, pick-up and line information stay empty, so the dispatch
// operations give their fixed answers.
void InstallTapiProvider(TelephonyProvider& provider) {
  provider.initialize = [](HWND) {
    callState = 0;
    return 0;
  };
  provider.shutdown = [] {
    callState = 0;
    return 0;
  };
  // Its events (message 1124 of the main frame) go to the caller-ID window.
  provider.handleEvent = [](HWND, int, std::uintptr_t code, std::intptr_t) {
    return CallerIdWindowEvent(static_cast<int>(code), 255);
  };
  provider.getLineStatus = [](int, int) { return kLineStatusNoCall; };
  provider.getCallerNumber = [](int, char*, int) { return -1; };
  provider.dial = Dial;
  provider.hangUp = HangUp;
  provider.getLineCount = [] { return 1; };
  provider.beginCall = BeginCall;
  provider.endCall = EndCall;
  provider.addDialableNumbers = AddForms;
  provider.checkDevices = CheckDevices;
  // There is no call information to describe: no line-information slot.
}

namespace {

constexpr int kDeviceDialog = 222;
constexpr int kLineCombo = 1041;
constexpr int kAddressCombo = 1040;
constexpr std::uint16_t kDeviceIdOffset = 1554;
constexpr std::uint16_t kAddressIdOffset = 1556;

int chosenLine = -1;
int chosenAddress = -1;

// The one line: the desktop's handler of "tel:" addresses.
std::string TelLineName() {
  const std::string handler = DesktopHandlerForType("x-scheme-handler/tel");
  return handler.empty() ? std::string("Desktop telephone") : "Desktop telephone (" + handler + ")";
}

void FillAddresses(HWND dialog) {
  // This runs at the opening and again on each change of line; without emptying the list the
  // address would stand in it twice.
  SendDlgItemMessage(dialog, kAddressCombo, CB_RESETCONTENT);
  // One line with one address.
  SendDlgItemMessage(dialog, kAddressCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Address 0"));
  SendDlgItemMessage(dialog, kAddressCombo, CB_SETCURSEL, 0);
}

LRESULT DeviceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const std::string line = TelLineName();
    SendDlgItemMessage(dialog, kLineCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    SendDlgItemMessage(dialog, kLineCombo, CB_SETCURSEL, 0);
    FillAddresses(dialog);
    return 1;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == kLineCombo && HIWORD(wParam) == CBN_SELCHANGE) {
    FillAddresses(dialog);
    return 1;
  }
  // The choice is read before the run time ends the screen.
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    chosenLine = static_cast<int>(SendDlgItemMessage(dialog, kLineCombo, CB_GETCURSEL));
    chosenAddress = static_cast<int>(SendDlgItemMessage(dialog, kAddressCombo, CB_GETCURSEL));
  }
  return PvDefDialogProc(dialog, message, wParam, lParam);
}

}  // namespace

namespace {

// A screen about the desktop's line: none without a handler (34194 says so) or
// when the screen cannot be made (reported).
PVSCREEN LoadLineScreen(int templateNumber, HWND owner, WindowProcedure procedure) {
  if (!handlerQuery()) {
    ShowInfoMessage(kNoDevicesText);
    return 0;
  }
  const PVSCREEN screen = PvLoadScreen(nullptr, templateNumber, owner, std::move(procedure));
  if (!screen) ReportDialogCreateFailure();
  return screen;
}

}  // namespace

int SelectTapiDevice(int store, HWND owner, int* device, int* address) {
  const PVSCREEN screen = LoadLineScreen(kDeviceDialog, owner, &DeviceDialogProc);
  if (!screen) return -1;
  // Reset before the screen runs, so that a choice from an earlier run cannot be taken for this
  // one.
  chosenLine = chosenAddress = -1;
  const INT_PTR answer = PvRunModal(screen);
  if (answer != IDOK) return -1;
  const int line = chosenLine;
  // OK without a selection still answers 0 but leaves device, address and the record as they were.
  if (line < 0 || chosenAddress < 0) return 0;
  if (device) *device = line;
  if (address) *address = chosenAddress;
  if (store) {
    const auto deviceId = static_cast<std::uint16_t>(line);
    const auto addressId = static_cast<std::uint16_t>(chosenAddress);
    std::memcpy(UserRecordBuffer.bytes + kDeviceIdOffset, &deviceId, sizeof deviceId);
    std::memcpy(UserRecordBuffer.bytes + kAddressIdOffset, &addressId, sizeof addressId);
  }
  return 0;
}

namespace {

constexpr int kPropertiesDialog = 242;
constexpr int kPropertiesLine = 1042;
constexpr int kCountryCodeEdit = 1043;
constexpr int kAreaCodeEdit = 1044;
constexpr int kBadLocationText = 34200;

TapiLocation chosenLocation;

// A country code of one to three digits (none when empty) and an area code of
// at most five digits; anything else is no location.
bool ParseLocation(const std::string& country, const std::string& area, TapiLocation& location) {
  // The order matters: length and digits are tested before stoi, so it sees at most three digits
  // and cannot overflow, and an empty text never reaches it. "0" is refused, "001" is country 1.
  const bool countryOk = country.size() <= 3 && Digits(country) == country && (country.empty() || std::stoi(country) > 0);
  const bool areaOk = area.size() <= kAreaCodeSize && Digits(area) == area;
  if (!countryOk || !areaOk) return false;
  location.countryCode = country.empty() ? 0 : std::stoi(country);
  location.areaCode = area;
  return true;
}

std::string Trimmed(const std::string& text) {
  // In " 604 " the first digit is at 1 and the last at 3, so three characters from 1 are kept.
  // Blanks alone give an empty text, which ParseLocation accepts.
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

LRESULT PropertiesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetDlgItemText(dialog, kPropertiesLine, TelLineName().c_str());
    const TapiLocation location = locationSource();
    // The temporary text lives until the call has returned, so its pointer holds. Country 0 shows
    // as an empty field, which ParseLocation turns back into 0.
    SetDlgItemText(dialog, kCountryCodeEdit,
                   location.countryCode > 0 ? std::to_string(location.countryCode).c_str() : "");
    SetDlgItemText(dialog, kAreaCodeEdit, location.areaCode.c_str());
    return 1;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
    // A location that cannot be dialled from is refused before the screen ends,
    // so that what the user typed stays to be mended.
    if (!ParseLocation(Trimmed(GetDlgItemText(dialog, kCountryCodeEdit)), Trimmed(GetDlgItemText(dialog, kAreaCodeEdit)),
                       chosenLocation)) {
      ShowInfoMessage(kBadLocationText);
      SetFocus(GetDlgItem(dialog, kCountryCodeEdit));
      return 1;
    }
  }
  return PvDefDialogProc(dialog, message, wParam, lParam);
}

}  // namespace

int ShowTapiDialingProperties(HWND owner) {
  const PVSCREEN screen = LoadLineScreen(kPropertiesDialog, owner, &PropertiesDialogProc);
  if (!screen) return -1;
  chosenLocation = TapiLocation{};
  // After OK chosenLocation has passed ParseLocation, since a refused entry never reaches the
  // default procedure. A location that cannot be stored answers -1 as well.
  if (PvRunModal(screen) != IDOK) return -1;
  return WriteTapiLocation(chosenLocation) ? 0 : -1;
}
