#include "core/memory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Every block carries its size in the eight bytes in front of the caller's bytes.
// A heap block's header is 16 bytes, so the caller's bytes stay aligned for any
// scalar type; a placed block (PlaceMemoryBlock) has the size word alone, with
// kPlaced set, and freeing it leaves its storage to whoever owns that.
constexpr size_t kHeaderSize = 16;
constexpr size_t kPlaced = size_t{1} << (sizeof(size_t) * 8 - 1);
static_assert(kHeaderSize >= sizeof(size_t) && kHeaderSize % alignof(std::max_align_t) == 0);

size_t& SizeWord(const void* block) {
  return *reinterpret_cast<size_t*>(static_cast<char*>(const_cast<void*>(block)) - sizeof(size_t));
}

void* HeaderOf(const void* block) {
  return static_cast<char*>(const_cast<void*>(block)) - kHeaderSize;
}

bool IsPlaced(const void* block) { return (SizeWord(block) & kPlaced) != 0; }

void* Allocate(size_t size) {
  if (size == 0) size = 10;
  if (size > SIZE_MAX / 2 - kHeaderSize) return nullptr;
  void* header = std::calloc(1, kHeaderSize + size);
  if (header == nullptr) return nullptr;
  char* block = static_cast<char*>(header) + kHeaderSize;
  SizeWord(block) = size;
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
  if (storage == nullptr || size == 0 || size >= SIZE_MAX / 2) return nullptr;
  char* block = static_cast<char*>(storage) + kPlacedHeaderSize;
  SizeWord(block) = size | kPlaced;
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
  SizeWord(bytes) = size;
  if (size > old_size) std::memset(bytes + old_size, 0, size - old_size);
  return bytes;
}

size_t GetMemoryBlockSize(const void* block) {
  if (block == nullptr) return 0;
  return SizeWord(block) & ~kPlaced;
}

size_t CopyBytes(void* to, const void* from, size_t n) {
  if (n != 0) std::memmove(to, from, n);
  return n;
}
