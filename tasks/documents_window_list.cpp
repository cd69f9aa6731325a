/*
 * Creates the list of the Documents window, paints and prints its rows, and carries out the user's
 * actions on them. DocumentsListEvent receives the list's events and passes them to the operations
 * for opening, deleting, creating and printing. The operations read a record by number into the
 * shared buffer behind DocumentBuffer(), so a later read replaces what an earlier one left there.
 * Row changes go through the current item list: push it, load the window's rows, alter and store
 * them, then pop. Hooks installed at the end let the document store ask for the current row and
 * refresh a changed one.
 */
#include "tasks/documents_window_list.h"
#include "tasks/documents_window_loader.h"

#include "framework/framework_seams.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "addressbook/list/address_book_files.h"
#include "addressbook/windows/list_popup_menu.h"
#include "addressbook/windows/note_purge.h"
#include "addressbook/windows/note_rows.h"
#include "core/collation.h"
#include "core/fields/list_appearance.h"
#include "core/error_report.h"
#include "core/main_frame_seams.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_chunks.h"
#include "folders/access.h"
#include "framework/data_window_operations.h"
#include "framework/list_loader.h"
#include "framework/list_window.h"
#include "framework/window_operations.h"
#include "framework/window_table.h"
#include "platform/ui/drawing_context.h"
#include "printing/entry_blocks.h"
#include "printing/list_print.h"
#include "printing/list_print_dialogs.h"
#include "printing/print_helpers.h"
#include "printing/rtf_writer.h"
#include "tasks/document_dialogs.h"
#include "tasks/document_records.h"
#include "tasks/editor_link.h"

