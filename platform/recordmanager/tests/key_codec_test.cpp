/*
 * Checks that encoded key segments sort, compared as plain bytes, in the order of the values they
 * came from, and that an extended filter's term comparison agrees with that order. One table of
 * value pairs feeds both parameterised tests, so a rule of ordering is written once and held
 * against both EncodeSegment and CompareTerm. A separate test settles when zero-terminated text
 * counts as null.
 */
#include "platform/recordmanager/private/key_codec.h"
#include "platform/recordmanager/private/extended_filter.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/recordmanager/record_manager_codes.h"
#include "rm_test_support.h"

namespace {

using rm::KeySegment;
using rmtest::Date;
using rmtest::Time;
using rmtest::Z;

std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }
// The bytes are copied as the host keeps them, so on a little-endian host int32_t 256 gives 00 01
// 00 00.
template <typename T>
std::string Le(T v) {
  return Bytes(&v, sizeof v);
}

// A pair of raw field values and the segment settings to read them under. `lower` is the one that
// must sort first under those settings, so in the descending case it holds 5 and `higher` holds 4.
struct OrderCase {
  const char* name;
  int type;
  uint16_t flags;
  bool acs;
  std::string lower;
  std::string higher;  // equal to lower's order when `equal`
  bool equal = false;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of a dump of the
// struct's bytes.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class KeyOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(KeyOrder, EncodingComparesAsTheKeyOrders) {
  const OrderCase& c = GetParam();
  // The segment's length comes from `lower` alone, so a shorter `higher` would be read past its
  // end.
  ASSERT_EQ(c.lower.size(), c.higher.size());
  KeySegment seg;
  seg.length = static_cast<uint16_t>(c.lower.size());
  seg.flags = static_cast<uint16_t>(c.flags | rm::kKeyExtendedType | (c.acs ? rm::kKeyAlternate : 0));
  seg.extendedType = static_cast<uint8_t>(c.type);
  rm::AcsMap map;
  std::memcpy(map.data(), rmtest::UpperTable(), 256);
  std::string a, b;
  rm::EncodeSegment(seg, reinterpret_cast<const uint8_t*>(c.lower.data()), c.acs ? &map : nullptr, &a);
  rm::EncodeSegment(seg, reinterpret_cast<const uint8_t*>(c.higher.data()), c.acs ? &map : nullptr, &b);
  if (c.equal) {
    EXPECT_EQ(a, b);
  } else {
    // std::string compares its characters as unsigned bytes, so 0x80 sorts above 0x7F here, as it
    // would under memcmp.
    EXPECT_LT(a, b);
  }
}

// A filter term orders a record's field against its value as the key would.
TEST_P(KeyOrder, FilterTermComparesAsTheKeyOrders) {
  const OrderCase& c = GetParam();
  if (c.flags & rm::kKeyDescending) GTEST_SKIP() << "terms have no descending order";
  rm::FilterTerm term;
  term.type = static_cast<uint8_t>(c.type);
  term.length = static_cast<uint16_t>(c.lower.size());
  // The map is passed to CompareTerm in both cases, so this flag alone carries the case's choice;
  // the encoding test passes a null map instead.
  term.throughAcs = c.acs;
  term.value = c.higher;
  rm::AcsMap map;
  std::memcpy(map.data(), rmtest::UpperTable(), 256);
  // No expected result is 99, so a comparison that returns true without setting `order` fails.
  int order = 99;
  ASSERT_TRUE(rm::CompareTerm(term, reinterpret_cast<const uint8_t*>(c.lower.data()),
                              static_cast<uint32_t>(c.lower.size()), &map, &order));
  EXPECT_EQ(order, c.equal ? 0 : -1);
  // The same pair with the roles swapped: the sign must turn round, and an equal pair must still
  // give 0.
  term.value = c.lower;
  ASSERT_TRUE(rm::CompareTerm(term, reinterpret_cast<const uint8_t*>(c.higher.data()),
                              static_cast<uint32_t>(c.higher.size()), &map, &order));
  EXPECT_EQ(order, c.equal ? 0 : 1);
}

