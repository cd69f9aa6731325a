#include "core/memory.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A heap block's header is 16 bytes, so the caller's bytes stay aligned for any
// scalar type; its size is kept in the eight bytes in front of the caller's bytes
// as two 32-bit halves, the high half last. A placed block (PlaceMemoryBlock) has
// a header of two or four bytes alone, ending where that high half ends, and the
// two bytes in front of every block tell which: a heap block's are the top of its
// size, whose highest bit is clear (sizes stay below 2^63); a placed block's have
// it set, and the next bit says a four-byte header (size below 2^30) rather than
// a two-byte one (size below 2^14). A few bytes rather than eight, since a placed
// block sits in every row of a long list. Freeing a placed block leaves its
// storage to whoever owns that. Headers are read and written byte-wise: a placed
// block's storage need not be aligned.
constexpr size_t kHeaderSize = 16;
constexpr uint16_t kPlaced = uint16_t{1} << 15;
constexpr uint16_t kPlacedLong = uint16_t{1} << 14;
constexpr uint32_t kPlacedLongLimit = uint32_t{1} << 30;
static_assert(kHeaderSize >= 8 && kHeaderSize % alignof(std::max_align_t) == 0);
static_assert(kPlacedHeaderSize == sizeof(uint32_t) && PlacedHeaderSize(kShortPlacedLimit - 1) == sizeof(uint16_t));
static_assert(kShortPlacedLimit <= kPlacedLong);
// The top of a heap block's size lies in the two bytes in front of the block.
static_assert(std::endian::native == std::endian::little);

uint32_t ReadHalf(const void* at) {
  uint32_t half;
  std::memcpy(&half, at, sizeof half);
  return half;
}

void WriteHalf(void* at, uint32_t half) { std::memcpy(at, &half, sizeof half); }

char* BytesOf(const void* block) { return static_cast<char*>(const_cast<void*>(block)); }

// The two bytes in front of every block.
uint16_t FrontBytes(const void* block)
{
  uint16_t front;
  std::memcpy(&front, BytesOf(block) - 2, sizeof front);
  return front;
}

void SetHeapSize(void* block, size_t size) {
  WriteHalf(BytesOf(block) - 8, static_cast<uint32_t>(size));
  WriteHalf(BytesOf(block) - 4, static_cast<uint32_t>(static_cast<uint64_t>(size) >> 32));
}

void* HeaderOf(const void* block) {
  return BytesOf(block) - kHeaderSize;
}

bool IsPlaced(const void* block) { return (FrontBytes(block) & kPlaced) != 0; }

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
  if (storage == nullptr || size == 0 || size >= kPlacedLongLimit) return nullptr;
  char* block = static_cast<char*>(storage) + PlacedHeaderSize(size);
  if (PlacedHeaderSize(size) == sizeof(uint16_t)) {
    const uint16_t front = static_cast<uint16_t>(size) | kPlaced;
    std::memcpy(block - 2, &front, sizeof front);
  } else {
    WriteHalf(block - 4, static_cast<uint32_t>(size) | uint32_t{kPlaced | kPlacedLong} << 16);
  }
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
  const uint16_t front = FrontBytes(block);
  if (!(front & kPlaced)) {
    const uint64_t high = ReadHalf(BytesOf(block) - 4);
    return static_cast<size_t>(high << 32 | ReadHalf(BytesOf(block) - 8));
  }
  if (!(front & kPlacedLong)) return front & ~kPlaced;
  return ReadHalf(BytesOf(block) - 4) & (kPlacedLongLimit - 1);
}

size_t CopyBytes(void* to, const void* from, size_t n) {
  if (n != 0) std::memmove(to, from, n);
  return n;
}
