/*
 * Prints postal addresses as sheets of labels or as envelopes, for the rows of a list or for one
 * address already in the address table. The list bodies walk the rows, load each entry into the
 * shared EntryBuffer, build its address lines and pass control to a copy loop that starts sheets
 * and draws. Position and count belong to the body, so labels run on across the sheet from one
 * entry to the next. The single bodies run the same copy loops on the address table as it stands.
 * History notes follow the copies, except in the preview or after a failed print.
 */
#include "printing/labels.h"

#include "addressbook/windows/address_book_list.h"
#include "addressbook/windows/note_rows.h"
#include "addressbook/windows/notes_pane.h"
#include "core/collation.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "framework/entry_row_head.h"
#include "framework/list_loader.h"
#include "platform/codepage/cp1252.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "printing/list_print.h"
#include "printing/mailing_address.h"
#include "printing/postnet_bars.h"
#include "printing/print_helpers.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// Where the stored return address lives in the user's settings: sub-key and value
// names ("%d": the line).
constexpr int kTextReturnAddressKey = 5945;
constexpr int kTextReturnAddressValue = 5946;
// The user's history-note modes of labels and envelopes (offsets 984 and 986 of the
// settings record): 0 none, 1 the printed entry, 2 the "MASTER" entry, 3 both.
constexpr int kLabelNoteModeWord = (984 - 982) / 2;
// Both indexes count 16-bit words from offset 982: 984 gives word 1 and 986 gives word 2 of
// words982.
constexpr int kEnvelopeNoteModeWord = (986 - 982) / 2;
constexpr const char* kMasterEntryId = "MASTER";
constexpr double kReturnAddressScale = 0.75;

std::string DisplayNameOf(const EntryRecord& record) {
  char name[325] = {};
  FormatEntryName(&record, name, 0);
  return name;
}

// Without a device both sizes are 0, so LabelBox clamps every edge to 0 and answers an empty box.
int PrintableWidth(PrintDc* dc) { return dc->device ? dc->device->width() : 0; }
int PrintableHeight(PrintDc* dc) { return dc->device ? dc->device->height() : 0; }

// Binds the user's sheet and label printer settings to the current device and job. Without a
// device it assumes 100 dpi, at which the stored hundredths of an inch equal device units.
LabelGeometry JobLabelGeometry(PrintDc* dc) {
  const PrintJob* job = CurrentPrintJob();
  // By value: the settings record is packed.
  const LabelSheetSettings sheet = UserRecordBuffer.user.labelSheet;
  const PrinterSetting labels = UserRecordBuffer.user.printers[kPrintKindLabels];
  const int dpiX = dc->device ? dc->device->logicalDpiX() : 100;
  const int dpiY = dc->device ? dc->device->logicalDpiY() : 100;
  return LabelGeometryOf(sheet, labels, dpiX, dpiY, job ? job->left : 0, job ? job->top : 0);
}

// The outline of every label of one sheet, in the preview only.
void DrawLabelOutlines(PrintDc* dc, const LabelGeometry& g, int kind) {
  // A continuous sheet has down 0, so the product is 0 and no outlines are drawn for it.
  if (!dc->painter || !PrintDrawsNow() || g.across * g.down <= 0) return;
  QPainter& p = *dc->painter;
  p.save();
  p.setPen(CreatePrintPen(kind, 1));
  p.setBrush(Qt::NoBrush);
  LabelGeometry outer = g;
  // With the inner margins at 0, LabelBox gives the edge of the label instead of the area for its
  // text.
  outer.innerLeft = outer.innerRight = outer.innerTop = outer.innerBottom = 0;
  for (int r = 0; r < g.down; ++r)
    for (int c = 0; c < g.across; ++c)
      p.drawRect(LabelBox(outer, LabelPosition{r, c, false}, PrintableWidth(dc), PrintableHeight(dc)));
  p.restore();
}

