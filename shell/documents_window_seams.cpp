// The Documents window reaches the document objects through its seams: opening,
// closing, drawing an open object and reading an automation document's name.

#include "shell/documents_window_seams.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>

#include "addressbook/windows/list_popup_menu.h"
#include "addressbook/windows/split_window.h"
#include "oledocs/document_object.h"
#include "oledocs/document_verbs.h"
#include "platform/ole/object_drawing.h"
#include "platform/ole/ole_object.h"
#include "shell/command_owners.h"
#include "tasks/document_dialogs.h"
#include "tasks/documents_window.h"

namespace {

// Looks the document up by number first, so one that is already open is reused and its verb runs
// on the existing object. Returns 0 when loading fails, otherwise the verb's own result.
int OpenOleDocument(const DocumentRecord& record, uint32_t position) {
  DocumentObject* object = nullptr;
  if (FindOpenDocumentObject(record.documentNumber, &object) == 0) {
    // The record's fields are fixed-width and may be filled to the last byte, so each is copied
    // into a zeroed buffer that leaves room for a terminator. The 25 here is written out by hand:
    // IDentification must stay at 24 bytes or fewer.
    char entryId[25] = {};
    std::memcpy(entryId, record.entry.IDentification, sizeof record.entry.IDentification);
    char owner[kOwnerFieldSize + 1] = {};
    std::memcpy(owner, record.owner, kOwnerFieldSize);
    char name[sizeof record.title + 1] = {};
    std::memcpy(name, record.title, sizeof record.title);
    if (!LoadDocumentObject(entryId, record.entry.Contact_Number, record.documentNumber, position,
                            static_cast<uint32_t>(record.contentsLength), kDrawContent, record.word46, owner, name))
      return 0;
    // The load reports only success or failure, so a second lookup fetches the object itself.
    if (FindOpenDocumentObject(record.documentNumber, &object) == 0) return 0;
  }
  return object ? DoDocumentVerb(object, kPrimaryVerb) : 0;
}

// Returns the width used at the cell's left, or 0 when nothing was drawn.
int DrawOpenObject(int32_t number, HDC dc, const RECT& cell) {
  DocumentObject* object = nullptr;
  if (FindOpenDocumentObject(number, &object) == 0 || !object || !object->storage) return 0;
  const std::optional<ObjectInfo> info = ReadObjectInfo(object->storage->root());
  if (!info) return 0;
  // The object takes a square as high as the row at the cell's left.
  const int side = std::min(cell.right - cell.left, cell.bottom - cell.top);
  // A cell 200 wide and 20 high gives a side of 20 and a result of 20 + 20 / 4 = 25. A collapsed
  // cell stops here, before an image is made.
  if (side <= 0) return 0;
  static GdiIcon icon;
  icon.image = QImage(side, side, QImage::Format_ARGB32);
  icon.image.fill(Qt::transparent);
  bool drawn = false;
  {
    // The painter's scope must close before DrawIconEx reads the image.
    QPainter painter(&icon.image);
    drawn = DrawObject(painter, QRect(0, 0, side, side), *info, nullptr);
    // Hatched while its program has the copy open.
    if (object->shown) painter.fillRect(QRect(0, 0, side, side), QBrush(Qt::gray, Qt::BDiagPattern));
  }
  // If the drawing failed but the object is shown, the hatching alone is still put out.
  if (!drawn && !object->shown) return 0;
  if (!DrawIconEx(dc, cell.left, cell.top, &icon, side, side)) return 0;
  // A little room between the drawing and the kind text.
  return side + side / 4;
}

// A size of zero is refused because size - 1 would wrap round. On an early false, out is left
// unwritten.
bool ReadDisplayName(int32_t number, char* out, size_t size) {
  DocumentObject* object = nullptr;
  if (FindOpenDocumentObject(number, &object) == 0 || !object || size == 0) return false;
  GetDocumentDisplayName(object, out, size - 1);
  return out[0] != '\0';
}

}  // namespace

void InstallDocumentsWindowSeams() {
  DocumentsObjectSeams& seams = GetDocumentsObjectSeams();
  seams.closeByKey = [](int32_t number) { return CloseDocumentObjectByKey(number); };
  seams.closeOfEntry = [](const char* entryId) { CloseDocumentObjectsOfEntry(entryId); };
  seams.closeAll = [] { CloseAllDocumentObjects(); };
  seams.isOpen = [](int32_t number) { return FindOpenDocumentObject(number); };
  seams.open = &OpenOleDocument;
  seams.drawOpen = &DrawOpenObject;
  seams.displayName = &ReadDisplayName;
  InstallDocumentsWindowHooks();
  SetInsertObjectAvailable([] { return HasCommandOwner(CommandOwner::kInsertObjectForEntry); });
  // Only OLE document rows get a verb; a null node, a node without data or another row type yields
  // an empty string.
  SetDocumentRowVerbSource([](const ItemNode* node) -> std::string {
    const auto* row = node ? static_cast<const DocumentRow*>(node->data) : nullptr;
    return row && row->type == kOleDocument ? "&Open" : "";
  });
  SetSplitDocumentsMaker({[] { return new CDocumentsDoc; }, [] { return new CDocumentsView; }});
}
