/*
 * Dials a number by writing commands to a serial port. ModemDialNumber calls PrepareModem, which
 * reads the settings into callSettings, opens the port and sends the initialisation strings, and
 * then sends the dial command itself. Text for the modem passes through WriteModemString, which
 * turns its pause characters into waits. The open port is kept in one shared variable from
 * OpenModemPort until CloseModemPort, so a call's later hang-up string reaches the same port.
 */
#include "telephony/modem_dialer.h"

#include <QSerialPort>
#include <QSerialPortInfo>
#include <array>
#include <cstring>
#include <map>
#include <memory>

#include "core/error_report.h"
#include "core/port_holder_link.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "core/tool_windows.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "platform/codepage/cp1252.h"
#include "telephony/telephony_providers.h"

namespace {

constexpr int kPickUpHandsetText = 634;
constexpr int kModemWriteFailedText = 7640;
// The user's sub-key that names the modem's device file (value "Device", and the
// values "COM1" to "COM4" of older settings).
constexpr int kSerialPortsKeyText = 7641;
constexpr char kDeviceValue[] = "Device";
// The questions when the modem cannot be used: no device chosen; the device
// named could not be opened (its path and the reason).
constexpr int kNoModemDeviceText = 7642;
constexpr int kModemDeviceFailedText = 7643;
constexpr int kDeviceFileSize = 259;
constexpr int kReturnPauseMs = 500;
constexpr int kTildePauseMs = 1000;
constexpr int kModemTextWidth = 40;

// Null while no port is open. OpenModemPort stores a port here only after opening it and applying
// the line settings, so a failed attempt leaves it null.
std::unique_ptr<QSerialPort> port;
std::map<int, std::string> deviceFiles;

std::optional<ModemSettings> ReadCurrentUserSettings() {
  UserFileRecord record{};
  if (GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, 0, &record) != 0) return std::nullopt;
  return ModemSettingsFromRecord(record);
}

std::function<std::optional<ModemSettings>()> settingsSource = ReadCurrentUserSettings;

// Copied byte by byte, as an offset into the record need not be aligned for a 16-bit read.
int Word(const UserFileRecord& record, std::size_t offset) {
  std::int16_t value;
  std::memcpy(&value, record.bytes + offset, sizeof value);
  return value;
}

// A text that fills all 40 bytes has no terminating zero, so the length is bounded by the field's
// width.
std::string Text(const UserFileRecord& record, std::size_t offset) {
  const char* start = reinterpret_cast<const char*>(record.bytes + offset);
  return std::string(start, strnlen(start, kModemTextWidth));
}

// "COM1" to "COM4" by port code.
int PortNumber(int portCode) {
  switch (portCode) {
    case 0: return 1;
    case 1: return 2;
    case 4: return 3;
    case 5: return 4;
    default: return 0;
  }
}

int AskDialWithoutDevice() { return AskOkCancel(kNoModemDeviceText, 0) ? 1 : 0; }
int AskDialWithoutModem(const std::string& device, const QString& reason) {
  return AskOkCancel(kModemDeviceFailedText, 0, device.c_str(), QStringToAnsi(reason).c_str()) ? 1 : 0;
}

