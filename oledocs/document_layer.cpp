/*
 * Keeps unsaved documents in a root storage in memory, moves them into database records at their
 * first save, and shows, draws and copies the open ones. InitOleDocuments has to run first, as it
 * creates the root that MakeTemporaryDocumentObject puts its storages in. A new object points into
 * that root until MoveNewObjectIntoRecord gives it a storage of its own, so objects must be
 * released before the root goes. Each open object also accounts for one opening of the documents
 * files, which is paired with CloseDocumentObjectFiles when the object is released here.
 */
#include "oledocs/document_layer.h"

#include <QApplication>
#include <QByteArray>
#include <QUrl>

#include <cstring>

#include "core/error_report.h"
#include "core/text_store.h"
#include "framework/framework_seams.h"
#include "oledocs/document_verbs.h"
#include "oledocs/storage_result.h"
#include "platform/ole/object_drawing.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/message_box.h"

namespace {

constexpr unsigned kDocumentsRightsWord = 5;
constexpr unsigned kOpenDocumentsRight = 0x4;
constexpr int kRecordTypeOle = kOleDocument;
// The first row of an object's cell is left free for the row's own mark.
constexpr int kDrawingIndent = 20;

// The root works on bytes, so bytes is declared first and destroyed last. ready can be true while
// root is null, when creating the root failed; code that needs the root therefore tests the root
// itself.
struct Layer {
  bool ready = false;
  std::unique_ptr<MemoryLockBytes> bytes;
  std::unique_ptr<StorageFile> root;
};
Layer layer;
// Not set back when the root is made anew; the number makes each name in the root distinct:
// "OBJ0", "OBJ1" and so on.
unsigned long nextTemporaryName = 0;
DocumentItemLoader documentItemLoader = nullptr;

// The objects still in the temporary root storage were never saved: they go
// with it.
void ReleaseTemporaryObjects() {
  // The pointers are gathered first because removing an object changes the list that
  // ForEachOpenDocumentObject is walking.
  std::vector<DocumentObject*> temporary;
  ForEachOpenDocumentObject([&](DocumentObject& object) {
    if (object.temporaryStorage != nullptr) temporary.push_back(&object);
  });
  for (DocumentObject* object : temporary) {
    ReleaseDocumentObject(RemoveOpenDocumentObject(object), true);
    // Each object kept the documents files open once.
    CloseDocumentObjectFiles();
  }
}

}  // namespace

// Copies streams, then sub-storages by recursion, then the class id. It stops at the first failure
// and leaves what was copied so far, so the caller has to discard the target, as
// MoveNewObjectIntoRecord does.
StorageStatus CopyStorage(const Storage& from, Storage& to) {
  for (const std::string& name : from.StreamNames())
    if (StorageStatus status = to.WriteStream(name, *from.Stream(name)); status != StorageStatus::kOk)
      return status;
  for (const std::string& name : from.StorageNames()) {
    StorageStatus status = StorageStatus::kOk;
    Storage* made = to.CreateStorage(name, &status);
    if (made == nullptr) return status;
    if ((status = CopyStorage(*from.SubStorage(name), *made)) != StorageStatus::kOk) return status;
  }
  return to.SetClassId(from.classId());
}

// Tries an embedded document, then the first local file, then plain text. A link request skips the
// first and the last, which offer no file to link to.
std::unique_ptr<DocumentObject> MakeDataDocumentObject(const DocumentCreationBlock& block,
                                                       std::string* error) {
  const QMimeData* data = block.data;
  if (data == nullptr) return nullptr;
  const QString embedSource =
      QString::fromStdString(ClipboardFormatMimeType(RegisterClipboardFormat(kEmbedSourceFormat)));
  const bool link = (block.flags & kMakeLink) != 0;
  if (!link && !embedSource.isEmpty() && data->hasFormat(embedSource)) {
    const QByteArray bytes = data->data(embedSource);
    Storage copy;
    const StorageStatus status = StorageFile::Parse(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                    static_cast<size_t>(bytes.size()), copy);
    // Bytes that do not parse, or hold no object information, are no failure yet: the code goes on
    // to the files and the text.
    const std::optional<ObjectInfo> info = status == StorageStatus::kOk ? ReadObjectInfo(copy) : std::nullopt;
    if (info) return MakeStoredDocumentObject(block, copy, info->IsLink() ? kLinkObject : kEmbeddedObject);
  }
  // Addresses that are not local files are passed over. The first local one decides the result, so
  // if it fails the text is not tried.
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    const std::string path = url.toLocalFile().toStdString();
    // Works on a copy of the block with the data cleared and the flags replaced, so that
    // MakeDocumentObject takes the file route. The path stays in a local because the block holds
    // just a pointer to it.
    DocumentCreationBlock fromFile = block;
    fromFile.fileName = path.c_str();
    fromFile.data = nullptr;
    fromFile.flags = kMakeFromFile | (link ? kMakeLink : 0);
    return MakeDocumentObject(fromFile, error);
  }
  if (!link && data->hasText()) {
    const QByteArray text = data->text().toUtf8();
    Storage made;
    const ObjectInfo info{kTextObjectName, "text/plain", ""};
    if (StoreObject(made, info, std::vector<uint8_t>(text.begin(), text.end())) == StorageStatus::kOk)
      return MakeStoredDocumentObject(block, made, kEmbeddedObject);
  }
  if (error != nullptr) *error = "The data holds no document, file or text.";
  return nullptr;
}

