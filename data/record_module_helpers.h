#pragma once
// Helpers that several record modules share.

#include <cstdint>

#include "data/file_table.h"

// The stored length of a record whose text ends it: offset + text + terminator.
// A text without a terminator in its `width` bytes is cut to width - 1.
uint32_t TextEndedLength(char* text, uint32_t offset, uint32_t width);

// Pre-open and close of the files that keep a program-wide work buffer of one
// record while open through the shared table (a context's table does not take
// one), with their id-counter and change-log files.
int WorkBufferPreOpenHook(DataFileNumber file, FileTable& table);
void WorkBufferCloseHook(DataFileNumber file, FileTable& table);
