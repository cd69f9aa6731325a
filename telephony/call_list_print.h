#pragma once
// The call list's printout of details: for each call its time, entry and
// company, then its note; with totals, the calls and their durations at the end.

#include <string>
#include <vector>

#include "platform/ui/window_handle.h"
#include "telephony/call_list.h"

// The notes file must be open. mode is a PrintOutputMode; rtfPath the file for
// the RTF modes. 0 when the job ran to its end.
int PrintCallDetails(HWND owner, const std::string& title, const std::vector<CallListRow>& rows, bool totals,
                     int mode, std::string* rtfPath);