bool InitOleDocuments() {
  layer.ready = true;
  ResetOleDocuments();
  return true;
}

// The order matters: the objects hold pointers into the root, and the root works on the bytes.
// Objects already saved stay open.
void ReleaseTempRootStorage() {
  if (!layer.ready) return;
  ReleaseTemporaryObjects();
  layer.root.reset();
  layer.bytes.reset();
}

void ShutdownOleDocuments() {
  ReleaseTempRootStorage();
  layer.ready = false;
}

// Releases every open object, saved or not, and starts an empty root. Answers 0 when the root
// could not be made, and then leaves no bytes behind either.
int ResetOleDocuments() {
  std::vector<DocumentObject*> open;
  ForEachOpenDocumentObject([&](DocumentObject& object) { open.push_back(&object); });
  for (DocumentObject* object : open) {
    ReleaseDocumentObject(RemoveOpenDocumentObject(object), true);
    CloseDocumentObjectFiles();
  }
  // The old root must go before bytes is replaced, since the assignment destroys the memory it
  // works on.
  layer.root.reset();
  layer.bytes = std::make_unique<MemoryLockBytes>();
  StorageStatus status = StorageStatus::kFailed;
  layer.root = StorageFile::Create(*layer.bytes, StorageMode::kTransacted, &status);
  if (layer.root == nullptr) {
    layer.bytes.reset();
    CheckStorageResult(status, 0);
    return 0;
  }
  return 1;
}

bool OleDocumentsReady() { return layer.ready; }

StorageFile* TemporaryRootStorage() { return layer.root.get(); }

// Builds an object from a template's file in the temporary root; no database record exists until
// MoveNewObjectIntoRecord. On success the caller owns the object, and the documents files stay
// open on its behalf.
std::unique_ptr<DocumentObject> MakeTemporaryDocumentObject(const DocumentCreationBlock& block,
                                                            std::string* error) {
  if (layer.root == nullptr) {
    CheckStorageResult(StorageStatus::kFailed, 1);
    return nullptr;
  }
  const std::string path = block.fileName != nullptr ? block.fileName : "";
  // The description serves as a test: an unusable template is refused before the files are opened,
  // so there is nothing to undo.
  const std::optional<ObjectInfo> described = DescribeFile(path, false, error);
  if (!described) return nullptr;
  if (!OpenDocumentObjectFiles()) return nullptr;
  auto object = std::make_unique<DocumentObject>();
  CopyTextField(object->entryId, sizeof object->entryId, block.entryId != nullptr ? block.entryId : "");
  object->contactNumber = block.contactNumber;
  object->ownerMode = block.ownerMode;
  CopyTextField(object->owner, sizeof object->owner, block.owner != nullptr ? block.owner : "");
  CopyTextField(object->description, sizeof object->description,
                block.description != nullptr ? block.description : "");
  // Stored as left, top, right, bottom: left 10, top 5, width 100 and height 75 give 10, 5, 110,
  // 80.
  object->rectangle = {block.left, block.top, block.left + block.width, block.top + block.height};
  object->drawAspect = block.drawAspect;
  object->showDocumentsWindow = true;
  object->isNew = true;
  object->holdsLock = true;
  object->objectKind = kEmbeddedObject;
  object->temporaryName = "OBJ" + std::to_string(nextTemporaryName++);
  // Starts as a failure and is overwritten by both steps, so a storage that was not created and a
  // file that was not stored share the cleanup below.
  StorageStatus status = StorageStatus::kFailed;
  object->temporaryStorage = layer.root->root().CreateStorage(object->temporaryName, &status);
  if (object->temporaryStorage != nullptr)
    status = StoreFileObject(*object->temporaryStorage, path, false, error);
  if (status != StorageStatus::kOk) {
    CheckStorageResult(status, 1);
    // The object never reached the open list, so it is released directly; the files opened above
    // are then closed once to match.
    ReleaseDocumentObject(std::move(object), false);
    CloseDocumentObjectFiles();
    return nullptr;
  }
  return object;
}

