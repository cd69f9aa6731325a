#pragma once
// Compression in the format of the PKWARE Data Compression Library ("implode" and
// "explode"), the format of the packages a folder travels in by e-mail. The work
// goes through two callbacks, as in that library: one hands over input, the other
// takes output, so a file never needs to be held whole.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The library's answers; 0 is success.
inline constexpr int kImplodeOk = 0;
inline constexpr int kImplodeBadDictionary = 1;
inline constexpr int kImplodeBadMode = 2;
inline constexpr int kImplodeBadData = 3;
inline constexpr int kImplodeAborted = 4;
inline constexpr int kImplodeNoMemory = 5;

// Kinds of data the coder is tuned for.
inline constexpr unsigned kImplodeBinary = 0;
inline constexpr unsigned kImplodeText = 1;
// Dictionary sizes the format knows.
inline constexpr unsigned kImplodeDictionary1k = 1024;
inline constexpr unsigned kImplodeDictionary2k = 2048;
inline constexpr unsigned kImplodeDictionary4k = 4096;

struct ImplodeCallbacks {
  // Fills at most `size` bytes of buffer and answers how many; 0 ends the input.
  std::function<unsigned(char* buffer, unsigned size)> read;
  // Takes `size` bytes of output.
  std::function<void(const char* data, unsigned size)> write;
};

int Implode(const ImplodeCallbacks& callbacks, unsigned type, unsigned dictionarySize);
int Explode(const ImplodeCallbacks& callbacks);

// The same over bytes in memory. Empty data packs into an empty stream, which
// expands into empty data.
int ImplodeBytes(const uint8_t* data, size_t size, unsigned type, unsigned dictionarySize,
                 std::vector<uint8_t>* out);
// Expands at most `limit` bytes: data that would give more ends with
// kImplodeAborted and *out holding the first `limit` bytes.
int ExplodeBytes(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>* out);
// The same, the output handed to `sink` in the pieces the library gives it out
// (a few kilobytes each), so that it never needs to be held whole. A sink that
// answers false stops the expansion, which then ends with kImplodeAborted as it
// does past the limit.
int ExplodeToSink(const uint8_t* data, size_t size, size_t limit,
                  const std::function<bool(const char* bytes, size_t count)>& sink);
