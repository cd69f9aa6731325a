/*
 * Turns document records into list rows, puts the rows in order and renders their columns as text.
 * MakeDocumentRow copies what the columns need out of a record, and AppendDocumentRow hangs the
 * result on a list node, which holds the name itself. Sorting and type-ahead both start from the
 * list's current sort column, so they share the column numbers 0 to 4 with DocumentRowColumnText.
 * The globals hold which entry, contact and filter are shown, and ClearDocumentsEntryFilter
 * returns them to their initial values.
 */
#include "tasks/documents_window_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/collation.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "folders/owner_lists.h"
#include "tasks/document_records.h"

char DocumentsShownEntryId[25] = {};
uint16_t DocumentsShownContact = kNoDocumentsContact;
bool DocumentsShownAllContacts = false;
int DocumentsShownFilter = kDocumentsAll;

namespace {

constexpr int kEditorDocumentKindText = 2463;
// An owner id that begins with this byte is a group's, so DocumentOwnerText looks up a text for it
// instead of showing the id.
constexpr uint8_t kGroupLead = 0xE2;
constexpr size_t kSharedOwnerChars = 19;

const DocumentRow& RowOf(const ItemNode* node) { return *static_cast<const DocumentRow*>(node->data); }

// The id may fill its field without a closing zero, so the length is bounded by the field size.
std::string OwnerId(const DocumentRow& row) {
  return std::string(row.owner, strnlen(row.owner, kOwnerFieldSize));
}

// Each comparison passes b's value first, which turns the order round: later dates and times come
// to the front, and so do texts that collate later.
int CompareColumn(const ItemNode* a, const ItemNode* b, int column) {
  const DocumentRow& left = RowOf(a);
  const DocumentRow& right = RowOf(b);
  switch (column) {
    case 0: return CompareDates(right.date, left.date);
    case 1: return CompareClockTimes(right.time, left.time);
    case 2: return CollateCompare(right.kindText, left.kindText);
    case 3: return CollateCompare(b->name, a->name);
    default: return CollateCompare(OwnerId(right).c_str(), OwnerId(left).c_str());
  }
}

}  // namespace

void ClearDocumentsEntryFilter() {
  std::memset(DocumentsShownEntryId, 0, sizeof DocumentsShownEntryId);
  DocumentsShownContact = kNoDocumentsContact;
  DocumentsShownAllContacts = false;
  DocumentsShownFilter = kDocumentsAll;
}

bool DocumentTypePasses(int filter, uint16_t type) {
  if (type < kEditorDocument || type > kAutomationDocument) return true;
  switch (filter) {
    case kDocumentsCorvantix: return type == kEditorDocument;
    case kDocumentsOleObjects: return type == kOleDocument || type == kAutomationDocument;
    case kDocumentsEmail: return type == kMailDocument;
    // kDocumentsAll and kDocumentsSearch both end here: the type alone keeps nothing out of a
    // search, and matching is not tested in this function.
    default: return true;
  }
}

void DocumentNameOf(const DocumentRecord& record, char* out, size_t size) {
  if (size == 0) return;
  // Leaves room for the closing zero: a 10-byte buffer takes at most 9 characters. A size of 0 has
  // returned already, since size - 1 would wrap round.
  const size_t n = strnlen(record.title, std::min(size - 1, sizeof record.title - 1));
  std::memcpy(out, record.title, n);
  out[n] = '\0';
}

DocumentRow* MakeDocumentRow(const DocumentRecord& record) {
  auto* row = static_cast<DocumentRow*>(AllocateMemory(sizeof(DocumentRow)));
  if (!row) return nullptr;
  std::memset(row, 0, sizeof *row);
  row->date = record.documentDateValue;
  row->time = record.documentTimeValue;
  row->type = record.documentType;
  row->number = record.documentNumber;
  row->ownerMode = record.word46;
  std::memcpy(row->owner, record.owner, kOwnerFieldSize);
  const char* kind = reinterpret_cast<const char*>(record.unused98);
  switch (record.documentType) {
    case kEditorDocument:
      std::snprintf(row->kindText, sizeof row->kindText, "%s", Text(kEditorDocumentKindText).c_str());
      break;
    case kOleDocument:
    case kMailDocument:
      // At most 39 bytes go into the 40-byte field, so the zero left by the memset still ends the
      // text.
      std::memcpy(row->kindText, kind, strnlen(kind, kDocumentRowKindSize - 1));
      break;
    case kAutomationDocument: {
      // An automation document names itself: its kind text is only the program
      // id of what edits it.
      char name[kDocumentRowKindSize] = {};
      // The stored kind text stands in when the seam is not set, when it answers false and when
      // the name comes back empty.
      const auto& seams = GetDocumentsObjectSeams();
      if (seams.displayName && seams.displayName(record.documentNumber, name, sizeof name) && name[0])
        std::snprintf(row->kindText, sizeof row->kindText, "%s", name);
      else
        std::memcpy(row->kindText, kind, strnlen(kind, kDocumentRowKindSize - 1));
      break;
    }
    default: break;
  }
  return row;
}