// Does nothing for an object that has no temporary storage. The pointer is cleared before the
// storage is removed, so it never refers to a removed one.
void DropTemporaryStorage(DocumentObject& object) {
  if (object.temporaryStorage == nullptr) return;
  object.temporaryStorage = nullptr;
  if (layer.root != nullptr) layer.root->root().Remove(object.temporaryName);
}

// Creates the record, copies the storage into its contents, commits, and then stores the size. The
// object changes over after all of that has worked; until then it keeps its temporary storage, so
// a failed save loses nothing and can be tried again.
StorageStatus MoveNewObjectIntoRecord(DocumentObject& object) {
  if (object.temporaryStorage == nullptr) return StorageStatus::kFailed;
  const std::optional<ObjectInfo> info = ReadObjectInfo(*object.temporaryStorage);
  const std::string typeName = info ? ObjectTypeName(info->type) : std::string();
  NewDocumentRecord record;
  record.name = object.description;
  record.ownerMode = object.ownerMode;
  record.owner = object.owner;
  record.entryId = object.entryId;
  record.contactNumber = object.contactNumber;
  record.type = kRecordTypeOle;
  record.kindText = typeName.c_str();
  uint32_t position = 0;
  const int32_t number = CreateDocumentRecord(record, &position);
  if (number == 0) return StorageStatus::kFailed;
  auto bytes = std::make_unique<DocumentContentBytes>(position, 0);
  StorageStatus status = StorageStatus::kFailed;
  auto storage = StorageFile::Create(*bytes, StorageMode::kTransacted, &status);
  if (storage != nullptr) status = CopyStorage(*object.temporaryStorage, storage->root());
  if (status == StorageStatus::kOk) {
    // The storage is transacted, so the display name has to be written before Commit to be part of
    // it. The size is read from bytes after the commit for the same reason.
    WriteDisplayNameStream(storage->root(), object.description);
    status = storage->Commit();
  }
  // Stays 0 when the storage step failed, so the single test below covers that case and a refused
  // update.
  int32_t stored = 0;
  if (status == StorageStatus::kOk)
    stored = UpdateDocumentRecord(number, object.entryId, object.contactNumber,
                                  object.showDocumentsWindow ? 1 : 0, 1,
                                  static_cast<uint32_t>(bytes->Size()), typeName.c_str(),
                                  object.drawAspect, position);
  if (stored == 0) {
    // No document of size 0 is left in the list.
    storage.reset();
    // The storage was let go first because it works on the contents of the very record that is
    // discarded here.
    DiscardDocumentRecord(position);
    // When the update failed, status still says kOk from the commit and must be turned into a
    // failure for the caller.
    return status == StorageStatus::kOk ? StorageStatus::kFailed : status;
  }
  DropTemporaryStorage(object);
  // Moving the two pointers leaves the bytes object at its address, so the storage built on it
  // stays valid.
  object.bytes = std::move(bytes);
  object.storage = std::move(storage);
  object.number = stored;
  object.position = position;
  object.isNew = false;
  return StorageStatus::kOk;
}

bool MayOpenDocuments() {
  const auto& rights = GetFrameworkSeams().rightsWord;
  return rights && (rights(kDocumentsRightsWord) & kOpenDocumentsRight) != 0;
}

// True means the document is in the open list, even when the user lacks the right to open it and
// gets the message instead.
bool ShowDocumentByKey(int32_t number) {
  DocumentObject* object = nullptr;
  if (FindOpenDocumentObject(number, &object) == 0) return false;
  if (MayOpenDocuments()) DoDocumentVerb(object, kPrimaryVerb);
  else ShowInfoMessage(kNoOpenRightText);
  return true;
}

void ShowCurrentDocument(int verb) {
  DocumentObject* object = nullptr;
  const int32_t number = GetCurrentDocumentNumber();
  if (number == 0 || FindOpenDocumentObject(number, &object) == 0) return;
  if (MayOpenDocuments()) DoDocumentVerb(object, verb);
  else ShowInfoMessage(kNoOpenRightText);
}