// What the label and envelope bodies share: the entries of the rows to print, each
// with its address built, handed to `each` (which answers non-zero to stop), and
// the history notes after each entry's copies.
int ForEachMailingEntry(const MailingPrintOptions& p, int kind, const std::function<int()>& each) {
  HWND list = GetViewListWindow(p.window);
  for (ItemNode* row : ListRowsToPrint(list, true)) {
    uint16_t contact = 0;
    bool done = false;
    // contact and done start afresh for each row and carry the walk through its contacts between
    // calls.
    while (NextMailingEntry(p.contactsAllowed, p.includeContacts, &contact, &done, row) == 0) {
      // The id, number and name are copied out of the shared EntryBuffer first, because the notes
      // need them after the address is built and the copies are printed.
      const std::string id = EntryIdOf(EntryBuffer);
      const uint16_t number = EntryBuffer.key.Contact_Number;
      const std::string name = DisplayNameOf(EntryBuffer);
      const int built = BuildMailingAddress(nullptr, false, "", MailingAddressOptionsFor(p));
      if (built == -1) continue;  // an entry the user may not see is left out silently
      // Any other failure gives up the rest of this row; the outer loop goes on with the next one.
      if (built != 0) break;
      // The stop answer is kept until the notes are written and the address lines freed, so a
      // cancelled job releases them too.
      const int stop = each();
      if (!p.noteText.empty() && !PrintPreviewActive() && !PrintFailed())
        WritePrintHistoryNotes(kind, p.noteText, name, id, number);
      FreeMailingAddressLines();
      if (stop) return 1;
    }
  }
  return 0;
}

// One label per copy from the current position on.
int PrintLabelCopies(PrintDc* dc, int kind, const QFont& font, const MailingPrintOptions& p, const LabelGeometry& g,
                     LabelPosition* position, int* count) {
  for (int copy = 0; copy < std::max(1, p.copies); ++copy) {
    // The new sheet is begun when a further label needs it, not when the last one is filled. A job
    // that ends exactly on the last label therefore brings out no empty sheet.
    if (position->newSheet) {
      if (!BeginNextPrintSheet()) return 1;
      position->newSheet = false;
    }
    const PrintJob* job = CurrentPrintJob();
    if (!job || job->cancelled) return 1;
    const QRect box = LabelBox(g, *position, PrintableWidth(dc), PrintableHeight(dc));
    // A label whose box is empty prints nothing, yet it still counts as a copy and uses up its
    // position.
    if (!box.isEmpty() && PrintAddressLines(dc, box, kind, font)) return 1;
    // The count is raised on paper only: in the preview the first test is false and the increment
    // is not reached.
    if (!PrintPreviewActive() && ShowPrintedCount(++*count)) return 1;
    AdvanceLabelPosition(position, g);
  }
  return 0;
}

int PrintEnvelopeCopies(PrintDc* dc, int kind, const QFont& font, const std::optional<QFont>& small,
                        const MailingPrintOptions& p, bool* first, int* count) {
  for (int copy = 0; copy < std::max(1, p.copies); ++copy) {
    // On paper the document opens with the first envelope's sheet; the preview
    // counts every envelope as its page.
    if ((PrintPreviewActive() || !*first) && !BeginNextPrintSheet()) return 1;
    *first = false;
    const PrintJob* job = CurrentPrintJob();
    if (!job || job->cancelled) return 1;
    // The return address needs both a font, which is absent when the option is off, and a painter
    // that is drawing now.
    if (small && dc->painter && PrintDrawsNow()) {
      // From the top-left corner of the sheet, one line height apart.
      int offsetX = 0, width = 0, offsetY = 0, height = 0;
      // Coordinates start at the printable area, so the sheet's corner lies at minus the offsets
      // and its bottom edge at height - offsetY. With an offset of 50 and a height of 1200, lines
      // start at -50 and must end by 1150.
      GetPhysicalPageMetrics(dc->device, &offsetX, &width, &offsetY, &height);
      const QFontMetrics m(*small, dc->device);
      int y = -offsetY;
      QPainter& painter = *dc->painter;
      painter.save();
      painter.setFont(*small);
      painter.setPen(PrintColourOfKind(kind));
      for (std::string line : ReadReturnAddressLines()) {
        // Lines that would run past the bottom edge of the sheet are dropped whole.
        if (y + m.height() > height - offsetY) break;
        if (p.postalForm) line = PostalFormLine(line, false);
        painter.drawText(QRect(-offsetX, y, width, m.height()), Qt::AlignLeft | Qt::TextSingleLine,
                         AnsiToQString(line));
        y += m.height();
      }
      painter.restore();
    }
    if (PrintAddressLines(dc, QRect(job->left, job->top, job->right - job->left, job->bottom - job->top), kind,
                          font))
      return 1;
    if (!PrintPreviewActive() && ShowPrintedCount(++*count)) return 1;
  }
  return 0;
}

// An empty result means that no return address is wanted. QFont reports -1 for whichever of point
// and pixel size is not in use, so both are tested before falling back to the address font.
std::optional<QFont> ReturnAddressFont(PrintDc* dc, int kind, const MailingPrintOptions& p, const QFont& font) {
  if (!p.returnAddress) return std::nullopt;
  QFont small = CreatePrintFont(kind, dc->device, false, false, false, kReturnAddressScale);
  return small.pointSize() > 0 || small.pixelSize() > 0 ? small : font;
}