std::string Trimmed(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

std::string ReadDeviceValue(const char* value) {
  char path[kDeviceFileSize + 1] = {};
  ReadRegistryString(kUserScope, GetText(kSerialPortsKeyText), value, "", path, kDeviceFileSize);
  return Trimmed(path);
}

// The rate, parity, stop and data bits of the user's codes; a code the table does
// not know keeps the port's setting.
void ApplyLineSettings(QSerialPort& serial, const ModemSettings& settings) {
  static const std::map<int, qint32> rates = {{64, 300},   {96, 600},   {128, 1200},
                                              {160, 2400}, {192, 4800}, {224, 9600}};
  // Code 128 sets 1200 baud. Code 512 only raises a slower port to 9600, so a port already at
  // 19200 keeps its rate.
  if (auto it = rates.find(settings.baudCode); it != rates.end()) serial.setBaudRate(it->second);
  else if (settings.baudCode == 512 && serial.baudRate() < 9600) serial.setBaudRate(9600);
  switch (settings.parityCode) {
    case 0: serial.setParity(QSerialPort::NoParity); break;
    case 8: serial.setParity(QSerialPort::OddParity); break;
    case 24: serial.setParity(QSerialPort::EvenParity); break;
    default: break;
  }
  if (settings.stopBitsCode == 0) serial.setStopBits(QSerialPort::OneStop);
  else if (settings.stopBitsCode == 4) serial.setStopBits(QSerialPort::TwoStop);
  if (settings.dataBitsCode == 2) serial.setDataBits(QSerialPort::Data7);
  else if (settings.dataBitsCode == 3) serial.setDataBits(QSerialPort::Data8);
}

// Needs an open port. QSerialPort::write only queues the bytes, so the loop waits until they have
// gone out; otherwise a pause that follows would start too early. Each wait may last 2,000 ms, and
// a wait that times out counts as a failed write.
bool WriteNow(std::string_view bytes) {
  if (bytes.empty()) return true;
  qint64 written = port->write(bytes.data(), static_cast<qint64>(bytes.size()));
  if (written != static_cast<qint64>(bytes.size())) return false;
  while (port->bytesToWrite() > 0)
    if (!port->waitForBytesWritten(2000)) return false;
  return true;
}

// Writes a command string (an initialisation or the hang-up) and the carriage
// return it lacks: without it the modem reads the next command as part of it.
bool WriteCommandString(const std::string& text) {
  if (text.empty()) return true;
  if (!WriteModemString(text)) return false;
  // "ATZ" is sent with a return and a 500 ms pause after it; a string that already ends in a
  // return gets neither.
  if (text.back() != '\r') {
    if (!WriteModemString("\r")) return false;
    DelayMilliseconds(kReturnPauseMs);
  }
  return true;
}

// Tells a failed write from a user who chose to stop: PrepareModem answers 0 for both, but
// ModemDialNumber shows the error message only for the first.
bool lastWriteFailed = false;
// The settings of the call being dialled, read once by PrepareModem.
std::optional<ModemSettings> callSettings;

}  // namespace

ModemSettings ModemSettingsFromRecord(const UserFileRecord& record) {
  ModemSettings s;
  s.portCode = Word(record, 26);
  // Any mode word other than 'P' is read as 'T'.
  s.modeLetter = Word(record, 28) == 'P' ? 'P' : 'T';
  s.baudCode = Word(record, 30);
  s.parityCode = Word(record, 32);
  s.stopBitsCode = Word(record, 34);
  s.dataBitsCode = Word(record, 36);
  s.initString1 = Text(record, 202);
  s.initString2 = Text(record, 242);
  s.hangUpString = Text(record, 282);
  return s;
}

void SetModemSettingsSource(std::function<std::optional<ModemSettings>()> source) {
  settingsSource = source ? std::move(source) : ReadCurrentUserSettings;
}

std::string ModemDeviceFile(int portCode) {
  int number = PortNumber(portCode);
  if (number == 0) return {};
  // A device set for this run comes first, then the chosen device, then the older value for the
  // port: code 4 reads "COM3". An empty path set for this run is passed over, which brings the
  // user's choice back.
  if (auto it = deviceFiles.find(portCode); it != deviceFiles.end() && !it->second.empty()) return it->second;
  if (std::string chosen = ChosenModemDevice(); !chosen.empty()) return chosen;
  return ReadDeviceValue(("COM" + std::to_string(number)).c_str());
}

void SetModemDeviceFile(int portCode, const std::string& path) { deviceFiles[portCode] = path; }

std::string ChosenModemDevice() { return ReadDeviceValue(kDeviceValue); }

bool SetChosenModemDevice(const std::string& path) {
  // Cut to the same size that ReadDeviceValue reads with.
  const std::string device = Trimmed(path).substr(0, kDeviceFileSize);
  return WriteRegistryString(kUserScope, GetText(kSerialPortsKeyText), kDeviceValue, device.c_str());
}

std::vector<std::string> SerialPortDevices() {
  std::vector<std::string> devices;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    const std::string device = info.systemLocation().toStdString();
    if (!device.empty()) devices.push_back(device);
  }
  return devices;
}

bool ModemPortIsOpen() { return port && port->isOpen(); }
int ModemPortBaudRate() { return ModemPortIsOpen() ? port->baudRate() : 0; }

