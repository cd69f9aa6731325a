#pragma once
// The summary of an entry transfer started from a window: screen 159 with who
// transferred what and when, the options and the counts, and its printout.

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/window_handle.h"

struct TransferState;

// The screen's field texts: (field, text) for every field the summary fills.
// Options that apply only to direct transfers keep the template's text for a new
// target.
std::vector<std::pair<int, std::string>> TransferSummaryFields(const TransferState& state, const char* runningUser,
                                                               const char* targetUser, bool direct);
// Runs screen 159 modally; the screen's result (0 when it could not be made).
int RunTransferSummaryDialog(HWND owner, const TransferState& state, const char* targetUser, bool direct);
// Prints the contents of a shown summary screen through the list windows' print
// dialog; 0 when printed or cancelled, non-zero when printing failed.
int PrintTransferSummary(HWND screen);

// The lines of the printout: each a list of (character column, text). A page too
// narrow (wide false) for four numbers of 15 columns from column 25 puts the
// numbers on a line below their label.
using SummaryLine = std::vector<std::pair<int, std::string>>;
std::vector<SummaryLine> SummaryPageCells(HWND screen, bool wide);
// The same lines with the cells padded out to their columns.
std::vector<std::string> SummaryPageLines(HWND screen, bool wide);