// The notes of a single label or envelope, when its address came from an entry.
void WriteSingleEntryNotes(int kind, const MailingPrintOptions& p) {
  if (!p.entryId.empty() && !p.noteText.empty() && !PrintPreviewActive() && !PrintFailed())
    WritePrintHistoryNotes(kind, p.noteText, p.displayName, p.entryId, p.contactNumber);
}

// The first label's position on the sheet.
LabelPosition StartPosition(const MailingPrintOptions& p, const LabelGeometry& g) {
  LabelPosition position;
  // Skips the labels before the chosen one. With 3 across and start position 5, four steps lead to
  // row 1, column 1; a start position of 1 or less stays on the first label.
  for (int i = 1; i < p.startPosition; ++i) AdvanceLabelPosition(&position, g);
  return position;
}

}  // namespace

MailingAddressOptions MailingAddressOptionsFor(const MailingPrintOptions& p) {
  MailingAddressOptions o;
  o.postalForm = p.postalForm;
  o.barcode = p.barcode;
  o.extraLine = p.extraLine;
  o.fieldCode = p.printField;
  return o;
}

LabelGeometry LabelGeometryOf(const LabelSheetSettings& sheet, const PrinterSetting& labels, int dpiX, int dpiY,
                              int originX, int originY) {
  LabelGeometry g;
  // Label types 1 to 8 are placed from the device's own origin; other types start at the job's
  // left and top limits.
  const bool fromDeviceOrigin = labels.labelType >= 1 && labels.labelType <= 8;
  g.originX = fromDeviceOrigin ? 0 : originX;
  g.originY = fromDeviceOrigin ? 0 : originY;
  // Sheet sizes and margins are stored in hundredths of an inch: a width of 400 at 300 dpi becomes
  // 1200 units. The integer division drops fractions.
  g.width = sheet.labelWidth * dpiX / 100;
  g.height = sheet.labelHeight * dpiY / 100;
  g.gap = sheet.gap * dpiX / 100;
  // At least one label across is assumed, while down may stay 0, which marks continuous labels.
  g.across = std::max<int>(1, sheet.across);
  g.down = std::max<int>(0, sheet.down);
  g.innerLeft = labels.leftMargin * dpiX / 100;
  g.innerRight = labels.rightMargin * dpiX / 100;
  g.innerTop = labels.topMargin * dpiY / 100;
  g.innerBottom = labels.bottomMargin * dpiY / 100;
  return g;
}

// Moves along the row, then to the next row. On a sheet of 3 across and 2 down, the sixth step
// returns to row 0, column 0 and sets newSheet, which PrintLabelCopies clears once the sheet has
// begun.
void AdvanceLabelPosition(LabelPosition* position, const LabelGeometry& geometry) {
  if (++position->column < geometry.across) return;
  position->column = 0;
  // The test for down > 0 keeps continuous labels on one sheet; without it each finished row would
  // start a new one.
  if (++position->row >= geometry.down && geometry.down > 0) {
    position->row = 0;
    position->newSheet = true;
  }
}

QRect LabelBox(const LabelGeometry& g, const LabelPosition& position, int printableWidth, int printableHeight) {
  // The gap lies between columns only. With a width of 1200 and a gap of 30, column 2 starts 2460
  // units right of the origin.
  const int x = g.originX + position.column * (g.width + g.gap);
  // Continuous labels run down one long sheet.
  const int y = g.originY + position.row * g.height;
  const int left = std::clamp(x + g.innerLeft, 0, printableWidth);
  const int right = std::clamp(x + g.width - g.innerRight, 0, printableWidth);
  const int top = std::clamp(y + g.innerTop, 0, printableHeight);
  const int bottom = std::clamp(y + g.height - g.innerBottom, 0, printableHeight);
  // Margins that use up the label, or a label outside the printable area, give an empty box, which
  // callers take as nothing to print.
  return right > left && bottom > top ? QRect(left, top, right - left, bottom - top) : QRect();
}

