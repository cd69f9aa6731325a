/*
 * Keeps one set of hooks for each fixed data file and copies such a set into a descriptor. The
 * sets are built together on the first lookup and stay for the life of the program. A descriptor
 * holds copies, so a changed set reaches it when it is installed again. The shared hooks pass
 * opens, reads and writes on to the id-counter and before-image functions.
 */
#include "data/record_modules.h"

#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_module_hooks.h"

namespace {

RecordModuleHooks* ModuleTable() {
  static RecordModuleHooks table[kFixedFileCount];
  static bool filled = false;
  // Built once, so a set stored by SetRecordModuleHooks is not overwritten by a later lookup.
  if (!filled) {
    for (DataFileNumber f = 0; f < kFixedFileCount; ++f) table[f] = BuildRecordModuleHooks(f);
    filled = true;
  }
  return table;
}

}  // namespace

const RecordModuleHooks& GetRecordModuleHooks(DataFileNumber file) {
  static const RecordModuleHooks none;
  if (file < 0 || file >= kFixedFileCount) return none;
  return ModuleTable()[file];
}

void InstallRecordModuleHooks(FileDescriptor& descriptor, const RecordModuleHooks& hooks) {
  descriptor.preOpen = hooks.preOpen;
  descriptor.close = hooks.close;
  descriptor.postOpen = hooks.postOpen;
  descriptor.postRead = hooks.postRead;
  descriptor.preWrite = hooks.preWrite;
  descriptor.conflict = hooks.conflict;
  descriptor.create = hooks.create;
}

void SetRecordModuleHooks(DataFileNumber file, const RecordModuleHooks& hooks) {
  if (file >= 0 && file < kFixedFileCount) ModuleTable()[file] = hooks;
}

// Kinds 2, 9 and 12 to 15 fall through to -1; fixed files from 16 on use key 0.
int RecordIdKeyNumber(DataFileNumber kind) {
  switch (kind) {
    case 0: case 3: case 8: case 11: return 1;
    case 1: return 7;
    case 4: return 6;
    case 5: case 7: return 3;
    case 6: case 10: return 4;
    default: return kind >= 16 && kind < kFixedFileCount ? 0 : -1;
  }
}

int SharedPreOpenHook(DataFileNumber file, FileTable& table) { return PreOpenGlue(file, table); }

void SharedCloseHook(DataFileNumber file, FileTable& table) { CloseGlue(file, table); }

// Goes by the file's kind, so a dynamic copy uses the key of the fixed file it stands for.
int SharedPostOpenHook(DataFileNumber file, FileTable& table) {
  return AdjustIdCounter(file, RecordIdKeyNumber(GetFileKind(file, table)), table);
}

void SharedPostReadHook(DataFileNumber file, int operation, void* data, FileTable& table) {
  KeepBeforeImage(file, operation, data, table);
}

uint32_t SharedPreWriteHook(DataFileNumber file, int operation, void* data, uint32_t length,
                            FileTable& table) {
  AssignRecordIdOnInsert(file, operation, data, table);
  return length;
}