namespace {

constexpr int kColumnCount = 5;
constexpr COLORREF kBlue = 0xFF0000;  // red 0, green 0, blue 255 as a COLORREF
constexpr uint32_t kColumnFlags = 131;
// The date heading is the Notes window's "Date": the number the documents would
// take is the notes' spelling report.
constexpr int kHeadingTexts[kColumnCount] = {1953, 2462, 2461, 1951, 2460};
// Offsets rather than widths: DocumentsColumnSetup adds them to a base of 11 or 21.
constexpr int kColumnWidths[kColumnCount] = {0, 11, 21, 69, 79};
constexpr uint32_t kOptions = 1552;
// Holds the bits of kOptions plus 0x42; the delete bits 0x24 overlap neither value, so they can be
// added to both.
constexpr uint32_t kOptionsAdd = 1618;
constexpr uint32_t kOptionsDelete = 0x24;
constexpr int kUnknownEvent = 33246;
constexpr int kPushFailed = 32772;
constexpr int kPopFailed = 32773;
constexpr int kPrintTitle = 600;
constexpr int kOwnerPrintWidth = 40;
constexpr int kOpenDocumentsCommand = 32777;
constexpr int32_t kEmailRowMark = -239;
SavedEmailOpener savedEmailOpener;
constexpr int kStatusFound = 0;
// Program-start results from 32 on mean the editor runs.
constexpr int kEditorStarted = 32;

// Empty until SetDocumentPropertiesRun fills it; EditDocumentProperties tests it before the call
// and changes nothing while it is empty.
DocumentPropertiesRun propertiesRun;

FileTable& Main() { return MainFileTable(); }

// Gives null for a null node and also for a node without data, so callers need one test for both.
const DocumentRow* RowOf(const ItemNode* node) {
  return node ? static_cast<const DocumentRow*>(node->data) : nullptr;
}

HWND OpenWindowList() { return GetViewListWindow(GetWindowTableSlot(kKindDocuments)); }

// Asks the file for the position of its current record, so it must directly follow the read of the
// document it is meant for. A read of another document in between would give that one's position,
// and a later unlock would use it.
int CurrentDocumentPosition(uint32_t* position) {
  *position = 0;
  uint32_t length = sizeof *position;
  char key[kKeyBufferSize] = {};
  return GetRecordPosition(kDocumentFile, position, &length, key, 0, Main());
}

// The owner field may be filled to its last byte without a terminator, so the length is bounded by
// the field size.
std::string OwnerIdOf(const DocumentRecord& record) {
  return std::string(record.owner, strnlen(record.owner, kOwnerFieldSize));
}

// The access test of a record the user is about to change or delete: one the
// user may not see, and another user's private one that is protected, stay.
bool MayChangeDocument(const DocumentRecord& record) {
  const std::string owner = OwnerIdOf(record);
  if (CanAccessOwner(kCurrentGroupTable, CurrentUserId, record.word46, owner.c_str(),
                     SeesOthersPrivateRecords() ? kRightSeesOthersPrivate : 0, SecurityOn) != 1)
    return false;
  // The second test also holds for users with the right to see others' private records: seeing a
  // record is not enough to change it.
  return !IsPrivateRecordProtected(record.word46, record.owner);
}

// Puts a row for the shared buffer's record into `list` in place of any row of
// the same number, sorts and shows it current.
void ReplaceRow(HWND list, const DocumentRecord& record) {
  // The push sets aside the list that is current for the caller; from here on, the function must
  // reach the pop at its end.
  if (!PushItemList()) {
    ReportError(kPushFailed, 0, 2);
    return;
  }
  ListWindowData* window = LoadListWindowList(list);
  for (ItemNode* node = GetFirstItem(); node; node = node->next) {
    const DocumentRow* row = RowOf(node);
    if (!row || row->number != record.documentNumber) continue;
    // The window's pointers to the old row are cleared before the row is deleted, or they would
    // point to a deleted node.
    if (window->current == node) window->current = nullptr;
    if (window->topNode == node) window->topNode = nullptr;
    DeleteItem(node);
    // The loop must stop here, because its step would read the next pointer of the node just
    // deleted.
    break;
  }
  ItemNode* added = AppendDocumentRow(record);
  if (!added) ReportError(32774, 0, 2);
  SortItemList(&CompareDocumentRows);
  // If the new row could not be added, the first row becomes current, or null when the list is now
  // empty.
  window->current = added ? added : GetFirstItem();
  // The changed list is handed back to the window before the repaint, which works on the window's
  // own rows.
  StoreListWindowList(list);
  UpdateListWindow(list, window->current, true, true);
  if (!PopItemList()) ReportError(kPopFailed, 0, 1);
}

// Expects the caller to have pushed the item list, and loads and stores the window's rows itself.
// The current row moves to the following one, or to the previous one when the last row goes; with
// a single row it becomes null. The node must not be used afterwards.
void RemoveNode(HWND list, ItemNode* node) {
  ListWindowData* window = LoadListWindowList(list);
  ItemNode* next = node->next ? node->next : node->previous;
  if (window->current == node) window->current = next;
  if (window->topNode == node) window->topNode = nullptr;
  DeleteItem(node);
  StoreListWindowList(list);
}

// Shows the list again on its current row. The list window takes the current
// list as its own when it updates: its rows are made current around it.
void RefreshList(HWND list, bool erase) {
  // A handle without list data ends here quietly, which lets RefreshDocumentItem pass whatever
  // OpenWindowList returns.
  if (!GetListWindowData(list)) return;
  if (!PushItemList()) {
    ReportError(kPushFailed, 0, 2);
    return;
  }
  ListWindowData* window = LoadListWindowList(list);
  UpdateListWindow(list, window->current, true, erase);
  if (!PopItemList()) ReportError(kPopFailed, 0, 1);
}

int DocumentPrintCellText(ItemNode* node, int*, std::string* text, int column, int*) {
  if (!node || !node->data) return 0;
  char out[kDateTextSize] = {};
  DocumentRowColumnText(*node, column, out, sizeof out);
  *text = out;
  // The fifth column is cut to 40 characters for print: a text of 55 loses its last 15, one of 40
  // stays whole.
  if (column == 4 && text->size() > kOwnerPrintWidth) text->resize(kOwnerPrintWidth);
  return 0;
}

// Carries the entry and contact along with the list parameters, because the page function prints
// the address block from them above the rows.
struct DocumentsPrintParameters {
  ListPrintParameters list;
  std::string entryId;
  uint16_t contact = 0;
};

// Prints the address block, a rule between two line advances, then the headings and rows. A
// non-zero result reports failure, and a failing step ends the page at once.
int PrintDocumentsPage(PrintDc* dc, int kind, int unitsPerPoint, const QFont& font, std::any& parameters) {
  const auto* p = std::any_cast<DocumentsPrintParameters>(&parameters);
  // The pointer form of any_cast gives null for a value of another type instead of throwing.
  if (!p) return 1;
  if (RtfModeActive()) SetRtfFontForPrintKind(kind, true, false, false);
  int result = PrintEntryAddressBlock(true, true, dc, font, kind, p->entryId, p->contact);
  // The font setting is undone before the result is examined, so a failed address block does not
  // leave it on.
  if (RtfModeActive()) SetRtfFontForPrintKind(kind, false, false, false);
  if (result || AdvancePrintLines(&font, dc, kind, 1)) return 1;
  const QPen pen = CreatePrintPen(kind, 2);
  DrawHorizontalRule(dc, &pen);
  if (AdvancePrintLines(&font, dc, kind, 1)) return 1;
  const QFont bold = CreatePrintFont(kind, dc->device, true, false, false, 1.0);
  const QFont boldUnderline = CreatePrintFont(kind, dc->device, true, true, false, 1.0);
  // The list functions get an any holding a plain ListPrintParameters: any_cast matches the exact
  // stored type, so the larger structure would not be recognised as one.
  std::any list = p->list;
  // The callback is for the headings of further pages; the call below prints them once directly,
  // under the address block.
  SetPageHeaderCallback(PrintListColumnHeadings);
  result = PrintListColumnHeadings(dc, kind, unitsPerPoint, font, bold, boldUnderline, list);
  if (result == 0) result = PrintListRows(dc, kind, unitsPerPoint, font, list);
  // Cleared whether the rows succeeded or not, so that a later report does not print these
  // headings.
  SetPageHeaderCallback(nullptr);
  return result;
}

}  // namespace

