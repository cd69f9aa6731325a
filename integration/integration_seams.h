#pragma once
// What the command language needs of the application shell, which sits above
// this library. The shell fills these in at start-up (shell/seam_wiring.cpp);
// until then the answers are those of a program with nothing selected.

#include "platform/ui/window_handle.h"

#include <functional>
#include <string>

struct IntegrationSeams {
  // Whether the Address Book list holds a search's result or a selection that an
  // undo of the search would give back (the Undo Search menu command's test).
  std::function<bool()> undoSearchPossible;
  // Whether the logged-in user may transfer entries (the exchange library's
  // rights test); without it transfers are refused.
  std::function<bool()> transferAllowed;
  // Imports a transfer file into the open folder (the exchange library).
  std::function<void(const std::string& path)> importTransferFile;
  // Imports a received file (a prospect file, ".MEL") into the open folder after
  // the user's questions (the exchange library).
  std::function<void(HWND owner, const std::string& path)> importReceivedFile;
  // Opens the compose screen for a message to the address (the mail library).
  std::function<void(HWND owner, const std::string& address)> writeMail;
};

IntegrationSeams& GetIntegrationSeams();
