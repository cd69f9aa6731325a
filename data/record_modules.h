#pragma once
// The hooks each fixed data file's record module puts into its descriptor. Every
// file starts with the shared ones (id-counter and change-log glue, record ids on
// insert, the before image of locked reads, creation from its parameters); a
// module with more to do (packed dates, derived fields) installs its own, which
// SetDataDirectory puts into the descriptors.

#include "data/file_table.h"

struct RecordModuleHooks {
  PreOpenHook preOpen = nullptr;
  CloseHook close = nullptr;
  PostOpenHook postOpen = nullptr;
  PostReadHook postRead = nullptr;
  PreWriteHook preWrite = nullptr;
  ConflictHook conflict = nullptr;
  CreateHook create = nullptr;
};

// The hooks a fixed file gets; null hooks mean none.
const RecordModuleHooks& GetRecordModuleHooks(DataFileNumber file);
void SetRecordModuleHooks(DataFileNumber file, const RecordModuleHooks& hooks);
// Puts every hook of a set into a descriptor.
void InstallRecordModuleHooks(FileDescriptor& descriptor, const RecordModuleHooks& hooks);

// The number of the key that holds a file kind's RecordId (-1: none).
int RecordIdKeyNumber(DataFileNumber kind);

// The shared hooks, for modules that build theirs from them.
int SharedPreOpenHook(DataFileNumber file, FileTable& table);
void SharedCloseHook(DataFileNumber file, FileTable& table);
int SharedPostOpenHook(DataFileNumber file, FileTable& table);
void SharedPostReadHook(DataFileNumber file, int operation, void* data, FileTable& table);
// Assigns the RecordId of an insert (files with an id counter); the length stays.
uint32_t SharedPreWriteHook(DataFileNumber file, int operation, void* data, uint32_t length,
                            FileTable& table);