void SetDocumentPropertiesRun(DocumentPropertiesRun run) { propertiesRun = std::move(run); }

void DocumentsColumnSetup(HWND list) {
  SetListColumnCount(list, kColumnCount);
  // With compact dates the columns are defined at 11, 22, 32, 80 and 90, otherwise at 21, 32, 42,
  // 90 and 100. The shorter date text needs ten units less, and the shift moves all five columns
  // together.
  const int w = CompactDates ? 11 : 21;
  for (int c = 0; c < kColumnCount; ++c) {
    const char* heading = GetText(kHeadingTexts[c]);
    DefineListColumn(list, c, w + kColumnWidths[c], kBlue, heading ? heading : "", kColumnFlags, nullptr);
  }
}

// Paints the five cells from left to right, each starting half a character after the previous
// right edge. With a character width of 8 and a right edge at 100, the next cell starts at 104.
void PaintDocumentRow(HWND, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height,
                      int lineHeight, const ListColumn* columns, int) {
  const DocumentRow* row = RowOf(node);
  if (!row) return;
  int left = xOffset + charWidth;
  const auto& objects = GetDocumentsObjectSeams();
  for (int column = 0; column < kColumnCount; ++column) {
    // Without column data, the cells are simply 40 pixels wide.
    const int right = columns ? columns[column].rightEdgePx + xOffset : left + 40;
    RECT cell{left, y, right, y + height};
    // The next cell's start is fixed before this cell's left edge is moved for an object drawing
    // or a short hour, so neither shifts the columns that follow.
    left = right + charWidth / 2;
    // An open OLE object is drawn in its kind cell, its kind text beside it:
    // the drawing alone may be nothing a user can read (no icon of its type).
    if (column == 2 && row->type == kOleDocument && objects.isOpen && objects.drawOpen &&
        objects.isOpen(row->number))
      cell.left += std::max(0, objects.drawOpen(row->number, dc, cell));
    char text[kDateTextSize] = {};
    DocumentRowColumnText(*node, column, text, sizeof text);
    // A one-digit hour stands under the hours of two digits.
    if (column == 1 && text[0] != '\0' && (text[1] == ':' || text[1] == '.')) {
      // In "9:30" the separator is at index 1, so the text moves right by one digit's width; in
      // "10:30" it is at index 2 and the text stays.
      SIZE one{};
      GetTextExtentPoint32(dc, "1", 1, &one);
      cell.left += one.cx;
    }
    // Words wrap only when the row is higher than one text line. DT_NOPREFIX keeps an ampersand in
    // a title as a character instead of an underline mark.
    const UINT format = DT_NOPREFIX | (height > lineHeight ? DT_WORDBREAK : DT_SINGLELINE);
    DrawText(dc, text, -1, &cell, format);
  }
}

