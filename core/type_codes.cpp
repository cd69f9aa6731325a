/*
 * Translates type codes to text numbers through one table, and names back to codes. For a name,
 * the texts 299 to 332 are compared in rising order, and the first equal one is looked up in the
 * table.
 */
#include "core/type_codes.h"

#include "core/collation.h"
#include "core/text_store.h"

#include <algorithm>
#include <cstring>

namespace {

struct TypeCodeName {
  int32_t code;
  int32_t text;
};

constexpr TypeCodeName kNames[] = {
    {60001, 304}, {60005, 299}, {60006, 303}, {60007, 310}, {60008, 311},
    {60009, 313}, {60011, 306}, {60012, 307}, {60014, 305},
};

// Names are tried in this text range, in order; the first equal one decides.
constexpr int32_t kFirstNameText = 299;
constexpr int32_t kLastNameText = 332;
// Another wording of text 305.
constexpr int32_t kAlternateName305 = 5957;

}  // namespace

bool GetTypeCodeName(int32_t code, char* out) {
  for (const TypeCodeName& entry : kNames) {
    if (entry.code != code) continue;
    const char* name = GetText(entry.text);
    // At most 255 bytes and the NUL fill the 256 bytes of out.
    const size_t n = std::min<size_t>(std::strlen(name), 255);
    std::memcpy(out, name, n);
    out[n] = '\0';
    return true;
  }
  return false;
}

bool FindTypeCodeByName(const char* text, int32_t* code) {
  if (text == nullptr) return false;
  for (int32_t number = kFirstNameText; number <= kLastNameText; ++number) {
    bool equal = CollateCompare(text, GetText(number)) == 0;
    if (!equal && number == 305) equal = CollateCompare(text, GetText(kAlternateName305)) == 0;
    if (!equal) continue;
    for (const TypeCodeName& entry : kNames) {
      if (entry.text == number) {
        *code = entry.code;
        return true;
      }
    }
    // Text 300, for example, is in the range but not in the table: matching it ends the search
    // with false.
    return false;
  }
  return false;
}
