#pragma once
// Provider 2: an optional caller-ID library, a plug-in in the program folder
// that drives caller-ID hardware, dials, hangs up and reports incoming callers.
// When it is there it is the provider for the whole run. Every entry point gets
// first the main frame, the phone dialer and the caller-ID window as opaque
// handles (0 for a window that is not open), then its own arguments; a missing
// entry point gives a fixed answer. The library reports events by posting
// message 1124 to the main frame through CrvPostWindowMessage, from any thread.

#include <cstdint>
#include <string>

#include "telephony/telephony_providers.h"

// The plug-in's file name in the program folder.
inline constexpr const char* kCallerIdLibraryName = "KVCID32.so";

// Loads the library from the folder (the program folder when empty) and fills
// the slots; false when there is no such file or it cannot be loaded.
bool LoadCallerIdLibrary(TelephonyProvider& provider, const std::string& folder = {});
bool IsCallerIdLibraryLoaded();

extern "C" {
// For the plug-ins: posts the message to the window the handle names. Safe
// from any thread: the message is posted on the user-interface thread.
int CrvPostWindowMessage(std::intptr_t window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
}