// Builds the window around a fresh item list, pushed so that the caller's current list survives.
// Returns a null handle when the host is no window, the push fails or the window cannot be
// created.
HWND CreateDocumentsList(HWND host) {
  if (!IsWindow(host)) return HWND();
  RegisterListWindowClasses();
  if (!PushItemList()) return HWND();
  ResetItemList();
  // The same comparison is given to the item list and to the window, and ReplaceRow sorts with it
  // too; a change of order must reach all three places.
  SetItemListCompare(&CompareDocumentRows);
  SetItemTypeAheadCompare(&DocumentRowText);
  ListWindowCreation creation;
  creation.creationHook = &LoadListSettingsOnCreation;
  creation.columnSetup = &DocumentsColumnSetup;
  creation.compare = &CompareDocumentRows;
  creation.painter = &PaintDocumentRow;
  creation.eventProc = &DocumentsListEvent;
  creation.headerLines = 1;
  creation.initialLines = 2;
  creation.columnCount = kColumnCount;
  creation.controlId = kDocumentsListId;
  const unsigned rights = DocumentsRights();
  // The rights choose which actions the list offers: with add and remove it gets 0x652 | 0x24 =
  // 0x676, with neither just 0x610. DeleteMarkedDocuments and EditDocumentProperties still test
  // the rights themselves.
  uint32_t options = (rights & kDocumentsRightAdd) ? kOptionsAdd : kOptions;
  if (rights & kDocumentsRightRemove) options |= kOptionsDelete;
  creation.options = options;
  creation.reversedSort = 1;
  HWND list = CreateListWindow(host, creation);
  // The pop comes before the test of the new window, so the caller's list returns after a failed
  // creation as well.
  if (!PopItemList()) ReportError(kPopFailed, 0, 1);
  if (list) {
    CreateListGridPen(list, 0);
    SetListRightClickHandler(list, &ShowListPopupMenu);
  }
  return list;
}

// Answers 0 for code 1 and -1 for other codes, whatever the operation called returned; unknown
// codes also show a message.
int DocumentsListEvent(int code, ItemNode** current, HWND list, std::intptr_t, std::intptr_t, void*) {
  switch (code) {
    case 1: return 0;
    case kListEventDrop:
      // A dragged e-mail row (its data begins with -239) is saved as a document
      // of the entry by the mail library.
      if (const ItemNode* dragged = GetDragItem(); dragged && dragged->data) {
        int32_t mark = 0;
        // The data can belong to a row of another window, so just its first four bytes are copied
        // out and compared before anything is assumed about its layout.
        std::memcpy(&mark, dragged->data, sizeof mark);
        if (mark == kEmailRowMark) {
          if (const auto& drop = GetFrameworkSeams().dropEmailRow) drop(kKindDocuments, list, nullptr);
          else ShowInfoMessage(kMailLinkWaitsMessage);
          // Leaves the switch, so an e-mail drop does not go on to the new-document screen. Other
          // drops fall through and are treated as a request for a new document.
          break;
        }
      }
      [[fallthrough]];
    case kListEventNew:
      // A new document for the entry the window shows: the new-document screen,
      // whose Object button inserts an object, then the document editor.
      if (DocumentsShownEntryId[0] &&
          FindEntryByKey(DocumentsShownEntryId,
                         DocumentsShownContact == kNoDocumentsContact ? 0 : DocumentsShownContact, 1) == 0)
        OpenDocumentInEditor(GetParent(list), nullptr, 2);
      break;
    case kListEventCommand4: DeleteMarkedDocuments(list); break;
    case kListEventOpen:
      if (current && *current) OpenDocumentRow(list, *current);
      break;
    case kDocumentsListEventPrint: PrintDocumentsList(list, GetMainFrameWindow()); break;
    default: ShowInfoMessage(kUnknownEvent); break;
  }
  return -1;
}

