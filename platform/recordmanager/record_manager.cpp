#include "platform/recordmanager/record_manager.h"

#include "platform/recordmanager/private/engine.h"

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
