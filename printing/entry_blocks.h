#pragma once
// An Address Book entry printed as a block: its mailing address on the left and its
// telephone numbers with their labels at the right edge of the first lines; the
// shorter name block of a contact without an address of its own; and the address
// list report, one block per entry (with its contacts when asked).

#include "platform/ui/window_handle.h"
#include "printing/print_job.h"

#include <cstdint>
#include <string>

// With read, the entry is read by its key first; otherwise EntryBuffer holds it.
// With measure, the label column is as wide as the widest label. 0 done, 1 stop (a
// print operation stopped, or no address could be built).
int PrintEntryAddressBlock(bool read, bool measure, PrintDc* dc, const QFont& font, int kind,
                           const std::string& entryId, uint16_t contactNumber);
// Name, position and telephone numbers of the entry in EntryBuffer.
int PrintEntryNameBlock(bool measure, PrintDc* dc, const QFont& font, int kind);

struct AddressListParameters {
  HWND list;
  int listKind = 1;  // 0 Contacts, 1 Address Book, 2 Related Entries
  bool includeContacts = false;
  bool noPageBreak = false;  // a rule between entries instead of a new page
};
int PrintAddressListReport(PrintDc* dc, int kind, int unitsPerPoint, const QFont& font, std::any& parameters);
