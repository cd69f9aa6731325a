/*
 * Opens the shared layout dialog on template 194, with the extra option depending on a rights bit
 * and the preview allowed.
 */
#include "printing/list_print_layout.h"

#include "framework/framework_seams.h"

namespace {

// Bit 0 of the user's first rights word.
constexpr unsigned kExtraOptionRight = 0x1;

}  // namespace

int RunListPrintLayoutDialog(HWND owner, PrintCopiesOptions* options) {
  const auto& rights = GetFrameworkSeams().rightsWord;
  // With no rights callback installed, the option is not offered.
  const bool offered = rights && (rights(0) & kExtraOptionRight) != 0;
  return RunListLayoutChoiceDialog(kListPrintLayoutDialog, kListPrintLayoutHelpContext, owner, options, offered,
                                   false);
}