// Lays out the table's lines from the top of the box downwards. The layout runs even when nothing
// is drawn, and the answer is 1 once the job is cancelled.
int PrintAddressLines(PrintDc* dc, const QRect& box, int kind, const QFont& font) {
  const QFontMetrics m(font, dc->device);
  const int advance = m.height() + std::max(0, m.leading());
  int y = box.top();
  const bool draw = dc->painter && PrintDrawsNow();
  if (draw) {
    dc->painter->save();
    dc->painter->setFont(font);
    dc->painter->setPen(PrintColourOfKind(kind));
    dc->painter->setClipRect(box);
  }
  const int dpiX = dc->device ? dc->device->logicalDpiX() : 100;
  const int dpiY = dc->device ? dc->device->logicalDpiY() : 100;
  const int barcodeRow = MailingAddressBarcodeRow();
  for (int i = 0; i < kMailingAddressLines; ++i) {
    const char* line = GetMailingAddressLine(i);
    // A missing line takes no space, so the lines after it move up.
    if (!line) continue;
    if (y + m.height() > box.bottom() + 1) break;
    if (i == barcodeRow) {
      // The bars themselves, so that the code prints without the bar-code font.
      if (draw) DrawPostnetBars(dc->painter, box.left(), y, line, dpiX, dpiY, PrintColourOfKind(kind));
      y += PostnetLineHeight(dpiY);
      continue;
    }
    if (draw)
      dc->painter->drawText(QRect(box.left(), y, box.width(), m.height()), Qt::AlignLeft | Qt::TextSingleLine,
                            AnsiToQString(line));
    y += advance;
  }
  if (draw) dc->painter->restore();
  const PrintJob* job = CurrentPrintJob();
  return job && job->cancelled ? 1 : 0;
}

std::vector<std::string> ReadReturnAddressLines() {
  std::vector<std::string> lines;
  const std::string key = GetText(kTextReturnAddressKey);
  for (int i = 0; i < kMailingAddressLines; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, GetText(kTextReturnAddressValue), i);
    char text[kMailingLineLength + 1] = {};
    ReadRegistryString(kUserScope, key.c_str(), name, "", text, kMailingLineLength);
    lines.emplace_back(text);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

bool WriteReturnAddressLines(const std::vector<std::string>& lines) {
  const std::string key = GetText(kTextReturnAddressKey);
  bool ok = true;
  // Every line slot is written, with an empty text past the end of the list, so that a shorter
  // address leaves no lines of the longer one before it.
  for (int i = 0; i < kMailingAddressLines; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, GetText(kTextReturnAddressValue), i);
    std::string line = i < static_cast<int>(lines.size()) ? lines[i] : std::string();
    if (line.size() > kMailingLineLength) line.resize(kMailingLineLength);
    // The write stands before ok in the condition, so one failed line does not keep the later ones
    // from being written.
    ok = WriteRegistryString(kUserScope, key.c_str(), name, line.c_str()) && ok;
  }
  return ok;
}

int NextMailingEntry(bool contactsAllowed, bool includeContacts, uint16_t* contact, bool* done, ItemNode* row) {
  if (*done || !row || !row->data) return 1;
  const std::string id = RowEntryId(row->data).c_str();
  const uint16_t rowContact = RowContactNumber(row->data);
  // Contacts are looked up only for a row that stands for the entry itself, contact number 0. A
  // row that is a contact yields just that contact.
  if (contactsAllowed && includeContacts && rowContact == 0) {
    EntryRecord next;
    uint16_t from = *contact;
    // The search ends at another entry's id, at a number above kLastContactNumber, or when the
    // number does not rise, which also rules out an endless loop.
    while (ReadEntryRecord(rm::kGetGreater, id, from, &next) == 0 && CollateCompare(EntryIdOf(next).c_str(), id.c_str()) == 0 &&
           next.key.Contact_Number > from && next.key.Contact_Number <= kLastContactNumber) {
      from = next.key.Contact_Number;
      // The mailing flag: a contact that gets its own label or envelope.
      if (next.splitOffContact != 0) {
        *contact = from;
        // The search reads into a local record, so EntryBuffer changes only when a marked contact
        // is found.
        EntryBuffer = next;
        return 0;
      }
    }
    *done = true;
    // No contact was taken: the entry itself, once.
    if (*contact != 0) return 1;
    return ReadEntryRecord(rm::kGetEqual, id, 0, &EntryBuffer) == 0 ? 0 : 1;
  }
  *done = true;
  return ReadEntryRecord(rm::kGetEqual, id, rowContact, &EntryBuffer) == 0 ? 0 : 1;
}