int OpenDocumentRow(HWND list, ItemNode* node) {
  const DocumentRow* row = RowOf(node);
  if (!row) return 0;
  // Number and type are copied because the row may be deleted further down, while the number is
  // still needed.
  const int32_t number = row->number;
  const uint16_t type = row->type;
  const auto& objects = GetDocumentsObjectSeams();
  const int status = ReadDocumentByNumber(number, 0);
  // The record is gone although its row is still listed: an open object of it is closed, the row
  // is dropped and nothing is opened.
  if (status == rm::kStatusKeyNotFound) {
    if (type == kOleDocument && objects.closeByKey) objects.closeByKey(number);
    if (GetListWindowData(list) && PushItemList()) {
      RemoveNode(list, node);
      PopItemList();
      RefreshList(list, true);
    }
    return 0;
  }
  // Other read errors leave the row in place, since they do not prove that the document is gone.
  if (status != 0) return 0;
  // Saved e-mails and automation documents are dealt with there, so the switch below is left with
  // the remaining types.
  if (OpenStoredDocument(node)) return 0;
  switch (type) {
    case kOleDocument: {
      if (!objects.open) return 0;
      if (OpenDocumentsFiles() != 0) return 0;
      int opened = 0;
      uint32_t position = 0;
      // The record is read again after the files are opened, because the object handler needs both
      // the filled buffer and the position of that very record.
      if (ReadDocumentByNumber(number, 1) == 0 && CurrentDocumentPosition(&position) == 0)
        opened = objects.open(*DocumentBuffer(), position);
      // Pairs with the successful open above and runs even when the read or the object failed.
      CloseDocumentsFiles();
      RefreshList(list, false);
      return opened;
    }
    case kEditorDocument: return OpenDocumentInEditor(GetParent(list), node, 16) >= kEditorStarted ? 1 : 0;
    default: ShowInfoMessage(kEditorDocumentWaitsMessage); return 0;
  }
}

void SetSavedEmailOpener(SavedEmailOpener opener) { savedEmailOpener = std::move(opener); }
bool HasSavedEmailOpener() { return static_cast<bool>(savedEmailOpener); }

int OpenStoredDocument(ItemNode* node) {
  const DocumentRow* row = RowOf(node);
  if (!row) return 0;
  switch (row->type) {
    case kMailDocument:
      if (savedEmailOpener) savedEmailOpener(row->number);
      else ShowInfoMessage(kMailDocumentWaitsMessage);
      return 1;
    case kAutomationDocument: {
      // The kind text names what edits the document; nothing it names is
      // started: only a handler the program registers for that name may open
      // it, and none is registered yet.
      char kind[kDocumentRowKindSize + 1] = {};
      // The buffer is one byte longer than the field and zero-filled, so a kind text that fills
      // the field still ends properly.
      std::memcpy(kind, row->kindText, kDocumentRowKindSize);
      ShowInfoMessage(kAutomationDocumentWaitsMessage, kind);
      return 1;
    }
    default: return 0;
  }
}

int RefreshDocumentItem(int32_t number) {
  const auto& objects = GetDocumentsObjectSeams();
  // The handler is tested first, so without one the files are not opened and this early return
  // needs no close.
  if (!objects.open || OpenDocumentsFiles() != 0) return 0;
  int done = 0;
  uint32_t position = 0;
  if (ReadDocumentByNumber(number, 1) == 0 && CurrentDocumentPosition(&position) == 0)
    done = objects.open(*DocumentBuffer(), position);
  CloseDocumentsFiles();
  RefreshList(OpenWindowList(), false);
  return done ? 1 : 0;
}