void SetDocumentItemLoader(DocumentItemLoader loader) { documentItemLoader = loader; }

// With loadFirst an object that is not open is loaded through the registered loader and looked up
// again. False means nothing was drawn.
bool DrawOpenDocument(QPainter& painter, const QRect& rectangle, int32_t number, bool loadFirst) {
  DocumentObject* object = nullptr;
  if (FindOpenDocumentObject(number, &object) == 0 && loadFirst) {
    if (documentItemLoader != nullptr) documentItemLoader(number);
    FindOpenDocumentObject(number, &object);
  }
  if (object == nullptr) return false;
  // QRect's right() is already left + width - 1, and one more is taken off: left 0 and width 100
  // store 98. The rectangle stays with the object after drawing.
  object->rectangle = {rectangle.left(), rectangle.top(), rectangle.right() - 1, rectangle.bottom()};
  DrawDocumentObject(painter, *object);
  return true;
}

void DrawDocumentObject(QPainter& painter, DocumentObject& object) {
  // Both sides move by the indent, so the width is kept: 0 to 98 is drawn from 20 to 118.
  const QRect position(QPoint(object.rectangle[0] + kDrawingIndent, object.rectangle[1]),
                       QPoint(object.rectangle[2] + kDrawingIndent, object.rectangle[3]));
  Storage* root = DocumentObjectRoot(&object);
  const std::optional<ObjectInfo> info = root != nullptr ? ReadObjectInfo(*root) : std::nullopt;
  if (info) {
    // A link is drawn from its file only when that is a picture; the icon
    // otherwise, as reading a large file for a row would stall the list.
    // Shown as an icon, a picture keeps to its type's icon too.
    DrawObject(painter, position, *info, object.drawAspect == kDrawIcon ? nullptr : ObjectContents(*root));
  }
  // While its copy is open in its program, the object is hatched over.
  if (object.shown) painter.fillRect(position, QBrush(Qt::black, Qt::BDiagPattern));
}

// True means at least one document was still shown and the user has been told; with none shown, no
// message appears.
bool WarnDocumentsStillOpen() {
  bool shown = false;
  ForEachOpenDocumentObject([&](DocumentObject& object) { shown = shown || object.shown; });
  if (!shown) return false;
  std::string caption = GetText(kProgramNameText);
  if (caption.size() > 40) caption.resize(40);
  MessageBox(HWND(), GetText(kDocumentsStillShownText), caption.c_str(),
             MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL);
  return true;
}

bool AnyOpenDocumentIsLink() {
  bool link = false;
  ForEachOpenDocumentObject([&](DocumentObject& object) { link = link || object.objectKind == kLinkObject; });
  return link;
}

// Offers the type name as text, a descriptor, and the whole storage in the embed source format.
// That last format is the one MakeDataDocumentObject looks for first, so a copied document can be
// pasted as a document and not as its type name.
std::unique_ptr<QMimeData> RenderDocumentData(DocumentObject& object) {
  Storage* root = DocumentObjectRoot(&object);
  if (root == nullptr) return nullptr;
  auto data = std::make_unique<QMimeData>();
  const std::optional<ObjectInfo> info = ReadObjectInfo(*root);
  // Falls back to the unnamed-object text when the information or its type name is missing. The
  // cut to 40 applies to the descriptor's type line too.
  std::string typeName = info ? ObjectTypeName(info->type) : std::string();
  if (typeName.empty()) typeName = kUnnamedObjectText;
  if (typeName.size() > 40) typeName.resize(40);
  data->setText(QString::fromStdString(typeName));
  // The descriptor names the object's class and type, as a reader of the
  // format expects to find them before it takes the storage.
  std::string descriptor = "type=" + typeName + "\n";
  if (info) descriptor += "mime=" + info->type + "\nname=" + info->name + "\n";
  data->setData(QString::fromStdString(ClipboardFormatMimeType(RegisterClipboardFormat(kObjectDescriptorFormat))),
                QByteArray::fromStdString(descriptor));
  // If the storage cannot be serialized, the failure is reported but the text and the descriptor
  // are still returned.
  std::vector<uint8_t> file;
  if (StorageFile::Serialize(*root, &file) == StorageStatus::kOk)
    data->setData(QString::fromStdString(ClipboardFormatMimeType(RegisterClipboardFormat(kEmbedSourceFormat))),
                  QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size())));
  else
    CheckStorageResult(StorageStatus::kFailed, 1);
  return data;
}
