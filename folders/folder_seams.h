#pragma once
// What opening a folder needs from the windows above this library: the document
// editor's consent, the tool windows, the user's display preferences, the Address
// Book windows' hand-over to the next user, the phone mask, closing every data
// window, and the transfer destination choosers of data exchange. The shell and
// the data windows install them at start-up; until then each stand-in does the
// least (consents, does nothing, or chooses no destination).

#include <string>

#include "platform/ui/window_handle.h"

class FolderCommand;

struct FolderWindowSeams {
  // Non-zero when the open may go on (no document under edit objects).
  int (*notifyDocumentEditor)() = nullptr;
  void (*destroyToolWindows)() = nullptr;
  void (*applyDisplayPreferences)() = nullptr;
  // The previous user's last-session list and column set-ups are saved.
  void (*handOverWindows)(const char* previousUserId) = nullptr;
  void (*selectPhoneMask)(int kind) = nullptr;
  void (*closeAllDataWindows)() = nullptr;
};
void SetFolderWindowSeams(const FolderWindowSeams& seams);
const FolderWindowSeams& GetFolderWindowSeams();

// The destination of a transfer to another folder: through the destination dialog
// or by command; check accepts a path. Each gives non-zero when a destination was
// chosen, with *temporary set for a directory made for an e-mail transfer (made
// with MakeTransferDirectory).
using DestinationCheck = int (*)(const char* path);
struct TransferDestinationSeams {
  int (*runDialog)(HWND parent, std::string* path, DestinationCheck check, int* temporary) = nullptr;
  int (*chooseByCommand)(const FolderCommand& command, std::string* path, DestinationCheck check) =
      nullptr;
};
void SetTransferDestinationSeams(const TransferDestinationSeams& seams);
const TransferDestinationSeams& GetTransferDestinationSeams();
