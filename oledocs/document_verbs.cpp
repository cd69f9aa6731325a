#include "oledocs/document_verbs.h"

#include "core/error_report.h"
#include "oledocs/storage_result.h"
#include "platform/desktop/desktop_open.h"

int DoDocumentVerb(DocumentObject* object, int verb) {
  if (object == nullptr || object->storage == nullptr) return 0;
  if (verb != kPrimaryVerb && verb != kOpenVerb) return 0;
  const std::optional<ObjectInfo> info = ReadObjectInfo(object->storage->root());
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
      *info, ObjectContents(object->storage->root()),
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
  if (object.storage == nullptr) return StorageStatus::kFailed;
  const std::optional<ObjectInfo> info = ReadObjectInfo(object.storage->root());
  if (!info || info->IsLink()) return StorageStatus::kOk;
  const std::vector<uint8_t>* current = ObjectContents(object.storage->root());
  if (current != nullptr && *current == bytes) return StorageStatus::kOk;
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
