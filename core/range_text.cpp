/*
 * Splits and joins range texts in fixed buffers; each buffer is zeroed before copying, which
 * supplies the closing NUL.
 */
#include "core/range_text.h"

#include "core/collation.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

void CopyCut(char* out, const char* text, size_t length, size_t size) {
  // size must not be 0 here, or size - 1 would wrap round; both callers return early for it.
  length = std::min(length, size - 1);
  std::memcpy(out, text, length);
}

}  // namespace

void SplitRangeText(char* from, char* to, const char* text, size_t size) {
  if (size == 0) return;
  std::memset(from, 0, size);
  std::memset(to, 0, size);
  if (text == nullptr) return;
  const size_t length = std::strlen(text);
  size_t dots = 0;
  while (dots < length && CollateCompareN(text + dots, "..", 2) != 0) ++dots;
  // The first pair of dots divides: "1...5" gives "1" and ".5".
  CopyCut(from, text, dots, size);
  if (dots < length) CopyCut(to, text + dots + 2, length - dots - 2, size);
}

void JoinRangeText(const char* from, const char* to, char* out, size_t size) {
  if (size == 0) return;
  std::memset(out, 0, size);
  std::string joined = from != nullptr ? from : "";
  if (to != nullptr && *to != '\0') {
    joined += "..";
    joined += to;
  }
  CopyCut(out, joined.c_str(), joined.size(), size);
}
