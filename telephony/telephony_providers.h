#pragma once
// Every telephone operation goes through one table of operations. Three providers
// exist: 0 the platform telephony interface, 1 a modem on a serial port, 2 an
// optional caller-ID library. Exactly one is current; callers reach it through
// the dispatch operations below, which answer a fixed value when the current
// provider leaves an operation out.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/window_handle.h"

struct TelephonyProvider {
  std::function<int(HWND frame)> initialize;                                     // 0
  std::function<int()> shutdown;                                                 // 1
  std::function<int(HWND window, int message, std::uintptr_t w, std::intptr_t l)> handleEvent;  // 2
  std::function<int(int line, int query)> getLineStatus;                         // 3
  std::function<int(int line, char* buffer, int size)> getCallerNumber;          // 4
  std::function<int(int line)> goOffHook;                                        // 5
  std::function<int(int line, const char* number)> dial;                         // 6
  std::function<int(int line, int relink, int mode)> hangUp;                     // 7
  std::function<int(int portCode)> setComPort;                                   // 8
  std::function<int()> getComPort;                                               // 9
  std::function<int()> getLineCount;                                             // 10
  std::function<int(int line, int relink)> askForPickup;                         // 11
  std::function<int()> beginCall;                                                // 12
  std::function<int()> endCall;                                                  // 13
  // Puts the forms of the number at the top of the list; the index to choose.
  std::function<int(std::vector<std::string>& list, const char* number)> addDialableNumbers;  // 14
  std::function<int()> checkDevices;                                             // 15
  std::function<int(HWND window)> showLineInfo;                                  // 16
};

inline constexpr int kTapiProvider = 0;
inline constexpr int kModemProvider = 1;
inline constexpr int kCallerIdProvider = 2;
inline constexpr int kTelephonyProviderCount = 3;

// The hang-up modes: after the pick-up prompt, when a call is finished, and on an
// explicit hang-up or before a redial.
inline constexpr int kHangUpAfterPickup = 0;
inline constexpr int kHangUpCallFinished = 1;
inline constexpr int kHangUpExplicit = 2;

extern TelephonyProvider TelephonyProviderTable[kTelephonyProviderCount];
extern std::int32_t CurrentTelephonyProvider;
extern int TelephonyOpen;

// Empties every slot, fills the modem's (and, once they exist, the platform
// interface's and the caller-ID library's); nonzero when the caller-ID library
// was loaded and became current.
int InstallTelephonyProviders();
// The caller-ID library's loader: by default the plug-in of the program folder;
// tests hand in their own (null: the program folder's again).
void SetCallerIdLibraryLoader(std::function<bool(TelephonyProvider& library)> loader);

int InitializeTelephony(HWND frame);
int ShutdownTelephony();

int HandleTelephonyEvent(HWND window, int message, std::uintptr_t w, std::intptr_t l);
int GetTelephonyLineStatus(int line, int query);
int GetTelephonyCallerNumber(int line, char* buffer, int size);
int GoOffHook(int line);
int DialTelephonyNumber(int line, const char* number);
int HangUpTelephony(int line, int relink, int mode);
int SetTelephonyComPort(int portCode);
int GetTelephonyComPort();
int GetTelephonyLineCount();
int AskForPickup(int line, int relink);
int BeginTelephonyCall();
int EndTelephonyCall();
int AddDialableNumbers(std::vector<std::string>& list, const char* number);
int CheckTelephonyDevices();
int ShowTelephonyLineInfo(HWND window);

// 1 when the current provider can describe the line.
int HasTelephonyLineInfo();
// 0 with the caller-ID library current or when nothing changes; otherwise shuts
// the current provider down, makes `index` current, starts it and answers 1.
int SelectTelephonyProvider(int index, int force);
// The main frame window that InitializeTelephony is given on a provider switch.
void SetTelephonyFrameWindow(HWND frame);

// A text setting of the links to outside programs, from the machine's program key
// (sub-key text 1773), with the built-in default of the id when it is empty.
char* ReadTelephonySetting(char* buffer, int size, int textId);
