#include "platform/implode/implode.h"

#include <algorithm>
#include <cstring>
#include <memory>

// StormLib exports the library's own callback interface beside its buffer forms
// (SCompImplode, SCompExplode), which pick the dictionary by the input's size;
// the installed header declares only the latter, so the former are declared here
// as the library defines them.
extern "C" {
unsigned int implode(unsigned int (*read_buf)(char* buf, unsigned int* size, void* param),
                     void (*write_buf)(char* buf, unsigned int* size, void* param), char* work_buf,
                     void* param, unsigned int* type, unsigned int* dsize);
unsigned int explode(unsigned int (*read_buf)(char* buf, unsigned int* size, void* param),
                     void (*write_buf)(char* buf, unsigned int* size, void* param), char* work_buf,
                     void* param);
}

namespace {

// The library's work areas (about 36 KB for compressing and 13 KB for expanding
// on 32-bit builds; pointers make them somewhat larger here), rounded up well.
constexpr size_t kImplodeWorkSize = 64 * 1024;
constexpr size_t kExplodeWorkSize = 32 * 1024;

unsigned int ReadThrough(char* buffer, unsigned int* size, void* param) {
  const auto* callbacks = static_cast<const ImplodeCallbacks*>(param);
  return callbacks->read ? callbacks->read(buffer, *size) : 0;
}

void WriteThrough(char* buffer, unsigned int* size, void* param) {
  const auto* callbacks = static_cast<const ImplodeCallbacks*>(param);
  if (callbacks->write) callbacks->write(buffer, *size);
}

std::unique_ptr<uint64_t[]> WorkArea(size_t bytes) {
  return std::unique_ptr<uint64_t[]>(new (std::nothrow) uint64_t[bytes / sizeof(uint64_t)]());
}

}  // namespace

int Implode(const ImplodeCallbacks& callbacks, unsigned type, unsigned dictionarySize) {
  auto work = WorkArea(kImplodeWorkSize);
  if (!work) return kImplodeNoMemory;
  unsigned int t = type, d = dictionarySize;
  return static_cast<int>(implode(ReadThrough, WriteThrough, reinterpret_cast<char*>(work.get()),
                                  const_cast<ImplodeCallbacks*>(&callbacks), &t, &d));
}

int Explode(const ImplodeCallbacks& callbacks) {
  auto work = WorkArea(kExplodeWorkSize);
  if (!work) return kImplodeNoMemory;
  return static_cast<int>(explode(ReadThrough, WriteThrough, reinterpret_cast<char*>(work.get()),
                                  const_cast<ImplodeCallbacks*>(&callbacks)));
}

namespace {

struct MemoryInput {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  unsigned Read(char* buffer, unsigned count) {
    const size_t n = std::min<size_t>(count, size - at);
    if (n) std::memcpy(buffer, data + at, n);
    at += n;
    return static_cast<unsigned>(n);
  }
};

}  // namespace

int ImplodeBytes(const uint8_t* data, size_t size, unsigned type, unsigned dictionarySize,
                 std::vector<uint8_t>* out) {
  out->clear();
  if (size == 0) return kImplodeOk;  // nothing packs into nothing (see ExplodeBytes)
  MemoryInput input{data, size};
  ImplodeCallbacks callbacks;
  callbacks.read = [&input](char* buffer, unsigned count) { return input.Read(buffer, count); };
  callbacks.write = [out](const char* bytes, unsigned count) { out->insert(out->end(), bytes, bytes + count); };
  return Implode(callbacks, type, dictionarySize);
}

int ExplodeToSink(const uint8_t* data, size_t size, size_t limit,
                  const std::function<bool(const char* bytes, size_t count)>& sink) {
  // The library refuses a stream too short to hold anything, so empty data is
  // kept as an empty stream.
  if (size == 0) return kImplodeOk;
  MemoryInput input{data, size};
  size_t given = 0;
  bool stopped = false;
  ImplodeCallbacks callbacks;
  // Once stopped the input runs dry, which ends the expansion at once.
  callbacks.read = [&](char* buffer, unsigned count) { return stopped ? 0u : input.Read(buffer, count); };
  callbacks.write = [&](const char* bytes, unsigned count) {
    if (stopped) return;
    const size_t room = limit - given;
    const size_t taken = std::min<size_t>(count, room);
    given += taken;
    if (taken && !sink(bytes, taken)) stopped = true;
    if (count > room) stopped = true;
  };
  const int result = Explode(callbacks);
  return stopped ? kImplodeAborted : result;
}

int ExplodeBytes(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>* out) {
  out->clear();
  return ExplodeToSink(data, size, limit, [out](const char* bytes, size_t count) {
    out->insert(out->end(), bytes, bytes + count);
    return true;
  });
}