// Works in two passes: it first collects the document numbers, then deletes record by record and
// takes out the matching rows. A document that fails a step keeps its row and the loop goes on
// with the next.
int DeleteMarkedDocuments(HWND list) {
  if (!(DocumentsRights() & kDocumentsRightRemove)) {
    ShowInfoMessage(kNoDeleteRightMessage);
    return -1;
  }
  if (!AskOkCancel(kDeleteDocumentsQuestion, 256)) return 0;
  ListWindowData* window = GetListWindowData(list);
  if (!window) return 0;
  // Numbers are collected instead of nodes, because rows are removed and the list is reloaded
  // while the loop runs.
  std::vector<int32_t> marked;
  for (ItemNode* node = window->list.head; node; node = node->next)
    if ((node->flags & kItemMarked) && node->data) marked.push_back(RowOf(node)->number);
  // The current row counts only when no row is marked; with marks elsewhere it is left alone.
  if (marked.empty() && window->current && window->current->data) marked.push_back(RowOf(window->current)->number);
  const auto& objects = GetDocumentsObjectSeams();
  DocumentRecord* buffer = DocumentBuffer();
  if (!buffer) return 0;
  int deleted = 0;
  int kept = 0;
  for (int32_t number : marked) {
    const int status = ReadDocumentByNumber(number, 1);
    // A record that is already gone passes this test: its row is removed and counted as deleted.
    // With three marked rows, one of them gone and one protected, the result is 2 deleted and 1
    // kept.
    if (status != kStatusFound && status != rm::kStatusKeyNotFound) continue;
    uint32_t position = 0;
    if (status == kStatusFound) {
      CurrentDocumentPosition(&position);
      if (!MayChangeDocument(*buffer)) {
        ++kept;
        // A skipped document must be unlocked, or the lock taken by the read would outlast the
        // operation.
        UnlockDocumentRecord(position);
        continue;
      }
      // An open object holds the record: it is closed first, or the row stays.
      if (buffer->documentType == kOleDocument && objects.closeByKey && !objects.closeByKey(number)) {
        UnlockDocumentRecord(position);
        continue;
      }
      // Closing the object may have moved file 5: the record is read again.
      if (ReadDocumentByNumber(number, 1) != kStatusFound) continue;
      uint32_t length = kDocumentRecordSize;
      char key[kKeyBufferSize] = {};
      if (DeleteRecord(kDocumentFile, buffer, &length, key, 0, Main()) != 0) {
        UnlockDocumentRecord(position);
        continue;
      }
    }
    if (PushItemList()) {
      // Makes the window's rows the current list, so that GetFirstItem walks them and not the
      // caller's.
      LoadListWindowList(list);
      for (ItemNode* node = GetFirstItem(); node; node = node->next) {
        if (!node->data || RowOf(node)->number != number) continue;
        RemoveNode(list, node);
        // RemoveNode has deleted the node, so the loop may not step on from it.
        break;
      }
      PopItemList();
    }
    ++deleted;
  }
  // The entry is marked as changed once after the loop, however many documents went.
  if (deleted > 0) TouchEntryRecord(kEntryChangeDocumentDeleted, DocumentsShownEntryId, 0, kNoLock);
  if (kept > 0) ShowInfoMessage(kDocumentsKeptMessage, kept);
  RefreshList(list, true);
  return deleted;
}

int EditDocumentProperties(HWND list) {
  ItemNode** current = GetListWindowCurrentItemRef(list);
  const DocumentRow* row = current ? RowOf(*current) : nullptr;
  if (!row) return 0;
  // The editor holds the document's head as it was when it opened it.
  if (IsDocumentInEditorConnection(row->number)) {
    ShowInfoMessage(kDocumentInEditorMessage);
    return 0;
  }
  if (!(DocumentsRights() & kDocumentsRightChange)) {
    ShowInfoMessage(kNoChangeRightMessage);
    return -1;
  }
  DocumentRecord* buffer = DocumentBuffer();
  if (!buffer) return 0;
  // Copied because ReplaceRow deletes the row that holds it, and the number is needed again at the
  // end.
  const int32_t number = row->number;
  if (ReadDocumentByNumber(number, 1) != 0) return 0;
  uint32_t position = 0;
  CurrentDocumentPosition(&position);
  // From here the record is locked, so the outcomes are kept in a variable and run down to the
  // unlock instead of returning early.
  int result = 0;
  if (!MayChangeDocument(*buffer)) {
    ShowInfoMessage(kNoChangeRightMessage);
    result = -1;
  } else {
    // The properties screen edits the shared buffer itself; this copy is the only record of the
    // old values to compare with.
    const DocumentRecord before = *buffer;
    if (propertiesRun && propertiesRun(GetParent(list), *buffer) == 1) {
      const bool changed =
          std::memcmp(before.title, buffer->title, sizeof before.title) != 0 ||
          CompareDates(before.documentDateValue, buffer->documentDateValue) != 0 ||
          CompareClockTimes(before.documentTimeValue, buffer->documentTimeValue) != 0 ||
          before.word46 != buffer->word46 || std::memcmp(before.owner, buffer->owner, kOwnerFieldSize) != 0;
      // Pressing OK without altering the name, date, time, owner or word46 writes nothing and
      // gives 0.
      if (changed) {
        // The packed date and time are derived from the edited values and must be renewed before
        // the write, or the record would hold two different dates.
        buffer->documentDate = PackStoredDate(buffer->documentDateValue);
        buffer->documentTime = PackStoredTime(buffer->documentTimeValue, buffer->documentTime);
        char key[kKeyBufferSize] = {};
        // Writes kDocumentHeadSize bytes, not a whole record, since the screen changes fields of
        // the head alone.
        if (WriteRecordChunkAt(kDocumentFile, buffer, kDocumentHeadSize, key, 0, 0, Main()) == 0) {
          TouchEntryRecord(kEntryChangeDocumentChanged, buffer->entry.IDentification, buffer->entry.Contact_Number,
                           kNoLock);
          // The row is replaced rather than repainted, because a new date or name can move it to
          // another place in the sort order.
          ReplaceRow(list, *buffer);
          result = 1;
        }
      }
    }
  }
  const auto& objects = GetDocumentsObjectSeams();
  // An open object keeps its record locked for as long as it is open.
  if (!(objects.isOpen && objects.isOpen(number))) UnlockDocumentRecord(position);
  return result;
}

