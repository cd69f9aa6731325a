#include "core/memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Every block carries its size in a header in front of the caller's bytes; the
// header is 16 bytes so the caller's bytes stay aligned for any scalar type.
constexpr size_t kHeaderSize = 16;
static_assert(kHeaderSize >= sizeof(size_t) && kHeaderSize % alignof(std::max_align_t) == 0);

size_t& SizeOf(void* header) { return *static_cast<size_t*>(header); }

void* HeaderOf(const void* block) {
  return static_cast<char*>(const_cast<void*>(block)) - kHeaderSize;
}

void* Allocate(size_t size) {
  if (size == 0) size = 10;
  if (size > SIZE_MAX - kHeaderSize) return nullptr;
  void* header = std::calloc(1, kHeaderSize + size);
  if (header == nullptr) return nullptr;
  SizeOf(header) = size;
  return static_cast<char*>(header) + kHeaderSize;
}

void Free(void* block) {
  if (block != nullptr) std::free(HeaderOf(block));
}

}  // namespace

void* AllocateMemory(size_t size) { return Allocate(size); }

int FreeMemory(void* block) {
  Free(block);
  return 0;
}

void* AllocateBuffer(size_t size) { return Allocate(size); }

void FreeBuffer(void* block) { Free(block); }

void* ReallocateMemory(void* block, size_t size) {
  if (block == nullptr) return Allocate(size);
  if (size == 0) size = 10;
  if (size > SIZE_MAX - kHeaderSize) return nullptr;
  size_t old_size = GetMemoryBlockSize(block);
  void* header = std::realloc(HeaderOf(block), kHeaderSize + size);
  if (header == nullptr) return nullptr;
  SizeOf(header) = size;
  char* bytes = static_cast<char*>(header) + kHeaderSize;
  if (size > old_size) std::memset(bytes + old_size, 0, size - old_size);
  return bytes;
}

size_t GetMemoryBlockSize(const void* block) {
  if (block == nullptr) return 0;
  return SizeOf(HeaderOf(block));
}

size_t CopyBytes(void* to, const void* from, size_t n) {
  if (n != 0) std::memmove(to, from, n);
  return n;
}
