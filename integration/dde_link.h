#pragma once
// Copy DDE Link (command 10170): the user picks a merge field of the current
// entry and the program puts the field's value (CF_TEXT) and a link to it (the
// registered format "Link") on the clipboard, so that another program can paste
// the value or a live link to the entry topic of the program's server.

#include "platform/ui/window_handle.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kDdeLinkDialog = 105;
inline constexpr int kDdeLinkFieldList = 102;
inline constexpr int kDdeLinkCopyButton = 103;
inline constexpr const char* kLinkClipboardFormat = "Link";

// "CRVWIN", the entry topic's name (text 958) and the field name, each ended by a
// zero, and one more zero.
std::vector<std::uint8_t> MakeDdeLinkData(const std::string& fieldName);

// Puts the field's value of the current entry (when there is one and the name
// resolves) and the link on the clipboard; false when the clipboard took neither.
bool CopyDdeLinkToClipboard(const std::string& fieldName);

// Runs dialog 105 over the main frame; 0 when it could not be shown.
int ShowDdeLinkDialog(HWND owner);