int PrintDocumentsList(HWND list, HWND owner) {
  PrintCopiesOptions options;
  // A cancelled dialog and a copy count below 1 both end with 1 before anything is printed.
  if (!RunPrintCopiesDialog(owner, &options, false) || options.output.copies < 1) return 1;
  DocumentsPrintParameters p;
  p.list = ListPrintParameters{list, DocumentPrintCellText, false, {}};
  p.entryId = DocumentsShownEntryId;
  // The address block expects 0 where the window holds its value for no contact.
  p.contact = DocumentsShownContact == kNoDocumentsContact ? 0 : DocumentsShownContact;
  const char* title = GetText(kPrintTitle);
  return RunReportCopies(list, owner, list, options.output, title ? title : "", nullptr, PrintDocumentsPage, p);
}

int OpenDocumentsFiles() { return OpenAddressBookFiles(); }

void CloseDocumentsFiles() { CloseAddressBookFiles(); }

// Answers 0 when no Documents window is open, when it has no current row, or when that row has no
// data.
int32_t CurrentDocumentsRowNumber() {
  HWND list = OpenWindowList();
  if (!GetListWindowData(list)) return 0;
  ItemNode** current = GetListWindowCurrentItemRef(list);
  const DocumentRow* row = current ? RowOf(*current) : nullptr;
  return row ? row->number : 0;
}

// Brings the window up to date after a document was changed elsewhere. Without an open window it
// does nothing unless openWindow is set; a window it opens lists the document through its own
// loader, so no row is put in here.
void RefreshDocumentsWindowRow(int32_t number, const char* entryId, uint16_t contactNumber, int openWindow) {
  HWND view = GetWindowTableSlot(kKindDocuments);
  if (!view && !openWindow) return;
  if (view) {
    ActivateDataWindow(view);
  } else if (HWND frame = GetMainFrameWindow(); frame && IsWindowEnabled(frame)) {
    // The main frame opens the window (its Documents command) for the current
    // entry, whose loader lists the document.
    SendMessage(frame, WM_COMMAND, kOpenDocumentsCommand, 0);
    return;
  }
  HWND list = OpenWindowList();
  if (!GetListWindowData(list)) return;
  // A document of another entry, or an empty id on either side, leaves the list as it is.
  if (!entryId || !entryId[0] || !DocumentsShownEntryId[0] || CollateCompare(entryId, DocumentsShownEntryId) != 0)
    return;
  // Only a row the window's own reading would list goes in: with Show All off,
  // another contact's document would show now and be gone at the next reload.
  if (!DocumentsShownAllContacts && contactNumber != DocumentsShownContact) return;
  DocumentRecord* buffer = DocumentBuffer();
  if (!buffer) return;
  // The caller's buffer and position stay as they were.
  const DocumentRecord kept = *buffer;
  int savedKey = 0;
  const uint32_t saved = SaveDocumentPosition(0, &savedKey);
  if (ReadDocumentByNumber(number, 0) == 0 && DocumentsWindowLists(*buffer)) ReplaceRow(list, *buffer);
  // The position is restored before the buffer is copied back, so anything the restoring leaves in
  // the shared buffer is overwritten by the kept record.
  RestoreDocumentPosition(0, saved, savedKey);
  *buffer = kept;
}

// Until this has run, EditDocumentProperties has no screen to show, and the document store does
// not reach this window through these hooks.
void InstallDocumentsWindowHooks() {
  SetDocumentPropertiesRun(&RunDocumentPropertiesDialog);
  SetCurrentDocumentNumberSource(&CurrentDocumentsRowNumber);
  SetDocumentsWindowRefresh(&RefreshDocumentsWindowRow);
}
