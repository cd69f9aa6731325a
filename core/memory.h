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
// A block of `size` bytes inside storage the caller owns (PlacedHeaderSize(size)
// + size bytes, of any alignment; the block starts PlacedHeaderSize(size) bytes
// in), for a block that lives and dies with a larger one: FreeMemory leaves it
// alone and ReallocateMemory moves its bytes to a heap block. Its bytes are not
// cleared. Null for a size of 0 or of 1 GB and more. The header is two bytes for
// a block under 16 KB (one sits in every row of a long list), four for a larger.
inline constexpr size_t kPlacedHeaderSize = 4;  // the most a placed header takes
inline constexpr size_t kShortPlacedLimit = size_t{1} << 14;
constexpr size_t PlacedHeaderSize(size_t size) { return size < kShortPlacedLimit ? 2 : 4; }
void* PlaceMemoryBlock(void* storage, size_t size);
// Moves n bytes; the areas may overlap. Returns n.
size_t CopyBytes(void* to, const void* from, size_t n);
