#include "oledocs/document_verbs.h"

#include "core/error_report.h"
#include "oledocs/document_layer.h"
#include "oledocs/storage_result.h"
#include "platform/desktop/desktop_open.h"

int DoDocumentVerb(DocumentObject* object, int verb) {
  Storage* root = DocumentObjectRoot(object);
  if (root == nullptr) return 0;
  // Showing, opening and the primary verb all open the object in its program.
  if (verb != kPrimaryVerb && verb != kOpenVerb && verb != kShowVerb) return 0;
  const std::optional<ObjectInfo> info = ReadObjectInfo(*root);
  if (!info) {
    CheckStorageResult(StorageStatus::kNotFound, 0);
    return 0;
  }
  // Opened again while its program may still have it: the same copy, whose
  // saves still come back, goes to the program again.
  if (object->opened != nullptr && !object->opened->isLink()) {
    std::string error;
    if (DesktopOpenFile(object->opened->path(), &error)) return 1;
    ShowMessage(kDocumentNotOpenedMessage, 2, object->description, error.c_str());
    return 0;
  }
  std::string error;
  bool refused = false;
  auto opened = OpenedObject::Open(
      *info, ObjectContents(*root),
      [object](const std::vector<uint8_t>& bytes) { SaveDocumentObject(*object, bytes); }, &error,
      &refused);
  if (opened == nullptr) {
    if (refused) ShowMessage(kRunnableDocumentMessage, 2, object->description);
    else ShowMessage(kDocumentNotOpenedMessage, 2, object->description, error.c_str());
    return 0;
  }
  object->opened = std::move(opened);
  object->shown = !object->opened->isLink();
  return 1;
}

StorageStatus SaveDocumentObject(DocumentObject& object, const std::vector<uint8_t>& bytes) {
  Storage* root = DocumentObjectRoot(&object);
  if (root == nullptr) return StorageStatus::kFailed;
  const std::optional<ObjectInfo> info = ReadObjectInfo(*root);
  if (!info || info->IsLink()) return StorageStatus::kOk;
  const std::vector<uint8_t>* current = ObjectContents(*root);
  if (current != nullptr && *current == bytes) return StorageStatus::kOk;
  if (object.temporaryStorage != nullptr) {
    // The first save of a new object makes its record; the object leaves the
    // temporary storage for the record's own compound file.
    StorageStatus status = StoreObject(*object.temporaryStorage, *info, bytes);
    if (status == StorageStatus::kOk) status = MoveNewObjectIntoRecord(object);
    if (status != StorageStatus::kOk) CheckStorageResult(status, 0);
    return status;
  }
  StorageStatus status = StoreObject(object.storage->root(), *info, bytes);
  if (status == StorageStatus::kOk) status = object.storage->Commit();
  if (status == StorageStatus::kOk) {
    const int32_t stored = UpdateDocumentRecord(
        object.number, object.entryId, object.contactNumber, object.showDocumentsWindow ? 1 : 0,
        object.isNew ? 1 : 0, object.contentSize(), ObjectTypeName(info->type).c_str(),
        object.drawAspect, object.position);
    if (stored == 0) status = StorageStatus::kFailed;
  }
  if (status != StorageStatus::kOk) {
    CheckStorageResult(status, 0);
    return status;
  }
  object.isNew = false;
  return status;
}
