/*
 * Lets a folder be opened without a question in the cases that need none, and puts the yes/no box,
 * with No as its default button, after them all.
 */
#include "folders/network_folder.h"

#include <string>

#include "core/error_report.h"
#include "core/registry_access.h"
#include "platform/recordmanager/record_manager.h"
#include "platform/ui/message_box.h"

bool ConfirmFolderOnNetwork(const char* path) {
  if (!path || !*path || IsServerFolder(path)) return true;
  const char* kind = NetworkFileSystemName(path);
  if (!kind) return true;
  if (ReadRegistryDword(kUserScope, kNetworkWarningSubKey, kNetworkWarningValue, 1) == 0) return true;
  if (BoxesUnattended()) return true;
  return AskYesNo(kNetworkFolderText, MB_DEFBUTTON2, kind) == 1;
}
