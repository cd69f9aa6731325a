#pragma once
// The modem provider: dials through a Hayes-compatible modem on a serial port.
// The port is opened for each call, set up with the user's line settings, given
// the user's initialisation strings and an "ATD" command, and later the hang-up
// string, then closed. Inside any string sent, "|" sends a carriage return and
// waits 500 ms, "~" waits 1,000 ms. Port code 3 means the user dials by hand.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/user_file_record.h"

struct ModemSettings {
  int portCode = 3;       // 0 COM1, 1 COM2, 4 COM3, 5 COM4, 3 by hand, 2 no port
  char modeLetter = 'T';  // tone or pulse
  int baudCode = 0;
  int parityCode = 0;
  int stopBitsCode = 0;
  int dataBitsCode = 3;
  std::string initString1;
  std::string initString2;
  std::string hangUpString;
};

// The modem fields of a UserRecord (each text read within its 40 bytes).
ModemSettings ModemSettingsFromRecord(const UserFileRecord& record);
// Where the settings come from: by default the current user's record, read anew
// for each call (none when it cannot be read). Tests hand in their own.
void SetModemSettingsSource(std::function<std::optional<ModemSettings>()> source);
std::optional<ModemSettings> CurrentModemSettings();

// The serial device file the modem is dialled through for a port code (0, 1, 4,
// 5 for "COM1" to "COM4"): the device chosen on the Dialing page (value "Device"
// of the user's sub-key text 7641), else the device an older setting named for
// the port (values "COM1" to "COM4" there); empty when none was chosen, and for
// the other codes. No device is taken for granted: the modem is never looked for
// on a port the user did not name.
std::string ModemDeviceFile(int portCode);
// A device file for a port code that takes the place of the user's choice for
// this run (empty: the user's choice again).
void SetModemDeviceFile(int portCode, const std::string& path);
// The device chosen on the Dialing page ("" none), and storing a new choice
// (blanks around it dropped; "" forgets it): false when it could not be stored.
std::string ChosenModemDevice();
bool SetChosenModemDevice(const std::string& path);
// The serial ports the system lists, by their device files.
std::vector<std::string> SerialPortDevices();

// The provider's slots 6, 7 and 11.
int ModemDialNumber(int line, const char* number);
int ModemHangUp(int line, int relink, int mode);
int ModemAskForPickup(int line, int relink);

// 1 when the port is ready, the user dials by hand or chose to go on without the
// modem; 0 when the settings cannot be read, the user stopped, or the
// initialisation could not be written.
int PrepareModem();
// Answers 1 with the port open, else the user's choice of dialling by hand,
// asked with what went wrong: no device chosen, or the device named and why it
// could not be opened.
int OpenModemPort(const ModemSettings& settings);
// Writes the text with "|" and "~" acting as above; false when a write failed.
// Without an open port nothing is written and the answer is true.
bool WriteModemString(std::string_view text);
// "ATD", the mode letter, the number with every "|" dropped, and a carriage
// return. A "|" would end the command and hand the rest of the number to the
// modem as commands of its own.
std::string ModemDialCommand(char modeLetter, std::string_view number);
void ModemSendHangUp(int relink);
void CloseModemPort(int relink);

bool ModemPortIsOpen();
// The line rate of the open port (0 without one).
int ModemPortBaudRate();
