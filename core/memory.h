#pragma once
// Heap blocks of the core: zero-filled, sized, freed by whoever allocated them.

#include <cstddef>

// A zero-filled block; a size of 0 is taken as 10 bytes. Null when out of memory
// (the caller reports error 32777).
void* AllocateMemory(size_t size);
// Releases a block of AllocateMemory; null is allowed. Returns 0.
int FreeMemory(void* block);
// The same pair for a second group of callers; blocks of the two pairs must not be
// mixed.
void* AllocateBuffer(size_t size);
void FreeBuffer(void* block);
// Resizes a block of AllocateMemory (a null block allocates); bytes added are
// zero. Null when out of memory, the old block then stays valid.
void* ReallocateMemory(void* block, size_t size);
// The size the block was allocated with (0 for null).
size_t GetMemoryBlockSize(const void* block);
// Moves n bytes; the areas may overlap. Returns n.
size_t CopyBytes(void* to, const void* from, size_t n);