// Several pairs would sort wrongly as raw bytes: 255 is FF 00 00 00 and 256 is 00 01 00 00, so the
// low byte would put 256 first. Text through the map is expected to put 0x80 below a blank, while
// plain text puts 0xE9 above "A". The case names become part of the test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Types, KeyOrder,
    testing::Values(
        OrderCase{"NegativeBelowZero", rm::kTypeInteger, 0, false, Le<int32_t>(-1), Le<int32_t>(0)},
        OrderCase{"MinBelowMax", rm::kTypeInteger, 0, false, Le<int16_t>(-32768), Le<int16_t>(32767)},
        OrderCase{"LowByteDoesNotLead", rm::kTypeInteger, 0, false, Le<int32_t>(255), Le<int32_t>(256)},
        OrderCase{"UnsignedHighBitAbove", rm::kTypeUnsignedBinary, 0, false, Le<uint16_t>(0x7FFF), Le<uint16_t>(0x8000)},
        OrderCase{"UnsignedLittleEndian", rm::kTypeUnsignedBinary, 0, false, Le<uint32_t>(1), Le<uint32_t>(256)},
        OrderCase{"UnsignedByte", rm::kTypeUnsignedBinary, 0, false, Le<uint8_t>(0x34), Le<uint8_t>(0xF5)},
        OrderCase{"UnsignedEqual", rm::kTypeUnsignedBinary, 0, false, Le<uint16_t>(0x1234), Le<uint16_t>(0x1234), true},
        OrderCase{"SignedByteNegative", rm::kTypeInteger, 0, false, Le<int8_t>(-3), Le<int8_t>(2)},
        OrderCase{"AutoIncrementOrder", rm::kTypeAutoIncrement, 0, false, Le<int32_t>(7), Le<int32_t>(70000)},
        OrderCase{"FloatNegatives", rm::kTypeFloat, 0, false, Le<double>(-2.5), Le<double>(-1.0)},
        OrderCase{"FloatAcrossZero", rm::kTypeFloat, 0, false, Le<double>(-1e-9), Le<double>(1e-9)},
        OrderCase{"SingleFloat", rm::kTypeFloat, 0, false, Le<float>(0.5f), Le<float>(3.0f)},
        OrderCase{"DateYearFirst", rm::kTypeDate, 0, false, Date(31, 12, 1999), Date(1, 1, 2000)},
        OrderCase{"DateMonthBeforeDay", rm::kTypeDate, 0, false, Date(31, 1, 2000), Date(1, 2, 2000)},
        OrderCase{"TimeHourFirst", rm::kTypeTime, 0, false, Time(9, 59, 59, 99), Time(10, 0, 0, 0)},
        OrderCase{"ZStringPrefixFirst", rm::kTypeZString, 0, false, Z("AB", 8), Z("AB\x01", 8)},
        OrderCase{"ZStringEmptyFirst", rm::kTypeZString, 0, false, Z("", 8), Z("\x01", 8)},
        OrderCase{"ZStringIgnoresTail", rm::kTypeZString, 0, false, Z("AB", 8), std::string("AB\0xyzzz", 8), true},
        OrderCase{"ZStringAcsFoldsCase", rm::kTypeZString, 0, true, Z("abc", 8), Z("ABC", 8), true},
        OrderCase{"ZStringAcsFoldsAccents", rm::kTypeZString, 0, true, Z("\xE9t\xE9", 8), Z("ETE", 8), true},
        OrderCase{"AcsComparesSigned", rm::kTypeZString, 0, true, Z("\xFF", 8), Z("A", 8)},
        OrderCase{"AcsHighMappedBelowBlank", rm::kTypeString, 0, true, std::string("\x80"), std::string(" ")},
        OrderCase{"PlainStringUnsigned", rm::kTypeString, 0, false, std::string("A"), std::string("\xE9")},
        OrderCase{"DescendingReverses", rm::kTypeInteger, rm::kKeyDescending, false, Le<int32_t>(5), Le<int32_t>(4)}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// Only the text before the terminator counts. With null value 0, a leading zero byte makes the
// field null whatever junk follows it; with 0xFF, a text of two 0xFF bytes is null, but an empty
// text is not, since it holds no such byte.
TEST(KeyNull, ZeroTerminatedTextNullOnlyWhenItsTextHoldsTheNullValue) {
  KeySegment seg;
  // Every case below supplies six bytes to match this length.
  seg.length = 6;
  seg.flags = rm::kKeyExtendedType;
  seg.extendedType = rm::kTypeZString;
  struct Case {
    uint8_t nullValue;
    std::string bytes;
    bool isNull;
  } cases[] = {
      {0, std::string(6, '\0'), true},
      {0, std::string("\0junk\0", 6), true},
      {0, Z("A", 6), false},
      {0xFF, std::string(6, '\xFF'), true},
      {0xFF, Z("\xFF\xFF", 6), true},
      {0xFF, Z("", 6), false},
      {0xFF, Z("A", 6), false},
  };
  for (const Case& c : cases) {
    seg.nullValue = c.nullValue;
    EXPECT_EQ(rm::SegmentIsNull(seg, reinterpret_cast<const uint8_t*>(c.bytes.data())), c.isNull)
        << "null value " << int(c.nullValue);
  }
}

}  // namespace
