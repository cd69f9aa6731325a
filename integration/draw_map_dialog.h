#pragma once
// The Draw a Map dialog (449, command 10403): the user's current address (kept in
// the user's settings under "Map Address\Current Address" when asked, else taken
// from the machine's contact details) and the selected entry's address; OK opens
// the map service's request in the desktop's browser.

#include <functional>
#include <string>

#include "platform/ui/window_handle.h"

// Opens a web address; the desktop's browser (OpenWithShell) unless a test puts
// its own here. True when it was handed on.
using MapAddressOpener = std::function<bool(const std::string& address, HWND owner)>;
MapAddressOpener SetMapAddressOpener(MapAddressOpener opener);

// The map service's address in front of the requests: the setting
// "Map Address\Service" (HTTPS), else the built-in one.
std::string MapServiceAddress();

// Runs dialog 449; 0.
int RunDrawMapDialog(HWND parent);
