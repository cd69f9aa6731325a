#include "folders/folder_seams.h"

namespace {

FolderWindowSeams windowSeams;
TransferDestinationSeams destinationSeams;

FolderWindowSeams WithStandIns(FolderWindowSeams s) {
  if (!s.notifyDocumentEditor) s.notifyDocumentEditor = [] { return 1; };
  if (!s.destroyToolWindows) s.destroyToolWindows = [] {};
  if (!s.applyDisplayPreferences) s.applyDisplayPreferences = [] {};
  if (!s.handOverWindows) s.handOverWindows = [](const char*) {};
  if (!s.selectPhoneMask) s.selectPhoneMask = [](int) {};
  if (!s.closeAllDataWindows) s.closeAllDataWindows = [] {};
  return s;
}

TransferDestinationSeams WithStandIns(TransferDestinationSeams s) {
  if (!s.runDialog) s.runDialog = [](HWND, std::string*, DestinationCheck, int*) { return 0; };
  if (!s.chooseByCommand)
    s.chooseByCommand = [](const FolderCommand&, std::string*, DestinationCheck) { return 0; };
  return s;
}

}  // namespace

void SetFolderWindowSeams(const FolderWindowSeams& seams) { windowSeams = WithStandIns(seams); }
const FolderWindowSeams& GetFolderWindowSeams() {
  // One member is enough to test, since WithStandIns fills all of them together; it is null only
  // before the first set or get.
  if (!windowSeams.notifyDocumentEditor) windowSeams = WithStandIns(windowSeams);
  return windowSeams;
}

void SetTransferDestinationSeams(const TransferDestinationSeams& seams) {
  destinationSeams = WithStandIns(seams);
}
const TransferDestinationSeams& GetTransferDestinationSeams() {
  if (!destinationSeams.runDialog) destinationSeams = WithStandIns(destinationSeams);
  return destinationSeams;
}
