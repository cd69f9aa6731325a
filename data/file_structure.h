#pragma once
// New, empty data files with the structure of existing ones, and keys added and
// dropped one by one as supplemental indexes (for bulk loads), through the record
// manager's own file definitions: what stat answers, create takes.

#include <cstddef>
#include <cstdint>

#include "data/file_table.h"

// Creates the target slot's file with the structure of the open source file.
// createKeyNumber 0 overwrites (the source is closed first), -1 keeps an existing
// file, which is then accepted when its record length is the source's (*existed
// set) and refused with message 33421 otherwise. Status, or -1.
int CloneFileStructure(DataFileNumber source, DataFileNumber target, int createKeyNumber,
                       int* existed, const char* ownerName, FileTable& table);
int CloneFileStructure(DataFileNumber source, DataFileNumber target, int createKeyNumber,
                       int* existed, const char* ownerName);

// Adds the supplemental keys of a source definition (segmentCount segments
// behind its 16-byte head, collating sequence or null) to the target's new file.
// 0, or -1 when the target does not open.
int AddSupplementalIndexes(DataFileNumber target, const uint8_t* sourceDefinition,
                           int segmentCount, const uint8_t* collatingSequence, FileTable& table);

// Adds every key of a definition (`size` bytes, a file's stat as GetFileStat gives
// it) to the open file as a supplemental index, with progress in the busy window;
// its Cancel stops after the index being built. Nothing beyond `size` is read.
int CreateSupplementalIndexes(DataFileNumber file, const uint8_t* definition, size_t size,
                              int enabled, int32_t closingText, FileTable& table);
// Drops every key of a definition from the open file, stopping at the first
// failure (returned unreported).
int DropSupplementalIndexes(DataFileNumber file, const uint8_t* definition, size_t size,
                            int enabled, FileTable& table);
