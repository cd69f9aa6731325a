#include "core/memory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A heap block's header is 16 bytes, so the caller's bytes stay aligned for any
// scalar type; its size is kept in the eight bytes in front of the caller's bytes
// as two 32-bit halves, the high half last. A placed block (PlaceMemoryBlock) has
// a header of four bytes alone, in the place of that high half: its size with
// kPlaced set, which no heap block's high half has (sizes stay below 2^63). Four
// bytes rather than eight, since a placed block sits in every row of a long list.
// Freeing a placed block leaves its storage to whoever owns that. The halves are
// read and written byte-wise: a placed block's storage need not be aligned.
constexpr size_t kHeaderSize = 16;
constexpr uint32_t kPlaced = uint32_t{1} << 31;
static_assert(kHeaderSize >= 8 && kHeaderSize % alignof(std::max_align_t) == 0);
static_assert(kPlacedHeaderSize == sizeof(uint32_t));

uint32_t ReadHalf(const void* at) {
  uint32_t half;
  std::memcpy(&half, at, sizeof half);
  return half;
}

void WriteHalf(void* at, uint32_t half) { std::memcpy(at, &half, sizeof half); }

char* BytesOf(const void* block) { return static_cast<char*>(const_cast<void*>(block)); }

// The word in front of every block: a placed block's header, or a heap block's
// high size half.
uint32_t FrontWord(const void* block) { return ReadHalf(BytesOf(block) - 4); }

void SetHeapSize(void* block, size_t size) {
  WriteHalf(BytesOf(block) - 8, static_cast<uint32_t>(size));
  WriteHalf(BytesOf(block) - 4, static_cast<uint32_t>(static_cast<uint64_t>(size) >> 32));
}

void* HeaderOf(const void* block) {
  return BytesOf(block) - kHeaderSize;
}

bool IsPlaced(const void* block) { return (FrontWord(block) & kPlaced) != 0; }

void* Allocate(size_t size) {
  if (size == 0) size = 10;
  if (size > SIZE_MAX / 2 - kHeaderSize) return nullptr;
  void* header = std::calloc(1, kHeaderSize + size);
  if (header == nullptr) return nullptr;
  char* block = static_cast<char*>(header) + kHeaderSize;
  SetHeapSize(block, size);
  return block;
}

void Free(void* block) {
  if (block != nullptr && !IsPlaced(block)) std::free(HeaderOf(block));
}

}  // namespace

void* AllocateMemory(size_t size) { return Allocate(size); }

int FreeMemory(void* block) {
  Free(block);
  return 0;
}

void* AllocateBuffer(size_t size) { return Allocate(size); }

void FreeBuffer(void* block) { Free(block); }

void* PlaceMemoryBlock(void* storage, size_t size) {
  if (storage == nullptr || size == 0 || size >= kPlaced) return nullptr;
  char* block = static_cast<char*>(storage) + kPlacedHeaderSize;
  WriteHalf(block - 4, static_cast<uint32_t>(size) | kPlaced);
  return block;
}

void* ReallocateMemory(void* block, size_t size) {
  if (block == nullptr) return Allocate(size);
  if (size == 0) size = 10;
  if (size > SIZE_MAX / 2 - kHeaderSize) return nullptr;
  size_t old_size = GetMemoryBlockSize(block);
  if (IsPlaced(block)) {
    // Its storage is not the heap's: the bytes move to a block of their own.
    void* moved = Allocate(size);
    if (moved != nullptr) std::memcpy(moved, block, std::min(old_size, size));
    return moved;
  }
  void* header = std::realloc(HeaderOf(block), kHeaderSize + size);
  if (header == nullptr) return nullptr;
  char* bytes = static_cast<char*>(header) + kHeaderSize;
  SetHeapSize(bytes, size);
  if (size > old_size) std::memset(bytes + old_size, 0, size - old_size);
  return bytes;
}

size_t GetMemoryBlockSize(const void* block) {
  if (block == nullptr) return 0;
  const uint32_t front = FrontWord(block);
  if (front & kPlaced) return front & ~kPlaced;
  return static_cast<size_t>(static_cast<uint64_t>(front) << 32 | ReadHalf(BytesOf(block) - 8));
}

size_t CopyBytes(void* to, const void* from, size_t n) {
  if (n != 0) std::memmove(to, from, n);
  return n;
}
