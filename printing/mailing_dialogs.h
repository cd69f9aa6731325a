#pragma once
// The options of labels and envelopes (copies, printer or preview, the history
// note, the postal form, contacts, the bar code, the return address, an extra line
// and a field line), the first label of the sheet, the address typed by hand or the
// stored return address, and the options of the address list report. They run
// through RunPrintDialog (print_dialogs.h), so a program without a user puts its
// own runner in place.

#include "platform/ui/dialog.h"
#include "platform/ui/window_handle.h"
#include "printing/labels.h"
#include "printing/list_print_dialogs.h"

#include <functional>
#include <string>

inline constexpr UINT kEnvelopeOptionsDialog = 183;
inline constexpr UINT kLabelOptionsDialog = 184;
inline constexpr UINT kLabelStartDialog = 185;
inline constexpr UINT kAddressReportDialog = 188;
inline constexpr UINT kAddressTextDialog = 260;

// The address dialog's kinds: a typed address for labels (2) or envelopes (3) or
// neither (-1), or the stored return address (-2).
inline constexpr int kAddressForLabels = 2;
inline constexpr int kAddressForEnvelopes = 3;
inline constexpr int kAddressForNeither = -1;
inline constexpr int kReturnAddress = -2;

// What the label and envelope dialogs hand back besides MailingPrintOptions.
struct MailingDialogAnswer {
  int mode = 1;  // 1 printer, 4 preview
  bool draft = false;
};

// title: absent (nullptr) nothing; empty: the address was typed. contactsAllowed:
// the command lets companies and individuals bring their contacts. Non-zero for OK.
// Labels refuse (message 454) while the sheet has neither labels across nor down.
int RunLabelPrintDialog(HWND owner, const std::string* title, bool contactsAllowed, MailingPrintOptions* options,
                        MailingDialogAnswer* answer);
int RunEnvelopePrintDialog(HWND owner, const std::string* title, bool contactsAllowed, MailingPrintOptions* options,
                           MailingDialogAnswer* answer);
// The first label of the sheet, from 1; unchanged on Cancel.
int RunLabelStartPositionDialog(HWND owner, int* position);
// Typed address: fills the mailing-address table. Return address: edits the stored
// one. Non-zero for OK.
int RunAddressTextDialog(HWND owner, int kind);

struct AddressReportOptions {
  ReportOutput output;
  bool withContacts = false;
  bool pageBreaks = true;  // false: a rule between entries instead of a new page
};
int RunAddressReportDialog(HWND owner, bool contactsAllowed, AddressReportOptions* options);