ItemNode* AppendDocumentRow(const DocumentRecord& record) {
  DocumentRow* row = MakeDocumentRow(record);
  if (!row) return nullptr;
  char name[sizeof record.title] = {};
  DocumentNameOf(record, name, sizeof name);
  ItemNode* node = AppendItem(name, row);
  // Without a node nothing owns the row, so it is released here.
  if (!node) FreeMemory(row);
  return node;
}

int CompareDocumentRows(const ItemNode* a, const ItemNode* b) {
  const int sortColumn = GetItemSortColumn();
  // A sort column outside 0 to 4 counts as the date. With sort column 3 the tests run name, date,
  // owner; with column 0 they run through all five columns in turn.
  const int first = sortColumn < 0 || sortColumn > 4 ? 0 : sortColumn;
  for (int column = first; column <= 4; ++column) {
    int result = CompareColumn(a, b, column);
    // Equal in the sort column, the newest comes first.
    if (result == 0 && column == first) result = CompareColumn(a, b, 0);
    if (result != 0) return result;
  }
  return 0;
}

void DocumentOwnerText(uint16_t ownerMode, const char* owner, char* out, size_t size) {
  char id[kOwnerFieldSize + 1] = {};
  // The extra byte stays zero and ends an id that fills its whole field.
  std::memcpy(id, owner, kOwnerFieldSize);
  if (ownerMode == 0) {
    std::string shared = Text(kPublicOwnerText);
    if (shared.empty()) shared = id;
    if (shared.size() > kSharedOwnerChars) shared.resize(kSharedOwnerChars);
    std::snprintf(out, size, "%s", shared.c_str());
  } else if (static_cast<uint8_t>(id[0]) == kGroupLead) {
    std::snprintf(out, size, "%s", GroupOwnerText(id, kDeletedGroupText).c_str());
  } else {
    std::snprintf(out, size, "%s", id);
  }
}

void DocumentRowColumnText(const ItemNode& node, int column, char* out, size_t size) {
  const DocumentRow& row = RowOf(&node);
  char text[kDateTextSize] = {};
  switch (column) {
    case 0:
      if (row.date.year != 0) FormatDate(row.date, text, kDateLongForm);
      break;
    case 1:
      // A time of 0:00:00 counts as not set and leaves the cell empty, as a year of 0 does for the
      // date.
      if (row.time.hour != 0 || row.time.minute != 0 || row.time.second != 0) FormatTime(row.time, text, 0);
      break;
    case 2: std::snprintf(out, size, "%s", row.kindText); return;
    case 3: std::snprintf(out, size, "%s", node.name); return;
    default: DocumentOwnerText(row.ownerMode, row.owner, out, size); return;
  }
  std::snprintf(out, size, "%s", text);
}

int DocumentRowText(const ItemNode* node, const char* text, int length, int mode) {
  char shown[kDateTextSize] = {};
  DocumentRowColumnText(*node, GetItemSortColumn(), shown, sizeof shown);
  if (mode == 1) return CollateCompareN(shown, text, length);
  // Otherwise the list hands over its own buffer for the row's text.
  const int n = static_cast<int>(strnlen(shown, length));
  // The text is cut to `length` characters and the zero follows them, so the caller's buffer must
  // hold length + 1 bytes.
  std::memcpy(const_cast<char*>(text), shown, n);
  const_cast<char*>(text)[n] = 0;
  return 0;
}

DocumentsObjectSeams& GetDocumentsObjectSeams() {
  // Created on the first call and shared by all callers, so functions set through the returned
  // reference are seen everywhere.
  static DocumentsObjectSeams seams;
  return seams;
}
