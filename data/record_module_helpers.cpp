/*
 * Measures records that end in a text, and adds a work buffer to the shared open and close steps
 * when the file table is the main one.
 */
#include "data/record_module_helpers.h"

#include <cstring>

#include "data/id_counter.h"
#include "data/record_calls.h"

uint32_t TextEndedLength(char* text, uint32_t offset, uint32_t width) {
  size_t n = strnlen(text, width);
  if (n == width) {
    // The terminator would land in the memory part behind the text.
    n = width - 1;
    text[n] = 0;
  }
  // "abc" at offset 40 gives 44, terminator included.
  return offset + static_cast<uint32_t>(n) + 1;
}

int WorkBufferPreOpenHook(DataFileNumber file, FileTable& table) {
  if (table.IsMain() && AllocateFileWorkBuffer(file, table[file].recordLength, table)) return -1;
  return PreOpenGlue(file, table);
}

void WorkBufferCloseHook(DataFileNumber file, FileTable& table) {
  CloseGlue(file, table);
  if (table.IsMain()) FreeFileWorkBuffer(file, table);
}
