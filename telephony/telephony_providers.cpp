/*
 * Sends each telephone operation to the current provider, through slots that may be empty.
 * InstallTelephonyProviders has to fill the table before InitializeTelephony starts a provider,
 * because an empty slot only yields its operation's fixed answer. TelephonyOpen records whether
 * telephony is started, and SelectTelephonyProvider uses the same start and stop pair to change
 * over, handing on the stored frame window. ReadTelephonySetting stands apart and reads texts that
 * have a built-in default.
 */
#include "telephony/telephony_providers.h"

#include <algorithm>
#include <cstring>

#include "core/registry_access.h"
#include "core/text_store.h"
#include "telephony/caller_id_library.h"
#include "telephony/modem_dialer.h"
#include "telephony/tapi_provider.h"

TelephonyProvider TelephonyProviderTable[kTelephonyProviderCount];
std::int32_t CurrentTelephonyProvider = 0;
int TelephonyOpen = 0;

namespace {

HWND frameWindow = nullptr;
bool LoadFromProgramFolder(TelephonyProvider& provider) { return LoadCallerIdLibrary(provider); }
std::function<bool(TelephonyProvider&)> callerIdLoader = LoadFromProgramFolder;

TelephonyProvider& Current() {
  // An index outside the table (never set by the program) reaches no provider.
  static TelephonyProvider none;
  if (CurrentTelephonyProvider < 0 || CurrentTelephonyProvider >= kTelephonyProviderCount) return none;
  return TelephonyProviderTable[CurrentTelephonyProvider];
}

}  // namespace

void SetCallerIdLibraryLoader(std::function<bool(TelephonyProvider& slots)> loader) {
  callerIdLoader = loader ? std::move(loader) : LoadFromProgramFolder;
}

void SetTelephonyFrameWindow(HWND frame) { frameWindow = frame; }

int InstallTelephonyProviders() {
  // Emptied first so that a second installation keeps no slot from the first. The current index
  // changes only if the library loads.
  for (auto& provider : TelephonyProviderTable) provider = TelephonyProvider{};
  // The platform's telephony hands outgoing calls to the desktop's "tel:" handler.
  InstallTapiProvider(TelephonyProviderTable[kTapiProvider]);
  TelephonyProvider& modem = TelephonyProviderTable[kModemProvider];
  modem.dial = ModemDialNumber;
  modem.hangUp = ModemHangUp;
  modem.askForPickup = ModemAskForPickup;
  if (callerIdLoader && callerIdLoader(TelephonyProviderTable[kCallerIdProvider])) {
    CurrentTelephonyProvider = kCallerIdProvider;
    return 1;
  }
  return 0;
}

int InitializeTelephony(HWND frame) {
  if (TelephonyOpen == 1) return 0;
  // Set before the provider starts and kept whatever it answers. The modem gets no initialize slot
  // here, so the answer for it is -1 while telephony still counts as open.
  TelephonyOpen = 1;
  auto& slot = Current().initialize;
  return slot ? slot(frame) : -1;
}

int ShutdownTelephony() {
  if (TelephonyOpen == 0) return 0;
  TelephonyOpen = 0;
  auto& slot = Current().shutdown;
  return slot ? slot() : -1;
}

int HandleTelephonyEvent(HWND window, int message, std::uintptr_t w, std::intptr_t l) {
  auto& slot = Current().handleEvent;
  return slot ? slot(window, message, w, l) : -1;
}
int GetTelephonyLineStatus(int line, int query) {
  auto& slot = Current().getLineStatus;
  return slot ? slot(line, query) : -1;
}
int GetTelephonyCallerNumber(int line, char* buffer, int size) {
  auto& slot = Current().getCallerNumber;
  return slot ? slot(line, buffer, size) : -1;
}
int GoOffHook(int line) {
  auto& slot = Current().goOffHook;
  return slot ? slot(line) : -1;
}
int DialTelephonyNumber(int line, const char* number) {
  auto& slot = Current().dial;
  return slot ? slot(line, number) : -1;
}
int HangUpTelephony(int line, int relink, int mode) {
  auto& slot = Current().hangUp;
  return slot ? slot(line, relink, mode) : -1;
}
int SetTelephonyComPort(int portCode) {
  auto& slot = Current().setComPort;
  return slot ? slot(portCode) : -1;
}
int GetTelephonyComPort() {
  auto& slot = Current().getComPort;
  return slot ? slot() : 0;
}
int GetTelephonyLineCount() {
  auto& slot = Current().getLineCount;
  return slot ? slot() : 0;
}
int AskForPickup(int line, int relink) {
  auto& slot = Current().askForPickup;
  return slot ? slot(line, relink) : 0;
}
int BeginTelephonyCall() {
  auto& slot = Current().beginCall;
  // An empty slot answers 0, as a successful BeginCall does, so a provider that keeps no call
  // state does not report a failure.
  return slot ? slot() : 0;
}
int EndTelephonyCall() {
  auto& slot = Current().endCall;
  return slot ? slot() : 0;
}
int AddDialableNumbers(std::vector<std::string>& list, const char* number) {
  auto& slot = Current().addDialableNumbers;
  return slot ? slot(list, number) : 0;
}
int CheckTelephonyDevices() {
  auto& slot = Current().checkDevices;
  // 1 means that devices are present, so a provider without a check, such as the modem, passes.
  return slot ? slot() : 1;
}
int ShowTelephonyLineInfo(HWND window) {
  auto& slot = Current().showLineInfo;
  return slot ? slot(window) : 1;
}

// Asks the slot itself, since an answer of 1 from ShowTelephonyLineInfo may come from an empty
// one.
int HasTelephonyLineInfo() { return Current().showLineInfo ? 1 : 0; }

int SelectTelephonyProvider(int index, int force) {
  if (CurrentTelephonyProvider == kCallerIdProvider) return 0;
  if (force == 0 && index == CurrentTelephonyProvider) return 0;
  // The old provider must be stopped before the index changes, because ShutdownTelephony reaches
  // it through Current(). The new one's start is not checked: the answer is 1 either way.
  ShutdownTelephony();
  CurrentTelephonyProvider = index;
  InitializeTelephony(frameWindow);
  return 1;
}

char* ReadTelephonySetting(char* buffer, int size, int textId) {
  if (!buffer || size <= 0) return buffer;
  buffer[0] = '\0';
  std::string subKey = GetText(1773);
  std::string valueName = GetText(textId);
  // ReadRegistryString writes up to size + 1 bytes: ask for one fewer.
  if (size > 1) ReadRegistryString(kMachineScope, subKey.c_str(), valueName.c_str(), "", buffer, size - 1);
  if (buffer[0] != '\0') return buffer;
  // Ids 1774 to 1779 have their defaults at 1885 to 1890, and 1880 to 1884 at 1891 to 1895, so
  // 1776 gives 1887. Other ids fall back to their own text.
  int fallback = textId;
  if (textId >= 1774 && textId <= 1779) fallback = 1885 + (textId - 1774);
  else if (textId >= 1880 && textId <= 1884) fallback = 1891 + (textId - 1880);
  const char* text = GetText(fallback);
  // Cut to leave room for the ending null: size 4 keeps three characters, size 1 none.
  std::size_t length = std::min<std::size_t>(std::strlen(text), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return buffer;
}
