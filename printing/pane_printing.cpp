/*
 * Prints the Notes and Categories panes as lists under column headings, or the notes in full. The
 * pane's print function asks for options and fills PaneParameters, which RunPanePrint passes to
 * RunReportCopies; the body callback gets them back and prints the entry's address head first.
 * Lists then go through PrintListUnderHeadings with a row-text callback that supplies one column
 * at a time, while whole notes are read again from the note file.
 */
#include "printing/pane_printing.h"

#include "addressbook/windows/categories_pane.h"
#include "addressbook/windows/entry_notes_loader.h"
#include "addressbook/windows/field_value_rows.h"
#include "addressbook/windows/note_rows.h"
#include "core/text_store.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "printing/entry_blocks.h"
#include "printing/list_print.h"
#include "printing/list_print_dialogs.h"
#include "printing/print_helpers.h"
#include "printing/rtf_writer.h"

#include <cstring>
#include <memory>

namespace {

constexpr int kTextNotesTitle = 381;
constexpr int kTextFieldValuesTitle = 577;
constexpr int kNoteUserColumn = 4;
constexpr int kNoteUserWidth = 11;
constexpr int kNoteKeyBufferSize = 256;

// Travels inside a std::any to the body callbacks. The list member is copied out again there,
// because the list printing takes a std::any holding ListPrintParameters alone.
struct PaneParameters {
  ListPrintParameters list;
  std::string entryId;
  uint16_t contact = 0;
  bool wholeNotes = false;
  bool withUser = false;
};

int NoteRowText(ItemNode* node, int*, std::string* text, int column, int*) {
  if (!node || !node->data) return 0;
  char out[kNoteRowTextLength + 4] = {};
  NoteRowColumnText(*static_cast<const NoteRow*>(node->data), column, out, sizeof out);
  *text = out;
  // Longer user names are cut to 11 bytes in the list; the heading of a whole note prints the name
  // uncut.
  if (column == kNoteUserColumn && text->size() > kNoteUserWidth) text->resize(kNoteUserWidth);
  return 0;
}

// Column 0 is the field's name, and any other column its value. A row without data leaves *text as
// the caller passed it.
int FieldValueRowPrintText(ItemNode* node, int*, std::string* text, int column, int*) {
  if (!node || !node->data) return 0;
  const auto& row = *static_cast<const FieldValueRow*>(node->data);
  if (column == 0) {
    *text = std::string(row.fieldName, strnlen(row.fieldName, sizeof row.fieldName));
  } else {
    char out[256] = {};
    FieldValueRowText(row, out, sizeof out);
    *text = out;
  }
  return 0;
}

// The entry's address, a rule and a blank line, then the list under its headings
// on every page.
int PrintPaneHead(PrintDc* dc, int kind, const QFont& font, const PaneParameters& p) {
  // The address block is bold in RTF output. The font is set back before the result is tested, so
  // a stopped block does not leave bold on.
  if (RtfModeActive()) SetRtfFontForPrintKind(kind, true, false, false);
  int result = PrintEntryAddressBlock(true, true, dc, font, kind, p.entryId, p.contact);
  if (RtfModeActive()) SetRtfFontForPrintKind(kind, false, false, false);
  if (result || AdvancePrintLines(&font, dc, kind, 1)) return 1;
  const QPen pen = CreatePrintPen(kind, 2);
  DrawHorizontalRule(dc, &pen);
  return AdvancePrintLines(&font, dc, kind, 1);
}

int PrintListUnderHeadings(PrintDc* dc, int kind, int unitsPerPoint, const QFont& font, std::any& list) {
  const QFont bold = CreatePrintFont(kind, dc->device, true, false, false, 1.0);
  const QFont boldUnderline = CreatePrintFont(kind, dc->device, true, true, false, 1.0);
  // The callback repeats the headings on later pages. The first page is already under way below
  // the address block, so its headings are printed by the direct call.
  SetPageHeaderCallback(PrintListColumnHeadings);
  int result = PrintListColumnHeadings(dc, kind, unitsPerPoint, font, bold, boldUnderline, list);
  if (result == 0) result = PrintListRows(dc, kind, unitsPerPoint, font, list);
  // Reached after a failure too, so that the headings do not appear on the pages of a later
  // printout.
  SetPageHeaderCallback(nullptr);
  return result;
}

// Every printed note whole: a heading line and the text read again from the file.
int PrintWholeNotes(PrintDc* dc, int kind, const QFont& font, const PaneParameters& p) {
  // One heap buffer serves all the notes, which keeps the record off the stack.
  auto note = std::make_unique<NoteRecord>();
  for (ItemNode* node : ListRowsToPrint(p.list.list, false)) {
    if (!node->data) continue;
    const auto& row = *static_cast<const NoteRow*>(node->data);
    char date[64] = {}, time[64] = {};
    NoteRowColumnText(row, 0, date, sizeof date);
    NoteRowColumnText(row, 1, time, sizeof time);
    const std::string heading = p.withUser ? std::string(date) + " " + time + " " + row.user + " " + row.typeName
                                           : std::string(date) + " " + time + " " + row.typeName;
    if (PrintTextLine(&font, dc, kind, heading.c_str())) return 1;
    // Cleared for each note so that nothing of the previous one remains. The position then goes
    // into the first bytes of the buffer, where the direct read expects it.
    std::memset(note.get(), 0, sizeof *note);
    std::memcpy(note.get(), &row.position, sizeof row.position);
    uint32_t length = sizeof *note;
    char key[kNoteKeyBufferSize] = {};
    // The row's own text is the fallback: it is printed when the record cannot be read.
    std::string text = row.text;
    if (GetRecordDirect(kNoteFile, note.get(), &length, key, 0, kNoLock, MainFileTable()) == 0)
      text.assign(note->text, strnlen(note->text, sizeof note->text));
    // PrintWrappedTextPiece moves offset on through the text, and a negative offset ends the loop.
    // The body runs at least once, so an empty text is passed to it too.
    for (int offset = 0; offset >= 0;)
      if (PrintWrappedTextPiece(&font, dc, kind, true, &text, 0, &offset) || AdvancePrintLines(&font, dc, kind, 1))
        return 1;
    if (AdvancePrintLines(&font, dc, kind, 1)) return 1;
  }
  return 0;
}

int RunPanePrint(HWND list, HWND owner, int title, const PrintCopiesOptions& options, PaneParameters parameters,
                 PageBodyCallback body) {
  return RunReportCopies(list, owner, list, options.output, std::string(GetText(title)), nullptr, body, parameters);
}

}  // namespace