int PrintLabelSheet(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters) {
  const auto* p = std::any_cast<MailingPrintOptions>(&parameters);
  if (!p) return 0;
  const LabelGeometry g = JobLabelGeometry(dc);
  LabelPosition position = StartPosition(*p, g);
  int count = 0;
  if (OpenAddressBookFiles() != 0) return 1;
  // position and count are captured by reference, so the next entry's labels continue where the
  // last entry's ended.
  const int result = ForEachMailingEntry(
      *p, kind, [&] { return PrintLabelCopies(dc, kind, font, *p, g, &position, &count); });
  CloseAddressBookFiles();
  if (PrintPreviewActive()) DrawLabelOutlines(dc, g, kind);
  return result;
}

int PrintEnvelopeList(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters) {
  const auto* p = std::any_cast<MailingPrintOptions>(&parameters);
  if (!p) return 0;
  const std::optional<QFont> small = ReturnAddressFont(dc, kind, *p, font);
  bool first = true;
  int count = 0;
  if (OpenAddressBookFiles() != 0) return 1;
  const int result =
      ForEachMailingEntry(*p, kind, [&] { return PrintEnvelopeCopies(dc, kind, font, small, *p, &first, &count); });
  CloseAddressBookFiles();
  return result;
}

int PrintSingleLabel(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters) {
  const auto* p = std::any_cast<MailingPrintOptions>(&parameters);
  if (!p) return 0;
  const LabelGeometry g = JobLabelGeometry(dc);
  // The address table must be filled before the job starts: no entry is read here and no address
  // is built.
  LabelPosition position = StartPosition(*p, g);
  int count = 0;
  const int result = PrintLabelCopies(dc, kind, font, *p, g, &position, &count);
  WriteSingleEntryNotes(kind, *p);
  if (PrintPreviewActive()) DrawLabelOutlines(dc, g, kind);
  return result;
}

int PrintSingleEnvelope(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters) {
  const auto* p = std::any_cast<MailingPrintOptions>(&parameters);
  if (!p) return 0;
  const std::optional<QFont> small = ReturnAddressFont(dc, kind, *p, font);
  bool first = true;
  int count = 0;
  const int result = PrintEnvelopeCopies(dc, kind, font, small, *p, &first, &count);
  WriteSingleEntryNotes(kind, *p);
  return result;
}

int InsertNoteRecord(const std::string& title, const std::string& detail, const std::string& entryId,
                     uint16_t contactNumber) {
  auto note = std::make_unique<NoteRecord>();
  InitNoteRecord(note.get());
  note->noteType = 1;
  note->noteDateValue = GetTodayDate();
  note->noteTimeValue = GetCurrentClockTime();
  note->entry = MakeEntryKey(entryId.c_str(), contactNumber);
  std::string text = title;
  if (!detail.empty()) text += " - " + detail;
  // A long text is cut to one byte less than the field, so the copy leaves the field's last byte
  // untouched.
  if (text.size() > sizeof note->text - 1) text.resize(sizeof note->text - 1);
  std::memcpy(note->text, text.data(), text.size());
  // The record is stored at its used length, the bytes before the text plus the text itself,
  // rather than at the full size of the structure.
  uint32_t length = static_cast<uint32_t>(text.size()) + kNoteTextOffset;
  char key[kNoteKeySize] = {};
  if (OpenDataFile(kNoteFile, 0, "", 0, MainFileTable(), 0) != 0) return -1;
  const int status = InsertRecord(kNoteFile, note.get(), &length, key, 0, MainFileTable());
  // The notes pane gets the note only after the insert succeeded, so it shows no note that the
  // file does not hold.
  if (status == 0) AddNoteToNotesPane(entryId.c_str(), contactNumber, *note, 0);
  CloseDataFile(kNoteFile, MainFileTable());
  return status;
}

int WritePrintHistoryNotes(int kind, const std::string& title, const std::string& detail, const std::string& entryId,
                           uint16_t contactNumber) {
  const int16_t mode =
      UserRecordBuffer.user.words982[kind == kPrintKindEnvelopes ? kEnvelopeNoteModeWord : kLabelNoteModeWord];
  // Both notes are the user's own writing: neither is made for a user who may not
  // add notes, the one on the "MASTER" entry no more than the one on the entry.
  if (!(NotesRights() & kNotesRightAdd)) return 0;
  int written = 0;
  // The two notes are independent: in mode 3 a failure on the entry still lets the "MASTER" note
  // be written, and the answer is then 1.
  if ((mode == 1 || mode == 3) && InsertNoteRecord(title, detail, entryId, contactNumber) == 0) ++written;
  if ((mode == 2 || mode == 3) && InsertNoteRecord(title, detail, kMasterEntryId, 0) == 0) ++written;
  return written;
}
