#include "platform/recordmanager/record_manager.h"

#include "platform/recordmanager/private/engine.h"
#include "platform/recordmanager/private/server_folder.h"

RecordManager::~RecordManager() = default;

namespace {

RecordManager* installed = nullptr;

}  // namespace

RecordManager* DefaultRecordManager() {
  static rm::Engine engine;
  return &engine;
}

RecordManager* SetRecordManager(RecordManager* manager) {
  RecordManager* previous = installed ? installed : DefaultRecordManager();
  installed = manager;
  return previous;
}

int RecordManagerCall(int operation, void* positionBlock, void* data, uint32_t* dataLength,
                      void* keyBuffer, int keyLength, int keyNumber) {
  RecordManager* manager = installed ? installed : DefaultRecordManager();
  return manager->Call(operation, positionBlock, data, dataLength, keyBuffer, keyLength,
                       keyNumber);
}

bool IsServerFolder(const std::string& folder) {
  return rm::IsServerFolder(folder);
}

bool RecordManagerFileExists(const std::string& path) {
  return static_cast<rm::Engine*>(DefaultRecordManager())->FileExists(path);
}