int OpenModemPort(const ModemSettings& settings) {
  std::string device = ModemDeviceFile(settings.portCode);
  if (device.empty()) return AskDialWithoutDevice();
  // A port still open from the last call (the dialer keeps it after a call ends)
  // would make the exclusive open fail.
  CloseModemPort(0);
  QString reason;
  // Each attempt uses a new QSerialPort, and `reason` keeps the error text of the latest attempt
  // for the question put to the user.
  auto open = [&] {
    auto serial = std::make_unique<QSerialPort>();
    serial->setPortName(QString::fromStdString(device));
    // A file that is no terminal (a plain file, a link to one) is refused by the
    // terminal set-up: nothing is written to it.
    if (!serial->open(QIODevice::ReadWrite)) {
      reason = serial->errorString();
      return std::unique_ptr<QSerialPort>();
    }
    return serial;
  };
  auto serial = open();
  if (!serial) {
    // Another holder may have the port, so it is asked to release it and the open is tried once
    // more. The request is made only after a first failure.
    RequestPortHolderLink(kPortHolderRelease);
    serial = open();
  }
  if (!serial) return AskDialWithoutModem(device, reason);
  ApplyLineSettings(*serial, settings);
  port = std::move(serial);
  return 1;
}

bool WriteModemString(std::string_view text) {
  // The user may go on without a modem, and PrepareModem and ModemDialNumber still send their
  // strings then; answering false here would report a write failure that never happened.
  if (!ModemPortIsOpen()) return true;
  std::size_t runStart = 0;
  // The loop runs one step past the end so that the last run of plain text is written too. "AT|~X"
  // sends "AT" and a return, waits 500 ms, then 1,000 ms, and sends "X".
  for (std::size_t i = 0; i <= text.size(); ++i) {
    bool end = i == text.size();
    char c = end ? '\0' : text[i];
    if (!end && c != '|' && c != '~') continue;
    if (!WriteNow(text.substr(runStart, i - runStart))) return false;
    if (c == '|') {
      if (!WriteNow("\r")) return false;
      DelayMilliseconds(kReturnPauseMs);
    } else if (c == '~') {
      DelayMilliseconds(kTildePauseMs);
    }
    runStart = i + 1;
  }
  return true;
}

std::string ModemDialCommand(char modeLetter, std::string_view number) {
  std::string command = "ATD";
  command += modeLetter;
  // With 'T', "555|0103" becomes "ATDT5550103" and a return. A "~" is kept, and makes
  // WriteModemString pause in the middle of the number.
  for (char c : number)
    if (c != '|') command += c;
  command += '\r';
  return command;
}

int PrepareModem() {
  lastWriteFailed = false;
  callSettings = settingsSource();
  const std::optional<ModemSettings>& settings = callSettings;
  if (!settings) return 0;
  if (settings->portCode == 3) return 1;
  int answer = OpenModemPort(*settings);
  // When OpenModemPort opened nothing, these calls write nothing and succeed, so the user's own
  // answer is what gets returned.
  if (!WriteCommandString(settings->initString1) || !WriteCommandString(settings->initString2)) {
    lastWriteFailed = true;
    return 0;
  }
  return answer;
}

std::optional<ModemSettings> CurrentModemSettings() { return settingsSource(); }

// Answers 0 on success and 1 on failure, the reverse of PrepareModem. Success includes going on by
// hand without a modem.
int ModemDialNumber(int, const char* number) {
  int ready = PrepareModem();
  if (ready == 1) {
    char letter = callSettings ? callSettings->modeLetter : 'T';
    if (!WriteModemString(ModemDialCommand(letter, number ? number : ""))) {
      lastWriteFailed = true;
      ready = 0;
    }
  }
  if (lastWriteFailed) {
    // The modem did not get the whole command: nothing was dialled.
    CloseModemPort(1);
    ShowErrorMessage(kModemWriteFailedText);
  }
  return ready == 1 ? 0 : 1;
}

// With `relink` set, the port is also offered back to its other holder. OpenModemPort passes 0
// because it is about to open the port again. Without an open port there is no request either.
void CloseModemPort(int relink) {
  if (!port) return;
  port->close();
  port.reset();
  if (relink) RequestPortHolderLink(kPortHolderGiveBack);
}

void ModemSendHangUp(int relink) {
  // Read anew instead of taken from callSettings, so a hang-up string changed during the call is
  // the one sent. The port is closed even when that write fails.
  std::optional<ModemSettings> settings = settingsSource();
  if (settings) WriteCommandString(settings->hangUpString);
  CloseModemPort(relink);
}

int ModemHangUp(int, int relink, int mode) {
  // Other modes send nothing and leave the port open.
  if (mode == kHangUpAfterPickup || mode == kHangUpExplicit) ModemSendHangUp(relink);
  return 0;
}

int ModemAskForPickup(int line, int relink) {
  ShowInfoMessage(kPickUpHandsetText);
  // Hangs up only after the message returns, so that the user has had the chance to lift the
  // handset before the modem lets go of the line.
  HangUpTelephony(line, relink, kHangUpAfterPickup);
  return 0;
}
