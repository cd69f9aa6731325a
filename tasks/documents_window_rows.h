#pragma once
// The rows of the Documents window: one per document of the entry it follows,
// with what the five columns show (date, time, kind, name, owner), the order of
// the list (newest first) and the text of a row for type-ahead and printing.
//
// The window sits above the document objects (oledocs/): what it needs of them
// (closing, showing, drawing an open one, a document's display name) it asks
// through DocumentsObjectSeams, which the program fills at start-up.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/date_time.h"
#include "data/document_records.h"
#include "data/record_heads.h"
#include "framework/item_list.h"
#include "platform/ui/drawing_context.h"

// The filter combo's item data (the document's list setting 1).
enum DocumentsFilter : int {
  kDocumentsCorvantix = 0,  // editor documents
  kDocumentsOleObjects = 1,  // OLE objects and automation documents
  kDocumentsEmail = 2,
  kDocumentsAll = 3,
  kDocumentsSearch = 4,  // every type, only those the document search matched
};
// Whether a document type passes a filter; types outside 1-4 pass every one.
bool DocumentTypePasses(int filter, uint16_t type);

// The entry the window shows: an empty id with contact 60000 means none.
extern char DocumentsShownEntryId[25];
extern uint16_t DocumentsShownContact;
// Whether the window lists the documents of every contact of its entry (Show
// All), not only those of DocumentsShownContact.
extern bool DocumentsShownAllContacts;
// The filter the window lists its entry's documents by (DocumentsFilter).
extern int DocumentsShownFilter;
inline constexpr uint16_t kNoDocumentsContact = 60000;
void ClearDocumentsEntryFilter();

inline constexpr size_t kDocumentRowKindSize = 40;
struct DocumentRow {
  CalendarDate date;
  ClockTime time;
  uint16_t type;
  int32_t number;
  char kindText[kDocumentRowKindSize];
  uint16_t ownerMode;  // 0 shared
  char owner[kOwnerFieldSize];
};

// A row of the document in `record` (allocated with AllocateMemory; the node
// owns it); null when memory runs out.
DocumentRow* MakeDocumentRow(const DocumentRecord& record);
// A new node for the record under its name at the end of the current list;
// null (the row freed) when it cannot be added.
ItemNode* AppendDocumentRow(const DocumentRecord& record);
// The name of a record (at most 31 characters).
void DocumentNameOf(const DocumentRecord& record, char* out, size_t size);

// Newest first and texts in reverse order, from the sort column on; the date
// stands in where the sort column itself compares equal.
int CompareDocumentRows(const ItemNode* a, const ItemNode* b);
// The text of one column of a row as the list shows it.
void DocumentRowColumnText(const ItemNode& node, int column, char* out, size_t size);
// Type-ahead: mode 1 compares the sort column's text with `text` over `length`
// characters; otherwise copies the text into `text`.
int DocumentRowText(const ItemNode* node, const char* text, int length, int mode);
// The owner as the list shows it: the shared owner's text for mode 0, a group's
// description (or its "(Deleted)" text), else the owner id.
void DocumentOwnerText(uint16_t ownerMode, const char* owner, char* out, size_t size);

// What the Documents window needs of the document objects.
struct DocumentsObjectSeams {
  // Closes the open object of a document: 1, or 0 when it could not be closed.
  std::function<int(int32_t number)> closeByKey;
  std::function<void(const char* entryId)> closeOfEntry;
  std::function<void()> closeAll;
  // 0 not open, 1 open, 2 open in its program.
  std::function<int(int32_t number)> isOpen;
  // Opens (or brings up) the OLE document of the record just read at `position`
  // (held locked); 1 when shown.
  std::function<int(const DocumentRecord& record, uint32_t position)> open;
  // Draws the open object of a document at the left of a cell: the width it
  // took, 0 when it drew nothing (not open, or nothing to draw). The kind text
  // follows in the rest of the cell.
  std::function<int(int32_t number, HDC dc, const RECT& cell)> drawOpen;
  // The display name stored in a document (an automation document's).
  std::function<bool(int32_t number, char* out, size_t size)> displayName;
};
DocumentsObjectSeams& GetDocumentsObjectSeams();
