#pragma once
// Labels and envelopes: the sheet of labels and the envelopes of the entries a list
// window prints (a company or individual may bring its contacts that are marked for
// mailing instead), one label or envelope of a single address, and the history notes
// that the printing leaves on the entries.

#include "data/user_file_record.h"
#include "framework/item_list.h"
#include "printing/mailing_address.h"
#include "printing/print_job.h"

#include <QRect>

#include <cstdint>
#include <string>

// The answers of the label and envelope dialogs, the parameters of their bodies.
struct MailingPrintOptions {
  HWND window;  // the command's window; its first child is the list printed
  int copies = 1;
  int startPosition = 1;  // labels: the first label used on the first sheet, from 1
  std::string noteText;   // the history note's title; empty: no notes
  bool contactsAllowed = false;
  bool includeContacts = false;
  bool postalForm = false;
  bool barcode = false;
  bool returnAddress = false;  // envelopes
  std::string extraLine;
  uint32_t printField = 0;
  // A single label or envelope: the entry it came from (empty id: typed by hand).
  std::string entryId;
  uint16_t contactNumber = 0;
  std::string displayName;
};

// The options of the address lines the dialogs chose.
MailingAddressOptions MailingAddressOptionsFor(const MailingPrintOptions& options);

// The label sheet in device units of a device of the given resolution. origin:
// the job's left and top limits, used unless the label type places labels from
// the device's origin.
struct LabelGeometry {
  int originX = 0, originY = 0;
  int width = 0, height = 0, gap = 0;
  int across = 0, down = 0;  // down 0: continuous
  int innerLeft = 0, innerRight = 0, innerTop = 0, innerBottom = 0;
};
LabelGeometry LabelGeometryOf(const LabelSheetSettings& sheet, const PrinterSetting& labels, int dpiX, int dpiY,
                              int originX, int originY);

struct LabelPosition {
  int row = 0, column = 0;
  bool newSheet = false;  // the next label begins a sheet
};
// The next position; past the last row of a sheet the next label begins a new one.
void AdvanceLabelPosition(LabelPosition* position, const LabelGeometry& geometry);
// The box the address of the label at a position takes, within the printable area.
QRect LabelBox(const LabelGeometry& geometry, const LabelPosition& position, int printableWidth,
               int printableHeight);

// The address lines of the table (mailing_address.h) in a box; the job's
// cancelled flag.
int PrintAddressLines(PrintDc* dc, const QRect& box, int kind, const QFont& font);

// The lines of the stored return address (lines 0 to 12, empty ones included).
std::vector<std::string> ReadReturnAddressLines();
bool WriteReturnAddressLines(const std::vector<std::string>& lines);

// The entries of a row in turn: the row's own entry, or with contacts asked for, a
// company's or individual's contacts marked for mailing (the entry itself when it
// has none). Reads the entry into EntryBuffer: 0 read, 1 no more. *contact and
// *done carry the state from call to call (start with 0 and false).
int NextMailingEntry(bool contactsAllowed, bool includeContacts, uint16_t* contact, bool* done, ItemNode* row);

// Body callbacks; the parameters are a MailingPrintOptions.
int PrintLabelSheet(PrintDc* dc, int kind, int unitsPerPoint, const QFont& font, std::any& parameters);
int PrintEnvelopeList(PrintDc* dc, int kind, int unitsPerPoint, const QFont& font, std::any& parameters);
// The address table as it is (an entry's, or one typed by hand).
int PrintSingleLabel(PrintDc* dc, int kind, int unitsPerPoint, const QFont& font, std::any& parameters);
int PrintSingleEnvelope(PrintDc* dc, int kind, int unitsPerPoint, const QFont& font, std::any& parameters);

// A note of today on the entry: the title, and " - " and the detail when given.
// The record manager's status.
int InsertNoteRecord(const std::string& title, const std::string& detail, const std::string& entryId,
                     uint16_t contactNumber);
// The notes the user's history mode of labels (kind 2) or envelopes (kind 3) asks
// for; only for a user who may add notes. The number of notes written.
int WritePrintHistoryNotes(int kind, const std::string& title, const std::string& detail, const std::string& entryId,
                           uint16_t contactNumber);
