/*
 * Turns the byte buffer of an extended get into a list of filter terms and fields to extract, and
 * tests single records against those terms. Parsing walks the buffer once, front to back: head,
 * terms, extractor head, fields. Filtering goes from FilterPasses to TermHolds to CompareTerm,
 * which yields a three-way order that TermHolds turns into yes or no. Filtering has no status to
 * return, so a record too short for a term simply fails that term.
 */
#include "platform/recordmanager/private/extended_filter.h"

#include <algorithm>
#include <cstring>

#include "platform/recordmanager/record_manager_codes.h"
#include "platform/recordmanager/record_manager_layouts.h"

namespace rm {

// Fills the request as it reads, so after a nonzero status it may be half filled, or still hold
// the terms of an earlier parse if the head itself was refused.
int ParseExtendedRequest(const uint8_t* data, uint32_t length, ExtendedRequest* request) {
  if (!data || length < sizeof(ExtendedGetHead)) return kStatusDataBufferTooShort;
  ExtendedGetHead head;
  std::memcpy(&head, data, sizeof head);
  if (head.descriptorLength > length) return kStatusDataBufferTooShort;
  // From here the length stated in the head bounds every read, not the buffer's own length. A
  // stated length smaller than the head ends in kStatusInvalidDescriptor at the next bounds check.
  const uint32_t end = head.descriptorLength;
  if (std::memcmp(head.header, "UC", 2) == 0) {
    request->examineCurrent = true;
  } else if (std::memcmp(head.header, "EG", 2) == 0) {
    request->examineCurrent = false;
  } else {
    return kStatusInvalidDescriptor;
  }
  request->maxRejects = head.maxRejects;
  request->terms.clear();
  request->fields.clear();
  uint32_t at = sizeof head;
  for (int i = 0; i < head.termCount; ++i) {
    if (at + sizeof(ExtendedTermHead) > end) return kStatusInvalidDescriptor;
    ExtendedTermHead raw;
    std::memcpy(&raw, data + at, sizeof raw);
    at += sizeof raw;
    FilterTerm term;
    term.type = raw.dataType;
    term.length = raw.fieldLength;
    term.offset = raw.fieldOffset;
    // The low five bits select the comparison, while the two flags below are tested on the
    // unmasked byte. The mask lets 0 to 31 through, so the range check that follows is still
    // needed.
    term.comparison = raw.comparison & 0x1F;
    term.throughAcs = raw.comparison & kCompareAlternate;
    term.withField = raw.comparison & kCompareWithField;
    term.connector = raw.connector;
    if (term.comparison < kCompareEqual || term.comparison > kCompareLessOrEqual ||
        term.length == 0 || term.connector > kConnectorOr) {
      return kStatusInvalidDescriptor;
    }
    // What follows the term head depends on the flag: a two-byte offset of another field, or the
    // constant itself. The other field has no length of its own and is read with term.length, so
    // both sides have the same width.
    if (term.withField) {
      if (at + 2 > end) return kStatusInvalidDescriptor;
      std::memcpy(&term.otherOffset, data + at, 2);
      at += 2;
    } else {
      if (at + term.length > end) return kStatusInvalidDescriptor;
      term.value.assign(reinterpret_cast<const char*>(data + at), term.length);
      at += term.length;
    }
    request->terms.push_back(std::move(term));
  }
  // The last term has to say that nothing follows it. Without terms there is nothing to check, and
  // the request matches every record.
  if (!request->terms.empty() && request->terms.back().connector != kConnectorLast) {
    return kStatusInvalidDescriptor;
  }
  if (at + sizeof(ExtendedExtractorHead) > end) return kStatusInvalidDescriptor;
  ExtendedExtractorHead extractor;
  std::memcpy(&extractor, data + at, sizeof extractor);
  at += sizeof extractor;
  request->recordCount = extractor.recordCount;
  // Each record of the answer gives its extracted length in 16 bits: a request
  // that could extract more is refused rather than answered with a cut length.
  uint32_t extracted = 0;
  for (int i = 0; i < extractor.fieldCount; ++i) {
    if (at + sizeof(ExtendedExtractorField) > end) return kStatusInvalidDescriptor;
    ExtendedExtractorField field;
    std::memcpy(&field, data + at, sizeof field);
    at += sizeof field;
    // Checked after each addition, so the 32-bit sum cannot wrap. Two fields of 40000 bytes give
    // 80000, above 65535, and are refused at the second one.
    extracted += field.length;
    if (extracted > UINT16_MAX) return kStatusInvalidDescriptor;
    request->fields.push_back({field.length, field.offset});
  }
  return kOk;
}

namespace {

// Describes the term's field as a key segment so that EncodeSegment can order it as an index
// would. It carries no offset from the term, because CompareTerm passes pointers that already
// stand on the field.
KeySegment TermSegment(const FilterTerm& term) {
  KeySegment seg;
  seg.length = term.length;
  seg.flags = kKeyExtendedType;
  seg.extendedType = term.type;
  return seg;
}

// Texts compare directly, in the order their key encodings give (mapped bytes
// signed under a collating sequence; a text below every longer one it begins),
// since scans compare every record.
int CompareText(bool zeroTerminated, const uint8_t* a, const uint8_t* b, uint16_t length,
                const AcsMap* acs) {
  uint16_t la = length, lb = length;
  // Only bytes before the first zero count, so "AB", zero, "X" equals "AB", zero, "Y" in a field
  // of 4. A field without a zero counts in full.
  if (zeroTerminated) {
    const void* ea = std::memchr(a, 0, length);
    const void* eb = std::memchr(b, 0, length);
    if (ea) la = static_cast<uint16_t>(static_cast<const uint8_t*>(ea) - a);
    if (eb) lb = static_cast<uint16_t>(static_cast<const uint8_t*>(eb) - b);
  }
  const uint16_t n = std::min(la, lb);
  for (uint16_t i = 0; i < n; ++i) {
    // Turning the top bit makes an unsigned comparison order the mapped bytes as signed: 0x90
    // becomes 0x10 and 0x20 becomes 0xA0, so 0x90 sorts first. Without a map the raw bytes compare
    // unsigned.
    const uint8_t x = acs ? static_cast<uint8_t>((*acs)[a[i]] ^ 0x80) : a[i];
    const uint8_t y = acs ? static_cast<uint8_t>((*acs)[b[i]] ^ 0x80) : b[i];
    if (x != y) return x < y ? -1 : 1;
  }
  return la < lb ? -1 : la > lb ? 1 : 0;
}

}  // namespace

// Sets *order only when it returns true. Texts and integers are compared in place; other types go
// through their key encodings.
bool CompareTerm(const FilterTerm& term, const uint8_t* record, uint32_t length,
                 const AcsMap* acs, int* order) {
  if (static_cast<uint32_t>(term.offset) + term.length > length) return false;
  const uint8_t* other = reinterpret_cast<const uint8_t*>(term.value.data());
  if (term.withField) {
    if (static_cast<uint32_t>(term.otherOffset) + term.length > length) return false;
    other = record + term.otherOffset;
  }
  // The collating sequence applies only if the term asks for it, and with a null acs such a term
  // compares plain bytes.
  const AcsMap* map = term.throughAcs ? acs : nullptr;
  if (term.type == kTypeZString || term.type == kTypeString) {
    *order = CompareText(term.type == kTypeZString, record + term.offset, other, term.length, map);
    return true;
  }
  if (term.type == kTypeUnsignedBinary || term.type == kTypeInteger || term.type == kTypeAutoIncrement) {
    // Little-endian numbers compare from their top byte down, a signed one's top
    // bit turned, as their key encodings order them, without encoding both.
    const uint8_t* mine = record + term.offset;
    // Two-byte example: -1 is FF FF and 1 is 01 00. The turned top bytes are 7F and 80, so -1
    // comes out lower; unsigned, the same bytes would order the other way.
    const uint8_t flip = term.type == kTypeUnsignedBinary ? 0 : 0x80;
    *order = 0;
    for (int i = term.length - 1; i >= 0; --i) {
      const uint8_t turn = i == term.length - 1 ? flip : 0;
      const uint8_t x = mine[i] ^ turn, y = other[i] ^ turn;
      if (x != y) {
        *order = x < y ? -1 : 1;
        break;
      }
    }
    return true;
  }
  const KeySegment seg = TermSegment(term);
  // Reused, so that scanning a file does not allocate per record.
  thread_local std::string left;
  thread_local std::string right;
  // The strings still hold the previous comparison's encodings. std::string then compares bytes as
  // unsigned, which suits encodings made for byte order.
  left.clear();
  right.clear();
  EncodeSegment(seg, record + term.offset, map, &left);
  EncodeSegment(seg, other, map, &right);
  int c = left.compare(right);
  *order = c < 0 ? -1 : c > 0 ? 1 : 0;
  return true;
}

// A record that cannot hold the term's fields fails under every comparison, "not equal" included,
// so negating an "equal" result is not the same as asking for "not equal".
bool TermHolds(const FilterTerm& term, const uint8_t* record, uint32_t length, const AcsMap* acs) {
  int order = 0;
  if (!CompareTerm(term, record, length, acs, &order)) return false;
  switch (term.comparison) {
    case kCompareEqual:
      return order == 0;
    case kCompareGreater:
      return order > 0;
    case kCompareLess:
      return order < 0;
    case kCompareNotEqual:
      return order != 0;
    case kCompareGreaterOrEqual:
      return order >= 0;
    case kCompareLessOrEqual:
      return order <= 0;
    default:
      return false;
  }
}

// Without precedence, "A or B and C" means (A or B) and C: with A true and C false the record is
// rejected, though the usual precedence would accept it.
bool FilterPasses(const ExtendedRequest& request, const uint8_t* record, uint32_t length,
                  const AcsMap* acs) {
  if (request.terms.empty()) return true;
  bool result = TermHolds(request.terms[0], record, length, acs);
  for (size_t i = 1; i < request.terms.size(); ++i) {
    // The connector belongs to the earlier term and joins it to this one, hence i - 1.
    const uint8_t connector = request.terms[i - 1].connector;
    // Left to right: an "and" already false or an "or" already true cannot change.
    if (connector == kConnectorAnd) {
      result = result && TermHolds(request.terms[i], record, length, acs);
    } else {
      result = result || TermHolds(request.terms[i], record, length, acs);
    }
  }
  return result;
}

}  // namespace rm
