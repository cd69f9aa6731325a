#pragma once
// The Transfer and Dialing pages of the Preferences sheet.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "data/user_file_record.h"
#include "platform/ui/window_handle.h"
#include "preferences/page_settings.h"

std::span<const SettingControl> TransferPageSettings();
std::span<const SettingControl> DialingPageSettings();
// The dialling method (radios 102 by hand, 103 modem, 104 TAPI), kept in the port
// code at offset 26 and the TAPI word. Loading comes after the table's own
// settings were loaded:
void LoadDialingMethod(const UserFileRecord& record, PageFields& fields);
// Also shows the line settings whose stored code no item matches as the rate's
// second item, the first parity and stop bits, and 8 data bits for any code but
// 7's. Saving keeps the port code of a modem (an older setting's "COM1" to "COM4"
// names its device when none was chosen) and gives a method that had none, or
// dialled by hand, the first port's code; the device itself is the Device box's
// (141), stored apart from the record.
void SaveDialingMethod(const PageFields& fields, UserFileRecord& record);

// Whether a control of the Dialing page (its labels included) takes input under a
// dialling method: dialling by hand has no modem to set, TAPI dials through its
// own dialogs alone.
enum class DialingMethod { kByHand, kModem, kTapi };
bool DialingControlEnabled(DialingMethod method, int control);

// The rows of the Transfer page's take-over list (the entry fields a duplicate
// takes from a transferred entry), in their order, for a TransferTakeOverMask.
enum class TakeOver { kNo, kYes, kAlways };
struct TakeOverRow {
  int text;  // the row's name
  int bit;   // its bit of the mask, -1 for a row that cannot change
  TakeOver state;
  // A user-defined field's row: the field and its name (text and bit unused). Its
  // state is the field's own, written at once when changed.
  std::uint16_t field = 0;
  std::string name;
};
std::vector<TakeOverRow> TakeOverRows(std::uint32_t mask);
// The rows of the user-defined fields the current user may see, opportunity
// fields left out, after the standard rows.
std::vector<TakeOverRow> UserFieldTakeOverRows();
// The mask with a row's bit set or cleared and the bit that says the user changed
// a row; a row that cannot change leaves the mask as it was.
std::uint32_t SetTakeOver(std::uint32_t mask, const TakeOverRow& row, bool takenOver);

// What the Dialing page needs of telephony, which sits above the preferences: the
// shell fills it in. Unfilled, no telephony device exists and applying the page
// only stores the settings.
struct DialingPageTelephony {
  // Whether the platform telephony interface has devices (TAPI may be chosen).
  std::function<bool()> devicesPresent;
  // Makes a provider current: 0 the platform interface, 1 the modem.
  std::function<int(int index, int force)> selectProvider;
  std::function<int(int portCode)> setComPort;
  // The Device dialog: 0 after OK with the line and address chosen, -1 after Cancel.
  std::function<int(HWND owner, int* device, int* address)> selectDevice;
  // Dialing Properties, which keeps the location dialled from itself: 0 after OK.
  std::function<int(HWND owner)> dialingProperties;
  // The modem's device: the serial ports the Device list offers, the device the
  // settings name for a port code ("" none), and storing the one typed or chosen.
  std::function<std::vector<std::string>()> modemDevices;
  std::function<std::string(int portCode)> modemDevice;
  std::function<bool(const std::string& device)> setModemDevice;
  // The prefix dialled in place of a number's leading "+", and storing it.
  std::function<std::string()> internationalPrefix;
  std::function<bool(const std::string& prefix)> setInternationalPrefix;
};
DialingPageTelephony& GetDialingPageTelephony();

void InstallTransferPages();
