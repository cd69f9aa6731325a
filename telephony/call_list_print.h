#pragma once
// The call list's printouts: the list as it shows (its six columns), or the
// details of each call (time, entry and company or the entry's address block,
// then its note), with the calls and their durations totalled at the end; and
// the dialog (326) that chooses between them and where the output goes.

#include <string>
#include <vector>

#include "platform/ui/window_handle.h"
#include "printing/list_print_dialogs.h"
#include "telephony/call_list.h"

struct CallListPrintChoice {
  ReportOutput output;
  bool details = false;        // the details (108) rather than the list (107)
  bool addressBlocks = false;  // details: each call's entry as an address block (109)
  bool totals = false;         // details: the totals at the end (110)
};

// Dialog 326 over owner; 1 for OK with the choice filled, 0 for Cancel. The RTF
// file is asked on OK through the printing library's question, and a cancelled
// question keeps the dialog open.
int RunCallListPrintDialog(HWND owner, CallListPrintChoice* choice);

// The details of rows; the notes file must be open. mode is a PrintOutputMode,
// rtfPath the file of the RTF modes. 0 when the job ran to its end.
int PrintCallDetails(HWND owner, const std::string& title, const std::vector<CallListRow>& rows,
                     bool addressBlocks, bool totals, int mode, std::string* rtfPath);

// The text of a row's column as the list shows it (the time padded so that
// one-digit hours line up).
std::string CallListColumnText(const CallListRow& row, int column);