int PrintNotesPaneBody(PrintDc* dc, int kind, int unitsPerPoint, const QFont& font, std::any& parameters) {
  // The pointer form of any_cast gives null for a wrong type instead of throwing, and the job then
  // stops with 1.
  const auto* p = std::any_cast<PaneParameters>(&parameters);
  if (!p || PrintPaneHead(dc, kind, font, *p)) return 1;
  if (p->wholeNotes) return PrintWholeNotes(dc, kind, font, *p);
  // A named copy is needed because the callbacks take the std::any by non-const reference.
  std::any list = p->list;
  return PrintListUnderHeadings(dc, kind, unitsPerPoint, font, list);
}

int PrintFieldValuesBody(PrintDc* dc, int kind, int unitsPerPoint, const QFont& font, std::any& parameters) {
  const auto* p = std::any_cast<PaneParameters>(&parameters);
  if (!p || PrintPaneHead(dc, kind, font, *p)) return 1;
  std::any list = p->list;
  return PrintListUnderHeadings(dc, kind, unitsPerPoint, font, list);
}

int PrintNotesPane(HWND list, HWND owner) {
  PrintCopiesOptions options;
  if (!RunListPrintOptionsDialog(owner, &options, true, false)) return 1;
  PaneParameters p;
  p.list = ListPrintParameters{list, NoteRowText, false, {}};
  p.entryId = NotesShownEntryId;
  // The marker for "no contact shown" must not reach the address block as a contact number, so it
  // becomes 0.
  p.contact = NotesShownContact == kNoShownContact ? 0 : NotesShownContact;
  // Layout 1 prints the notes in full; any other layout prints the list, where withUser has no
  // effect.
  p.wholeNotes = options.layout == 1;
  p.withUser = options.extraOption;
  return RunPanePrint(list, owner, kTextNotesTitle, options, p, PrintNotesPaneBody);
}

int PrintFieldValuesPane(HWND list, HWND owner) {
  PrintCopiesOptions options;
  // A cancelled dialog and a copy count below 1 both end here with 1, before any job starts.
  if (!RunPrintCopiesDialog(owner, &options, false) || options.output.copies < 1) return 1;
  PaneParameters p;
  p.list = ListPrintParameters{list, FieldValueRowPrintText, false, {}};
  p.entryId = FieldValuesPaneEntry.id;
  p.contact = FieldValuesPaneEntry.contact;
  return RunPanePrint(list, owner, kTextFieldValuesTitle, options, p, PrintFieldValuesBody);
}
